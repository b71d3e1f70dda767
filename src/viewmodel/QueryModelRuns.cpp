#include "viewmodel/QueryModel.h"

#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"
#include "viewmodel/QueryResultEdits.h"

#include "database/DatabaseService.h"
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

// What the engine says of a run before it starts: which statements write, and whether the user
// has a transaction open (none when that could not be asked).
struct RunPlan {
    QList<bool> writes;
    std::optional<bool> transactionOpen;
};

// One statement's result, and whether a transaction is open after it when that was asked.
struct StatementRun {
    QueryResult result;
    std::optional<bool> transactionOpen;
};

// "statement 2 of 3", "statements 1, 2 and 4 of 5", "statements 1–3 of 4": runs of three or
// more numbers in a row are written as a range, so a long script still fits the status line.
QString statementNumbers(const QList<int> &numbers, int count)
{
    QStringList parts;
    for (qsizetype i = 0; i < numbers.size();) {
        qsizetype last = i;
        while (last + 1 < numbers.size() && numbers.at(last + 1) == numbers.at(last) + 1)
            ++last;
        if (last - i >= 2) {
            parts.append(QString::number(numbers.at(i)) + QChar(0x2013) + QString::number(numbers.at(last)));
        } else {
            for (qsizetype j = i; j <= last; ++j)
                parts.append(QString::number(numbers.at(j)));
        }
        i = last + 1;
    }
    QString listed = parts.takeLast();
    if (!parts.isEmpty())
        listed = parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + listed;
    return (numbers.size() == 1 ? QStringLiteral("statement ") : QStringLiteral("statements ")) + listed
        + QStringLiteral(" of ") + QString::number(count);
}

QString capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

// What the statements of one run left in the file, so that a run which stops part-way says
// what stays: the writes committed, the writes waiting in a transaction that is still open,
// and a transaction the engine rolled back.
class RunTrace {
public:
    RunTrace(int count, std::optional<bool> transactionOpen) : m_count(count), m_open(transactionOpen) {}

    bool transactionOpen() const { return m_open.value_or(false); }
    // Whether the data or the schema the other screens show may differ from before the run:
    // a write succeeded, or a transaction was rolled back.
    bool changedDatabase() const { return m_changed; }

    // Statement `number` (from 1) succeeded; `openAfter` is whether a transaction is open after
    // it, when that was asked. BEGIN and its kin change no data, whatever a text test says.
    void succeeded(int number, bool writes, const QString &statement, std::optional<bool> openAfter)
    {
        const bool openBefore = m_open.value_or(false);
        if (openAfter)
            m_open = openAfter;
        const bool dataWrite = writes && !SqlText::canBeginOrEndTransaction(statement);
        const bool rollback = SqlText::rollsBack(statement);
        if (dataWrite || rollback)
            m_changed = true;
        if (dataWrite) {
            (m_open.value_or(false) ? m_pending : m_committed).append(number);
            return;
        }
        // The transaction ended here: committed with what it held, or rolled back by the user.
        if (openBefore && m_open && !*m_open) {
            if (!rollback)
                m_committed.append(m_pending);
            m_pending.clear();
        }
    }

    // A statement that failed or was stopped, and what was open after it: the engine rolls the
    // whole transaction back on an interrupted write, on ON CONFLICT ROLLBACK and on
    // RAISE(ROLLBACK).
    void failed(std::optional<bool> openAfter)
    {
        if (m_open.value_or(false) && openAfter && !*openAfter) {
            m_rolledBack = true;
            m_changed = true;
            m_pending.clear();
        }
        if (openAfter)
            m_open = openAfter;
    }

    // The sentences the result pane and the status line add; empty when there is nothing to say.
    QString note() const
    {
        QStringList sentences;
        if (m_rolledBack)
            sentences.append(QStringLiteral("The open transaction was rolled back."));
        const QString pending = m_pending.isEmpty() ? QString()
            : statementNumbers(m_pending, m_count)
                + (m_pending.size() == 1 ? QStringLiteral(" is") : QStringLiteral(" are"))
                + QStringLiteral(" applied in the open transaction");
        if (!m_committed.isEmpty()) {
            const QString committed = capitalized(statementNumbers(m_committed, m_count)) + QStringLiteral(" stayed applied");
            sentences.append(pending.isEmpty() ? committed + QLatin1Char('.')
                                               : committed + QStringLiteral("; ") + pending + QStringLiteral(", not committed yet."));
        } else if (!pending.isEmpty()) {
            sentences.append(QStringLiteral("Nothing was committed yet: ") + pending + QLatin1Char('.'));
        }
        return sentences.join(QLatin1Char(' '));
    }

private:
    int m_count;
    std::optional<bool> m_open;
    QList<int> m_committed; // writing statements whose changes are in the file for good
    QList<int> m_pending;   // writing statements inside the transaction that is open
    bool m_rolledBack = false;
    bool m_changed = false;
};

// `text` followed by the note's sentences, as the SQL import words its failures.
QString withNote(QString text, const QString &note)
{
    if (note.isEmpty())
        return text;
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text + QStringLiteral(". ") + note;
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
    // `note` says what the statements run so far left behind.
    const auto cancelled = [this, run, tabID, &backup, &clock](const QString &note) {
        if (!run->cancelled)
            return false;
        if (tabID) {
            setQueryTabResultPage(*tabID, 0);
            setQueryTabScrollPosition(*tabID, QPointF(0, 0));
            setQueryTabResult(*tabID, QueryResult::failure(withNote(cancelledText, note),
                                                           double(clock.nsecsElapsed()) / 1e9));
        }
        m_workspace.setStatusMessage(withNote(cancelledText + AppViewModel::backupSuffix(backup), note));
        finishRun();
        return true;
    };
    // The run ends where it stands once the file it started on was closed, or once it was
    // cancelled.
    const auto ended = [this, &stale, &cancelled](const QString &note = QString()) {
        if (!stale())
            return cancelled(note);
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
    // The job is built outside the co_await: GCC 12 destroys a lambda made inside a co_await
    // expression twice, which frees the statements it shares.
    QFuture<RunPlan> check = m_context.db().submitJob([statements](DatabaseJob &job) {
        RunPlan found;
        for (const QString &statement : statements)
            found.writes.append(job.statementWrites(statement));
        try {
            found.transactionOpen = job.hasOpenTransactionNow();
        } catch (const std::exception &) {
            // Unknown: the run then says nothing of the transaction.
        }
        return found;
    });
    Settled<RunPlan> checked = co_await settled(std::move(check));
    RunPlan plan = std::move(checked.value);
    if (checked.failure) {
        plan = RunPlan();
        for (const QString &statement : statements)
            plan.writes.append(SqlText::looksLikeWrite(statement));
    }
    const bool writes = plan.writes.contains(true);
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
    RunTrace trace(count, plan.transactionOpen);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            m_workspace.setStatusMessage(runningStatementText(i + 1, count));
        const QString &statement = statements.at(i);
        const LimitedStatement limited = applySafetyLimit(statement, tabID);

        // Cancel stops this job and no other; built outside the co_await (GCC 12). The job also
        // learns whether a transaction is open after a statement that succeeded (a remote
        // session knows it from the statement's own reply).
        run->statement = std::make_shared<InterruptToken>();
        QFuture<StatementRun> executing = m_context.db().submitJob(
            [text = limited.sql, database = m_workspace.selectedDatabase()](DatabaseJob &job) {
                StatementRun ran;
                ran.result = job.executeQueryNow(text, database);
                if (!ran.result.error) {
                    try {
                        ran.transactionOpen = job.hasOpenTransactionNow();
                    } catch (const std::exception &) {
                        // Unknown: the statement's own result is what counts.
                    }
                }
                return ran;
            },
            run->statement);
        const Settled<StatementRun> ran = co_await settled(std::move(executing));
        const bool threw = ran.failure != nullptr;
        QueryResult result = threw ? QueryResult::failure(describe(ran.failure), 0) : ran.value.result;
        if (result.error || run->cancelled) {
            Task<bool> closing = closeRunOnEndedSession(epoch, run->cancelled, result.error.value_or(QString()), backup);
            const bool closed = co_await closing;
            if (closed)
                co_return;
        }
        if (!result.error) {
            trace.succeeded(i + 1, plan.writes.value(i, true), statement, ran.value.transactionOpen);
        } else if (trace.transactionOpen() && !stale()) {
            // Asked in a job of its own, after the stopped one has ended: a remote interrupt
            // fails every request of the job it reached.
            QFuture<bool> asking = m_context.db().submitJob([](DatabaseJob &job) { return job.hasOpenTransactionNow(); });
            const Settled<bool> open = co_await settled(std::move(asking));
            trace.failed(open.failure ? std::nullopt : std::optional<bool>(open.value));
        }
        // A cancelled run's changes are shown too, before it reports.
        if (run->cancelled && trace.changedDatabase() && !stale()) {
            Task<> reloading = m_workspace.reloadAfterQueryChanges();
            co_await reloading;
        }
        // Whatever the stopped statement reported, and before the next statement starts.
        if (ended(trace.note()))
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

    const QString note = trace.note();
    if (shown.error)
        shown.error = withNote(*shown.error, note);
    if (tabID) {
        setQueryTabResultPage(*tabID, 0);
        setQueryTabScrollPosition(*tabID, QPointF(0, 0));
        setQueryTabResult(*tabID, shown);
    }

    // The other screens and the sidebar show what the run left, read before the status reports.
    if (trace.changedDatabase()) {
        Task<> reloading = m_workspace.reloadAfterQueryChanges();
        co_await reloading;
        if (stale()) {
            finishRun();
            co_return;
        }
    }

    if (shown.error) {
        // Statements before the failing one keep their effect: the copy made before them is named.
        m_workspace.setStatusMessage(withNote(QStringLiteral("Query failed") + AppViewModel::backupSuffix(backup), note));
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
