#include "viewmodel/GuardedRowWrite.h"

#include "database/DBError.h"
#include "database/DatabaseService.h"
#include "sql/CompileOptions.h"

namespace {

using Status = RowLocator::SingleRowOutcome::Status;

qint64 countRows(DatabaseService &service, const SidebarItem &item, const QStringList &conditions)
{
    const QStringList values = service.firstColumnValues(RowLocator::countStatement(item, conditions));
    return values.isEmpty() ? 0 : values.first().toLongLong();
}

// The write's table columns, read from the table when the caller did not give them; empty when
// the table cannot tell.
QStringList tableColumns(DatabaseService &service, const RowLocator::SingleRowWrite &write)
{
    if (!write.tableColumns.isEmpty())
        return write.tableColumns;
    QStringList columns;
    try {
        for (const ColumnInfo &column : service.columnsNow(write.item.name, write.item.database))
            columns.append(column.field);
    } catch (const DescribedError &) {
    }
    return columns;
}

// Whether the rows the conditions match hold the same values with the same storage classes in
// every column. Rows can read alike in the grid and still differ: the text '1' beside the
// integer 1 (both match a numeric cell), or 'A' beside 'a' under a NOCASE collation.
bool matchesAreTrueDuplicates(DatabaseService &service, const RowLocator::SingleRowWrite &write,
                              const QStringList &conditions)
{
    const QStringList columns = tableColumns(service, write);
    if (columns.isEmpty())
        return false;
    const QStringList distinct = service.firstColumnValues(
        RowLocator::distinctValuesCountStatement(write.item, columns, conditions));
    return !distinct.isEmpty() && distinct.first().toLongLong() == 1;
}

// How the statement can be held to one row on this table and engine.
RowLocator::LimitForm limitForm(DatabaseService &service, const RowLocator::SingleRowWrite &write, bool limitSupported,
                                QString &rowid)
{
    if (limitSupported)
        return RowLocator::LimitForm::limitClause;
    if (write.item.kind == SidebarItem::Kind::view)
        return RowLocator::LimitForm::none;

    QString createSQL;
    try {
        createSQL = service.createStatement(write.item.name, QStringLiteral("table"), write.item.database)
                        .value_or(QString());
    } catch (const DescribedError &) {
        // table_list answers on every engine recent enough to matter; the CREATE text is only
        // its fallback.
    }
    if (service.tableOptions(write.item.name, createSQL, write.item.database).isWithoutRowID)
        return RowLocator::LimitForm::none;

    const std::optional<QString> name = RowLocator::rowidName(tableColumns(service, write));
    if (!name)
        return RowLocator::LimitForm::none;
    rowid = *name;
    return RowLocator::LimitForm::rowidSubquery;
}


} // namespace

bool GuardedRowWrite::supportsUpdateDeleteLimit(DatabaseService &service)
{
    try {
        return CompileOptions::allowsUpdateDeleteLimit(service.firstColumnValues(CompileOptions::statement()));
    } catch (const DescribedError &) {
        // An engine that will not say is treated as one without the option; the other forms
        // work everywhere.
        return false;
    }
}

RowLocator::SingleRowOutcome GuardedRowWrite::runSingleRowWrite(DatabaseService &service,
                                                                const RowLocator::SingleRowWrite &write)
{
    if (!service.isConnected())
        throw DBError::notConnected();

    RowLocator::SingleRowOutcome outcome;
    QStringList conditions = write.location.conditions;
    if (service.isReadOnly()) {
        // The service refuses any write here with its read-only text; nothing to count.
        outcome.sql = RowLocator::singleRowStatement(write.statement, write.item, conditions, RowLocator::LimitForm::none);
        outcome.result = service.executeQueryNow(outcome.sql, write.item.database);
        return outcome;
    }

    const bool limitSupported = write.limitSupported ? *write.limitSupported : supportsUpdateDeleteLimit(service);
    outcome.limitSupported = limitSupported;

    qint64 matching = 0;
    qint64 widerMatching = 0;
    try {
        matching = countRows(service, write.item, conditions);
        widerMatching = write.location.looseConditions.isEmpty()
                            ? matching
                            : countRows(service, write.item, write.location.looseConditions);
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
            duplicates = write.location.coversWholeRow && matchesAreTrueDuplicates(service, write, conditions);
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
        form = limitForm(service, write, limitSupported, rowid);
    } catch (const DescribedError &error) {
        outcome.result = QueryResult::failure(error.description(), 0);
        return outcome;
    }
    // Without a way to narrow the statement, only a single match may run unlimited.
    if (matching > 1 && form == RowLocator::LimitForm::none) {
        outcome.status = Status::ambiguous;
        return outcome;
    }

    outcome.sql = RowLocator::singleRowStatement(write.statement, write.item, conditions, form, rowid);
    outcome.result = service.executeQueryNow(outcome.sql, write.item.database);
    if (!outcome.result.error && outcome.result.affectedRows == 0)
        outcome.status = Status::notFound;
    return outcome;
}
