/*
 * Exports a fixed set of rows through a connected view model and checks both the outcome and what
 * is left on disk. The rows are handed over by the test rather than queried, so an export depends
 * only on its arguments and the target path. Failure tests first put a marker in the status
 * message and known bytes in the target, then check that both survive. The success test holds the
 * database worker to show that the export does not need it.
 */
#include "ConnectedViewModelFixture.h"

#include "models/TindleError.h"
#include "support/WorkspaceTestAccess.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace ViewModelTesting;

// Gives an empty array both for an empty file and for one that cannot be opened, so a comparison
// with it does not tell the two apart.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QStringList columns{QStringLiteral("id"), QStringLiteral("name")};
const Rows exported{{QStringLiteral("1"), QStringLiteral("a \"b\"")}, {QStringLiteral("2"), QStringLiteral("NULL")}};

class QueryExportsTest : public ConnectedViewModelTest<> {
protected:
    void SetUp() override
    {
        start(QStringLiteral("shop.sqlite"), QStringLiteral("CREATE TABLE t(a); INSERT INTO t VALUES (1);"));
        connect();
    }

    QFuture<Outcome<>> exportTo(const QString &target, QueryExportFormat format = QueryExportFormat::csv)
    {
        return model->transfer().exportQueryRows(columns, exported, format, table(QStringLiteral("t")), target).future();
    }
};

// The open file and the files SQLite keeps beside it are never written over, whatever the
// format; what is there stays byte for byte.
TEST_F(QueryExportsTest, RefusesTheOpenDatabaseAndItsCompanions)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        SCOPED_TRACE(suffix.toStdString());
        const QString target = file + suffix;
        // The database already exists, but its companions are given known bytes here. Leaving the
        // block destroys the QFile, which closes it, so the bytes are written out before they are
        // read back below.
        if (!suffix.isEmpty()) {
            QFile companion(target);
            ASSERT_TRUE(companion.open(QIODevice::WriteOnly));
            companion.write("companion");
        }
        const QByteArray before = contents(target);
        model->setStatusMessage(QStringLiteral("before"));
        // This local hides the rows of the same name only in the loop body; exportTo still sends
        // the file-level ones.
        const Outcome<> exported = await(exportTo(target, QueryExportFormat::insertStatements));
        EXPECT_EQ(exported.kind, OutcomeKind::failed);
        EXPECT_EQ(exported.error, QStringLiteral("Choose another file: ") + QFileInfo(target).fileName()
                                      + QStringLiteral(" is the open database or one of its -wal, -shm or -journal "
                                                       "files, and an export written there would destroy it."));
        EXPECT_EQ(contents(target), before);
        EXPECT_EQ(model->statusMessage(), QStringLiteral("before"));
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT a FROM t")), Rows({{QStringLiteral("1")}}));
}

// The rows are written whole, in the format asked for, without waiting for the database's
// worker (held here by a long job), and the file appears only once complete.
TEST_F(QueryExportsTest, WritesTheRowsWithoutTheDatabaseWorker)
{
    const QString target = path(QStringLiteral("query-results.csv"));
    {
        // The export is awaited while the gate is still in scope; one that needed the worker could
        // not finish here.
        WorkerGate gate(serviceOf(*model));
        EXPECT_EQ(await(exportTo(target)), Outcome<>::done());
    }
    // Every field is quoted, the header included, and a quote inside a field is doubled, so a "b"
    // becomes "a ""b""". The text NULL is written like other text, and no line break follows the
    // last row.
    EXPECT_EQ(QString::fromUtf8(contents(target)),
              QStringLiteral("\"id\",\"name\"\n\"1\",\"a \"\"b\"\"\"\n\"2\",\"NULL\""));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Exported results to query-results.csv"));
}

// A file that cannot be written leaves the earlier file as it was and the status alone.
TEST_F(QueryExportsTest, AFailedWriteKeepsTheEarlierFile)
{
    const QString target = path(QStringLiteral("out.json"));
    QFile earlier(target);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    model->setStatusMessage(QStringLiteral("before"));

    // exportTo always names table t, so the case without a target table has to call the export
    // directly.
    const Outcome<> withoutTarget =
        await(model->transfer().exportQueryRows(columns, exported, QueryExportFormat::insertStatements, std::nullopt, target).future());
    EXPECT_EQ(withoutTarget.kind, OutcomeKind::failed);
    EXPECT_EQ(withoutTarget.error, QStringLiteral("Select a table target before exporting INSERT statements."));
    const Outcome<> unwritable = await(exportTo(path(QStringLiteral("missing/folder/out.csv"))));
    EXPECT_EQ(unwritable.kind, OutcomeKind::failed);
    // Only the start is compared, since the reason that follows is not fixed here. The message
    // names the file without its folders.
    EXPECT_TRUE(unwritable.error.startsWith(QStringLiteral("Could not write out.csv: "))) << unwritable.error.toStdString();

    EXPECT_EQ(contents(target), QByteArray("earlier"));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("before"));
}

} // namespace
