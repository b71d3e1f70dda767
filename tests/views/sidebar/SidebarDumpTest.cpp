/*
 * Drives table dumps from the sidebar through a scripted save panel and checks the written file,
 * the status message and the alerts. A test queues its panel answer first, because the panel is
 * answered inside the dump call, and then waits for the background work before it reads results.
 * Failures and refusals must leave the status message at its earlier text, which is why tests set
 * it to a known word. The refusal test also compares a digest of the database file before and
 * after.
 */
#include "SidebarFixture.h"

#include "views/sidebar/SidebarDumpFiles.h"
#include "support/WorkspaceTestAccess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProgressBar>

#include <unistd.h>

namespace {

using namespace SidebarTesting;

class SidebarDumpTest : public SidebarTest {
protected:
    void SetUp() override
    {
        SidebarTest::SetUp();
        // The extra table has a slash in its name, which a file name cannot hold, and one row
        // whose text can be looked for in a dump.
        open(shopSchema + QStringLiteral("CREATE TABLE \"a/b\"(x TEXT); INSERT INTO \"a/b\" VALUES ('slash');"));
    }

    // Waits for the sidebar to stop dumping, then runs the events still queued so that their
    // effects can be checked. The assertion leaves this helper alone on a timeout; the calling
    // test goes on.
    void awaitDumps()
    {
        ASSERT_TRUE(eventually([this] { return !sidebar->isDumping(); }));
        QCoreApplication::processEvents();
    }

    // A file that cannot be opened reads as empty text, so a check that something is absent proves
    // little unless another check finds expected text.
    static QString read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Hashes the main database file by itself; content held in its companion files is not part of
    // the digest.
    QByteArray databaseDigest() const
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
};

TEST_F(SidebarDumpTest, OneTableGoesToTheChosenFile)
{
    vm->setStatusMessage(QStringLiteral("before"));
    const QString target = path(QStringLiteral("backup.sql"));
    prompter.saveAnswers.push_back(target);
    sidebar->dumpTable(table("orders"));
    ASSERT_EQ(prompter.savePanels.size(), 1);
    const Prompter::FilePanel panel = prompter.savePanels.first();
    EXPECT_EQ(panel.suggestedName, QStringLiteral("orders.sql"));
    EXPECT_EQ(panel.defaultSuffix, QStringLiteral("sql"));
    EXPECT_EQ(panel.nameFilters, QStringList{QStringLiteral("SQL Files (*.sql)")});
    awaitDumps();
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Dumped orders to backup.sql"));
    const QString dump = read(target);
    EXPECT_TRUE(dump.contains(QStringLiteral("CREATE TABLE orders"))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("'bob'"))) << dump.toStdString();
    // The orders table has a column named customer, so the plural can come only from the other
    // table and would show that too much was dumped.
    EXPECT_FALSE(dump.contains(QStringLiteral("customers")));
    EXPECT_TRUE(prompter.questions.isEmpty());
}

TEST_F(SidebarDumpTest, SelectedTablesGoToOneFileInListOrder)
{
    const QString target = path(QStringLiteral("main-selected-tables.sql"));
    prompter.saveAnswers.push_back(target);
    // Orders is passed before customers, the reverse of the sidebar's sorting by name, and the
    // view between them must not stop the dump.
    sidebar->dumpSelectedTables({table("orders"), view("big_orders"), table("customers")});
    ASSERT_EQ(prompter.savePanels.size(), 1);
    EXPECT_EQ(prompter.savePanels.first().suggestedName, QStringLiteral("main-selected-tables.sql"));
    awaitDumps();
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Dumped main to main-selected-tables.sql"));
    const QString dump = read(target);
    const qsizetype orders = dump.indexOf(QStringLiteral("CREATE TABLE orders"));
    const qsizetype customers = dump.indexOf(QStringLiteral("CREATE TABLE customers"));
    // A missing text gives -1, which would pass the order check below, so both positions are first
    // required to exist.
    ASSERT_GE(orders, 0) << dump.toStdString();
    ASSERT_GE(customers, 0) << dump.toStdString();
    EXPECT_LT(orders, customers);
    EXPECT_FALSE(dump.contains(QStringLiteral("Recorders")));
}

TEST_F(SidebarDumpTest, NothingToDumpOrACancelledPanelDoesNothing)
{
    vm->setStatusMessage(QStringLiteral("before"));
    sidebar->dumpSelectedTables({view("big_orders"), view("order_names")});
    // A table called orders does exist in main, but this item names another schema, so the match
    // must not rest on the table name alone.
    sidebar->dumpSelectedTables({{QStringLiteral("other"), QStringLiteral("orders"), SidebarItem::Kind::table}});
    EXPECT_TRUE(prompter.savePanels.isEmpty()) << "no panel without a table of the shown schema";

    // An empty optional plays the user cancelling the panel; one is queued for each of the two
    // calls.
    prompter.saveAnswers.push_back(std::nullopt);
    sidebar->dumpTable(table("orders"));
    prompter.saveAnswers.push_back(std::nullopt);
    sidebar->dumpSelectedTables({table("orders"), table("customers")});
    EXPECT_EQ(prompter.savePanels.size(), 2);
    EXPECT_FALSE(sidebar->isDumping());
    // Lets a late status change or alert arrive before the checks that nothing happened.
    QCoreApplication::processEvents();
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("before"));
    EXPECT_TRUE(prompter.questions.isEmpty());
}

TEST_F(SidebarDumpTest, AFailedDumpShowsTheAlertEachTime)
{
    vm->setStatusMessage(QStringLiteral("before"));
    // The parent folder is never created, so the output file cannot be opened for writing.
    const QString unwritable = path(QStringLiteral("missing-folder/out.sql"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        prompter.saveAnswers.push_back(unwritable);
        prompter.questionAnswers.push_back(QStringLiteral("OK"));
        // The first pass takes the route for one table and the second the route for several; both
        // must report the failure in the same way.
        if (attempt == 0)
            sidebar->dumpTable(table("orders"));
        else
            sidebar->dumpSelectedTables({table("orders"), table("customers")});
        awaitDumps();
        // Questions are not cleared between passes, so the count is 1 after the first and 2 after
        // the second. An alert shown just once would stop the test here.
        ASSERT_EQ(prompter.questions.size(), attempt + 1);
        const Prompter::Question &alert = prompter.questions.last();
        EXPECT_EQ(alert.title, QStringLiteral("Dump Failed"));
        EXPECT_FALSE(alert.message.isEmpty());
        ASSERT_EQ(alert.buttons.size(), 1);
        EXPECT_EQ(alert.buttons.first().title, QStringLiteral("OK"));
        EXPECT_EQ(vm->statusMessage(), QStringLiteral("before"));
    }
}

// A dump must never land on the open database or the files SQLite keeps beside it.
TEST_F(SidebarDumpTest, RefusesToOverwriteTheOpenDatabase)
{
    // Let the open file grow its journal companions, as a live database does.
    SqliteFile::run(file, QStringLiteral("PRAGMA journal_mode=WAL;"));
    const QString linked = path(QStringLiteral("link.sqlite"));
    ASSERT_TRUE(QFile::link(file, linked));
    // A hard link is a second name for the same file and has no target path to follow, so
    // comparing resolved paths cannot detect it.
    const QString hardLinked = path(QStringLiteral("hard.sqlite"));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(hardLinked).constData()), 0);
    // Taken after the switch to WAL, since that switch itself changes the database file's header.
    const QByteArray before = databaseDigest();

    const QStringList targets{
        file,
        file + QStringLiteral("-wal"),
        file + QStringLiteral("-shm"),
        file + QStringLiteral("-journal"),
        QDir(folder()).filePath(QStringLiteral("./sub/../shop.sqlite")),
        linked,
        hardLinked,
    };
    // The target spelled with sub/.. resolves on a POSIX system only while that folder exists.
    QDir(folder()).mkdir(QStringLiteral("sub"));
    vm->setStatusMessage(QStringLiteral("before"));
    for (const QString &target : targets) {
        for (const bool several : {false, true}) {
            SCOPED_TRACE((target + (several ? " (several)" : " (one)")).toStdString());
            // Clearing the list keeps the expected count at 1 for each of the fourteen passes,
            // seven targets by two routes.
            prompter.questions.clear();
            prompter.saveAnswers.push_back(target);
            prompter.questionAnswers.push_back(QStringLiteral("OK"));
            if (several)
                sidebar->dumpSelectedTables({table("orders"), table("customers")});
            else
                sidebar->dumpTable(table("orders"));
            // The refusal comes within the call itself, so no waiting is needed before looking at
            // the alert.
            EXPECT_FALSE(sidebar->isDumping()) << "nothing was started";
            ASSERT_EQ(prompter.questions.size(), 1);
            EXPECT_EQ(prompter.questions.first().title, QStringLiteral("Dump Failed"));
            EXPECT_TRUE(prompter.questions.first().message.contains(QStringLiteral("open database")))
                << prompter.questions.first().message.toStdString();
        }
    }
    settle();
    EXPECT_EQ(databaseDigest(), before);
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("before"));
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM orders")).first().first(), QStringLiteral("2"));
}

TEST_F(SidebarDumpTest, ProgressShowsWhileADumpRuns)
{
    auto *progress = sidebar->findChild<QWidget *>(QStringLiteral("dumpProgress"));
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->isVisible());
    const QString target = path(QStringLiteral("orders.sql"));
    {
        // The gate occupies the service's worker, so the dump stays pending while its progress is
        // checked. Leaving this block releases it; waiting for the dump inside the block would run
        // into the timeout.
        WorkerGate gate(serviceOf(*vm));
        prompter.saveAnswers.push_back(target);
        sidebar->dumpTable(table("orders"));
        EXPECT_TRUE(sidebar->isDumping());
        EXPECT_TRUE(progress->isVisible());
    }
    awaitDumps();
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(QFile::exists(target));
}

TEST_F(SidebarDumpTest, SuggestedNamesReplaceSlashes)
{
    prompter.saveAnswers.push_back(path(QStringLiteral("slash.sql")));
    sidebar->dumpTable(table("a/b"));
    ASSERT_EQ(prompter.savePanels.size(), 1);
    // The slash is replaced in the suggestion alone: the dump still finds the table by its real
    // name, and the status message below shows that name unchanged.
    EXPECT_EQ(prompter.savePanels.first().suggestedName, QStringLiteral("a_b.sql"));
    awaitDumps();
    EXPECT_TRUE(read(path(QStringLiteral("slash.sql"))).contains(QStringLiteral("'slash'")));
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Dumped a/b to slash.sql"));

    struct Case {
        QString name;
        QString table;
        QString several;
    };
    // Each slash becomes one underscore, so a/b/c gives a_b_c, and a name that is just a slash
    // still yields a usable stem.
    const Case cases[] = {
        {QStringLiteral("orders"), QStringLiteral("orders.sql"), QStringLiteral("orders-selected-tables.sql")},
        {QStringLiteral("a/b/c"), QStringLiteral("a_b_c.sql"), QStringLiteral("a_b_c-selected-tables.sql")},
        {QStringLiteral("/"), QStringLiteral("_.sql"), QStringLiteral("_-selected-tables.sql")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(SidebarDumpFiles::tableDumpFileName(c.name), c.table);
        EXPECT_EQ(SidebarDumpFiles::selectedTablesDumpFileName(c.name), c.several);
    }
}

} // namespace
