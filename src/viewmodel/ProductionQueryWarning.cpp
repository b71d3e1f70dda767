/*
 * Builds the English phrases that present one risky statement to the user. Each method reads only
 * the struct's own fields and changes nothing, so they can be called in any order. The reason
 * picks the title, while the statement's kind enters it only for a missing WHERE. Row numbers are
 * formatted by the default locale.
 */
#include "viewmodel/ProductionQueryWarning.h"

#include <QLocale>

namespace {

QString kindWord(ProductionQueryWarning::Kind kind)
{
    switch (kind) {
    case ProductionQueryWarning::Kind::update: return QStringLiteral("UPDATE");
    case ProductionQueryWarning::Kind::delete_: return QStringLiteral("DELETE");
    case ProductionQueryWarning::Kind::dropTable: return QStringLiteral("DROP TABLE");
    case ProductionQueryWarning::Kind::dropView: return QStringLiteral("DROP VIEW");
    case ProductionQueryWarning::Kind::dropColumn: return QStringLiteral("DROP COLUMN");
    case ProductionQueryWarning::Kind::replace: return QStringLiteral("REPLACE");
    case ProductionQueryWarning::Kind::upsert: return QStringLiteral("DO UPDATE");
    }
    // Reached only by a value outside the enum; without a default case, compilers that check enum
    // switches can report a kind left out.
    return {};
}

} // namespace

QString ProductionQueryWarning::title() const
{
    switch (reason) {
    case Reason::missingWhere: return kindWord(kind) + QStringLiteral(" Missing WHERE");
    case Reason::exceedsLimit: return QStringLiteral("Destructive Query Exceeds Safety Limit");
    case Reason::estimateUnavailable: return QStringLiteral("Unable to Verify Destructive Query");
    case Reason::destructiveDDL: return QStringLiteral("High-Risk Production Query");
    case Reason::overwritesRows: return QStringLiteral("Query May Overwrite Existing Rows");
    }
    return {};
}

std::optional<QString> ProductionQueryWarning::statementPositionText() const
{
    // A lone statement needs no position, so the caller gets nothing; the second of three gives
    // "Statement 2 of 3".
    if (totalStatements < 2)
        return std::nullopt;
    return QStringLiteral("Statement %1 of %2").arg(statementIndex).arg(totalStatements);
}

QString ProductionQueryWarning::affectedRowsText() const
{
    // No estimate is different from an estimate of zero, which reads "Query will affect 0 rows."
    if (!estimatedAffectedRows)
        return QStringLiteral("SQLite Tindle could not safely estimate the affected row count for this query.");
    const qint64 count = *estimatedAffectedRows;
    return QStringLiteral("Query will affect ") + QLocale().toString(qlonglong(count))
           + (count == 1 ? QStringLiteral(" row.") : QStringLiteral(" rows."));
}

QString ProductionQueryWarning::limitText() const
{
    // Always plural, even for a limit of one row: the sheet shows it as a fixed phrase.
    return QStringLiteral("Production safety limit is ") + QLocale().toString(qlonglong(rowLimit))
           + QStringLiteral(" rows.");
}
