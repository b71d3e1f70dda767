#pragma once

#include <QString>

class QLabel;
class QWidget;

// Names, types, values and errors come from the database and must read literally wherever Qt
// would otherwise interpret them.
namespace PlainTexts {

// A label that shows `text` as written, never as markup.
QLabel *label(const QString &text = QString(), QWidget *parent = nullptr);

// A tooltip that shows `text` as written, even when it looks like markup.
QString toolTip(const QString &text);

// Gives `widget` the tooltip above. A screen reader takes a widget's tooltip, markup and all,
// for its description when it has none; it gets the text itself instead (empty with no tooltip).
void setToolTip(QWidget *widget, const QString &text);

// A button, checkbox or menu text in which '&' is a character, not a mnemonic marker.
QString buttonText(const QString &text);

} // namespace PlainTexts
