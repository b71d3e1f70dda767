/*
 * Creates and renames tables in a fixed sequence: back up, send one statement, then refresh the
 * caches, the object list and the shown table. Each operation notes the connection epoch before
 * its first wait and compares it after the backup and again after the statement, so one that has
 * outlived its connection stops without reporting anything. The loading flag goes up once the
 * input is accepted; changeOutlived, failChange or the last line of the operation lowers it again,
 * and a new exit path must do the same.
 */
#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"

#include "database/SqlText.h"
#include "models/DescribedError.h"

#include <exception>

namespace {

} // namespace

// ---- The frame shared by the table operations ----

Task<AppViewModel::ChangeBackup> AppViewModel::backUpForChange(quint64 epoch, QString action, QString verbPhrase,
                                                              QString skippedStatus)
{
    // Returning a fresh ChangeBackup tells the caller to stop. By then the loading flag is down
    // and a failure has been reported, so the caller just returns.
    ChangeBackup backup;
    std::exception_ptr failure;
    try {
        backup.location = co_await createBackup(action);
    } catch (...) {
        // The exception is kept rather than reported here so that the epoch check comes first: a
        // backup that failed for a connection no longer in use leaves no message in the new one.
        failure = std::current_exception();
    }
    // A statement sent now would reach whatever file the workspace holds by then.
    if (changeOutlived(epoch))
        co_return ChangeBackup{};
    if (failure) {
        failChange(QStringLiteral("Could not create backup before ") + verbPhrase + QStringLiteral(": ")
                       + describe(failure),
                   skippedStatus);
        co_return ChangeBackup{};
    }
    backup.proceed = true;
    co_return backup;
}

// Folds both ways a statement can fail, an error inside the result and a thrown exception, into
// one text; nullopt means it succeeded. It does not look at the epoch, so callers check that
// before they use the answer.
Task<std::optional<QString>> AppViewModel::runChangeStatement(QString sql, QString database)
{
    QFuture<QueryResult> running = db().executeQuery(sql, database);
    std::optional<QString> error;
    try {
        const QueryResult result = co_await running;
        error = result.error;
    } catch (...) {
        error = describe(std::current_exception());
    }
    co_return error;
}

void AppViewModel::failChange(const QString &error, const QString &status)
{
    setErrorMessage(error);
    setStatusMessage(status);
    setIsLoading(false);
}

// More than a test: when the epoch has moved on, it also lowers the loading flag, so the caller
// can return at once. Error and status messages are left alone.
bool AppViewModel::changeOutlived(quint64 epoch)
{
    if (m_connectionEpoch == epoch)
        return false;
    setIsLoading(false);
    return true;
}

// ---- Create and rename ----

QString AppViewModel::createTableStatement(const QString &database, const QString &name, const QString &columnName,
                                           const QString &columnType, bool isPrimaryKey, bool isAutoIncrement)
{
    // Builds a table with a single column. With name id, type TEXT and only isPrimaryKey set, the
    // elements are the quoted id followed by TEXT NOT NULL, and PRIMARY KEY with the quoted id in
    // parentheses. isAutoIncrement without isPrimaryKey has no effect.
    const QString column = SqlText::quoteIdentifier(columnName);
    QStringList elements;
    if (isPrimaryKey && isAutoIncrement) {
        // AUTOINCREMENT exists only on an INTEGER PRIMARY KEY, so the typed type cannot stand.
        elements.append(column + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT"));
    } else {
        elements.append(column + QLatin1Char(' ') + columnType + QStringLiteral(" NOT NULL"));
        if (isPrimaryKey)
            elements.append(QStringLiteral("PRIMARY KEY (") + column + QLatin1Char(')'));
    }
    return QStringLiteral("CREATE TABLE ") + SqlText::qualifiedTableName(database, name) + QStringLiteral(" (")
           + elements.join(QStringLiteral(", ")) + QLatin1Char(')');
}

Task<> AppViewModel::createTable(QString name, QString columnName, QString columnType, bool isPrimaryKey,
                                 bool isAutoIncrement)
{
    if (!m_selectedDatabase || m_selectedDatabase->isEmpty())
        co_return;
    const QString schema = *m_selectedDatabase;
    const QString tableName = name.trimmed();
    const QString column = columnName.trimmed();
    const QString type = columnType.trimmed();
    if (tableName.isEmpty() || column.isEmpty() || type.isEmpty())
        co_return;

    // Must be read before the first co_await; taken later, it could already belong to another
    // connection and the checks below would pass wrongly.
    const quint64 epoch = m_connectionEpoch;
    setErrorMessage(std::nullopt);
    setIsLoading(true);

    const ChangeBackup backup = co_await backUpForChange(epoch, QStringLiteral("create-table"),
                                                         QStringLiteral("creating table"),
                                                         QStringLiteral("Create table skipped"));
    if (!backup.proceed)
        co_return;

    const std::optional<QString> error = co_await runChangeStatement(
        createTableStatement(schema, tableName, column, type, isPrimaryKey, isAutoIncrement), schema);
    if (changeOutlived(epoch))
        co_return;
    // Nothing cached or shown has been touched yet, so a refused statement leaves the selection as
    // it was.
    if (error) {
        failChange(*error, QStringLiteral("Create table failed"));
        co_return;
    }

    const SidebarItem created{schema, tableName, SidebarItem::Kind::table};
    // Anything cached under this name belonged to a table that is gone.
    forgetItemCaches(created.id());
    co_await loadObjects(schema);
    setSelectedItem(created);
    co_await loadTableStructure(created);
    if (m_activeTab == ContentTab::content)
        co_await loadTableContent(created, 0, false);

    setStatusMessage(QStringLiteral("Created table ") + schema + QLatin1Char('.') + tableName
                     + backupSuffix(backup.location));
    // The flag stays up through the reloads above, not just while the statement runs.
    setIsLoading(false);
}

Task<> AppViewModel::renameTable(SidebarItem item, QString newName)
{
    if (item.kind != SidebarItem::Kind::table)
        co_return;
    // Trimming comes before the comparison, so " users " for a table named users counts as no
    // change. The comparison is case-sensitive: Users is still sent on.
    const QString name = newName.trimmed();
    if (name.isEmpty() || name == item.name)
        co_return;

    const quint64 epoch = m_connectionEpoch;
    setErrorMessage(std::nullopt);
    setIsLoading(true);

    const ChangeBackup backup = co_await backUpForChange(epoch, QStringLiteral("rename-table"),
                                                         QStringLiteral("renaming table"),
                                                         QStringLiteral("Rename skipped"));
    if (!backup.proceed)
        co_return;

    // Only the old name is qualified: SQLite takes a bare name after RENAME TO, and the table
    // stays in its schema.
    const std::optional<QString> error = co_await runChangeStatement(
        QStringLiteral("ALTER TABLE ") + SqlText::qualifiedTableName(item.database, item.name)
            + QStringLiteral(" RENAME TO ") + SqlText::quoteIdentifier(name),
        item.database);
    if (changeOutlived(epoch))
        co_return;
    if (error) {
        failChange(*error, QStringLiteral("Rename failed"));
        co_return;
    }

    const SidebarItem renamed{item.database, name, SidebarItem::Kind::table};
    // Neither name may keep what was known before: the old one names nothing now, and the new
    // one may hold leftovers of a table dropped outside this workspace.
    forgetItemCaches(item.id());
    forgetItemCaches(renamed.id());
    co_await loadObjects(item.database);

    // The selection still carries the old name, so it is matched by the old ID and then moved to
    // the new one. A different selected table is not reloaded.
    if (m_selectedItem && m_selectedItem->id() == item.id()) {
        setSelectedItem(renamed);
        co_await loadTableStructure(renamed);
        if (m_activeTab == ContentTab::content)
            co_await loadTableContent(renamed, 0, false);
    }

    setStatusMessage(QStringLiteral("Renamed table to ") + name + backupSuffix(backup.location));
    setIsLoading(false);
}
