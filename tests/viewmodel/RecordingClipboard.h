#pragma once

#include "viewmodel/Clipboard.h"

#include <QString>
#include <QStringList>

// Keeps every text put on it, so a test sees both what was copied and that nothing was.
class RecordingClipboard : public Clipboard {
public:
    void setText(const QString &text) override { texts.append(text); }
    QStringList texts;
};
