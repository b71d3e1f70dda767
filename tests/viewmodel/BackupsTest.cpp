#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"
#include "database/DBError.h"
#include "models/UserDataStore.h"
#include "viewmodel/AppViewModel.h"
#include "viewmodel/BackupNames.h"
#include "support/WorkspaceTestAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

TEST(BackupNaming, SuffixNamesOnlyTheFileOrSaysWhyThereIsNone)
{
    const struct {
        BackupOutcome backup;
        QString suffix;
    } cases[] = {
        {BackupOutcome::notWanted(), QString()},
        {BackupOutcome::written(QStringLiteral("/data/shop.before-query-20240305-070809.db")),
         QStringLiteral(" \u2014 backup: shop.before-query-20240305-070809.db")},
        {BackupOutcome::transactionOpen(), QStringLiteral(" \u2014 no backup: a transaction is open")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.suffix.toStdString());
        EXPECT_EQ(WorkspaceTestAccess::backupSuffix(c.backup), c.suffix);
    }
}

class BackupsTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        QSettings().clear();
        model = std::make_unique<AppViewModel>(&store);
        databasePath = path(QStringLiteral("shop.sqlite"));
        SqliteFile::run(databasePath, QStringLiteral("CREATE TABLE t(a); INSERT INTO t VALUES (1), (2);"));
    }

    void connect(bool readOnly = false)
    {
        await(serviceOf(*model).open(databasePath, readOnly));
        SavedConnection connection;
        connection.filePath = databasePath;
        connection.isReadOnly = readOnly;
        WorkspaceTestAccess::setCurrentConnectionConfig(*model, connection);
    }

    QStringList backupsInFolder() const
    {
        return QDir(folder()).entryList({QStringLiteral("*.before-*")}, QDir::Files);
    }

    // The path of a backup that was written; fails the test for any other outcome.
    std::optional<QString> writtenBackup(const QString &action)
    {
        const BackupOutcome backup = await(WorkspaceTestAccess::createBackup(*model, action).future());
        EXPECT_EQ(int(backup.kind), int(BackupOutcome::Kind::written));
        if (backup.kind != BackupOutcome::Kind::written)
            return std::nullopt;
        return backup.location;
    }

    void execute(const QString &sql)
    {
        const QueryResult result = await(serviceOf(*model).executeQuery(sql));
        ASSERT_FALSE(result.error) << result.error->toStdString();
    }

    UserDataStore store;
    std::unique_ptr<AppViewModel> model;
    QString databasePath;
};

TEST_F(BackupsTest, CopiesTheDatabaseBesideItself)
{
    connect();
    const std::optional<QString> location = writtenBackup(QStringLiteral("Drop Table!"));
    ASSERT_TRUE(location);
    const QFileInfo info(*location);
    EXPECT_EQ(info.absolutePath(), QFileInfo(databasePath).absolutePath());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^shop\\.before-drop-table-\\d{8}-\\d{6}\\.sqlite$"))
                    .match(info.fileName())
                    .hasMatch())
        << info.fileName().toStdString();
    EXPECT_EQ(SqliteFile::rows(*location, QStringLiteral("SELECT a FROM t ORDER BY a")),
              (QList<QStringList>{{"1"}, {"2"}}));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Not connected")); // no status of its own
}

TEST_F(BackupsTest, BackupsOfOneSecondNeverReplaceEachOther)
{
    connect();
    QStringList locations;
    for (int i = 0; i < 3; ++i) {
        const std::optional<QString> location = writtenBackup(QStringLiteral("query"));
        ASSERT_TRUE(location);
        locations.append(*location);
    }
    locations.removeDuplicates();
    EXPECT_EQ(locations.size(), 3);
    EXPECT_EQ(backupsInFolder().size(), 3);
}

TEST_F(BackupsTest, MakesNoBackupWithoutAWritableConnection)
{
    // No connection at all.
    EXPECT_EQ(await(WorkspaceTestAccess::createBackup(*model, QStringLiteral("query")).future()), BackupOutcome::notWanted());

    // Read-only: the copy would be allowed by the engine, but none is wanted.
    connect(/*readOnly=*/true);
    EXPECT_EQ(await(WorkspaceTestAccess::createBackup(*model, QStringLiteral("query")).future()), BackupOutcome::notWanted());

    // An empty path names no folder to put the copy in.
    SavedConnection noPath;
    WorkspaceTestAccess::setCurrentConnectionConfig(*model, noPath);
    EXPECT_EQ(await(WorkspaceTestAccess::createBackup(*model, QStringLiteral("query")).future()), BackupOutcome::notWanted());

    EXPECT_TRUE(backupsInFolder().isEmpty());
}

// The engine cannot copy the file from inside a transaction, and a copy of the committed file
// would not hold the transaction's changes: none is made, and the outcome says why.
TEST_F(BackupsTest, MakesNoBackupWhileATransactionIsOpen)
{
    connect();
    execute(QStringLiteral("BEGIN"));
    execute(QStringLiteral("INSERT INTO t VALUES (3)"));
    EXPECT_EQ(await(WorkspaceTestAccess::createBackup(*model, QStringLiteral("query")).future()), BackupOutcome::transactionOpen());
    EXPECT_TRUE(backupsInFolder().isEmpty());

    execute(QStringLiteral("COMMIT"));
    const std::optional<QString> location = writtenBackup(QStringLiteral("query"));
    ASSERT_TRUE(location);
    EXPECT_EQ(SqliteFile::rows(*location, QStringLiteral("SELECT a FROM t ORDER BY a")),
              (QList<QStringList>{{"1"}, {"2"}, {"3"}}));
}

TEST_F(BackupsTest, PassesTheServiceFailureOn)
{
    // A connection is configured but the service holds nothing open.
    SavedConnection connection;
    connection.filePath = databasePath;
    WorkspaceTestAccess::setCurrentConnectionConfig(*model, connection);
    EXPECT_THROW_DESCRIPTION(await(WorkspaceTestAccess::createBackup(*model, QStringLiteral("query")).future()), DBError,
                             "Not connected to a SQLite database.");

    // The copy goes beside the file the service opened: with that folder moved away (the open
    // connection keeps working) it cannot be written.
    await(serviceOf(*model).open(databasePath, false));
    const QString moved = folder() + QStringLiteral("-moved");
    ASSERT_TRUE(QDir().rename(folder(), moved));
    EXPECT_THROW(await(WorkspaceTestAccess::createBackup(*model, QStringLiteral("query")).future()), DBError);
    ASSERT_TRUE(QDir().rename(moved, folder()));
}

} // namespace

TEST_F(BackupsTest, ACopyNeverLandsWhereALinkAtItsNamePoints)
{
    connect();
    // Links at the names of this second and the next few, each pointing at a missing file.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList targets;
    for (int second = 0; second < 5; ++second) {
        const QString name = BackupNames::fileName(databasePath, QStringLiteral("query"), now.addSecs(second));
        targets.append(path(QStringLiteral("target-%1.sqlite").arg(second)));
        ASSERT_TRUE(QFile::link(targets.last(), path(name)));
    }

    const std::optional<QString> location = writtenBackup(QStringLiteral("query"));
    ASSERT_TRUE(location);
    EXPECT_FALSE(QFileInfo(*location).isSymLink());
    EXPECT_TRUE(location->endsWith(QStringLiteral("-2.sqlite"))) << location->toStdString();
    EXPECT_EQ(SqliteFile::rows(*location, QStringLiteral("SELECT a FROM t ORDER BY a")),
              (QList<QStringList>{{"1"}, {"2"}}));
    for (const QString &target : std::as_const(targets))
        EXPECT_FALSE(QFileInfo::exists(target)) << target.toStdString();
}
