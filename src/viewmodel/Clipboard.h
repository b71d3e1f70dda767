#pragma once

#include <QString>

// The system clipboard as the core sees it: plain text only. The application hands the view
// model an implementation over QClipboard; tests hand it one that records the text. Keeping
// it abstract keeps QtGui out of the core.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Replaces the whole clipboard content with one plain text.
    virtual void setText(const QString &text) = 0;
};
