#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"

#include "database/DBError.h"
#include "sql/SqlText.h"
#include "models/DescribedError.h"

#include <QSet>

#include <exception>

namespace {

const QString duplicateSavepoint = QStringLiteral("tindle_duplicate_table");

// Reads the head of a CREATE statement the way the engine's tokenizer does: white space and
// both comment styles separate tokens, and a name may be quoted in any of SQLite's four ways,
// so a "(" inside a quoted name or a comment is never mistaken for the column list.
class DefinitionScanner {
public:
    explicit DefinitionScanner(const QString &text) : m_text(text) {}

    qsizetype position() const { return m_pos; }

    // Moves past white space and comments; false when a block comment never ends.
    bool skipGaps()
    {
        while (m_pos < m_text.size()) {
            const QChar ch = m_text.at(m_pos);
            if (ch.isSpace()) {
                ++m_pos;
            } else if (startsWith(u"--")) {
                const qsizetype end = m_text.indexOf(QLatin1Char('\n'), m_pos);
                m_pos = end < 0 ? m_text.size() : end + 1;
            } else if (startsWith(u"/*")) {
                const qsizetype end = m_text.indexOf(QStringLiteral("*/"), m_pos + 2);
                if (end < 0)
                    return false;
                m_pos = end + 2;
            } else {
                return true;
            }
        }
        return true;
    }

    // The next bare word (a keyword or an unquoted name), or empty when none stands here.
    QString word()
    {
        if (!skipGaps())
            return {};
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && isWordCharacter(m_text.at(m_pos)))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    bool keyword(const char *expected)
    {
        const qsizetype start = m_pos;
        if (word().compare(QLatin1String(expected), Qt::CaseInsensitive) == 0)
            return true;
        m_pos = start;
        return false;
    }

    // One name, bare or quoted; false when there is none or its quote never closes.
    bool name()
    {
        if (!skipGaps() || m_pos >= m_text.size())
            return false;
        const QChar open = m_text.at(m_pos);
        QChar close;
        if (open == QLatin1Char('"') || open == QLatin1Char('`') || open == QLatin1Char('\''))
            close = open;
        else if (open == QLatin1Char('['))
            close = QLatin1Char(']');
        else
            return !word().isEmpty();

        for (qsizetype i = m_pos + 1; i < m_text.size(); ++i) {
            if (m_text.at(i) != close)
                continue;
            // A doubled quote stands for itself; brackets have no escape.
            if (close != QLatin1Char(']') && i + 1 < m_text.size() && m_text.at(i + 1) == close) {
                ++i;
                continue;
            }
            m_pos = i + 1;
            return true;
        }
        return false;
    }

    bool punctuation(QChar expected)
    {
        if (!skipGaps() || m_pos >= m_text.size() || m_text.at(m_pos) != expected)
            return false;
        ++m_pos;
        return true;
    }

private:
    static bool isWordCharacter(QChar ch)
    {
        return ch.isLetterOrNumber() || ch == QLatin1Char('_') || ch == QLatin1Char('$') || ch.unicode() >= 0x80;
    }

    bool startsWith(const char16_t *marker) const { return QStringView(m_text).mid(m_pos).startsWith(marker); }

    const QString &m_text;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<AppViewModel::StoredTableDefinition> AppViewModel::parseStoredTableDefinition(const QString &createSQL)
{
    DefinitionScanner scanner(createSQL);
    if (!scanner.keyword("CREATE"))
        return std::nullopt;
    if (!scanner.keyword("TEMP"))
        scanner.keyword("TEMPORARY");
    StoredTableDefinition definition;
    definition.isVirtual = scanner.keyword("VIRTUAL");
    if (!scanner.keyword("TABLE"))
        return std::nullopt;
    if (definition.isVirtual)
        return definition;
    if (scanner.keyword("IF") && !(scanner.keyword("NOT") && scanner.keyword("EXISTS")))
        return std::nullopt;
    if (!scanner.name())
        return std::nullopt;
    if (scanner.punctuation(QLatin1Char('.')) && !scanner.name())
        return std::nullopt;
    if (!scanner.skipGaps())
        return std::nullopt;
    const qsizetype open = scanner.position();
    if (!scanner.punctuation(QLatin1Char('(')))
        return std::nullopt;
    definition.body = createSQL.mid(open);
    return definition;
}

QString AppViewModel::renamedCreateStatementNow(DatabaseService &service, const SidebarItem &item,
                                               const QString &newName)
{
    // The stored text alone: the row count that the table details would add is not needed.
    const QString stored =
        service.createStatement(item.name, QStringLiteral("table"), item.database).value_or(QString()).trimmed();

    const std::optional<StoredTableDefinition> definition = parseStoredTableDefinition(stored);
    if (definition && definition->isVirtual)
        throw DBError::queryFailed(item.name + QStringLiteral(" is a virtual table; SQLite Tindle copies only "
                                                              "ordinary tables."));
    if (!definition)
        throw DBError::queryFailed(QStringLiteral("Could not read the CREATE TABLE statement for ") + item.name
                                   + QLatin1Char('.'));
    return QStringLiteral("CREATE TABLE ") + SqlText::qualifiedTableName(item.database, newName) + QLatin1Char(' ')
        + definition->body;
}

Task<ChangeOutcome> AppViewModel::duplicateTable(SidebarItem item, QString newName, bool includeData)
{
    if (item.kind == SidebarItem::Kind::view)
        co_return ChangeOutcome::notRun();
    const QString name = newName.trimmed();
    if (name.isEmpty() || name == item.name)
        co_return ChangeOutcome::notRun();

    std::optional<QString> insert;
    if (includeData)
        insert = QStringLiteral("INSERT INTO ") + SqlText::qualifiedTableName(item.database, name)
                 + QStringLiteral(" SELECT * FROM ") + SqlText::qualifiedTableName(item.database, item.name);

    // One job from the savepoint to its end, so a failed copy of the rows takes the new table
    // with it and nothing else of this connection runs in between.
    const auto duplicate = [item, name, insert](DatabaseService &service) {
        const QString create = renamedCreateStatementNow(service, item, name);
        service.execute(QStringLiteral("SAVEPOINT ") + duplicateSavepoint, true);
        QueryResult result = service.executeQueryNow(create, item.database);
        if (!result.error && insert)
            result = service.executeQueryNow(*insert, item.database);
        std::exception_ptr failure;
        if (result.error) {
            failure = std::make_exception_ptr(DBError::queryFailed(*result.error));
        } else {
            try {
                // Commits unless an outer transaction is open; a deferred constraint can
                // still refuse here.
                service.execute(QStringLiteral("RELEASE ") + duplicateSavepoint, true);
                return name;
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // When the engine has already rolled back the whole transaction, the savepoint is
        // gone with it and these have nothing left to undo.
        try {
            service.execute(QStringLiteral("ROLLBACK TO ") + duplicateSavepoint, true);
            service.execute(QStringLiteral("RELEASE ") + duplicateSavepoint, true);
        } catch (const std::exception &) {
        }
        std::rethrow_exception(failure);
    };

    setErrorMessage(std::nullopt);
    Task<ChangeRun> changing = runChange(
        includeData ? ChangeTexts{QStringLiteral("duplicate-table"), QStringLiteral("duplicating table"),
                                  QStringLiteral("Duplicate skipped"), QStringLiteral("Duplicate failed")}
                    : ChangeTexts{QStringLiteral("copy-table-structure"), QStringLiteral("copying table structure"),
                                  QStringLiteral("Copy structure skipped"), QStringLiteral("Copy structure failed")},
        duplicate);
    ChangeRun run = co_await changing;
    if (!run.outcome.ok())
        co_return run.outcome;

    const SidebarItem created{item.database, name, SidebarItem::Kind::table};
    // Anything cached under this name belonged to a table that is gone.
    forgetItemCaches(created.id());
    co_await loadObjects(item.database);
    setSelectedItem(created);
    co_await loadTableStructure(created);
    if (m_activeTab == ContentTab::content)
        co_await loadTableContent(created, 0, false);

    co_return finishChange(run, (includeData ? QStringLiteral("Duplicated table to ")
                                             : QStringLiteral("Copied structure to "))
                                    + name);
}

// ---- Copy data ----

QString AppViewModel::copyTableDataStatement(const QString &database, const QString &source, const QString &target,
                                             const QStringList &columns)
{
    QStringList quoted;
    quoted.reserve(columns.size());
    for (const QString &column : columns)
        quoted.append(SqlText::quoteIdentifier(column));
    const QString list = quoted.join(QStringLiteral(", "));
    return QStringLiteral("INSERT INTO ") + SqlText::qualifiedTableName(database, target) + QStringLiteral(" (") + list
           + QStringLiteral(")\nSELECT ") + list + QStringLiteral("\nFROM ")
           + SqlText::qualifiedTableName(database, source);
}

Task<ChangeOutcome> AppViewModel::copyTableData(SidebarItem source, QString targetName)
{
    if (source.kind == SidebarItem::Kind::view)
        co_return ChangeOutcome::notRun();
    const QString target = targetName.trimmed();
    if (target.isEmpty() || target == source.name)
        co_return ChangeOutcome::notRun();

    const auto copy = [source, target](DatabaseService &service) {
        const QList<ColumnInfo> sourceColumns = service.columnsNow(source.name, source.database);
        const QList<ColumnInfo> targetColumns = service.columnsNow(target, source.database);
        QSet<QString> targetNames;
        for (const ColumnInfo &column : targetColumns)
            targetNames.insert(column.field);
        QStringList common;
        for (const ColumnInfo &column : sourceColumns) {
            if (targetNames.contains(column.field))
                common.append(column.field);
        }
        if (common.isEmpty())
            throw DBError::queryFailed(QStringLiteral("No compatible columns found between ") + source.name
                                       + QStringLiteral(" and ") + target + QLatin1Char('.'));
        return changeStatement(copyTableDataStatement(source.database, source.name, target, common),
                               source.database)(service);
    };

    setErrorMessage(std::nullopt);
    Task<ChangeRun> changing = runChange({QStringLiteral("copy-table-data"), QStringLiteral("copying table data"),
                                              QStringLiteral("Copy data skipped"), QStringLiteral("Copy data failed")},
                                             copy);
    ChangeRun run = co_await changing;
    if (!run.outcome.ok())
        co_return run.outcome;

    // No table came or went, so the lists stay; only a shown target is out of date.
    if (m_selectedItem && m_selectedItem->database == source.database && m_selectedItem->name == target) {
        const SidebarItem shown{source.database, target, SidebarItem::Kind::table};
        if (m_activeTab == ContentTab::content)
            co_await loadTableContent(shown, 0, false);
        else if (m_activeTab == ContentTab::structure)
            co_await loadTableStructure(shown);
    }

    co_return finishChange(run, QStringLiteral("Copied data to ") + target);
}
