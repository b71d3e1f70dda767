#pragma once

#include <QString>

class QMenu;

// A pop-up menu tells a screen reader what it is the menu of: the label of the button that opens
// it, or the thing it acts on. Qt announces a menu by its accessible name alone, never by its
// title, so both are set; the label is data and reads literally ('&' is no mnemonic marker).
namespace MenuTitle {

void set(QMenu *menu, const QString &label);

} // namespace MenuTitle
