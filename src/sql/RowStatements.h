#pragma once

#include "models/SidebarItem.h"

#include <QString>
#include <QStringList>

// The statements that write one row of a table, and the read of one whole cell. The UPDATE and
// DELETE come without their WHERE: RowLocator adds it together with the form that holds the write
// to one row.
struct RowStatements {
    // "`column` = <literal>", the literal already written as SQL.
    static QString assignment(const QString &column, const QString &literal);
    // "UPDATE <table> SET <assignments>"
    static QString update(const SidebarItem &item, const QStringList &assignments);
    // "DELETE FROM <table>"
    static QString deleteFrom(const SidebarItem &item);
    // One row of the given values (SQL literals, parallel to the column names), or a row of the
    // columns' defaults when no column is named.
    static QString insert(const SidebarItem &item, const QStringList &columns, const QStringList &literals);
    // The column's value in the rows the conditions match, two at most: a second row tells that
    // the conditions do not name one row.
    static QString wholeCell(const SidebarItem &item, const QString &column, const QStringList &conditions);
};
