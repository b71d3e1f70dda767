/*
 * Turns requests to add or drop indexes and columns of the selected table into SQLite statements
 * and runs them. The request methods check their input and build the text, then runSchemaChange
 * makes a backup, executes the statement, forgets what was cached of the table and reloads it. A
 * failed backup stops the change before any SQL runs. The item and connection epoch copied at the
 * start decide, after the waits, whether the remaining steps still apply.
 */
#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"

#include "database/SqlText.h"
#include "models/DescribedError.h"

#include <algorithm>
#include <exception>

namespace {

// False for no selection as well as for a view, so callers may dereference the selected item once
// this returns true.
bool isTableItem(const std::optional<SidebarItem> &item)
{
    return item && item->kind == SidebarItem::Kind::table;
}

QString schemaOf(const SidebarItem &item)
{
    return item.database.isEmpty() ? QStringLiteral("main") : item.database;
}

QString quoted(const QString &name)
{
    return SqlText::quoteIdentifier(name);
}

// A type is pasted into the statement as typed, so anything that could end the statement or
// comment out the NOT NULL and DEFAULT that follow it is refused.
bool typeCanBreakStatement(const QString &type)
{
    return type.contains(QLatin1Char(';')) || type.contains(QLatin1Char('\n'))
        || type.contains(QStringLiteral("--")) || type.contains(QStringLiteral("/*"));
}

} // namespace

// SQLite takes the schema on the index name and accepts no schema on the table after ON. Leaving
// out the quoting, an index i on columns a and b of table t gives CREATE INDEX main.i ON t (a, b).
// Only the exact text UNIQUE makes a unique index; other kinds give a plain one. The column list
// must not be empty, which createIndex checks.
QString AppViewModel::createIndexStatement(const SidebarItem &item, const QString &name, const QString &kind,
                                           const QStringList &columns)
{
    QStringList quotedColumns;
    quotedColumns.reserve(columns.size());
    for (const QString &column : columns)
        quotedColumns.append(quoted(column));
    const QString start = kind == QStringLiteral("UNIQUE") ? QStringLiteral("CREATE UNIQUE INDEX")
                                                          : QStringLiteral("CREATE INDEX");
    return start + QLatin1Char(' ') + quoted(schemaOf(item)) + QLatin1Char('.') + quoted(name)
        + QStringLiteral(" ON ") + quoted(item.name) + QStringLiteral(" (") + quotedColumns.join(QStringLiteral(", "))
        + QLatin1Char(')');
}

QString AppViewModel::dropIndexStatement(const SidebarItem &item, const IndexInfo &index)
{
    return QStringLiteral("DROP INDEX ") + quoted(schemaOf(item)) + QLatin1Char('.') + quoted(index.name);
}

// Names are quoted, but the type and default go in as SQL, so a text default needs its own quotes.
// Leaving out the quoting of names, a required INTEGER column qty with default 0 gives ALTER TABLE
// main.t ADD COLUMN qty INTEGER NOT NULL DEFAULT 0.
QString AppViewModel::addColumnStatement(const SidebarItem &item, const QString &name, const QString &type,
                                         bool isNullable, const QString &defaultValue)
{
    QStringList pieces{QStringLiteral("ALTER TABLE ") + SqlText::qualifiedTableName(schemaOf(item), item.name)
                           + QStringLiteral(" ADD COLUMN"),
                       quoted(name), type};
    if (!isNullable)
        pieces.append(QStringLiteral("NOT NULL"));
    if (!defaultValue.isEmpty())
        pieces.append(QStringLiteral("DEFAULT ") + defaultValue);
    return pieces.join(QLatin1Char(' '));
}

QString AppViewModel::dropColumnStatement(const SidebarItem &item, const QString &column)
{
    return QStringLiteral("ALTER TABLE ") + SqlText::qualifiedTableName(schemaOf(item), item.name)
        + QStringLiteral(" DROP COLUMN ") + quoted(column);
}

Task<> AppViewModel::runSchemaChange(QString sql, QString successMessage)
{
    if (!m_selectedItem)
        co_return;
    // The statement and every reload stay with this table, whatever is selected meanwhile.
    const SidebarItem item = *m_selectedItem;
    const quint64 epoch = m_connectionEpoch;

    // Each return below has to switch this off itself, and so must a new one, or the view stays in
    // its loading state.
    setIsLoading(true);

    std::optional<QString> backup;
    std::exception_ptr failure;
    try {
        backup = co_await createBackup(QStringLiteral("schema-change"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setErrorMessage(QStringLiteral("Could not create backup before changing structure: ") + describe(failure));
        setStatusMessage(QStringLiteral("Structure change skipped"));
        setIsLoading(false);
        co_return;
    }
    // The file was closed or replaced while the copy was written: the statement was meant for
    // the old one.
    if (m_connectionEpoch != epoch) {
        setIsLoading(false);
        co_return;
    }

    // A failure can arrive as an exception or as an error inside the result; both end up here, so
    // one branch reports them.
    std::optional<QString> error;
    try {
        QFuture<QueryResult> running = db().executeQuery(sql, item.database);
        const QueryResult result = co_await running;
        error = result.error;
    } catch (...) {
        error = describe(std::current_exception());
    }
    if (error) {
        setErrorMessage(error);
        setStatusMessage(QStringLiteral("Structure change failed"));
        setIsLoading(false);
        co_return;
    }
    // The statement ran, but the connection changed during it, so a reload now would read from a
    // different file.
    if (m_connectionEpoch != epoch) {
        setIsLoading(false);
        co_return;
    }

    // What was cached of the table describes it as it was; a preload still reading could
    // store the old columns again after the reload below.
    forgetItemCaches(item.id());

    // The shown page belongs to this table only while it is still the selected one.
    const bool stillSelected = isSelectedItem(item);
    // Read before the structure reload, since the shown data may change during that wait. It is
    // used only if the table was still selected here; with no page shown it is 0.
    const int page = m_tableData ? m_tableData->page : 0;
    if (stillSelected && m_tableData)
        setContentNeedsRefresh(true);

    co_await loadTableStructure(item);

    // The selection is tested again because the user can pick another table while the structure
    // loads. The earlier test still counts: without it, leaving and coming back could reload a
    // page number taken from another table.
    if (stillSelected && isSelectedItem(item) && m_connectionEpoch == epoch && m_activeTab == ContentTab::content
        && (m_tableData || m_contentNeedsRefresh))
        co_await loadTableContent(item, page, false);

    // Set after the reloads, so status text they write does not replace the outcome.
    setStatusMessage(successMessage + backupSuffix(backup));
    setIsLoading(false);
}

Task<> AppViewModel::createIndex(QString name, QString kind, QStringList columns)
{
    if (!isTableItem(m_selectedItem) || columns.isEmpty())
        co_return;
    // runSchemaChange reads the selection again, so a wait added between here and that call could
    // pair this table's statement with another table's reload.
    const SidebarItem item = *m_selectedItem;
    setErrorMessage(std::nullopt);

    QString indexName = name.trimmed();
    // For table orders and columns id and day, the name becomes orders_id_day_idx.
    if (indexName.isEmpty())
        indexName = item.name + QLatin1Char('_') + columns.join(QLatin1Char('_')) + QStringLiteral("_idx");
    co_await runSchemaChange(createIndexStatement(item, indexName, kind, columns), QStringLiteral("Index created"));
}

Task<> AppViewModel::dropIndex(IndexInfo index)
{
    if (!isTableItem(m_selectedItem))
        co_return;
    const SidebarItem item = *m_selectedItem;
    setErrorMessage(std::nullopt);

    // SQLite refuses DROP INDEX for the index behind a primary key, so the request ends before a
    // backup is made.
    if (index.isPrimary) {
        setErrorMessage(QStringLiteral("SQLite Tindle does not rebuild tables to drop primary keys."));
        setStatusMessage(QStringLiteral("Index skipped"));
        co_return;
    }
    co_await runSchemaChange(dropIndexStatement(item, index), QStringLiteral("Index dropped"));
}

Task<> AppViewModel::addColumn(QString name, QString type, bool isNullable, std::optional<QString> defaultValue)
{
    if (!isTableItem(m_selectedItem))
        co_return;
    const SidebarItem item = *m_selectedItem;
    setErrorMessage(std::nullopt);

    const QString columnName = name.trimmed();
    const QString columnType = type.trimmed();
    const QString columnDefault = defaultValue.value_or(QString()).trimmed();
    if (columnName.isEmpty() || columnType.isEmpty())
        co_return;

    const auto refuse = [this](const QString &message) {
        setErrorMessage(message);
        setStatusMessage(QStringLiteral("Add column failed"));
    };
    // Checked against the structure as last loaded, so the database is not asked.
    const bool taken = std::any_of(m_tableStructure.cbegin(), m_tableStructure.cend(), [&](const ColumnInfo &column) {
        // SQLite ignores case in column names, so ID clashes with an existing id.
        return column.field.compare(columnName, Qt::CaseInsensitive) == 0;
    });
    if (taken) {
        refuse(QStringLiteral("A column named ") + columnName + QStringLiteral(" already exists."));
        co_return;
    }
    if (typeCanBreakStatement(columnType)) {
        refuse(QStringLiteral("Column type cannot contain statement separators."));
        co_return;
    }
    // Existing rows need a value for the new column, so SQLite rejects this combination; checking
    // first avoids a pointless backup.
    if (!isNullable && columnDefault.isEmpty()) {
        refuse(QStringLiteral("SQLite requires a default value when adding a NOT NULL column."));
        co_return;
    }

    co_await runSchemaChange(addColumnStatement(item, columnName, columnType, isNullable, columnDefault),
                             QStringLiteral("Added column ") + columnName);
}

Task<> AppViewModel::dropColumn(ColumnInfo column)
{
    if (!isTableItem(m_selectedItem))
        co_return;
    const SidebarItem item = *m_selectedItem;
    // The trimmed name serves only the blank check and the status message.
    const QString shownName = column.field.trimmed();
    if (shownName.isEmpty())
        co_return;
    setErrorMessage(std::nullopt);

    // The statement names the column exactly: SQLite keeps blanks around a name, so a trimmed
    // " x" could name another column "x" and drop the wrong one.
    co_await runSchemaChange(dropColumnStatement(item, column.field), QStringLiteral("Dropped column ") + shownName);
}
