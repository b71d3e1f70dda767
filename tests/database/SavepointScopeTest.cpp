/*
 * Runs one INSERT under a SavepointScope in a fresh database file, ends the scope in one of four
 * ways and checks what is left in the file. The case table crosses those endings with a
 * transaction the user may have begun before. The work goes through service.submit, the
 * connection's transaction state is read once the scope is gone, and a transaction still open is
 * committed. The file is read back after the service has closed.
 */
#include "database/DatabaseService.h"
#include "database/SavepointScope.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace {

class SavepointScopeTest : public TempFolderTest {};

// drop reaches the scope's destructor in normal flow, throwInside reaches it by unwinding. The
// last ending runs ROLLBACK first, so the savepoint no longer exists when the scope ends.
enum class ScopeEnd { release, drop, throwInside, engineEndsTransactionThenThrow };

struct SavepointScopeCase {
    const char *name;
    bool userTransaction; // a transaction the user opened before, with work of its own
    ScopeEnd end;
    // Taken after the scope ended and before the test's own COMMIT. An outermost savepoint opens a
    // transaction that its release commits, so this is true just where userTransaction is.
    bool transactionOpenAfter;
    QList<QStringList> fileRows; // once the user's transaction, if any, is committed
    std::string error;           // what the work threw, as the caller sees it
};

} // namespace

TEST_F(SavepointScopeTest, ScopeKeepsOrUndoesItsWorkAndEndsItself)
{
    const SavepointScopeCase cases[] = {
        {"released commits the work", false, ScopeEnd::release, false, {{"before"}, {"scope"}}, ""},
        {"dropped without release undoes the work", false, ScopeEnd::drop, false, {{"before"}}, ""},
        {"released inside a user transaction keeps it open", true, ScopeEnd::release, true,
         {{"before"}, {"scope"}, {"user"}}, ""},
        {"dropped inside a user transaction keeps it and its work", true, ScopeEnd::drop, true,
         {{"before"}, {"user"}}, ""},
        {"an exception inside leaves the file as before", false, ScopeEnd::throwInside, false, {{"before"}},
         "the work failed"},
        {"an exception inside a user transaction undoes only the scope", true, ScopeEnd::throwInside, true,
         {{"before"}, {"user"}}, "the work failed"},
        // The savepoint is gone with the transaction, so its rollback fails while unwinding.
        {"a failing rollback does not hide the work's error", false, ScopeEnd::engineEndsTransactionThenThrow, false,
         {{"before"}}, "the work failed"},
    };
    int index = 0;
    for (const SavepointScopeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("scope%1.db").arg(index++));
        SqliteFile::run(file, QStringLiteral("CREATE TABLE t(v TEXT); INSERT INTO t VALUES ('before');"));
        DatabaseService service;
        await(service.open(file, false));

        std::string error;
        bool transactionOpen = false;
        await(service.submit([&] {
            if (c.userTransaction) {
                service.execute(QStringLiteral("BEGIN"), false);
                service.execute(QStringLiteral("INSERT INTO t VALUES ('user')"), false);
            }
            try {
                // Declared inside the try block, so its destructor has run before the catch body
                // and the autocommit check below. An exception leaving that destructor during
                // unwinding would end the process instead of reaching the catch.
                SavepointScope scope(service, Savepoint(QStringLiteral("tindle_scope_test")));
                service.execute(QStringLiteral("INSERT INTO t VALUES ('scope')"), false);
                if (c.end == ScopeEnd::engineEndsTransactionThenThrow)
                    service.execute(QStringLiteral("ROLLBACK"), false);
                if (c.end == ScopeEnd::release)
                    scope.release();
                if (c.end == ScopeEnd::throwInside || c.end == ScopeEnd::engineEndsTransactionThenThrow)
                    throw std::runtime_error("the work failed");
            } catch (const std::exception &thrown) {
                error = thrown.what();
            }
            // SQLite returns 0 here while a transaction is open, hence the negation. COMMIT
            // without an open transaction would be an error, so it depends on this value.
            transactionOpen = !sqlite3_get_autocommit(service.connection());
            if (transactionOpen)
                service.execute(QStringLiteral("COMMIT"), false);
        }));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(transactionOpen, c.transactionOpenAfter);
        await(service.close());
        EXPECT_EQ(SqliteFile::rows(file, QStringLiteral("SELECT v FROM t ORDER BY v")), c.fileRows);
    }
}
