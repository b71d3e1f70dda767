#include "database/DatabaseService.h"
#include "database/PragmaCells.h"
#include "sql/SqlText.h"

#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"

#include <QFile>

#include <sqlite3.h>

#include <cstring>
#include <functional>
#include <limits>

namespace {

// Makes one PRAGMA fail on the service's connection, as on an engine that lacks it.
int denyPragma(void *pragmaName, int action, const char *name, const char *, const char *, const char *)
{
    if (action == SQLITE_PRAGMA && name && std::strcmp(name, static_cast<const char *>(pragmaName)) == 0)
        return SQLITE_DENY;
    return SQLITE_OK;
}

// Gives a pointer into the caller's list, or null when no entry has that name. The pointer is only
// good while that list lives unchanged, so callers keep the list in a named variable and do not
// pass a temporary.
const IndexInfo *findIndex(const QList<IndexInfo> &indexes, const QString &name)
{
    for (const IndexInfo &index : indexes) {
        if (index.name == name)
            return &index;
    }
    return nullptr;
}

QStringList fieldNames(const QList<ColumnInfo> &columns)
{
    QStringList names;
    for (const ColumnInfo &column : columns)
        names.append(column.field);
    return names;
}

QStringList triggerNames(const QList<DatabaseObjectInfo> &triggers)
{
    QStringList names;
    for (const DatabaseObjectInfo &trigger : triggers)
        names.append(trigger.name);
    return names;
}

// Only the name is filled in and the other fields keep their defaults. That is enough for looking
// up a definition and for dropping, as the tests below do both with such a value.
DatabaseObjectInfo trigger(const QString &name)
{
    DatabaseObjectInfo info;
    info.name = name;
    return info;
}

// A file that cannot be opened reads as empty bytes, the same as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class MetadataServiceTest : public TempFolderTest {
protected:
    // The trigger drop as the view model's job runs it, on the worker.
    QFuture<void> dropTrigger(const DatabaseObjectInfo &trigger, const QString &database)
    {
        // The trigger and the schema name are captured by value because this method returns the
        // future at once, and the job may run after the arguments are gone.
        return service.submit([this, trigger, database] { service.dropTriggerNow(trigger, database); });
    }

    // The SQL runs on the file before the service opens it. With readOnly set this order is
    // required, since the schema could not be created through the service afterwards.
    void openWith(const QString &sql, bool readOnly = false)
    {
        SqliteFile::run(file(), sql);
        await(service.open(file(), readOnly));
    }

    // Call this after openWith, since it needs an open connection. The pointer stays registered
    // with SQLite as the authorizer's user data and is read again at each later compilation, so it
    // must outlive the connection; a string literal does. Awaiting the job makes sure the denial
    // is in place before the next read.
    void denyOnService(const char *pragmaName)
    {
        await(service.submit([this, pragmaName] {
            sqlite3_set_authorizer(service.connection(), denyPragma, const_cast<char *>(pragmaName));
        }));
    }

    QString file() const { return path(QStringLiteral("meta.sqlite")); }

    QList<ColumnInfo> columns(const QString &table, const QString &database = QStringLiteral("main"))
    {
        return await(service.columns(table, database));
    }
    QList<IndexInfo> indexes(const QString &table, const QString &database = QStringLiteral("main"))
    {
        return await(service.indexes(table, database));
    }
    QList<ForeignKeyInfo> foreignKeys(const QString &table, const QString &database = QStringLiteral("main"))
    {
        return await(service.foreignKeys(table, database));
    }
    // Takes the kind before the schema, the reverse of service.tableDetails, so a test can ask for
    // a view without naming the schema.
    TableDetails details(const QString &name, SidebarItem::Kind kind = SidebarItem::Kind::table,
                         const QString &database = QStringLiteral("main"))
    {
        return await(service.tableDetails(name, database, kind));
    }
    QStringList primaryKeyNames(const QString &table)
    {
        // Capturing by reference works here because await blocks in this frame until the job's
        // result is there. dropTrigger returns its future instead and has to copy.
        return await(service.submit([&] { return service.primaryKeyColumnNames(table, QStringLiteral("main")); }));
    }
    QSet<QString> uniqueNames(const QString &table)
    {
        return await(service.submit([&] { return service.uniqueColumnNames(table, QStringLiteral("main")); }));
    }
    DatabaseService::TableOptions options(const QString &table, const QString &createSQL)
    {
        return await(service.submit([&] { return service.tableOptions(table, createSQL, QStringLiteral("main")); }));
    }

    DatabaseService service;
};

// ---- Cell rules ----

TEST(MetadataPragmaCellsTest, ReadsOnlySignedDecimalIntegersAsNumbers)
{
    // Both ends of the qint64 range are covered with the first value beyond each:
    // 9223372036854775807 is read, while 9223372036854775808 gives no number instead of wrapping
    // or being clamped. The padded cases matter because QString::toLongLong on its own would
    // accept surrounding spaces.
    const struct {
        const char *text;
        std::optional<qint64> number;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"+7", 7},
        {"-3", -3},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"NULL", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.0", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PragmaCells::number(QString::fromLatin1(c.text)), c.number);
    }
}

TEST(MetadataPragmaCellsTest, MissingCellsReadAsDefaults)
{
    // Positions count from 1: text(row, 1) is "a", position 2 holds "x" and position 3 is already
    // past the end. numberAt gives 0 both for "x" and for a missing cell, so its result alone does
    // not tell the two apart.
    const QStringList row{QStringLiteral("a"), QStringLiteral("x")};
    EXPECT_EQ(PragmaCells::text(row, 1), QStringLiteral("a"));
    EXPECT_EQ(PragmaCells::text(row, 3), QString());
    EXPECT_EQ(PragmaCells::numberAt(row, 2), 0); // not a number
    EXPECT_EQ(PragmaCells::numberAt(row, 9), 0); // missing
}

// ---- Columns ----

TEST_F(MetadataServiceTest, ColumnsFollowTheDeclaration)
{
    openWith(QStringLiteral(R"(
        CREATE TABLE people(
            id INTEGER PRIMARY KEY,
            untyped,
            name TEXT NOT NULL,
            absent TEXT DEFAULT NULL,
            quoted TEXT DEFAULT 'NULL',
            stamp TEXT DEFAULT CURRENT_TIMESTAMP,
            email VARCHAR(80) UNIQUE,
            ratio REAL DEFAULT 0.5,
            doubled INTEGER GENERATED ALWAYS AS (id * 2) VIRTUAL,
            tripled INTEGER GENERATED ALWAYS AS (id * 3) STORED
        );)"));

    // The expected cells are not a plain copy of the declaration. The key column id reads as not
    // nullable without a NOT NULL, and a column without a type reads as TEXT. DEFAULT NULL counts
    // as no default, while the string default keeps its quotes as 'NULL', so the two stay
    // distinct. The hidden codes are those of table_xinfo: 2 for a virtual generated column and 3
    // for a stored one.
    const struct {
        const char *field;
        const char *type;
        const char *null;
        const char *key;
        std::optional<QString> defaultValue;
        int hiddenCode;
        bool rowidAlias;
    } expected[] = {
        {"id", "INTEGER", "NO", "PRI", std::nullopt, 0, true},
        {"untyped", "TEXT", "YES", "", std::nullopt, 0, false},
        {"name", "TEXT", "NO", "", std::nullopt, 0, false},
        {"absent", "TEXT", "YES", "", std::nullopt, 0, false},
        {"quoted", "TEXT", "YES", "", QStringLiteral("'NULL'"), 0, false},
        {"stamp", "TEXT", "YES", "", QStringLiteral("CURRENT_TIMESTAMP"), 0, false},
        {"email", "VARCHAR(80)", "YES", "UNI", std::nullopt, 0, false},
        {"ratio", "REAL", "YES", "", QStringLiteral("0.5"), 0, false},
        {"doubled", "INTEGER", "YES", "", std::nullopt, 2, false},
        {"tripled", "INTEGER", "YES", "", std::nullopt, 3, false},
    };

    const QList<ColumnInfo> result = columns(QStringLiteral("people"));
    // An assertion and not an expectation, because the loop indexes expected by the position in
    // result and must not run past its end.
    ASSERT_EQ(result.size(), std::size(expected));
    for (qsizetype i = 0; i < result.size(); ++i) {
        const auto &want = expected[i];
        const ColumnInfo &got = result[i];
        SCOPED_TRACE(want.field);
        EXPECT_EQ(got.field, QLatin1String(want.field));
        EXPECT_EQ(got.type, QLatin1String(want.type));
        EXPECT_EQ(got.null, QLatin1String(want.null));
        EXPECT_EQ(got.key, QLatin1String(want.key));
        EXPECT_EQ(got.defaultValue, want.defaultValue);
        // Extra stays empty even for the generated columns; hiddenCode is what tells them apart.
        EXPECT_EQ(got.extra, QString());
        EXPECT_EQ(got.hiddenCode, want.hiddenCode);
        EXPECT_EQ(got.isRowidAlias, want.rowidAlias);
    }
}

// Only a key that is the rowid itself may be left to the engine on insert; every other key,
// even one declared INTEGER PRIMARY KEY, needs a value. The mark never shows as extra text.
TEST_F(MetadataServiceTest, OnlyTheRowidItselfIsMarkedAsItsAlias)
{
    openWith(QStringLiteral("CREATE TABLE lower(id integer primary key, v);"
                            "CREATE TABLE keyword(id INTEGER PRIMARY KEY AUTOINCREMENT, v);"
                            "CREATE TABLE tableLevel(v, id INTEGER, PRIMARY KEY (id DESC));"
                            "CREATE TABLE descending(id INTEGER PRIMARY KEY DESC, v);"
                            "CREATE TABLE noRowid(id INTEGER PRIMARY KEY, v) WITHOUT ROWID;"
                            "CREATE TABLE shortType(id INT PRIMARY KEY, v);"
                            "CREATE TABLE bigType(id BIGINT PRIMARY KEY, v);"
                            "CREATE TABLE untyped(id PRIMARY KEY, v);"
                            "CREATE TABLE pair(id INTEGER, v INTEGER, PRIMARY KEY (id, v));"
                            "CREATE VIEW seen AS SELECT id, v FROM lower;"));
    // SQLite makes a key the rowid only when it is a single column whose type is exactly INTEGER,
    // in upper or lower case, in a table that has a rowid. INT and BIGINT have the same affinity
    // but do not qualify. DESC matters only in the column's own definition, so tableLevel is still
    // an alias while descending is not.
    const struct {
        const char *table;
        bool idIsAlias;
    } cases[] = {
        {"lower", true},
        {"keyword", true},
        {"tableLevel", true},
        {"descending", false}, // the engine keeps such a key in an index of its own
        {"noRowid", false},
        {"shortType", false},
        {"bigType", false},
        {"untyped", false},
        {"pair", false},
        {"seen", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        const QList<ColumnInfo> result = columns(QString::fromLatin1(c.table));
        ASSERT_FALSE(result.isEmpty());
        for (const ColumnInfo &column : result) {
            SCOPED_TRACE(column.field.toStdString());
            // The condition covers both directions: id must carry the mark in the alias tables,
            // and v must not carry it in any table.
            EXPECT_EQ(column.isRowidAlias, c.idIsAlias && column.field == QLatin1String("id"));
            EXPECT_EQ(column.extra, QString());
        }
    }
}

TEST_F(MetadataServiceTest, ColumnsFallBackToTableInfoWithoutHiddenCodes)
{
    openWith(QStringLiteral("CREATE TABLE g(id INTEGER PRIMARY KEY, a TEXT DEFAULT 'x',"
                            " b GENERATED ALWAYS AS (id + 1) STORED);"));
    denyOnService("table_xinfo");

    const QList<ColumnInfo> result = columns(QStringLiteral("g"));
    // table_info leaves generated columns out altogether.
    ASSERT_EQ(fieldNames(result), (QStringList{"id", "a"}));
    EXPECT_EQ(result[0].key, QStringLiteral("PRI"));
    EXPECT_EQ(result[1].defaultValue, QStringLiteral("'x'"));
    // table_info has no hidden cell, so the code falls back to 0 for each column.
    for (const ColumnInfo &column : result)
        EXPECT_EQ(column.hiddenCode, 0) << column.field.toStdString();
    // The key names must also be readable while table_xinfo is denied.
    EXPECT_EQ(primaryKeyNames(QStringLiteral("g")), QStringList{"id"});
}

TEST_F(MetadataServiceTest, PrimaryKeyFollowsKeyOrderNotColumnOrder)
{
    openWith(QStringLiteral("CREATE TABLE pairs(a INT, b INT, c INT, PRIMARY KEY (b, a));"));

    // The pk cell of table_info holds a column's place in the key, counted from 1, or 0 outside
    // it. Here a has 2, b has 1 and c has 0, so ordering by that cell gives b, a, while the order
    // of declaration would give a, b.
    EXPECT_EQ(primaryKeyNames(QStringLiteral("pairs")), (QStringList{"b", "a"}));

    const QList<ColumnInfo> result = columns(QStringLiteral("pairs"));
    ASSERT_EQ(result.size(), 3);
    EXPECT_EQ(result[0].key, QStringLiteral("PRI"));
    EXPECT_EQ(result[1].key, QStringLiteral("PRI"));
    EXPECT_EQ(result[2].key, QString());
    EXPECT_EQ(result[0].null, QStringLiteral("NO"));
    EXPECT_EQ(result[2].null, QStringLiteral("YES"));

    // The key appears as one entry named PRIMARY. Comparing with a list of exactly one element
    // also shows that the index SQLite creates for this key is not listed a second time under its
    // automatic name.
    const QList<IndexInfo> expected{{"PRIMARY", "PRIMARY", {"b", "a"}, true, "PRIMARY", true}};
    EXPECT_EQ(indexes(QStringLiteral("pairs")), expected);
}

TEST_F(MetadataServiceTest, PrimaryEntryOnlyForTablesWithAPrimaryKey)
{
    openWith(QStringLiteral("CREATE TABLE w(k TEXT PRIMARY KEY, v) WITHOUT ROWID;"
                            "CREATE TABLE loose(a, b);"
                            "CREATE INDEX loose_b ON loose(b);"));

    // A table without a rowid is stored by its key, and it gets the same PRIMARY entry as an
    // ordinary table.
    const QList<IndexInfo> withoutRowID{{"PRIMARY", "PRIMARY", {"k"}, true, "PRIMARY", true}};
    EXPECT_EQ(indexes(QStringLiteral("w")), withoutRowID);

    EXPECT_TRUE(primaryKeyNames(QStringLiteral("loose")).isEmpty());
    // Without a primary key no PRIMARY entry is made up, so the list holds just the declared
    // index.
    const QList<IndexInfo> loose{{"loose_b", "loose_b", {"b"}, false, "C", false}};
    EXPECT_EQ(indexes(QStringLiteral("loose")), loose);
}

TEST_F(MetadataServiceTest, UniqueMarksOnlySingleColumnIndexes)
{
    // UNIQUE(a, b) promises nothing about a or b alone, so neither may be marked. u_c is a partial
    // index yet still marks c. pu_id puts a unique index on a column that is already the primary
    // key.
    openWith(QStringLiteral("CREATE TABLE u(a, b, c, d, UNIQUE(a, b));"
                            "CREATE UNIQUE INDEX u_c ON u(c) WHERE c IS NOT NULL;"
                            "CREATE INDEX u_expr ON u(lower(d));"
                            "CREATE INDEX u_d ON u(d);"
                            "CREATE TABLE pu(id INTEGER PRIMARY KEY, x);"
                            "CREATE UNIQUE INDEX pu_id ON pu(id);"));

    EXPECT_EQ(uniqueNames(QStringLiteral("u")), QSet<QString>{"c"});
    EXPECT_EQ(uniqueNames(QStringLiteral("pu")), QSet<QString>{"id"});

    const QList<ColumnInfo> u = columns(QStringLiteral("u"));
    ASSERT_EQ(u.size(), 4);
    const struct {
        const char *field;
        const char *key;
    } keys[] = {{"a", ""}, {"b", ""}, {"c", "UNI"}, {"d", ""}};
    for (qsizetype i = 0; i < u.size(); ++i) {
        SCOPED_TRACE(keys[i].field);
        EXPECT_EQ(u[i].field, QLatin1String(keys[i].field));
        EXPECT_EQ(u[i].key, QLatin1String(keys[i].key));
    }
    const QList<ColumnInfo> pu = columns(QStringLiteral("pu"));
    ASSERT_EQ(pu.size(), 2);
    // The column is in uniqueNames as well, but PRI takes precedence over UNI in the key cell.
    EXPECT_EQ(pu[0].key, QStringLiteral("PRI"));

    // The engine decides the order of index_list; each entry is looked up by name.
    const QList<IndexInfo> expected{
        {"sqlite_autoindex_u_1", "sqlite_autoindex_u_1", {"a", "b"}, true, "U", false},
        {"u_c", "u_c", {"c"}, true, "C", false},
        {"u_expr", "u_expr", {"NULL"}, false, "C", false}, // an expression has no column name
        {"u_d", "u_d", {"d"}, false, "C", false},
    };
    const QList<IndexInfo> list = indexes(QStringLiteral("u"));
    // The lookups by name below would not notice a surplus entry; the equal size rules that out.
    // The letters in the expected entries follow the origin given by index_list: U for an index
    // made by a UNIQUE constraint, C for one made by CREATE INDEX.
    EXPECT_EQ(list.size(), expected.size());
    for (const IndexInfo &want : expected) {
        SCOPED_TRACE(want.name.toStdString());
        const IndexInfo *got = findIndex(list, want.name);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(*got, want);
    }
}

// ---- Foreign keys ----

TEST_F(MetadataServiceTest, CompositeAndColumnlessForeignKeys)
{
    openWith(QStringLiteral(
        "CREATE TABLE parent(x, y, z, PRIMARY KEY (x, y));"
        "CREATE TABLE child(a, b, c REFERENCES parent ON DELETE CASCADE,"
        "  FOREIGN KEY (a, b) REFERENCES parent(x, y) ON UPDATE CASCADE);"));

    // SQLite numbers a table's foreign keys from the last one declared, so the constraint on (a,
    // b) gets id 0 and the earlier reference on c gets id 1. The last two cells are the update
    // action and then the delete action. A reference that names no parent column yields the text
    // NULL as its referenced column, not the parent's key.
    const QList<ForeignKeyInfo> expected{
        {"fk_child_0", "fk_child_0", {"a", "b"}, "main", "parent", {"x", "y"}, "CASCADE", "NO ACTION"},
        {"fk_child_1", "fk_child_1", {"c"}, "main", "parent", {"NULL"}, "NO ACTION", "CASCADE"},
    };
    EXPECT_EQ(foreignKeys(QStringLiteral("child")), expected);
    EXPECT_TRUE(foreignKeys(QStringLiteral("parent")).isEmpty());
}

TEST_F(MetadataServiceTest, ForeignKeysAreOrderedByIdAsText)
{
    // Eleven keys are the fewest that produce an id with two digits. Compared as text, 10 sorts
    // between 1 and 2, which the expected names below spell out; a numeric order would put it
    // last.
    QString sql = QStringLiteral("CREATE TABLE p(id INTEGER PRIMARY KEY); CREATE TABLE many(");
    for (int i = 0; i < 11; ++i)
        sql += QStringLiteral("%1c%2 REFERENCES p(id)").arg(i ? QStringLiteral(", ") : QString()).arg(i);
    openWith(sql + QStringLiteral(");"));

    QStringList names;
    for (const ForeignKeyInfo &key : foreignKeys(QStringLiteral("many")))
        names.append(key.name);
    EXPECT_EQ(names, (QStringList{"fk_many_0", "fk_many_1", "fk_many_10", "fk_many_2", "fk_many_3", "fk_many_4",
                                  "fk_many_5", "fk_many_6", "fk_many_7", "fk_many_8", "fk_many_9"}));
}

TEST_F(MetadataServiceTest, SchemaReferencesGroupEachKeysColumnsPerSchema)
{
    // The second reference spells the parent as PARENT, and the last table refers to itself under
    // a name with a space and a letter outside ASCII. Two actions on one key check that delete and
    // update are not swapped.
    openWith(QStringLiteral(
        "CREATE TABLE parent(x, y, z, PRIMARY KEY (x, y));"
        "CREATE TABLE child(c REFERENCES parent ON DELETE CASCADE, a, b,"
        "  FOREIGN KEY (a, b) REFERENCES PARENT(x, y) ON DELETE SET NULL ON UPDATE CASCADE);"
        "CREATE TABLE `t\u00e4 ble`(p REFERENCES `t\u00e4 ble`);"));
    SqliteFile::run(path(QStringLiteral("side.sqlite")),
                    QStringLiteral("CREATE TABLE parent(id INTEGER PRIMARY KEY);"
                                   "CREATE TABLE kid(pid REFERENCES parent ON DELETE SET DEFAULT);"));
    // The attachment has to be made through the service, because ATTACH affects only the
    // connection that runs it. The schema name contains a quote and a space, so a read that does
    // not quote it cannot work.
    await(service.executeQuery(QStringLiteral("ATTACH ") + SqlText::quoteText(path(QStringLiteral("side.sqlite")))
                               + QStringLiteral(" AS `o'd s`")));

    // The action cells are in the opposite order to ForeignKeyInfo: delete first, then update, so
    // (a, b) gives SET NULL and CASCADE. The parent's name stays as the reference wrote it, here
    // PARENT, and a reference without parent columns gives an empty list instead of the text NULL.
    // Both columns of the composite key share one entry.
    const QList<ForeignKeyReference> main{
        {"child", {"a", "b"}, "PARENT", "SET NULL", "CASCADE", {"x", "y"}},
        {"child", {"c"}, "parent", "CASCADE", "NO ACTION", {}},
        {"t\u00e4 ble", {"p"}, "t\u00e4 ble", "NO ACTION", "NO ACTION", {}},
    };
    EXPECT_EQ(await(service.foreignKeyReferences(QStringLiteral("main"))), main);
    EXPECT_EQ(await(service.foreignKeyReferences(QString())), main);
    // Both schemas have a table called parent. Only kid may appear here, and it was absent from
    // the list for main above.
    EXPECT_EQ(await(service.foreignKeyReferences(QStringLiteral("o'd s"))),
              (QList<ForeignKeyReference>{{"kid", {"pid"}, "parent", "SET DEFAULT", "NO ACTION", {}}}));
}

// ---- Views, repeated reads, closed service ----

TEST_F(MetadataServiceTest, ViewsHaveColumnsButNoKeys)
{
    openWith(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);"
                            "CREATE VIEW v AS SELECT id, name FROM t;"));

    // The view selects a key column and a NOT NULL UNIQUE column, yet none of these properties
    // pass through: SQLite keeps no constraints for a view's columns.
    const QList<ColumnInfo> result = columns(QStringLiteral("v"));
    ASSERT_EQ(fieldNames(result), (QStringList{"id", "name"}));
    for (const ColumnInfo &column : result) {
        SCOPED_TRACE(column.field.toStdString());
        EXPECT_EQ(column.null, QStringLiteral("YES"));
        EXPECT_EQ(column.key, QString());
    }
    EXPECT_TRUE(indexes(QStringLiteral("v")).isEmpty());
    EXPECT_TRUE(foreignKeys(QStringLiteral("v")).isEmpty());
    // An unknown table gives an empty list, not an error.
    EXPECT_TRUE(columns(QStringLiteral("no_such_table")).isEmpty());
}

TEST_F(MetadataServiceTest, EveryReadGivesColumnsNewIds)
{
    openWith(QStringLiteral("CREATE TABLE p(id INTEGER PRIMARY KEY);"
                            "CREATE TABLE t(a INTEGER PRIMARY KEY, b UNIQUE REFERENCES p(id));"));

    const QList<ColumnInfo> first = columns(QStringLiteral("t"));
    const QList<ColumnInfo> second = columns(QStringLiteral("t"));
    ASSERT_EQ(first.size(), second.size());
    for (qsizetype i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].field, second[i].field);
        EXPECT_EQ(first[i].key, second[i].key);
        // Each read makes a new id for each column, so an id from an earlier read cannot be used
        // to find the same column in a later one; the field name can.
        EXPECT_NE(first[i].id, second[i].id);
    }
    // Indexes and foreign keys compare equal across reads, so their comparison does not depend on
    // anything created anew for each read.
    EXPECT_EQ(indexes(QStringLiteral("t")), indexes(QStringLiteral("t")));
    EXPECT_EQ(foreignKeys(QStringLiteral("t")), foreignKeys(QStringLiteral("t")));
}

TEST_F(MetadataServiceTest, EveryReadFailsOnAClosedService)
{
    const QString table = QStringLiteral("t");
    const QString main = QStringLiteral("main");
    // The service is never opened in this test. Each call is paired with a label for the trace, so
    // a failure names the operation concerned. The lambdas refer to the locals above, which
    // outlive the loop that runs them.
    const std::pair<const char *, std::function<void()>> operations[] = {
        {"columns", [&] { await(service.columns(table, main)); }},
        {"indexes", [&] { await(service.indexes(table, main)); }},
        {"foreignKeys", [&] { await(service.foreignKeys(table, main)); }},
        {"foreignKeyReferences", [&] { await(service.foreignKeyReferences(main)); }},
        {"tableDetails", [&] { await(service.tableDetails(table, main, SidebarItem::Kind::table)); }},
        {"view details", [&] { await(service.tableDetails(table, main, SidebarItem::Kind::view)); }},
        {"listTriggers", [&] { await(service.listTriggers(main)); }},
        {"triggerDefinition", [&] { await(service.triggerDefinition(trigger("x"), main)); }},
        {"dropTrigger", [&] { await(dropTrigger(trigger("x"), main)); }},
        {"primaryKeyColumnNames", [&] { primaryKeyNames(table); }},
        {"uniqueColumnNames", [&] { uniqueNames(table); }},
        {"createStatement",
         [&] { await(service.submit([&] { return service.createStatement(table, "table", main); })); }},
    };
    for (const auto &[name, operation] : operations) {
        SCOPED_TRACE(name);
        EXPECT_THROW_DESCRIPTION(operation(), DBError, "Not connected to a SQLite database.");
    }
}

// ---- Table details and options ----

TEST_F(MetadataServiceTest, DetailsOfTablesAndViews)
{
    openWith(QStringLiteral(
        "CREATE TABLE filled(a); INSERT INTO filled VALUES (1), (2), (3);"
        "CREATE TABLE empty(a);"
        "CREATE TABLE sw(k INTEGER PRIMARY KEY, v TEXT) STRICT, WITHOUT ROWID;"
        "CREATE TABLE tight(a INTEGER) STRICT;"
        "CREATE VIEW v AS SELECT a FROM filled;"
        // A virtual table whose module this engine does not have: it cannot be counted.
        "PRAGMA writable_schema = ON;"
        "INSERT INTO sqlite_master VALUES ('table', 'vt', 'vt', 0, 'CREATE VIRTUAL TABLE vt USING nosuchmodule(x)');"
        "PRAGMA writable_schema = OFF;"));

    // A row count of 0 means that the table was counted and is empty, while no value means that
    // there was no count: for a view, for the table whose module is missing and for a name that
    // does not exist. None of these raises an error. The stored statement comes back without its
    // closing semicolon.
    const struct {
        const char *name;
        SidebarItem::Kind kind;
        const char *tableType;
        std::optional<qint64> rowCount;
        const char *createStatement;
        bool isStrict;
        bool isWithoutRowID;
    } cases[] = {
        {"filled", SidebarItem::Kind::table, "BASE TABLE", 3, "CREATE TABLE filled(a)", false, false},
        {"empty", SidebarItem::Kind::table, "BASE TABLE", 0, "CREATE TABLE empty(a)", false, false},
        {"sw", SidebarItem::Kind::table, "BASE TABLE", 0,
         "CREATE TABLE sw(k INTEGER PRIMARY KEY, v TEXT) STRICT, WITHOUT ROWID", true, true},
        {"tight", SidebarItem::Kind::table, "BASE TABLE", 0, "CREATE TABLE tight(a INTEGER) STRICT", true, false},
        {"v", SidebarItem::Kind::view, "VIEW", std::nullopt, "CREATE VIEW v AS SELECT a FROM filled", false, false},
        {"vt", SidebarItem::Kind::table, "BASE TABLE", std::nullopt, "CREATE VIRTUAL TABLE vt USING nosuchmodule(x)",
         false, false},
        {"missing", SidebarItem::Kind::table, "BASE TABLE", std::nullopt, "", false, false},
        // A table read as a view finds no stored view definition.
        {"filled", SidebarItem::Kind::view, "VIEW", std::nullopt, "", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TableDetails result = details(QString::fromUtf8(c.name), c.kind);
        EXPECT_EQ(result.tableType, QLatin1String(c.tableType));
        EXPECT_EQ(result.rowCount, c.rowCount);
        EXPECT_EQ(result.filePath, file());
        EXPECT_EQ(result.createStatement, QLatin1String(c.createStatement));
        EXPECT_EQ(result.isStrict, c.isStrict);
        EXPECT_EQ(result.isWithoutRowID, c.isWithoutRowID);
    }
}

TEST_F(MetadataServiceTest, OptionsComeFromTableListBeforeTheText)
{
    openWith(QStringLiteral("CREATE TABLE plain(a);"));

    // A listed table: table_list decides, whatever the text given says.
    EXPECT_EQ(options(QStringLiteral("plain"), QStringLiteral("CREATE TABLE plain(a) STRICT, WITHOUT ROWID")),
              DatabaseService::TableOptions{});

    // No row of table_list matches (names are matched exactly): the text decides, upper-cased.
    const struct {
        // The text's own table name, x, plays no part. An option counts directly after the closing
        // parenthesis with no space before it, and an empty text sets neither option.
        const char *createSQL;
        bool isStrict;
        bool isWithoutRowID;
    } cases[] = {
        {"CREATE TABLE x(a INT) strict", true, false},
        {"CREATE TABLE x(a INT)strict", true, false},
        {"create table x(a int primary key) without rowid", false, true},
        {"CREATE TABLE x(a INT PRIMARY KEY) STRICT, WITHOUT ROWID", true, true},
        {"CREATE TABLE x(a INT)", false, false},
        {"", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.createSQL);
        // PLAIN differs from the existing table only in case, which is enough for it to miss the
        // row of table_list and fall through to the text.
        EXPECT_EQ(options(QStringLiteral("PLAIN"), QString::fromUtf8(c.createSQL)),
                  (DatabaseService::TableOptions{c.isStrict, c.isWithoutRowID}));
    }
}

TEST_F(MetadataServiceTest, OptionsFallBackToTheTextWithoutTableList)
{
    openWith(QStringLiteral("CREATE TABLE lower(a integer primary key) strict, without rowid;"
                            "INSERT INTO lower VALUES (1);"));
    // With table_list denied, the stored CREATE text is the remaining source for the options. It
    // is in lower case here, so both flags depend on a comparison that ignores case.
    denyOnService("table_list");

    const TableDetails result = details(QStringLiteral("lower"));
    EXPECT_TRUE(result.isStrict);
    EXPECT_TRUE(result.isWithoutRowID);
    EXPECT_EQ(result.rowCount, 1);
}

TEST_F(MetadataServiceTest, CreateStatementOfAnyObjectType)
{
    openWith(QStringLiteral("CREATE TABLE t(a);"
                            "CREATE VIEW v AS SELECT a FROM t;"
                            "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END;"));
    auto create = [&](const char *name, const char *type) {
        return await(service.submit([&] { return service.createStatement(name, type, QStringLiteral("main")); }));
    };
    EXPECT_EQ(create("t", "table"), QStringLiteral("CREATE TABLE t(a)"));
    EXPECT_EQ(create("v", "view"), QStringLiteral("CREATE VIEW v AS SELECT a FROM t"));
    EXPECT_EQ(create("tr", "trigger"), QStringLiteral("CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END"));
    // Name and type must both match: t exists, but as a table. The result has no value, whereas
    // TableDetails shows an empty text in the same situation.
    EXPECT_EQ(create("t", "view"), std::nullopt);
    EXPECT_EQ(create("nothing", "table"), std::nullopt);
}

// ---- Triggers ----

TEST_F(MetadataServiceTest, TriggersListedByNameIgnoringCase)
{
    openWith(QStringLiteral(
        "CREATE TABLE items(a); CREATE TABLE log(msg); CREATE VIEW names AS SELECT a FROM items;"
        "CREATE TRIGGER gamma AFTER UPDATE ON items BEGIN INSERT INTO log VALUES ('g'); END;"
        "CREATE TRIGGER Beta AFTER INSERT ON items BEGIN INSERT INTO log VALUES ('b'); END;"
        "CREATE TRIGGER alpha AFTER DELETE ON items BEGIN INSERT INTO log VALUES ('a'); END;"
        "CREATE TRIGGER instead INSTEAD OF DELETE ON names BEGIN SELECT 1; END;"
        // The underscore of sqlite_ is no wildcard: this one is the user's own.
        "CREATE TRIGGER sqlitelog_audit AFTER INSERT ON log BEGIN SELECT 1; END;"));

    const QList<DatabaseObjectInfo> triggers = await(service.listTriggers(QStringLiteral("main")));
    // Ignoring case puts alpha before Beta; a comparison by character code would put Beta first.
    const struct {
        const char *name;
        const char *table;
    } expected[] = {
        {"alpha", "items"}, {"Beta", "items"}, {"gamma", "items"}, {"instead", "names"}, {"sqlitelog_audit", "log"},
    };
    ASSERT_EQ(triggers.size(), std::size(expected));
    for (qsizetype i = 0; i < triggers.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(triggers[i].kind, DatabaseObjectInfo::Kind::trigger);
        EXPECT_EQ(triggers[i].name, QLatin1String(expected[i].name));
        EXPECT_EQ(triggers[i].detail, QLatin1String(expected[i].table));
        // The timing is left unset in the list although each of these triggers declares one.
        EXPECT_EQ(triggers[i].timing, std::nullopt);
    }
}

TEST_F(MetadataServiceTest, SchemaWithoutTriggersGivesAnEmptyList)
{
    openWith(QStringLiteral("CREATE TABLE t(a);"));
    EXPECT_TRUE(await(service.listTriggers(QStringLiteral("main"))).isEmpty());
}

TEST_F(MetadataServiceTest, DroppedTriggerHasNoDefinition)
{
    openWith(QStringLiteral("CREATE TABLE t(a);"
                            "CREATE TRIGGER keep AFTER INSERT ON t BEGIN SELECT 1; END;"
                            "CREATE TRIGGER gone AFTER DELETE ON t BEGIN SELECT 2; END;"));
    const QString main = QStringLiteral("main");

    EXPECT_EQ(await(service.triggerDefinition(trigger("gone"), main)),
              QStringLiteral("CREATE TRIGGER gone AFTER DELETE ON t BEGIN SELECT 2; END"));
    await(dropTrigger(trigger("gone"), main));

    // Asking for the definition of a missing trigger gives an empty text, while dropping it a
    // second time below is an error.
    EXPECT_EQ(await(service.triggerDefinition(trigger("gone"), main)), QString());
    EXPECT_EQ(triggerNames(await(service.listTriggers(main))), QStringList{"keep"});
    // Reads the file without going through the service, so the drop must have reached the file and
    // not just the service's connection.
    EXPECT_EQ(SqliteFile::rows(file(), "SELECT name FROM sqlite_master WHERE type = 'trigger'"),
              QList<QStringList>{{"keep"}});

    try {
        await(dropTrigger(trigger("gone"), main));
        ADD_FAILURE() << "dropping a missing trigger should fail";
    } catch (const DBError &error) {
        EXPECT_EQ(error.kind(), DBError::Kind::queryFailed);
        EXPECT_TRUE(error.description().contains(QLatin1String("no such trigger"))) << error.what();
    }
}

TEST_F(MetadataServiceTest, DropTriggerOnReadOnlyFileChangesNothing)
{
    openWith(QStringLiteral("CREATE TABLE t(a); CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END;"),
             /*readOnly=*/true);
    // Taken after the service has opened the file, so the comparison covers the attempted drop and
    // not the opening.
    const QByteArray before = fileBytes(file());

    EXPECT_THROW_DESCRIPTION(await(dropTrigger(trigger("tr"), QStringLiteral("main"))), DBError,
                             "This file is open read-only. Reopen it with write access to change data or structure.");

    // Comparing bytes is stricter than listing the triggers again: it would also catch a write
    // that left the schema as it was.
    EXPECT_EQ(fileBytes(file()), before);
    EXPECT_EQ(triggerNames(await(service.listTriggers(QStringLiteral("main")))), QStringList{"tr"});
}

// ---- Quoting and schemas ----

TEST_F(MetadataServiceTest, NamesWithQuotesAndBackticksAreFound)
{
    // The table's name holds both a single quote and a backtick, so whichever of the two encloses
    // a name in the service's SQL, the same character inside it has to be escaped.
    openWith(QStringLiteral(
        "CREATE TABLE \"o'brien`s\"(\"it's\" INTEGER PRIMARY KEY, \"back`tick\" UNIQUE, parent REFERENCES \"o'brien`s\");"
        "CREATE INDEX \"idx'`x\" ON \"o'brien`s\"(parent);"
        "CREATE TRIGGER \"trg'`x\" AFTER INSERT ON \"o'brien`s\" BEGIN SELECT 1; END;"));
    const QString table = QStringLiteral("o'brien`s");
    const QString main = QStringLiteral("main");

    EXPECT_EQ(fieldNames(columns(table)), (QStringList{"it's", "back`tick", "parent"}));
    EXPECT_EQ(primaryKeyNames(table), QStringList{"it's"});
    EXPECT_EQ(uniqueNames(table), QSet<QString>{"back`tick"});
    const QList<IndexInfo> tableIndexes = indexes(table);
    const IndexInfo *index = findIndex(tableIndexes, QStringLiteral("idx'`x"));
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->columns, QStringList{"parent"});
    const QList<ForeignKeyInfo> keys = foreignKeys(table);
    ASSERT_EQ(keys.size(), 1);
    // The key's name is built from the table's name as it is, with no escaping, followed by the id
    // 0.
    EXPECT_EQ(keys[0].name, QStringLiteral("fk_o'brien`s_0"));
    EXPECT_EQ(keys[0].referencedTable, table);

    const TableDetails tableDetails = details(table);
    EXPECT_TRUE(tableDetails.createStatement.startsWith(QLatin1String("CREATE TABLE \"o'brien`s\"")));
    EXPECT_EQ(tableDetails.rowCount, 0);

    const QList<DatabaseObjectInfo> triggers = await(service.listTriggers(main));
    ASSERT_EQ(triggerNames(triggers), QStringList{"trg'`x"});
    EXPECT_EQ(triggers[0].detail, table);
    EXPECT_TRUE(await(service.triggerDefinition(trigger("trg'`x"), main)).startsWith(QLatin1String("CREATE TRIGGER")));
    await(dropTrigger(trigger("trg'`x"), main));
    EXPECT_TRUE(await(service.listTriggers(main)).isEmpty());
}

TEST_F(MetadataServiceTest, EmptySchemaNameMeansMain)
{
    openWith(QStringLiteral("CREATE TABLE p(id INTEGER PRIMARY KEY);"
                            "CREATE TABLE t(id INTEGER PRIMARY KEY, p INTEGER REFERENCES p(id)) STRICT;"
                            "INSERT INTO p VALUES (1); INSERT INTO t VALUES (1, 1);"
                            "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END;"));
    const QString empty;

    EXPECT_EQ(fieldNames(columns(QStringLiteral("t"), empty)), (QStringList{"id", "p"}));
    EXPECT_EQ(indexes(QStringLiteral("t"), empty), indexes(QStringLiteral("t")));
    const QList<ForeignKeyInfo> keys = foreignKeys(QStringLiteral("t"), empty);
    ASSERT_EQ(keys.size(), 1);
    // The empty name is resolved, not passed on: the referenced schema reads as main.
    EXPECT_EQ(keys[0].referencedDatabase, QStringLiteral("main"));

    const TableDetails result = details(QStringLiteral("t"), SidebarItem::Kind::table, empty);
    EXPECT_EQ(result.rowCount, 1);
    EXPECT_TRUE(result.isStrict);
    EXPECT_FALSE(result.createStatement.isEmpty());

    EXPECT_EQ(triggerNames(await(service.listTriggers(empty))), QStringList{"tr"});
    EXPECT_FALSE(await(service.triggerDefinition(trigger("tr"), empty)).isEmpty());
    await(dropTrigger(trigger("tr"), empty));
    EXPECT_TRUE(await(service.listTriggers(QStringLiteral("main"))).isEmpty());
}

TEST_F(MetadataServiceTest, AttachedSchemaIsQuotedAndRead)
{
    const QString other = path(QStringLiteral("other.sqlite"));
    SqliteFile::run(other, QStringLiteral("CREATE TABLE far(x INTEGER PRIMARY KEY, y INTEGER UNIQUE) STRICT;"
                                          "INSERT INTO far VALUES (1, 2), (2, 3);"
                                          "CREATE TRIGGER far_tr AFTER INSERT ON far BEGIN SELECT 1; END;"));
    openWith(QStringLiteral("CREATE TABLE near(a);"));
    await(service.submit([&] {
        // The path stands in a string literal, so its single quotes are doubled; replace works in
        // place, hence the copy of other. The double quotes around the schema name allow the
        // backtick in it to stand as it is.
        service.execute(QStringLiteral("ATTACH '%1' AS \"side`db\"").arg(QString(other).replace("'", "''")), false);
    }));
    // This is the bare name, without quotes. Quoting it in each statement is left to the service.
    const QString schema = QStringLiteral("side`db");

    const QList<ColumnInfo> farColumns = columns(QStringLiteral("far"), schema);
    ASSERT_EQ(fieldNames(farColumns), (QStringList{"x", "y"}));
    EXPECT_EQ(farColumns[1].key, QStringLiteral("UNI"));
    const TableDetails result = details(QStringLiteral("far"), SidebarItem::Kind::table, schema);
    EXPECT_EQ(result.rowCount, 2);
    EXPECT_TRUE(result.isStrict);
    EXPECT_EQ(triggerNames(await(service.listTriggers(schema))), QStringList{"far_tr"});
    // An unqualified table_info searches the attached schemas too and would find far there. The
    // empty result shows that the read is confined to main.
    EXPECT_TRUE(columns(QStringLiteral("far")).isEmpty());
}
