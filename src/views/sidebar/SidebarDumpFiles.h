#pragma once

#include <QString>

// File names and target checks of the sidebar's SQL dumps.
namespace SidebarDumpFiles {

// A name from the database made safe as one file name: every "/" becomes "_", so a table
// called "a/b" is offered as "a_b.sql" instead of a path into a folder "a".
QString safeFileNamePart(const QString &name);

// "<table>.sql" for one table.
QString tableDumpFileName(const QString &table);

// "<schema>-selected-tables.sql" for several tables of one schema.
QString selectedTablesDumpFileName(const QString &schema);

// Whether writing `target` would replace the database file at `databasePath` or one of the
// files SQLite keeps beside it while it is open ("-wal", "-shm", "-journal"). Symbolic links
// and hard links to those files count as the files themselves. A leading "~/" in the
// database path stands for the home folder, as when the file was opened.
bool overwritesDatabaseFile(const QString &target, const QString &databasePath);

} // namespace SidebarDumpFiles
