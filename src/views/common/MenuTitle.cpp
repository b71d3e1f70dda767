/*
 * Sets the title with '&' doubled but the accessible name unescaped.
 */
#include "views/common/MenuTitle.h"

#include "views/common/PlainTexts.h"

#include <QMenu>

void MenuTitle::set(QMenu *menu, const QString &label)
{
    menu->setTitle(PlainTexts::buttonText(label));
    menu->setAccessibleName(label);
}
