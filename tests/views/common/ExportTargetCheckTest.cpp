/*
 * Checks which export targets count as the open database file or one of its companions. SetUp lays
 * out a file with symbolic and hard links to it in a temporary folder, and each case then gives
 * overwritesDatabaseFile a target and the path the database was opened by.
 */
#include "views/common/ExportTargetCheck.h"

#include "support/TempFolder.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

class ExportTargetCheckTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        // Only names and links matter to the check, so the file's contents do not.
        QFile file(database);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SQLite format 3");
        file.close();
        ASSERT_TRUE(QFile::link(database, path(QStringLiteral("link.sqlite"))));
        ASSERT_TRUE(QFile::link(folder(), path(QStringLiteral("folder-link"))));
        // QFile::link makes symbolic links on Unix, so the hard link needs the POSIX call.
        // Resolving the path of a hard link does not lead back to shop.sqlite; only the file's
        // identity does.
        ASSERT_EQ(::link(QFile::encodeName(database).constData(),
                         QFile::encodeName(path(QStringLiteral("hard.sqlite"))).constData()),
                  0);
        QDir(folder()).mkdir(QStringLiteral("sub"));
    }

    // Set while the fixture is constructed, before SetUp runs, so path() must already work by
    // then.
    const QString database = path(QStringLiteral("shop.sqlite"));
};

// Every spelling of the open file and of its companions is refused; any other file is not.
TEST_F(ExportTargetCheckTest, RefusesTheOpenFileAndItsCompanionsOnly)
{
    struct Case {
        const char *what;
        QString target;
        QString databasePath;
        bool refused;
    };
    const QString viaLink = path(QStringLiteral("link.sqlite"));
    const QString viaFolderLink = QDir(path(QStringLiteral("folder-link"))).filePath(QStringLiteral("shop.sqlite"));
    // No -wal, -shm or -journal file is ever created, so a companion must be refused before it
    // exists. Opened through link.sqlite, the database has two sets of companion names, the link's
    // and the target's, and both are refused.
    const Case cases[] = {
        {"the open file", database, database, true},
        {"its -wal", database + QStringLiteral("-wal"), database, true},
        {"its -shm", database + QStringLiteral("-shm"), database, true},
        {"its -journal", database + QStringLiteral("-journal"), database, true},
        {"the file through a symbolic link", viaLink, database, true},
        {"the file through a linked folder", viaFolderLink + QStringLiteral("-shm"), database, true},
        {"the file through a hard link", path(QStringLiteral("hard.sqlite")), database, true},
        {"a path that walks out and back", path(QStringLiteral("sub/../shop.sqlite-journal")), database, true},
        {"the target's -wal when opened through a link", database + QStringLiteral("-wal"), viaLink, true},
        {"the link's -wal when opened through it", viaLink + QStringLiteral("-wal"), viaLink, true},
        {"a surrounding space in the open path", database, QStringLiteral(" ") + database + QStringLiteral(" "), true},
        {"another file", path(QStringLiteral("other.sqlite")), database, false},
        {"a dump beside it", database + QStringLiteral(".sql"), database, false},
        {"a longer companion-like name", database + QStringLiteral("-walrus"), database, false},
        {"the same name in another folder", path(QStringLiteral("sub/shop.sqlite")), database, false},
        {"no target", QString(), database, false},
        {"no open file", database, QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ExportTargetCheck::overwritesDatabaseFile(c.target, c.databasePath), c.refused);
    }
}

} // namespace
