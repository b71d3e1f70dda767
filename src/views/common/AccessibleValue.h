#pragma once

#include <QString>

class QAbstractButton;
class QComboBox;
class QLabel;

// A label that shows a value under a title of its own ("Rows shown", a card's "Rows"): a
// screen reader reads the value as the label's text, as it does for any label, read afresh
// every time, and hears the title as its description. Where the title is shown beside the value,
// the title's label names the value as its buddy.
namespace AccessibleValue {

void titleLabel(QLabel *label, const QString &title);
void titleLabel(QLabel *label, QLabel *title);

// A button whose face shows the current choice ("Column" showing "age"): a screen reader
// announces the title as its name and the face as its value, and hears of each new face. With a
// menu of the choices it is a combo box: the face is also its text, the menu its list with the
// current entry checked; its action opens the menu and pressing an entry chooses it.
// Call before the button's text is first set.
void titleButton(QAbstractButton *button, const QString &title);

// A pop-up list whose face shows the current choice ("Duplicate Rows" showing "Abort on
// Duplicate"): a screen reader announces the title as its name and the choice as its value and
// text; the list, open or not, marks the current entry. It chooses another entry by setting the
// value to its text, by selecting the entry in the closed list, or opens the list.
void titleComboBox(QComboBox *comboBox, const QString &title);

} // namespace AccessibleValue
