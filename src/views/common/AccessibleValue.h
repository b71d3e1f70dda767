#pragma once

#include <QString>

class QAbstractButton;
class QLabel;

// A label that shows a value under a title of its own ("Rows shown", a card's "Rows"): a
// screen reader announces the title as its name and the text the label shows as its
// description and value, read afresh every time, and hears of each change of the text.
namespace AccessibleValue {

void titleLabel(QLabel *label, const QString &title);

// A button whose face shows the current choice ("Column" showing "age"): a screen reader
// announces the title as its name and the face as its value, and hears of each new face.
// Call before the button's text is first set.
void titleButton(QAbstractButton *button, const QString &title);

} // namespace AccessibleValue
