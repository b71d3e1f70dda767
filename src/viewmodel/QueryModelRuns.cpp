#include "viewmodel/QueryModel.h"

#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"
#include "viewmodel/QueryResultEdits.h"

#include "sql/SqlText.h"
#include "models/SettingsService.h"
#include "models/UserDataStore.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

constexpr int maximumHistoryEntries = 100;
const QString cancelledText = QStringLiteral("Query cancelled");

// An absent schema and an empty one are the same: no schema.
std::optional<QString> historySchema(const std::optional<QString> &database)
{
    if (!database)
        return std::nullopt;
    const QString trimmed = database->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QString runningStatementText(int position, int count)
{
    return QStringLiteral("Running statement %1 of %2\u2026").arg(position).arg(count);
}

} // namespace

int QueryModel::defaultQuerySafetyLimit()
{
    return SettingsService::shared().querySafetyLimit();
}

LimitedStatement QueryModel::applySafetyLimit(const QString &statement) const
{
    const std::optional<int> index = selectedQueryTabIndex();
    return applySafetyLimit(statement, index ? std::optional<QUuid>(m_queryTabs.at(*index).id) : std::nullopt);
}

LimitedStatement QueryModel::applySafetyLimit(const QString &statement, const std::optional<QUuid> &tabID) const
{
    const std::optional<QueryTab> tab = tabID ? queryTab(*tabID) : std::nullopt;
    const QuerySafetyMode mode = tab ? tab->safetyMode : QuerySafetyMode::automatic();
    return SQLAnalysis::appendSelectLimit(statement, mode, defaultQuerySafetyLimit());
}

void QueryModel::finishRun()
{
    m_workspace.setIsLoading(false);
    m_workspace.setIsRunningQuery(false);
}

Task<bool> QueryModel::closeRunOnEndedSession(quint64 epoch, bool cancelled, QString error, BackupOutcome backup)
{
    // A run whose file was closed meanwhile is over too; whatever owns the file now reports.
    const auto moved = [this, epoch] {
        if (m_context.connectionEpoch() == epoch)
            return false;
        finishRun();
        return true;
    };
    if (moved())
        co_return true;
    const bool ended = co_await m_workspace.remoteSessionHasEnded();
    if (moved())
        co_return true;
    if (!ended)
        co_return false;
    // After Cancel, its grace period has told the user already why the session ended.
    if (!cancelled)
        m_workspace.setErrorMessage(error);
    finishRun();
    co_await m_workspace.closeEndedSession((cancelled ? cancelledText : QStringLiteral("Query failed")) + AppViewModel::backupSuffix(backup));
    co_return true;
}

void QueryModel::recordHistory(const QString &sql, const std::optional<QString> &database)
{
    const QString text = sql.trimmed();
    if (text.isEmpty())
        return;
    const std::optional<QString> schema = historySchema(database);

    // The shared store holds what every workspace tab has recorded so far; starting from it
    // keeps their entries.
    QList<QueryHistoryEntry> history = m_context.store().loadQueryHistory();
    const auto same = std::find_if(history.begin(), history.end(), [&](const QueryHistoryEntry &entry) {
        return entry.sql == text && historySchema(entry.database) == schema;
    });
    if (same != history.end())
        history.erase(same);

    QueryHistoryEntry entry;
    entry.sql = text;
    entry.database = schema;
    entry.ranAt = QDateTime::currentDateTimeUtc();
    history.prepend(entry);
    if (history.size() > maximumHistoryEntries)
        history.resize(maximumHistoryEntries);

    setQueryHistory(history);
    m_context.store().saveQueryHistory(history);
}

Task<> QueryModel::runQuery(std::optional<QString> sql, bool skipSafeguards)
{
    // One run at a time: a second one would end the first one's isRunningQuery.
    if (isQueryRunInProgress())
        co_return;
    const std::shared_ptr<void> runEnd = beginQueryRun();
    const std::shared_ptr<QueryRun> run = m_queryRun;

    // The run belongs to the tab selected now and to the connection open now.
    const std::optional<int> tabIndex = selectedQueryTabIndex();
    const std::optional<QUuid> tabID = tabIndex ? std::optional<QUuid>(m_queryTabs.at(*tabIndex).id) : std::nullopt;
    const quint64 epoch = m_context.connectionEpoch();
    const auto stale = [this, epoch] { return m_context.connectionEpoch() != epoch; };

    BackupOutcome backup;
    QElapsedTimer clock;
    clock.start();
    // A cancelled run's outcome is its cancellation: the tab shows that rather than the rows of
    // an earlier run under the SQL that was cancelled, and the status names any backup made.
    const auto cancelled = [this, run, tabID, &backup, &clock] {
        if (!run->cancelled)
            return false;
        if (tabID) {
            setQueryTabResultPage(*tabID, 0);
            setQueryTabScrollPosition(*tabID, QPointF(0, 0));
            setQueryTabResult(*tabID, QueryResult::failure(cancelledText, double(clock.nsecsElapsed()) / 1e9));
        }
        m_workspace.setStatusMessage(cancelledText + AppViewModel::backupSuffix(backup));
        finishRun();
        return true;
    };
    // The run ends where it stands once the file it started on was closed, or once it was
    // cancelled.
    const auto ended = [this, &stale, &cancelled] {
        if (!stale())
            return cancelled();
        finishRun();
        return true;
    };

    const QString text = (sql ? *sql : (tabIndex ? m_queryTabs.at(*tabIndex).text : QString())).trimmed();
    const QStringList statements = SQLAnalysis::splitStatements(text);
    if (statements.isEmpty())
        co_return;

    if (!skipSafeguards) {
        const std::optional<ProductionQueryWarning> warning = co_await preflightProductionWarning(text, statements);
        if (ended())
            co_return;
        if (warning) {
            setPendingProductionQueryWarning(warning);
            m_workspace.setStatusMessage(QStringLiteral("Review production safeguard warning"));
            co_return;
        }
    }

    m_workspace.setIsLoading(true);
    m_workspace.setIsRunningQuery(true);

    // The engine decides what writes (WITH … DELETE and writes behind comments included); the
    // text test only stands in when it cannot be asked.
    bool writes = true;
    try {
        // The job is built outside the co_await: GCC 12 destroys a lambda made inside a co_await
        // expression twice, which frees the statements it shares.
        QFuture<bool> check = m_context.db().submit([svc = &m_context.db(), statements] {
            return std::any_of(statements.begin(), statements.end(),
                               [svc](const QString &statement) { return svc->statementWrites(statement); });
        });
        writes = co_await check;
    } catch (const std::exception &) {
        writes = std::any_of(statements.begin(), statements.end(), &SqlText::looksLikeWrite);
    }
    run->writes = writes;
    if (ended())
        co_return;

    if (writes) {
        m_workspace.setStatusMessage(QStringLiteral("Creating backup\u2026"));
        const BackupStep step = co_await m_context.backUpBeforeChange(QStringLiteral("query"));
        backup = step.backup;
        std::optional<QString> failure;
        if (step.failure)
            failure = QStringLiteral("Could not create backup before running query: ") + describe(step.failure);
        if (failure || run->cancelled) {
            // Awaited from a variable: GCC 12 mishandles a task made inside a co_await expression.
            Task<bool> closing = closeRunOnEndedSession(epoch, run->cancelled, failure.value_or(QString()), backup);
            const bool closed = co_await closing;
            if (closed)
                co_return;
        }
        if (ended())
            co_return;
        if (failure) {
            // The pane shows this run's failure, never the result of an earlier run as if it
            // were this one's.
            if (tabID) {
                setQueryTabResultPage(*tabID, 0);
                setQueryTabScrollPosition(*tabID, QPointF(0, 0));
                setQueryTabResult(*tabID, QueryResult::failure(*failure, 0));
            }
            m_workspace.setStatusMessage(QStringLiteral("Query skipped"));
            finishRun();
            co_return;
        }
    }

    const int count = int(statements.size());
    m_workspace.setStatusMessage(count == 1 ? QStringLiteral("Running query\u2026") : runningStatementText(1, count));

    std::optional<QueryResult> lastResult;
    qint64 totalAffectedRows = 0;
    bool sawResultSet = false;
    int completed = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            m_workspace.setStatusMessage(runningStatementText(i + 1, count));
        const QString &statement = statements.at(i);
        const LimitedStatement limited = applySafetyLimit(statement, tabID);

        // Cancel stops this job and no other; built outside the co_await (GCC 12).
        run->statement = std::make_shared<InterruptToken>();
        QFuture<QueryResult> executing = m_context.db().submit(
            [svc = &m_context.db(), text = limited.sql, database = m_workspace.selectedDatabase()] {
                return svc->executeQueryNow(text, database);
            },
            run->statement);
        const Settled<QueryResult> ran = co_await settled(std::move(executing));
        const bool threw = ran.failure != nullptr;
        QueryResult result = threw ? QueryResult::failure(describe(ran.failure), 0) : ran.value;
        if (result.error || run->cancelled) {
            Task<bool> closing = closeRunOnEndedSession(epoch, run->cancelled, result.error.value_or(QString()), backup);
            const bool closed = co_await closing;
            if (closed)
                co_return;
        }
        // Whatever the stopped statement reported, and before the next statement starts.
        if (ended())
            co_return;
        if (threw) {
            lastResult = result;
            break;
        }

        result.autoAppliedLimit = limited.appliedLimit;
        result.sourceItem = SQLAnalysis::resultSourceItem(statement, m_workspace.selectedDatabase(), m_workspace.tablesForDatabase());
        // Editing a result proves its source from the statement that made it, not from the
        // editor text, which the user may have changed since.
        m_resultEdits->noteResultStatement(result.refreshID, statement);
        lastResult = result;
        if (result.isSelect)
            sawResultSet = true;
        else
            totalAffectedRows += result.affectedRows;
        if (result.error)
            break;
        ++completed;
    }

    QueryResult shown = *lastResult;
    // Several changes in a row would otherwise show only the last one's count.
    if (completed == count && count > 1 && !sawResultSet) {
        QueryResult summary = QueryResult::changeResult(totalAffectedRows, lastResult->executionTime);
        summary.sourceItem = lastResult->sourceItem;
        shown = summary;
    }

    if (tabID) {
        setQueryTabResultPage(*tabID, 0);
        setQueryTabScrollPosition(*tabID, QPointF(0, 0));
        setQueryTabResult(*tabID, shown);
    }

    if (shown.error) {
        // Statements before the failing one keep their effect: the copy made before them is named.
        m_workspace.setStatusMessage(QStringLiteral("Query failed") + AppViewModel::backupSuffix(backup));
    } else {
        m_workspace.setStatusMessage(shown.statusText() + AppViewModel::backupSuffix(backup));
        recordHistory(text, m_workspace.selectedDatabase());
    }
    finishRun();
}

Task<> QueryModel::runQueryWithoutLimit(std::optional<QString> sql)
{
    if (isQueryRunInProgress())
        co_return;
    const std::optional<int> tabIndex = selectedQueryTabIndex();
    const std::optional<QUuid> tabID = tabIndex ? std::optional<QUuid>(m_queryTabs.at(*tabIndex).id) : std::nullopt;
    const bool wasAutomatic = !tabIndex || m_queryTabs.at(*tabIndex).safetyMode.kind == QuerySafetyMode::Kind::automatic;

    if (tabID)
        setQueryTabSafetyMode(*tabID, QuerySafetyMode::unlimited());
    co_await runQuery(sql, false);
    // Only the tab that ran goes back; a tab the user moved to meanwhile keeps its own mode.
    if (tabID && wasAutomatic)
        setQueryTabSafetyMode(*tabID, QuerySafetyMode::automatic());
}
