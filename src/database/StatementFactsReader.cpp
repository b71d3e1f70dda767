/*
 * Prepares a statement on the service's local connection without ever stepping it, and reads from
 * the compiled form whether it writes, what its columns are called and where they come from. An
 * authorizer installed just for that prepare collects the tables read through views. The text
 * after the first statement is then prepared too, to reject scripts.
 */
#include "database/StatementFactsReader.h"

#include "database/DatabaseService.h"
#include "database/StatementGuard.h"

#include <sqlite3.h>

namespace {

QString fromUtf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Notes every table whose columns a view reads while the statement is prepared.
int noteViewReads(void *context, int action, const char *table, const char *, const char *database,
                  const char *view)
{
    // The last argument is null for a read made directly by the statement, so only reads inside a
    // view, or a trigger, pass.
    if (action == SQLITE_READ && view && table && database) {
        auto *tables = static_cast<QList<ResultSource::TableName> *>(context);
        const QString databaseName = QString::fromUtf8(database);
        const QString tableName = QString::fromUtf8(table);
        if (!ResultSource::containsTable(*tables, databaseName, tableName))
            tables->append({databaseName, tableName});
    }
    // Any other result would deny the access or fail the prepare; this callback only observes.
    return SQLITE_OK;
}

} // namespace

bool StatementFactsReader::engineHasColumnMetadata()
{
    return sqlite3_compileoption_used("ENABLE_COLUMN_METADATA") != 0;
}

std::optional<ResultSource::StatementFacts> StatementFactsReader::readFacts(DatabaseService &service, const QString &statement)
{
    sqlite3 *connection = service.connection();
    if (!connection)
        return std::nullopt;

    const QByteArray utf8 = statement.toUtf8();
    QList<ResultSource::TableName> viewReads;
    StatementGuard guard;
    const char *tail = nullptr;
    sqlite3_set_authorizer(connection, &noteViewReads, &viewReads);
    const int rc = sqlite3_prepare_v2(connection, utf8.constData(), static_cast<int>(utf8.size()), &guard.statement,
                                      &tail);
    // Removed before any return, since the callback's context is a local list that dies with this
    // call.
    sqlite3_set_authorizer(connection, nullptr, nullptr);
    // Empty or comment-only text prepares successfully but yields no statement.
    if (rc != SQLITE_OK || !guard.statement)
        return std::nullopt;

    // Anything after the first statement but comments and semicolons makes it a script.
    if (tail && *tail) {
        StatementGuard rest;
        const char *end = utf8.constData() + utf8.size();
        const char *cursor = tail;
        while (cursor < end) {
            const char *next = nullptr;
            // "SELECT 1; -- done" passes, as the comment compiles to nothing; "SELECT 1; SELECT 2"
            // yields a second statement and is refused.
            if (sqlite3_prepare_v2(connection, cursor, static_cast<int>(end - cursor), &rest.statement, &next)
                    != SQLITE_OK
                || rest.statement)
                return std::nullopt;
            if (!next || next <= cursor)
                break;
            cursor = next;
        }
    }

    ResultSource::StatementFacts facts;
    facts.readOnly = sqlite3_stmt_readonly(guard.statement) != 0;
    facts.tablesReadThroughViews = viewReads;
    const int count = sqlite3_column_count(guard.statement);
    for (int i = 0; i < count; ++i) {
        facts.columnNames.append(fromUtf8(sqlite3_column_name(guard.statement, i)));
        const char *database = sqlite3_column_database_name(guard.statement, i);
        const char *table = sqlite3_column_table_name(guard.statement, i);
        const char *column = sqlite3_column_origin_name(guard.statement, i);
        // An expression has no origin: for "SELECT id, id + 1 FROM t" the second entry is empty,
        // which keeps origins parallel to columnNames.
        if (database && table && column)
            facts.origins.append(ResultSource::ColumnOrigin{fromUtf8(database), fromUtf8(table), fromUtf8(column)});
        else
            facts.origins.append(std::nullopt);
    }
    return facts;
}
