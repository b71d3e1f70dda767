/*
 * Gives SingleNameSheet fixed texts and passes the present name twice, as the name to differ from
 * and as the starting text.
 */
#include "views/sidebar/RenameTableSidebarSheet.h"

RenameTableSidebarSheet::RenameTableSidebarSheet(const QString &currentName, QWidget *parent)
    : SingleNameSheet({QStringLiteral("Rename Table"), QStringLiteral("Change the table name from the sidebar."),
                       QStringLiteral("Rename"), QStringLiteral("table_name"), QStringLiteral("New table name")},
                      currentName, currentName, 420, parent)
{
    setObjectName(QStringLiteral("renameTableSheet"));
}
