#include "viewmodel/QueryResultEdits.h"

#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"
#include "viewmodel/GuardedRowWrite.h"
#include "database/DatabaseService.h"
#include "database/StatementFactsReader.h"

#include "database/DBError.h"
#include "sql/SqlText.h"
#include "sql/ShownTextCheck.h"
#include "models/CellEditorText.h"
#include "models/DescribedError.h"
#include "sql/ResultSource.h"
#include "sql/RowLocator.h"
#include "sql/RowStatements.h"
#include "sql/SQLAnalysis.h"
#include "sql/ValueValidator.h"

#include <algorithm>
#include <exception>

namespace {

// The edit is refused: the workspace shows why, and so can the editor that asked for it.
Outcome<> refused(AppViewModel &model, const QString &error)
{
    model.setErrorMessage(error);
    return Outcome<>::failed(error);
}

const QString resultChangedMessage = QStringLiteral("Cannot edit: query result changed. Run the query again and try again.");
const QString unprovenMessage = QStringLiteral("Cannot edit: query result does not come straight from one table");
const QString noKeyMessage = QStringLiteral("Cannot edit: query result does not include a usable primary key or unique index");
const QString inexactKeyMessage = QStringLiteral(
    "Cannot edit: the key of this row is not shown exactly, so the row cannot be located exactly.");

QString rowNotFoundMessage(bool reloaded)
{
    return QStringLiteral("Cannot edit: row not found") + (reloaded ? QStringLiteral("; reloaded") : QString());
}

QString ambiguousRowMessage(qint64 rows)
{
    return QStringLiteral("Cannot edit: ") + QString::number(rows)
        + QStringLiteral(" rows match the shown values; nothing was changed");
}

// The stored text of a cell the edit writes over is not the text the result shows.
QString notShownTextMessage(const QStringList &columns)
{
    return QStringLiteral("Cannot edit: the stored value of ") + columns.join(QStringLiteral(", "))
        + QStringLiteral(" is not the text shown (it holds a NUL byte or bytes that are not UTF-8, or it changed since "
                         "the query ran); nothing was changed. Run the query again, or change it from a query with its "
                         "bytes in hex, as CAST(X'…' AS TEXT).");
}

// What the worker learnt about the statements a result may have come from.
struct StatementInspection {
    bool byColumnMetadata = false;
    QList<std::optional<ResultSource::StatementFacts>> facts; // per statement, with column metadata
};

// Two statements that may each have produced the result must agree on what it can write.
bool agrees(const std::optional<ResultSource> &agreed, const ResultSource &proof)
{
    return !agreed || (agreed->item == proof.item && agreed->provenColumns == proof.provenColumns);
}

// The source must be a table the workspace lists, in its listed spelling.
std::optional<SidebarItem> listedTable(const QHash<QString, QStringList> &tables, const QString &database,
                                       const QString &table)
{
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
        if (it.key().compare(database, Qt::CaseInsensitive) != 0)
            continue;
        for (const QString &name : it.value()) {
            if (name.compare(table, Qt::CaseInsensitive) == 0)
                return SidebarItem{it.key(), name, SidebarItem::Kind::table};
        }
    }
    return std::nullopt;
}

} // namespace

QueryResultEdits::QueryResultEdits(WorkspaceContext context) : m_workspace(context.workspace()), m_context(context) {}

// ---- Statements of results ----

void QueryResultEdits::noteResultStatement(const QUuid &refreshID, const QString &statement)
{
    // Only results some tab still shows can be edited; the others' statements are dropped.
    for (auto it = m_resultStatements.begin(); it != m_resultStatements.end();) {
        if (queryTabShowing(it.key()))
            ++it;
        else
            it = m_resultStatements.erase(it);
    }
    m_resultStatements.insert(refreshID, statement);
}

std::optional<QUuid> QueryResultEdits::queryTabShowing(const QUuid &refreshID) const
{
    for (const QueryTab &tab : m_workspace.query().queryTabs()) {
        if (tab.result && tab.result->refreshID == refreshID)
            return tab.id;
    }
    return std::nullopt;
}

// ---- Proving the source ----

Task<std::optional<ResultSource>> QueryResultEdits::queryResultSource(QueryResult result)
{
    const ResultSourceAttempt attempt = co_await proveResultSource(std::move(result));
    co_return attempt.source;
}

Task<QueryResultEdits::ResultSourceAttempt> QueryResultEdits::proveResultSource(QueryResult result)
{
    const quint64 epoch = m_context.connectionEpoch();
    const std::optional<QUuid> tabID = queryTabShowing(result.refreshID);
    if (!tabID || !result.isSelect || result.error || result.columns.isEmpty())
        co_return ResultSourceAttempt{};

    // The statements the result may have come from: the one that ran, when it was noted, else
    // any statement of the tab's text.
    const QString noted = m_resultStatements.value(result.refreshID);
    const QStringList statements = noted.isEmpty() ? SQLAnalysis::splitStatements(m_workspace.query().queryTab(*tabID)->text)
                                                   : QStringList{noted};
    if (statements.isEmpty())
        co_return ResultSourceAttempt{};

    QFuture<StatementInspection> inspecting
        = m_context.db().submitJob([statements, textOnly = m_resultSourceByTextOnly](DatabaseJob &job) {
              if (!job.isConnected())
                  throw DBError::notConnected();
              StatementInspection found;
              found.byColumnMetadata = !textOnly && !job.isRemote() && StatementFactsReader::engineHasColumnMetadata();
              if (found.byColumnMetadata) {
                  for (const QString &statement : statements)
                      found.facts.append(job.statementFacts(statement));
              }
              return found;
          });
    const Settled<StatementInspection> inspected = co_await settled(inspecting);
    if (inspected.failure)
        co_return ResultSourceAttempt{std::nullopt, describe(inspected.failure)};
    if (m_context.connectionEpoch() != epoch)
        co_return ResultSourceAttempt{};
    const StatementInspection &inspection = inspected.value;

    std::optional<ResultSource> agreed;
    if (inspection.byColumnMetadata) {
        QList<qsizetype> candidates;
        QList<SidebarItem> tables;
        for (qsizetype i = 0; i < statements.size() && i < inspection.facts.size(); ++i) {
            const std::optional<ResultSource::StatementFacts> &facts = inspection.facts.at(i);
            if (!facts || !facts->readOnly || facts->columnNames != result.columns)
                continue;
            candidates.append(i);
            for (const ResultSource::TableName &origin : ResultSource::originTables(*facts)) {
                const std::optional<SidebarItem> item = listedTable(m_workspace.tablesForDatabase(), origin.database, origin.table);
                if (item && !tables.contains(*item))
                    tables.append(*item);
            }
        }
        // The table the runner named goes first; then the tables in the order of their columns.
        if (result.sourceItem && tables.contains(*result.sourceItem))
            tables.move(tables.indexOf(*result.sourceItem), 0);
        // The live lists or caches usually know these tables already.
        for (const SidebarItem &item : std::as_const(tables)) {
            if (m_workspace.structure().cachedStructure(item).isEmpty() || !m_workspace.structure().cachedIndexes(item))
                co_await m_workspace.structure().ensureEditableMetadata(item);
            if (m_context.connectionEpoch() != epoch)
                co_return ResultSourceAttempt{};
        }

        for (const qsizetype i : std::as_const(candidates)) {
            // Of a join, the first table whose key the result shows; else the first with a
            // column to write, so the refusal can name the missing key.
            std::optional<ResultSource> proof;
            for (const SidebarItem &item : std::as_const(tables)) {
                const ResultSource candidate{
                    item, statements.at(i),
                    ResultSource::provenByMetadata(*inspection.facts.at(i), statements.at(i), item, result.columns),
                    true};
                if (editableResultColumns(result.columns, candidate).isEmpty())
                    continue;
                if (hasUsableKey(candidate, result.columns)) {
                    proof = candidate;
                    break;
                }
                if (!proof)
                    proof = candidate;
            }
            if (!proof || !agrees(agreed, *proof))
                co_return ResultSourceAttempt{};
            agreed = proof;
        }
        co_return ResultSourceAttempt{agreed, std::nullopt};
    }

    // The text rule: every statement that only reads may be the one that ran, so each must be a
    // plain SELECT from one table yielding these columns, or yield other columns.
    for (const QString &statement : statements) {
        if (SqlText::looksLikeWrite(statement))
            continue;
        const std::optional<ResultSource::PlainSelect> select = ResultSource::plainSingleTableSelect(statement);
        if (!select)
            co_return ResultSourceAttempt{};
        const std::optional<SidebarItem> named
            = SQLAnalysis::resultSourceItem(statement, m_workspace.selectedDatabase(), m_workspace.tablesForDatabase());
        if (!named || named->name.compare(select->table, Qt::CaseInsensitive) != 0
            || (select->schema && named->database.compare(*select->schema, Qt::CaseInsensitive) != 0))
            co_return ResultSourceAttempt{};
        const std::optional<SidebarItem> item = listedTable(m_workspace.tablesForDatabase(), named->database, named->name);
        if (!item)
            co_return ResultSourceAttempt{};
        if (m_workspace.structure().cachedStructure(*item).isEmpty() || !m_workspace.structure().cachedIndexes(*item))
            co_await m_workspace.structure().ensureEditableMetadata(*item);
        if (m_context.connectionEpoch() != epoch)
            co_return ResultSourceAttempt{};

        const QList<bool> proven
            = ResultSource::provenByText(*select, fieldNames(m_workspace.structure().cachedStructure(*item)), result.columns);
        if (proven.isEmpty())
            continue; // yields other columns: not the statement that ran
        const ResultSource proof{*item, statement, proven, false};
        if (editableResultColumns(result.columns, proof).isEmpty() || !agrees(agreed, proof))
            co_return ResultSourceAttempt{};
        agreed = proof;
    }
    co_return ResultSourceAttempt{agreed, std::nullopt};
}

QList<ColumnInfo> QueryResultEdits::editableResultColumns(const QStringList &columns, const ResultSource &source) const
{
    const QStringList proven = source.provenNames(columns);
    QList<ColumnInfo> editable;
    for (const ColumnInfo &column : m_workspace.structure().cachedStructure(source.item)) {
        if (proven.contains(column.field) && !RowLocator::isAutoincrement(column) && !column.isGenerated())
            editable.append(column);
    }
    return editable;
}

bool QueryResultEdits::hasUsableKey(const ResultSource &source, const QStringList &columns) const
{
    // Whether a key's columns are all shown proven, whatever a row holds in them.
    const QStringList names = source.provenNames(columns);
    return RowLocator::rowLocatorConditions(names, QStringList(names.size(), QStringLiteral("key")),
                                            m_workspace.structure().cachedIndexes(source.item).value_or(QList<IndexInfo>()))
        .has_value();
}

bool QueryResultEdits::canEditQueryResult(const QStringList &row, const QStringList &columns,
                                          const ResultSource &source) const
{
    if (source.item.kind != SidebarItem::Kind::table || editableResultColumns(columns, source).isEmpty())
        return false;
    return RowLocator::rowLocatorConditions(source.provenNames(columns), source.provenCells(row),
                                            m_workspace.structure().cachedIndexes(source.item).value_or(QList<IndexInfo>()))
        .has_value();
}

// ---- Writing a row ----

QFuture<QueryResultEdits::ResultRowWrite> QueryResultEdits::runResultRowWrite(RowLocator::SingleRowWrite write,
                                                                              ResultSource source, QStringList columns,
                                                                              QList<std::pair<QString, QString>> shownTexts)
{
    // A plain future rather than a coroutine: GCC 12 destroys a by-value coroutine parameter
    // of the write's type twice.
    const quint64 epoch = m_context.connectionEpoch();
    if (m_context.updateDeleteLimitSupport() && m_context.updateDeleteLimitSupport()->first == epoch)
        write.limitSupported = m_context.updateDeleteLimitSupport()->second;
    return m_context.db()
        .submitJob([write, source, columns, shownTexts](DatabaseJob &job) {
            if (!job.isConnected())
                throw DBError::notConnected();
            ResultRowWrite done;
            // The schema may have changed since the proof: what the engine says now decides.
            if (source.byColumnMetadata) {
                const std::optional<ResultSource::StatementFacts> facts = job.statementFacts(source.statement);
                if (!facts || !facts->readOnly
                    || ResultSource::provenByMetadata(*facts, source.statement, source.item, columns)
                        != source.provenColumns) {
                    done.sourceChanged = true;
                    return done;
                }
            }
            // Checked in the job that writes, so nothing of this tab runs between the two.
            if (!shownTexts.isEmpty()) {
                const QStringList same = job.firstColumnValues(
                    ShownTextCheck::statement(write.item, shownTexts, write.location.conditions));
                if (same.value(0) == QLatin1String("0")) {
                    // Several rows reading alike make the write ambiguous before any text is
                    // compared: the row that differs may be another than the one shown.
                    const QStringList &wider = write.location.looseConditions.isEmpty()
                        ? write.location.conditions
                        : write.location.looseConditions;
                    const qint64 matching
                        = job.firstColumnValues(RowLocator::countStatement(write.item, wider)).value(0).toLongLong();
                    if (matching > 1) {
                        done.outcome.status = RowLocator::SingleRowOutcome::Status::ambiguous;
                        done.outcome.matchingRows = matching;
                    } else {
                        done.notShownText = true;
                    }
                    return done;
                }
            }
            done.outcome = GuardedRowWrite::runSingleRowWrite(job, write);
            return done;
        })
        .then(this, [this, epoch](ResultRowWrite done) {
            if (done.outcome.limitSupported && m_context.connectionEpoch() == epoch)
                m_context.updateDeleteLimitSupport() = std::make_pair(epoch, *done.outcome.limitSupported);
            return done;
        });
}

Task<Outcome<>> QueryResultEdits::updateQueryResultRow(QueryResult result, QStringList columns, QStringList original,
                                                       QMap<QString, QString> values)
{
    const quint64 epoch = m_context.connectionEpoch();
    // The edit belongs to the result the editor was opened on, as a tab still shows it.
    const std::optional<QUuid> tabID = queryTabShowing(result.refreshID);
    if (!tabID || columns != result.columns || !result.rows.contains(original)) {
        co_return refused(m_workspace, resultChangedMessage);
    }
    const QUuid refreshID = result.refreshID;

    const ResultSourceAttempt attempt = co_await proveResultSource(result);
    if (attempt.failure) {
        co_return refused(m_workspace, *attempt.failure);
    }
    if (m_context.connectionEpoch() != epoch) {
        co_return refused(m_workspace, resultChangedMessage);
    }
    if (!attempt.source) {
        co_return refused(m_workspace, unprovenMessage);
    }
    const ResultSource source = *attempt.source;
    const QList<ColumnInfo> editable = editableResultColumns(columns, source);

    if (const std::optional<QString> message
        = ValueValidator::firstMessage(ValueValidator::validateRowValues(values, editable))) {
        co_return refused(m_workspace, *message);
    }

    // Only proven columns address the row: a key column of another table, or one shown under
    // another name, would pick a row the user never saw.
    const QStringList names = source.provenNames(columns);
    const QStringList cells = source.provenCells(original);
    const std::optional<QStringList> conditions = RowLocator::rowLocatorConditions(
        names, cells, m_workspace.structure().cachedIndexes(source.item).value_or(QList<IndexInfo>()));
    if (!conditions) {
        co_return refused(m_workspace, noKeyMessage);
    }

    const QByteArray kinds = result.cellKinds.value(result.rows.indexOf(original));
    QStringList assignments;
    QStringList changedColumns;
    QList<std::pair<QString, QString>> shownTexts;
    QStringList shownTextColumns;
    for (const ColumnInfo &column : editable) {
        const qsizetype position = names.indexOf(column.field);
        if (position < 0 || position >= cells.size())
            continue;
        const QList<qsizetype> shownAt = source.positions(columns, column.field);
        const std::optional<CellKind> oldKind
            = shownAt.isEmpty() ? std::nullopt : CellKinds::at(kinds, shownAt.first());
        // The text the editor started from: SQL NULL an empty field, the text 'NULL' itself.
        const QString oldText = CellEditorText::of(cells.at(position), oldKind);
        const QString newText = values.value(column.field, oldText);
        if (newText == oldText)
            continue;
        assignments.append(
            RowStatements::assignment(column.field, RowLocator::updateLiteral(newText, column, oldKind)));
        changedColumns.append(column.field);
        if (!CellEditorText::isNull(cells.at(position), oldKind) && (!oldKind || *oldKind == CellKind::text)) {
            shownTexts.append({column.field, cells.at(position)});
            shownTextColumns.append(column.field);
        }
    }
    if (assignments.isEmpty()) {
        m_workspace.setStatusMessage(QStringLiteral("No row changes"));
        co_return Outcome<>::done();
    }

    RowLocator::SingleRowWrite write;
    write.item = source.item;
    write.statement = RowStatements::update(source.item, assignments);
    // A result holds texts only: any other row that reads alike in the key makes the write
    // ambiguous, and the only row reading so is the one the user saw.
    const std::optional<QStringList> lookalikes = RowLocator::lookalikeKeyConditions(
        names, cells, m_workspace.structure().cachedIndexes(source.item).value_or(QList<IndexInfo>()));
    if (!lookalikes) {
        co_return refused(m_workspace, inexactKeyMessage);
    }
    write.location = RowLocator::Location{*conditions, *lookalikes, false};
    write.tableColumns = fieldNames(m_workspace.structure().cachedStructure(source.item));

    // What the new values reach through the keys that refer to the columns, for the status.
    Task<Outcome<DeleteReach>> reaching = m_workspace.structure().updateReach(source.item, changedColumns);
    const Outcome<DeleteReach> reach = co_await reaching;
    if (reach.kind == OutcomeKind::sessionClosed)
        co_return Outcome<>::sessionClosed();
    write.reachChains = reach.value.chains();

    const Settled<ResultRowWrite> written = co_await settled(runResultRowWrite(write, source, columns, shownTexts));
    // A failure that came with the close (the close stops the write) is the closed file's, not
    // an alert over whatever the tab shows now.
    if (m_context.connectionEpoch() != epoch && (written.failure || written.value.outcome.result.error))
        co_return Outcome<>::sessionClosed();
    if (written.failure) {
        co_return refused(m_workspace, describe(written.failure));
    }
    const ResultRowWrite &done = written.value;
    if (done.sourceChanged) {
        co_return refused(m_workspace, resultChangedMessage);
    }
    if (done.notShownText) {
        co_return refused(m_workspace, notShownTextMessage(shownTextColumns));
    }
    if (done.outcome.result.error) {
        co_return refused(m_workspace, *done.outcome.result.error);
    }
    // The file was closed since: a write that ran was made all the same.
    if (m_context.connectionEpoch() != epoch)
        co_return done.outcome.status == RowLocator::SingleRowOutcome::Status::ran ? Outcome<>::done()
                                                                                 : Outcome<>::sessionClosed();

    switch (done.outcome.status) {
    case RowLocator::SingleRowOutcome::Status::notFound: {
        const bool reloaded = co_await refreshQueryTabResult(*tabID);
        co_return refused(m_workspace, rowNotFoundMessage(reloaded));
    }
    case RowLocator::SingleRowOutcome::Status::ambiguous:
        co_return refused(m_workspace, ambiguousRowMessage(done.outcome.matchingRows));
    case RowLocator::SingleRowOutcome::Status::ran:
        break;
    }

    if (!applyEditToQueryResult(*tabID, refreshID, values, original, columns, source))
        co_await refreshQueryTabResult(*tabID);
    m_workspace.setStatusMessage(QStringLiteral("Row updated")
                                 + reach.value.reachedOnly(done.outcome.reached).statusNote());
    co_return Outcome<>::done();
}

// ---- Showing the change ----

bool QueryResultEdits::applyEditToQueryResult(const QUuid &tabID, const QUuid &refreshID,
                                              const QMap<QString, QString> &values, const QStringList &row,
                                              const QStringList &columns, const ResultSource &source)
{
    const std::optional<QueryTab> tab = m_workspace.query().queryTab(tabID);
    if (!tab || !tab->result || tab->result->refreshID != refreshID || tab->result->columns != columns)
        return false;
    QueryResult result = *tab->result;
    const qsizetype index = result.rows.indexOf(row);
    if (index < 0)
        return false;

    QStringList patched = row;
    for (const ColumnInfo &column : editableResultColumns(columns, source)) {
        const QList<qsizetype> positions = source.positions(columns, column.field);
        if (positions.isEmpty() || positions.first() >= row.size())
            continue;
        const QString oldText = CellEditorText::of(row.at(positions.first()), result.cellKind(int(index), int(positions.first())));
        const QString newText = values.value(column.field, oldText);
        if (newText == oldText)
            continue;
        // The cell shows what was written: NULL as "NULL", as the grid shows any NULL.
        const QString shown = RowLocator::updateWritesNull(newText, column) ? QStringLiteral("NULL") : newText;
        const std::optional<CellKind> written = RowLocator::writtenKind(
            RowLocator::updateLiteral(newText, column, result.cellKind(int(index), int(positions.first()))), column);
        for (const qsizetype position : positions) {
            if (position < patched.size())
                patched[position] = shown;
            CellKinds::set(result.cellKinds, index, position, written);
        }
    }
    result.rows[index] = patched;
    result.refreshID = QUuid::createUuid();
    if (m_resultStatements.contains(refreshID))
        m_resultStatements.insert(result.refreshID, m_resultStatements.value(refreshID));
    m_workspace.query().setQueryTabResult(tabID, result);
    return true;
}

Task<bool> QueryResultEdits::refreshQueryTabResult(QUuid tabID)
{
    const std::optional<QueryTab> tab = m_workspace.query().queryTab(tabID);
    if (!tab)
        co_return false;
    // The statement the shown result came from; without a note, the last of the tab's text,
    // which gave the result of its last full run. Never the text's other statements: they may
    // write, and running them again would repeat their changes.
    QString statement = tab->result ? m_resultStatements.value(tab->result->refreshID) : QString();
    if (statement.isEmpty()) {
        const QStringList statements = SQLAnalysis::splitStatements(tab->text);
        if (statements.isEmpty())
            co_return false;
        statement = statements.last();
    }
    const LimitedStatement limited = m_workspace.query().applySafetyLimit(statement, tabID);
    const std::optional<QString> database = m_workspace.selectedDatabase();
    const int page = tab->resultPage;
    const quint64 epoch = m_context.connectionEpoch();

    QFuture<std::optional<QueryResult>> running
        = m_context.db().submitJob([statement, sql = limited.sql, database](DatabaseJob &job) -> std::optional<QueryResult> {
              if (job.statementWrites(statement))
                  return std::nullopt;
              return job.executeQueryNow(sql, database);
          });
    Settled<std::optional<QueryResult>> ran = co_await settled(running);
    if (ran.failure)
        co_return false;
    std::optional<QueryResult> &fresh = ran.value;
    if (!fresh || m_context.connectionEpoch() != epoch || !m_workspace.query().queryTab(tabID))
        co_return false;

    fresh->autoAppliedLimit = limited.appliedLimit;
    fresh->sourceItem = SQLAnalysis::resultSourceItem(statement, database, m_workspace.tablesForDatabase());
    // What ran is known exactly, so a later edit of this result is proven from it.
    m_workspace.query().setQueryTabResult(tabID, fresh);
    noteResultStatement(fresh->refreshID, statement);

    const int pageSize = ContentModel::tablePageSizes().first;
    const qsizetype pages = (fresh->rows.size() + pageSize - 1) / pageSize;
    const int lastPage = pages <= 1 ? 0 : int(pages - 1);
    m_workspace.query().setQueryTabResultPage(tabID, std::min(page, lastPage));
    co_return true;
}
