#pragma once

#include <QString>

class QLabel;

// A label that shows a value under a title of its own ("Rows shown", a card's "Rows"): a
// screen reader announces the title as its name and the text the label shows as its
// description and value, read afresh every time, and hears of each change of the text.
namespace AccessibleValue {

void titleLabel(QLabel *label, const QString &title);

} // namespace AccessibleValue
