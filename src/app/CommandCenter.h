#pragma once

#include "app/MenuCommand.h"

#include <QObject>

// The process-wide channel for menu commands. Only the window's content view listens to it and
// forwards each command to the selected workspace, so a command never reaches another tab's views.
class CommandCenter : public QObject {
    Q_OBJECT

public:
    static CommandCenter &shared();

    explicit CommandCenter(QObject *parent = nullptr);

    // Emits commandPosted at once, on the calling (GUI) thread.
    void post(MenuCommand command);

signals:
    void commandPosted(MenuCommand command);
};
