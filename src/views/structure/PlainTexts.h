#pragma once

#include <QIcon>
#include <QString>

// Names, types and errors come from the database and must read literally wherever Qt would
// otherwise interpret them.
namespace PlainTexts {

// A tooltip that shows `text` as written, even when it looks like markup.
QString toolTip(const QString &text);

// A button or checkbox text in which '&' is a character, not a mnemonic marker.
QString buttonText(const QString &text);

} // namespace PlainTexts

// The desktop theme's symbolic icon of that freedesktop name, else its full-colour one, else
// none (the caller then shows its text or its own drawing).
QIcon symbolIcon(const QString &freedesktopName);
