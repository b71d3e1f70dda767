#include "viewmodel/GuardedRowWrite.h"

#include "database/DBError.h"
#include "database/DatabaseJob.h"
#include "sql/CompileOptions.h"
#include "sql/SqlText.h"

#include <QHash>

#include <algorithm>

namespace {

using Status = RowLocator::SingleRowOutcome::Status;

qint64 countRows(DatabaseJob &job, const SidebarItem &item, const QStringList &conditions)
{
    const QStringList values = job.firstColumnValues(RowLocator::countStatement(item, conditions));
    return values.isEmpty() ? 0 : values.first().toLongLong();
}

// The write's table columns, read from the table when the caller did not give them; empty when
// the table cannot tell.
QStringList tableColumns(DatabaseJob &job, const RowLocator::SingleRowWrite &write)
{
    if (!write.tableColumns.isEmpty())
        return write.tableColumns;
    QStringList columns;
    try {
        for (const ColumnInfo &column : job.columnsNow(write.item.name, write.item.database))
            columns.append(column.field);
    } catch (const DescribedError &) {
    }
    return columns;
}

// Whether the rows the conditions match hold the same values with the same storage classes in
// every column. Rows can read alike in the grid and still differ: the text '1' beside the
// integer 1 (both match a numeric cell), or 'A' beside 'a' under a NOCASE collation.
bool matchesAreTrueDuplicates(DatabaseJob &job, const RowLocator::SingleRowWrite &write,
                              const QStringList &conditions)
{
    const QStringList columns = tableColumns(job, write);
    if (columns.isEmpty())
        return false;
    const QStringList distinct = job.firstColumnValues(
        RowLocator::distinctValuesCountStatement(write.item, columns, conditions));
    return !distinct.isEmpty() && distinct.first().toLongLong() == 1;
}

// How the statement can be held to one row on this table and engine.
RowLocator::LimitForm limitForm(DatabaseJob &job, const RowLocator::SingleRowWrite &write, bool limitSupported,
                                QString &rowid)
{
    if (limitSupported)
        return RowLocator::LimitForm::limitClause;
    if (write.item.kind == SidebarItem::Kind::view)
        return RowLocator::LimitForm::none;

    QString createSQL;
    try {
        createSQL = job.createStatement(write.item.name, QStringLiteral("table"), write.item.database)
                        .value_or(QString());
    } catch (const DescribedError &) {
        // table_list answers on every engine recent enough to matter; the CREATE text is only
        // its fallback.
    }
    if (job.isWithoutRowID(write.item.name, createSQL, write.item.database))
        return RowLocator::LimitForm::none;

    const std::optional<QString> name = RowLocator::rowidName(tableColumns(job, write));
    if (!name)
        return RowLocator::LimitForm::none;
    rowid = *name;
    return RowLocator::LimitForm::rowidSubquery;
}


} // namespace

QList<bool> GuardedRowWrite::rowsReached(DatabaseJob &job, const QString &database, const QString &table,
                                         const QStringList &conditions,
                                         const QList<QList<ForeignKeyListing::Link>> &chains)
{
    QList<bool> reached;
    // A key that names no columns refers to the primary key of the table it refers to.
    QHash<QString, QStringList> primaryKeys;
    for (QList<ForeignKeyListing::Link> chain : chains) {
        try {
            for (qsizetype step = 0; step < chain.size(); ++step) {
                if (!chain.at(step).referred.isEmpty())
                    continue;
                const QString parent = step == 0 ? table : chain.at(step - 1).table;
                const QString key = SqlText::asciiLower(parent);
                if (!primaryKeys.contains(key)) {
                    primaryKeys.insert(key,
                                       job.firstColumnValues(ForeignKeyListing::primaryKeyColumns(database, parent)));
                }
                chain[step].referred = primaryKeys.value(key);
            }
            const bool known = std::all_of(chain.cbegin(), chain.cend(), [](const ForeignKeyListing::Link &link) {
                return !link.referred.isEmpty() && link.referred.size() == link.columns.size();
            });
            reached.append(!known
                           || job.firstColumnValues(ForeignKeyListing::referringRowsExist(database, table, conditions,
                                                                                          chain))
                                  .value(0)
                               != QLatin1String("0"));
        } catch (const DescribedError &) {
            reached.append(true);
        }
    }
    return reached;
}

bool GuardedRowWrite::supportsUpdateDeleteLimit(DatabaseJob &job)
{
    try {
        return CompileOptions::allowsUpdateDeleteLimit(job.firstColumnValues(CompileOptions::statement()));
    } catch (const DescribedError &) {
        // An engine that will not say is treated as one without the option; the other forms
        // work everywhere.
        return false;
    }
}

RowLocator::SingleRowOutcome GuardedRowWrite::runSingleRowWrite(DatabaseJob &job,
                                                                const RowLocator::SingleRowWrite &write)
{
    if (!job.isConnected())
        throw DBError::notConnected();

    RowLocator::SingleRowOutcome outcome;
    QStringList conditions = write.location.conditions;
    if (job.isReadOnly()) {
        // The service refuses any write here with its read-only text; nothing to count.
        outcome.sql = RowLocator::singleRowStatement(write.statement, write.item, conditions, RowLocator::LimitForm::none);
        outcome.result = job.executeQueryNow(outcome.sql, write.item.database);
        return outcome;
    }

    const bool limitSupported = write.limitSupported ? *write.limitSupported : supportsUpdateDeleteLimit(job);
    outcome.limitSupported = limitSupported;

    qint64 matching = 0;
    qint64 widerMatching = 0;
    try {
        matching = countRows(job, write.item, conditions);
        widerMatching = write.location.looseConditions.isEmpty()
                            ? matching
                            : countRows(job, write.item, write.location.looseConditions);
    } catch (const DescribedError &error) {
        // The count fails where the statement would (no such table or column): report it as the
        // statement's SQL error.
        outcome.result = QueryResult::failure(error.description(), 0);
        return outcome;
    }
    // A NULL cell of the only row that reads so everywhere may hold the text 'NULL': then the
    // wider conditions name exactly the row the user saw.
    if (matching == 0 && widerMatching == 1) {
        conditions = write.location.looseConditions;
        matching = 1;
    }
    outcome.matchingRows = matching;
    if (matching == 0) {
        outcome.status = Status::notFound;
        return outcome;
    }
    if (widerMatching > matching) {
        outcome.status = Status::ambiguous;
        outcome.matchingRows = widerMatching;
        return outcome;
    }
    if (matching > 1) {
        bool duplicates = false;
        try {
            duplicates = write.location.coversWholeRow && matchesAreTrueDuplicates(job, write, conditions);
        } catch (const DescribedError &error) {
            outcome.result = QueryResult::failure(error.description(), 0);
            return outcome;
        }
        if (!duplicates) {
            outcome.status = Status::ambiguous;
            return outcome;
        }
    }

    QString rowid;
    RowLocator::LimitForm form;
    try {
        form = limitForm(job, write, limitSupported, rowid);
    } catch (const DescribedError &error) {
        outcome.result = QueryResult::failure(error.description(), 0);
        return outcome;
    }
    // Without a way to narrow the statement, only a single match may run unlimited.
    if (matching > 1 && form == RowLocator::LimitForm::none) {
        outcome.status = Status::ambiguous;
        return outcome;
    }

    outcome.reached = rowsReached(job, write.item.database, write.item.name, conditions, write.reachChains);
    outcome.sql = RowLocator::singleRowStatement(write.statement, write.item, conditions, form, rowid);
    outcome.result = job.executeQueryNow(outcome.sql, write.item.database);
    if (!outcome.result.error && outcome.result.affectedRows == 0)
        outcome.status = Status::notFound;
    return outcome;
}
