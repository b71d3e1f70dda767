#pragma once

#include <QString>

// File names of the sidebar's SQL dumps.
namespace SidebarDumpFiles {

// A name from the database made safe as one file name: every "/" becomes "_", so a table
// called "a/b" is offered as "a_b.sql" instead of a path into a folder "a".
QString safeFileNamePart(const QString &name);

// "<table>.sql" for one table.
QString tableDumpFileName(const QString &table);

// "<schema>-selected-tables.sql" for several tables of one schema.
QString selectedTablesDumpFileName(const QString &schema);

} // namespace SidebarDumpFiles
