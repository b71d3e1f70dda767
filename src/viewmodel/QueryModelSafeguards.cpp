/*
 * Inspects SQL for risky writes when the current connection has production safeguards enabled, and
 * carries out the follow-up to a pending warning. preflightProductionWarning asks the database
 * which statements write, builds a plan for those and stops at the first one that deserves a
 * warning; for updates and deletes it has preflightCount run a counting query first. The preview
 * and confirm coroutines both take the pending warning out of the model and pass SQL from it to
 * runQuery. The warning that the preflight returns is not stored here; that is left to its caller.
 */
#include "viewmodel/QueryModel.h"

#include "viewmodel/AppViewModel.h"

#include "database/DatabaseService.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

using Kind = ProductionQueryWarning::Kind;
using Reason = ProductionQueryWarning::Reason;

// The pattern admits only an optional sign and digits, so "12.0" or an empty cell gives no value.
// Digits that do not fit in 64 bits pass the pattern but fail the conversion, and give no value
// either.
std::optional<qint64> readInteger(const QString &text)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

// Returns no value whenever the count cannot be had: no count SQL, a failed job, a query error, an
// empty result or a first cell that is not an integer. The caller must keep that apart from a
// count of 0.
Task<std::optional<qint64>> QueryModel::preflightCount(ProductionQueryPlan plan)
{
    if (!plan.countSQL)
        co_return std::nullopt;
    QFuture<QueryResult> counting = m_context.db().executeQuery(*plan.countSQL, m_workspace.selectedDatabase());
    const Settled<QueryResult> counted = co_await settled(std::move(counting));
    if (counted.failure)
        co_return std::nullopt;
    const QueryResult &result = counted.value;
    if (result.error || result.rows.isEmpty() || result.rows.first().isEmpty())
        co_return std::nullopt;
    const std::optional<qint64> count = readInteger(result.rows.first().first());
    if (!count)
        co_return std::nullopt;
    // The statement's own limit caps the rows it can touch: 500 matching rows with a limit of 10
    // count as 10.
    if (plan.statementLimit)
        co_return std::min(*plan.statementLimit, *count);
    co_return count;
}

Task<std::optional<ProductionQueryWarning>> QueryModel::preflightProductionWarning(QString sql, QStringList statements)
{
    const std::optional<SavedConnection> connection = m_workspace.currentConnectionConfig();
    if (!connection || !connection->productionSafeguardsEnabled)
        co_return std::nullopt;
    // A configured limit of 0 or less is treated as 1, so a write to a single counted row never
    // exceeds the limit.
    const int rowLimit = std::max(1, connection->productionSafetyRowLimit);
    // The epoch is remembered so that, after each wait, a changed connection can be noticed and
    // the preflight dropped without a warning.
    const quint64 epoch = m_context.connectionEpoch();
    const auto stale = [this, epoch] { return m_context.connectionEpoch() != epoch; };

    // From here on each return is preceded by finishRun. The return above needs none, because
    // these flags are not yet set.
    m_workspace.setIsLoading(true);
    m_workspace.setIsRunningQuery(true);

    // Only statements that write are examined, and the engine says which those are; a
    // statement it cannot judge counts as writing.
    // Built outside the co_await: GCC 12 destroys a lambda made inside one twice.
    QFuture<QList<bool>> check = m_context.db().submitJob([statements](DatabaseJob &job) {
        QList<bool> answers;
        for (const QString &statement : statements)
            answers.append(job.statementWrites(statement));
        return answers;
    });
    const Settled<QList<bool>> checked = co_await settled(std::move(check));
    const QList<bool> writes = checked.failure ? QList<bool>(statements.size(), true) : checked.value;
    if (stale()) {
        finishRun();
        co_return std::nullopt;
    }

    const int total = int(statements.size());
    for (int index = 0; index < total; ++index) {
        // An answer list shorter than the statement list reads as "writes" for the missing
        // entries.
        if (!writes.value(index, true))
            continue;
        const QString &statement = statements.at(index);
        const std::optional<ProductionQueryPlan> plan = ProductionQueryPlan::forStatement(statement);
        if (!plan)
            continue;
        const int position = index + 1;
        m_workspace.setStatusMessage(total == 1 ? QStringLiteral("Preflighting destructive query\u2026")
                                    : QStringLiteral("Preflighting statement %1 of %2\u2026").arg(position).arg(total));

        std::optional<Reason> reason;
        std::optional<qint64> estimate;
        std::optional<QString> preview;
        switch (plan->kind) {
        case Kind::dropTable:
        case Kind::dropView:
        case Kind::dropColumn:
            reason = Reason::destructiveDDL;
            break;
        case Kind::replace:
        case Kind::upsert:
            reason = Reason::overwritesRows;
            break;
        case Kind::update:
        case Kind::delete_: {
            const std::optional<qint64> count = co_await preflightCount(*plan);
            if (stale()) {
                finishRun();
                co_return std::nullopt;
            }
            preview = plan->previewSQL;
            // A missing WHERE clause warns whatever the count is, even when the count is 0 or
            // unknown; the count is then only information for the warning.
            if (!plan->hasWhereClause) {
                reason = Reason::missingWhere;
                estimate = count;
            } else if (!count) {
                // The limit itself is still allowed: with a limit of 100, a count of 100 passes
                // and 101 warns. An unknown count warns too, since it cannot be shown to be within
                // the limit.
                reason = Reason::estimateUnavailable;
            } else if (*count > rowLimit) {
                reason = Reason::exceedsLimit;
                estimate = count;
            }
            break;
        }
        }
        if (!reason)
            continue;

        ProductionQueryWarning warning;
        warning.originalSQL = sql;
        warning.statement = statement;
        warning.statementIndex = position;
        warning.totalStatements = total;
        warning.kind = plan->kind;
        warning.reason = *reason;
        warning.rowLimit = rowLimit;
        warning.estimatedAffectedRows = estimate;
        warning.previewSQL = preview;
        finishRun();
        co_return warning;
    }
    finishRun();
    co_return std::nullopt;
}

Task<> QueryModel::previewProductionWarning()
{
    // A copy is taken because the member is cleared before the SQL is used. A warning without
    // preview SQL stays pending.
    const std::optional<ProductionQueryWarning> warning = m_pendingProductionQueryWarning;
    if (!warning || !warning->previewSQL)
        co_return;
    setPendingProductionQueryWarning(std::nullopt);
    co_await runQuery(*warning->previewSQL, true);
}

Task<> QueryModel::confirmProductionWarning()
{
    const std::optional<ProductionQueryWarning> warning = m_pendingProductionQueryWarning;
    if (!warning)
        co_return;
    setPendingProductionQueryWarning(std::nullopt);
    // The whole original text is passed on, not just the statement that was warned about: if
    // statement 2 of 3 raised the warning, all three are in it.
    co_await runQuery(warning->originalSQL, true);
}
