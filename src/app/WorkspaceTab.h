#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

class AppViewModel;

// One workspace of the main window: its own view model, connection and selection. The id and
// fallback title are fixed at creation; the title is computed from the view model on each read.
class WorkspaceTab : public QObject {
    Q_OBJECT

public:
    // Takes ownership of `vm` (it becomes a child of the tab).
    WorkspaceTab(const QUuid &id, const QString &fallbackTitle, AppViewModel *vm, QObject *parent = nullptr);

    QUuid id() const { return m_id; }
    QString fallbackTitle() const { return m_fallbackTitle; }
    AppViewModel *vm() const { return m_vm; }

    // The selected schema when set and not empty; else the trimmed name of the connection in
    // use when not empty; else the connected file name when not empty; else the fallback title.
    QString title() const;

signals:
    // The view model changed something the title reads (emitted only when the title changed).
    void titleChanged();
    // The view model's isConnected changed.
    void connectedChanged();

private:
    void onConnectionChanged();

    QUuid m_id;
    QString m_fallbackTitle;
    AppViewModel *m_vm;
    QString m_lastTitle;
    bool m_lastConnected = false;
};
