// Schema metadata: columns, indexes, foreign keys, table details, CREATE statements and
// triggers. Every statement goes through collectRows/execute so the same code serves local
// and remote files; nothing is cached, each call asks the engine again.

#include "database/DatabaseService.h"

#include "database/PragmaCells.h"
#include "sql/CreateTableDefinition.h"
#include "sql/ForeignKeyListing.h"
#include "sql/MetadataStatements.h"
#include "sql/PragmaStatements.h"
#include "sql/SchemaListing.h"
#include "sql/TriggerStatements.h"

#include <QHash>
#include <QUuid>

#include <algorithm>

namespace {

// An empty schema name means main, here as everywhere else in the service.
QString schemaName(const QString &database)
{
    return database.isEmpty() ? QStringLiteral("main") : database;
}

// One row of table_xinfo (or table_info, whose rows stop before the hidden cell).
// `rowidAliasKey` is the table's single primary key column when that column is the rowid.
ColumnInfo makeColumnInfo(const QStringList &row, const QStringList &primaryKeys, const QSet<QString> &uniqueColumns,
                          const QString &rowidAliasKey)
{
    using namespace PragmaCells;
    const qint64 pk = numberAt(row, 6);
    const bool notNull = numberAt(row, 4) != 0;

    ColumnInfo column;
    column.field = text(row, 2);
    column.type = text(row, 3);
    if (column.type.isEmpty())
        column.type = QStringLiteral("TEXT");
    column.null = pk > 0 || notNull ? QStringLiteral("NO") : QStringLiteral("YES");
    if (pk > 0 || primaryKeys.contains(column.field))
        column.key = QStringLiteral("PRI");
    else if (uniqueColumns.contains(column.field))
        column.key = QStringLiteral("UNI");
    if (row.size() >= 5 && row.at(4) != QLatin1String("NULL"))
        column.defaultValue = row.at(4);
    column.hiddenCode = static_cast<int>(numberAt(row, 7));
    column.isRowidAlias = !rowidAliasKey.isEmpty() && column.field == rowidAliasKey;
    return column;
}

// Whether the table keeps its primary key in an index of its own. Every key does (WITHOUT ROWID
// tables and the INTEGER PRIMARY KEY DESC quirk included) except the one that is the rowid.
bool hasPrimaryKeyIndex(DatabaseService &service, const QString &table, const QString &database)
{
    RowCollector indexList;
    service.collectRows(PragmaStatements::indexList(database, table), indexList);
    return std::any_of(indexList.rows.cbegin(), indexList.rows.cend(), [](const QStringList &row) {
        return PragmaCells::text(row, 4) == QLatin1String("pk");
    });
}

// The column that is the table's rowid under another name: the single primary key column,
// declared exactly INTEGER, of a table with a rowid. Empty when there is none.
QString rowidAliasColumn(DatabaseService &service, const QString &table, const QString &database,
                         const QStringList &primaryKeys, const RowCollector &columnList)
{
    if (primaryKeys.size() != 1)
        return {};
    const bool integerKey = std::any_of(columnList.rows.cbegin(), columnList.rows.cend(), [&](const QStringList &row) {
        return PragmaCells::text(row, 2) == primaryKeys.first()
            && PragmaCells::text(row, 3).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    });
    if (!integerKey || hasPrimaryKeyIndex(service, table, database))
        return {};
    return primaryKeys.first();
}

// table_xinfo, or table_info when the engine has no table_xinfo (every hidden code is then 0).
RowCollector readColumnList(DatabaseService &service, const QString &table, const QString &database)
{
    RowCollector rows;
    try {
        service.collectRows(PragmaStatements::tableXInfo(database, table), rows);
        return rows;
    } catch (const DescribedError &) {
    }
    RowCollector fallback;
    service.collectRows(PragmaStatements::tableInfo(database, table), fallback);
    return fallback;
}

// The columns of one index in index order; an expression arrives as "NULL" and is kept.
QStringList indexColumns(DatabaseService &service, const QString &index, const QString &database)
{
    RowCollector rows;
    service.collectRows(PragmaStatements::indexInfo(database, index), rows);
    QStringList names;
    for (const QStringList &row : std::as_const(rows.rows)) {
        if (row.size() >= 3 && !row.at(2).isEmpty())
            names.append(row.at(2));
    }
    return names;
}

} // namespace

// ---- Columns, indexes and foreign keys ----

QStringList DatabaseService::primaryKeyColumnNames(const QString &table, const QString &database)
{
    const RowCollector columnList = readColumnList(*this, table, database);
    QList<std::pair<qint64, QString>> keyed;
    for (const QStringList &row : columnList.rows) {
        if (row.size() < 2)
            continue;
        const qint64 pk = PragmaCells::numberAt(row, 6);
        if (pk > 0)
            keyed.append({pk, row.at(1)});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList names;
    for (const auto &entry : std::as_const(keyed))
        names.append(entry.second);
    return names;
}

QSet<QString> DatabaseService::uniqueColumnNames(const QString &table, const QString &database)
{
    RowCollector indexList;
    collectRows(PragmaStatements::indexList(database, table), indexList);
    QSet<QString> names;
    for (const QStringList &row : std::as_const(indexList.rows)) {
        if (PragmaCells::numberAt(row, 3) == 0)
            continue;
        const QString index = PragmaCells::text(row, 2);
        if (index.isEmpty())
            continue;
        // Whatever made the index (UNIQUE constraint, CREATE UNIQUE INDEX, even a partial one,
        // or the primary key) counts, as long as it covers exactly one column.
        const QStringList columns = indexColumns(*this, index, database);
        if (columns.size() == 1)
            names.insert(columns.first());
    }
    return names;
}

QList<ColumnInfo> DatabaseService::columnsNow(const QString &table, const QString &database)
{
    const QStringList primaryKeys = primaryKeyColumnNames(table, database);
    const QSet<QString> uniqueColumns = uniqueColumnNames(table, database);
    const RowCollector columnList = readColumnList(*this, table, database);
    const QString rowidAlias = rowidAliasColumn(*this, table, database, primaryKeys, columnList);
    QList<ColumnInfo> columns;
    columns.reserve(columnList.rows.size());
    for (const QStringList &row : columnList.rows)
        columns.append(makeColumnInfo(row, primaryKeys, uniqueColumns, rowidAlias));
    return columns;
}

QList<IndexInfo> DatabaseService::indexesNow(const QString &table, const QString &database)
{
    QList<IndexInfo> indexes;
    const QStringList primaryKeys = primaryKeyColumnNames(table, database);
    if (!primaryKeys.isEmpty()) {
        indexes.append({QStringLiteral("PRIMARY"), QStringLiteral("PRIMARY"), primaryKeys, true,
                        QStringLiteral("PRIMARY"), true});
    }

    RowCollector indexList;
    collectRows(PragmaStatements::indexList(database, table), indexList);
    for (const QStringList &row : std::as_const(indexList.rows)) {
        const QString name = PragmaCells::text(row, 2);
        if (name.isEmpty())
            continue;
        const bool isUnique = PragmaCells::numberAt(row, 3) != 0;
        const QString origin = PragmaCells::text(row, 4);
        // The automatic index of a primary key (or of a WITHOUT ROWID table) is the PRIMARY
        // entry above.
        if (origin == QLatin1String("pk"))
            continue;
        const QString type = origin.isEmpty() ? QStringLiteral("INDEX") : origin.toUpper();
        indexes.append({name, name, indexColumns(*this, name, database), isUnique, type, false});
    }
    return indexes;
}

QList<ForeignKeyInfo> DatabaseService::foreignKeysNow(const QString &table, const QString &database)
{
    using namespace PragmaCells;
    RowCollector keyList;
    collectRows(PragmaStatements::foreignKeyList(database, table), keyList);

    QList<QStringList> rows = keyList.rows;
    std::stable_sort(rows.begin(), rows.end(), [](const QStringList &a, const QStringList &b) {
        return std::pair(numberAt(a, 1), numberAt(a, 2)) < std::pair(numberAt(b, 1), numberAt(b, 2));
    });

    struct Group {
        QString id;
        QString referencedTable;
        QString updateRule;
        QString deleteRule;
        QStringList columns;
        QStringList referencedColumns;
    };
    QList<Group> groups;
    QHash<QString, qsizetype> groupByID;
    for (const QStringList &row : std::as_const(rows)) {
        const QString id = row.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : row.first();
        auto found = groupByID.constFind(id);
        if (found == groupByID.cend()) {
            found = groupByID.insert(id, groups.size());
            groups.append({id, text(row, 3), text(row, 6), text(row, 7), {}, {}});
        }
        Group &group = groups[*found];
        // Paired in seq order; a constraint without parent columns reports its "to" as NULL.
        group.columns.append(text(row, 4));
        group.referencedColumns.append(text(row, 5));
    }
    // Ordered by id as text, so constraint 10 comes before constraint 2.
    std::stable_sort(groups.begin(), groups.end(), [](const Group &a, const Group &b) { return a.id < b.id; });

    const QString schema = schemaName(database);
    QList<ForeignKeyInfo> keys;
    keys.reserve(groups.size());
    for (const Group &group : std::as_const(groups)) {
        const QString name = QStringLiteral("fk_") + table + QLatin1Char('_') + group.id;
        keys.append({name, name, group.columns, schema, group.referencedTable, group.referencedColumns,
                     group.updateRule, group.deleteRule});
    }
    return keys;
}

QList<ForeignKeyReference> DatabaseService::foreignKeyReferencesNow(const QString &database)
{
    using namespace PragmaCells;
    RowCollector keyList;
    collectRows(ForeignKeyListing::schemaReferences(database), keyList);

    // The rows come ordered by table, key and column, so a key's columns are neighbours.
    QList<ForeignKeyReference> references;
    std::pair<QString, QString> current;
    for (const QStringList &row : std::as_const(keyList.rows)) {
        const std::pair<QString, QString> key{text(row, 1), text(row, 2)};
        if (references.isEmpty() || key != current) {
            current = key;
            references.append({key.first, {}, text(row, 4), text(row, 6), text(row, 8), {}});
        }
        references.last().columns.append(text(row, 5));
        // A key that names no parent columns reports each "to" as NULL.
        if (text(row, 7) != QLatin1String("NULL"))
            references.last().referencedColumns.append(text(row, 7));
    }
    return references;
}

// ---- Table details and CREATE statements ----

DatabaseService::TableOptions DatabaseService::tableOptions(const QString &table, const QString &createSQL,
                                                            const QString &database)
{
    try {
        RowCollector tableList;
        collectRows(PragmaStatements::tableList(database), tableList);
        const qsizetype namePosition = tableList.columnNames.indexOf(QStringLiteral("name")) + 1;
        const qsizetype wrPosition = tableList.columnNames.indexOf(QStringLiteral("wr")) + 1;
        const qsizetype strictPosition = tableList.columnNames.indexOf(QStringLiteral("strict")) + 1;
        if (namePosition > 0 && wrPosition > 0 && strictPosition > 0) {
            for (const QStringList &row : std::as_const(tableList.rows)) {
                if (PragmaCells::text(row, namePosition) != table)
                    continue;
                TableOptions options;
                options.isWithoutRowID = PragmaCells::numberAt(row, wrPosition) != 0;
                options.isStrict = PragmaCells::numberAt(row, strictPosition) != 0;
                return options;
            }
        }
    } catch (const DescribedError &) {
        // An engine without table_list: the stored CREATE statement still tells.
    }

    const CreateTableOptions written = CreateTableOptions::read(createSQL);
    TableOptions options;
    options.isStrict = written.isStrict;
    options.isWithoutRowID = written.isWithoutRowID;
    return options;
}

std::optional<QString> DatabaseService::createStatement(const QString &name, const QString &type,
                                                        const QString &database)
{
    RowCollector rows;
    collectRows(MetadataStatements::storedDefinition(database, type, name), rows);
    if (rows.rows.isEmpty() || rows.rows.first().isEmpty())
        return std::nullopt;
    return rows.rows.first().first();
}

TableDetails DatabaseService::tableDetailsNow(const QString &name, const QString &database, SidebarItem::Kind kind)
{
    const bool isView = kind == SidebarItem::Kind::view;
    TableDetails details;
    details.filePath = databasePath();
    details.createStatement
        = createStatement(name, isView ? QStringLiteral("view") : QStringLiteral("table"), database)
              .value_or(QString());
    if (isView) {
        details.tableType = QStringLiteral("VIEW");
        return details;
    }

    details.tableType = QStringLiteral("BASE TABLE");
    const TableOptions options = tableOptions(name, details.createStatement, database);
    details.isStrict = options.isStrict;
    details.isWithoutRowID = options.isWithoutRowID;
    try {
        RowCollector count;
        collectRows(MetadataStatements::rowCount(database, name), count);
        const QString cell = count.rows.isEmpty() ? QStringLiteral("0")
                                                  : PragmaCells::text(count.rows.first(), 1, QStringLiteral("0"));
        details.rowCount = PragmaCells::number(cell).value_or(0);
    } catch (const DescribedError &) {
        // A table that cannot be counted (a virtual table whose module is missing, for one)
        // still shows its definition; the count just stays unknown.
    }
    return details;
}

// ---- Triggers ----

QList<DatabaseObjectInfo> DatabaseService::listTriggersNow(const QString &database)
{
    RowCollector rows;
    collectRows(SchemaListing::triggers(database), rows);
    QList<DatabaseObjectInfo> triggers;
    triggers.reserve(rows.rows.size());
    for (const QStringList &row : std::as_const(rows.rows)) {
        DatabaseObjectInfo trigger;
        trigger.name = PragmaCells::text(row, 1);
        if (row.size() >= 2)
            trigger.detail = row.at(1);
        triggers.append(trigger);
    }
    return triggers;
}

QString DatabaseService::triggerDefinitionNow(const DatabaseObjectInfo &trigger, const QString &database)
{
    RowCollector rows;
    collectRows(MetadataStatements::storedDefinition(database, QStringLiteral("trigger"), trigger.name), rows);
    return rows.rows.isEmpty() ? QString() : PragmaCells::text(rows.rows.first(), 1);
}

void DatabaseService::dropTriggerNow(const DatabaseObjectInfo &trigger, const QString &database)
{
    execute(TriggerStatements::drop(database, trigger.name), false);
}
