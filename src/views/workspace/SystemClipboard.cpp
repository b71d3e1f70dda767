/*
 * Puts text on the desktop's clipboard, not the mouse selection.
 */
#include "views/workspace/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

void SystemClipboard::setText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}
