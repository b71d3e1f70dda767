/*
 * Hands the caller's texts, the source's name and the proposed name to SingleNameSheet, then
 * selects the proposal so that typing replaces it at once.
 */
#include "views/sidebar/DuplicateTableSidebarSheet.h"

#include <QLineEdit>

DuplicateTableSidebarSheet::DuplicateTableSidebarSheet(const QString &title, const QString &subtitle,
                                                       const QString &submitTitle, const QString &currentName,
                                                       const QString &suggestedName, QWidget *parent)
    : SingleNameSheet({title, subtitle, submitTitle, QStringLiteral("table_name"), QStringLiteral("New table name")},
                      currentName, suggestedName, 460, parent)
{
    setObjectName(QStringLiteral("duplicateTableSheet"));
    nameField()->selectAll();
}
