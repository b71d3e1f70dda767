#pragma once

#include "viewmodel/Clipboard.h"

// The desktop clipboard behind the view models' copies: plain text on QClipboard.
class SystemClipboard : public Clipboard {
public:
    void setText(const QString &text) override;
};
