/*
 * Checks SQL for DROP TABLE, DROP VIEW, DELETE and UPDATE statements before it runs on a
 * connection with production safeguards enabled. Each writing statement is stripped of comments
 * and turned into a plan, which for DELETE and UPDATE can hold a query counting the affected rows
 * and another previewing them. The preflight runs the counts one after another and returns a
 * warning for the first statement that needs one. A pending warning is later answered by running
 * either its preview or the original SQL, and is cleared before that run starts.
 */
#include "viewmodel/AppViewModel.h"

#include "database/SqlText.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

using Kind = ProductionQueryWarning::Kind;
using Reason = ProductionQueryWarning::Reason;

bool isQuote(QChar ch)
{
    return ch == u'\'' || ch == u'"' || ch == u'`' || ch == u'[';
}

// The statement with every -- and /* */ comment outside quoted text replaced by one space, so
// a WHERE or LIMIT that is only commented out does not count, and the count and preview built
// from the text cannot end inside a comment. Quotes follow the engine: a doubled closer stays
// inside, a backslash is an ordinary character.
QString withoutComments(const QString &sql)
{
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar ch = sql.at(i);
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        if (ch == u'-' && next == u'-') {
            // Stops at the newline without consuming it, so the line break is still copied to the
            // output.
            while (i < n && sql.at(i) != u'\n')
                ++i;
            out += u' ';
        } else if (ch == u'/' && next == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            out += u' ';
        } else if (isQuote(ch)) {
            const QChar closer = ch == u'[' ? QChar(u']') : ch;
            const qsizetype start = i++;
            // A doubled closer needs no case of its own: 'it''s' is read as two adjacent quoted
            // runs, 'it' and 's', and both are copied unchanged.
            while (i < n && sql.at(i) != closer)
                ++i;
            // With an unterminated quote i already equals n, and the clamp keeps it from passing
            // the end.
            i = std::min(i + 1, n);
            out += QStringView(sql).mid(start, i - start);
        } else {
            out += ch;
            ++i;
        }
    }
    return out;
}

// Where the statement proper starts after a leading WITH clause: the first keyword that
// begins a statement outside the parentheses of the common table expressions. 0 when the
// text has no WITH clause (or none that ends).
qsizetype statementStartAfterWith(const QString &sql)
{
    static const QStringList bodyKeywords = {QStringLiteral("SELECT"), QStringLiteral("INSERT"),
                                             QStringLiteral("UPDATE"), QStringLiteral("DELETE"),
                                             QStringLiteral("REPLACE"), QStringLiteral("VALUES")};
    const auto isWordChar = [](QChar ch) { return ch.isLetterOrNumber() || ch == u'_' || ch == u'$'; };
    const qsizetype n = sql.size();
    int depth = 0;
    bool first = true;
    for (qsizetype i = 0; i < n;) {
        const QChar ch = sql.at(i);
        if (isQuote(ch)) {
            const QChar closer = ch == u'[' ? QChar(u']') : ch;
            ++i;
            while (i < n && sql.at(i) != closer)
                ++i;
            ++i;
        } else if (ch == u'(') {
            ++depth;
            ++i;
        } else if (ch == u')') {
            --depth;
            ++i;
        } else if (isWordChar(ch)) {
            const qsizetype start = i;
            while (i < n && isWordChar(sql.at(i)))
                ++i;
            const QString word = sql.mid(start, i - start).toUpper();
            if (first) {
                if (word != QLatin1String("WITH"))
                    return 0;
                first = false;
            } else if (depth == 0 && bodyKeywords.contains(word)) {
                return start;
            }
        } else {
            ++i;
        }
    }
    return 0;
}

// Group 1 is the table, group 2 the WHERE condition and group 3 the LIMIT number. The condition is
// matched lazily up to the anchored end, so a trailing ORDER BY or LIMIT stays out of it. A table
// name in double quotes or brackets does not match, and whereAndLimitPlan then falls back to a
// plan without queries.
QRegularExpression planPattern(Kind kind)
{
    const QString source = kind == Kind::delete_
        ? QStringLiteral("(?is)^DELETE\\s+FROM\\s+([`\\w\\.]+)(?:\\s+WHERE\\s+(.+?))?"
                         "(?:\\s+ORDER\\s+BY\\s+.+?)?(?:\\s+LIMIT\\s+(\\d+))?$")
        : QStringLiteral("(?is)^UPDATE\\s+([`\\w\\.]+)\\s+SET\\s+.+?(?:\\s+WHERE\\s+(.+?))?"
                         "(?:\\s+ORDER\\s+BY\\s+.+?)?(?:\\s+LIMIT\\s+(\\d+))?$");
    // Unicode properties give \w, \s and \d their Unicode meaning, as in the ICU originals.
    return QRegularExpression(source, QRegularExpression::UseUnicodePropertiesOption);
}

// Accepts an optional sign and ASCII digits only. A number too large for qint64, such as
// 9223372036854775808, gives nullopt rather than a wrong value.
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

// The statement must come without its closing semicolon, as productionPlan passes it: otherwise
// the semicolon would be captured as part of the condition and cut the preview off before its
// LIMIT.
AppViewModel::ProductionQueryPlan AppViewModel::whereAndLimitPlan(const QString &statement, Kind kind)
{
    const QString text = withoutComments(statement).trimmed();
    ProductionQueryPlan plan;
    plan.kind = kind;
    plan.hasWhereClause = SQLAnalysis::normalizedSQL(text).contains(QLatin1String(" WHERE "));

    const QRegularExpression pattern = planPattern(kind);
    const QRegularExpressionMatch match = pattern.isValid() ? pattern.match(text) : QRegularExpressionMatch();
    // Without a match there is no countSQL, so preflightCount has no number to give. The statement
    // is then still warned about, as missingWhere or estimateUnavailable depending on
    // hasWhereClause.
    if (!match.hasMatch()) {
        plan.statementLimit = SQLAnalysis::statementLimit(SQLAnalysis::normalizedSQL(text));
        return plan;
    }

    const QString table = match.captured(1).trimmed();
    const QString where = match.captured(2).trimmed();
    plan.hasWhereClause = !where.isEmpty();
    if (match.capturedStart(3) >= 0)
        plan.statementLimit = readInteger(match.captured(3));
    const QString condition = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
    // "UPDATE t SET a = 1 WHERE b > 2 LIMIT 5" gives "SELECT COUNT(*) AS n FROM t WHERE b > 2;"
    // and a statementLimit of 5. The limit is left out of the count because preflightCount applies
    // it to the result.
    plan.countSQL = QStringLiteral("SELECT COUNT(*) AS n FROM ") + table + condition + u';';
    plan.previewSQL = QStringLiteral("SELECT * FROM ") + table + condition + QStringLiteral(" LIMIT 100;");
    return plan;
}

// Returns nullopt for empty text and for statements of other kinds, which the preflight then
// passes over.
std::optional<AppViewModel::ProductionQueryPlan> AppViewModel::productionPlan(const QString &statement)
{
    // Comments go first, so that in "DELETE FROM t; -- all" the semicolon becomes the last
    // character and can be chopped.
    QString text = withoutComments(statement).trimmed();
    if (text.endsWith(u';'))
        text.chop(1);
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;

    // WITH … DELETE and WITH … UPDATE are judged by their statement proper; the count and the
    // preview keep the WITH clause, since their WHERE may name its tables.
    const qsizetype bodyStart = statementStartAfterWith(text);
    // Without a WITH clause bodyStart is 0, which leaves this empty and makes the body the whole
    // text.
    const QString withClause = text.left(bodyStart);
    const QString body = text.mid(bodyStart);

    const QString normalized = SQLAnalysis::normalizedSQL(body);
    std::optional<ProductionQueryPlan> plan;
    if (normalized.startsWith(QLatin1String("DROP TABLE "))) {
        plan = ProductionQueryPlan{Kind::dropTable, false, std::nullopt, std::nullopt, std::nullopt};
    } else if (normalized.startsWith(QLatin1String("DROP VIEW "))) {
        plan = ProductionQueryPlan{Kind::dropView, false, std::nullopt, std::nullopt, std::nullopt};
    } else if (normalized.startsWith(QLatin1String("DELETE "))) {
        plan = whereAndLimitPlan(body, Kind::delete_);
    } else if (normalized.startsWith(QLatin1String("UPDATE "))) {
        plan = whereAndLimitPlan(body, Kind::update);
    }
    if (plan && !withClause.isEmpty()) {
        if (plan->countSQL)
            plan->countSQL = withClause + *plan->countSQL;
        if (plan->previewSQL)
            plan->previewSQL = withClause + *plan->previewSQL;
    }
    return plan;
}

// A nullopt means that the count is unknown, whether the query was absent, threw, reported an
// error or returned no integer. It must not be read as zero rows.
Task<std::optional<qint64>> AppViewModel::preflightCount(ProductionQueryPlan plan)
{
    if (!plan.countSQL)
        co_return std::nullopt;
    QueryResult result;
    try {
        result = co_await m_db->executeQuery(*plan.countSQL, m_selectedDatabase);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    if (result.error || result.rows.isEmpty() || result.rows.first().isEmpty())
        co_return std::nullopt;
    const std::optional<qint64> count = readInteger(result.rows.first().first());
    if (!count)
        co_return std::nullopt;
    // The statement cannot touch more rows than its own LIMIT: 500 matching rows with LIMIT 20
    // count as 20.
    if (plan.statementLimit)
        co_return std::min(*plan.statementLimit, *count);
    co_return count;
}

Task<std::optional<ProductionQueryWarning>> AppViewModel::preflightProductionWarning(QString sql, QStringList statements)
{
    const std::optional<SavedConnection> connection = m_currentConnectionConfig;
    if (!connection || !connection->productionSafeguardsEnabled)
        co_return std::nullopt;
    // A configured limit of zero or less is raised to 1, so a statement with a WHERE that affects
    // a single row passes.
    const int rowLimit = std::max(1, connection->productionSafetyRowLimit);
    const quint64 epoch = m_connectionEpoch;
    const auto stale = [this, epoch] { return m_connectionEpoch != epoch; };

    // Each return from here on is preceded by finishRun(); a new early exit needs it too.
    setIsLoading(true);
    setIsRunningQuery(true);

    // Only statements that write are examined, and the engine says which those are; a
    // statement it cannot judge counts as writing.
    QList<bool> writes(statements.size(), true);
    try {
        // Built outside the co_await: GCC 12 destroys a lambda made inside one twice.
        QFuture<QList<bool>> check = m_db->submit([svc = m_db.get(), statements] {
            QList<bool> answers;
            for (const QString &statement : statements)
                answers.append(svc->statementWrites(statement));
            return answers;
        });
        // If the check throws, the assignment does not happen and the list keeps its initial true
        // values, so each statement is examined.
        writes = co_await check;
    } catch (const std::exception &) {
    }
    // The connection may have changed during the wait. Results for the earlier one are dropped, so
    // nullopt here does not mean that the statements were judged harmless.
    if (stale()) {
        finishRun();
        co_return std::nullopt;
    }

    const int total = int(statements.size());
    for (int index = 0; index < total; ++index) {
        if (!writes.value(index, true))
            continue;
        const QString &statement = statements.at(index);
        const std::optional<ProductionQueryPlan> plan = productionPlan(statement);
        if (!plan)
            continue;
        const int position = index + 1;
        setStatusMessage(total == 1 ? QStringLiteral("Preflighting destructive query\u2026")
                                    : QStringLiteral("Preflighting statement %1 of %2\u2026").arg(position).arg(total));

        std::optional<Reason> reason;
        std::optional<qint64> estimate;
        std::optional<QString> preview;
        // A drop is warned about whatever the table or view holds, so no count is run and no
        // preview is offered.
        if (plan->kind == Kind::dropTable || plan->kind == Kind::dropView) {
            reason = Reason::destructiveDDL;
        } else {
            const std::optional<qint64> count = co_await preflightCount(*plan);
            if (stale()) {
                finishRun();
                co_return std::nullopt;
            }
            preview = plan->previewSQL;
            // Tested before the count, so a missing WHERE warns even when the count is small, zero
            // or unknown; the estimate is then only information.
            if (!plan->hasWhereClause) {
                reason = Reason::missingWhere;
                estimate = count;
            } else if (!count) {
                reason = Reason::estimateUnavailable;
            } else if (*count > rowLimit) {
                reason = Reason::exceedsLimit;
                estimate = count;
            }
        }
        if (!reason)
            continue;

        ProductionQueryWarning warning;
        // The warning carries the whole SQL text beside the one statement that caused it, because
        // confirming runs all of it.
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

Task<> AppViewModel::previewProductionWarning()
{
    // Taken as a copy, because the pending warning is cleared before its SQL is run. A warning
    // without a preview stays pending.
    const std::optional<ProductionQueryWarning> warning = m_pendingProductionQueryWarning;
    if (!warning || !warning->previewSQL)
        co_return;
    setPendingProductionQueryWarning(std::nullopt);
    co_await runQuery(*warning->previewSQL, true);
}

Task<> AppViewModel::confirmProductionWarning()
{
    const std::optional<ProductionQueryWarning> warning = m_pendingProductionQueryWarning;
    if (!warning)
        co_return;
    setPendingProductionQueryWarning(std::nullopt);
    // Runs the full original text, including any statements before and after the one named in the
    // warning.
    co_await runQuery(warning->originalSQL, true);
}
