#include "sql/TablePageFetch.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const SidebarItem pageTable{QStringLiteral("main"), QStringLiteral("t"), SidebarItem::Kind::table};

// ---- The page query ----

TEST(TablePageFetchSQL, AsksForOneRowBeyondThePageWithFilterAndOrder)
{
    ColumnInfo name;
    name.field = QStringLiteral("name");
    name.type = QStringLiteral("TEXT");
    ColumnInfo data;
    data.field = QStringLiteral("data");
    data.type = QStringLiteral("BLOB");
    TableFilterRule rule;
    rule.column = QStringLiteral("name");
    rule.operator_ = TableFilterOperator::equals;
    rule.value = QStringLiteral("x");

    struct Case {
        const char *name;
        std::function<void(TablePageFetch &)> setUp;
        QString sql;
    };
    const QList<Case> cases = {
        {"plain page", [](TablePageFetch &) {}, QStringLiteral("SELECT * FROM `main`.`t` LIMIT 101 OFFSET 200")},
        {"descending sort, backtick doubled",
         [](TablePageFetch &f) {
             f.sortColumn = QStringLiteral("a`b");
             f.sortAscending = false;
         },
         QStringLiteral("SELECT * FROM `main`.`t` ORDER BY `a``b` DESC LIMIT 101 OFFSET 200")},
        {"ascending sort", [](TablePageFetch &f) { f.sortColumn = QStringLiteral("NAME"); },
         QStringLiteral("SELECT * FROM `main`.`t` ORDER BY `NAME` ASC LIMIT 101 OFFSET 200")},
        {"empty sort column", [](TablePageFetch &f) { f.sortColumn = QString(); },
         QStringLiteral("SELECT * FROM `main`.`t` LIMIT 101 OFFSET 200")},
        {"known columns with a blob",
         [&](TablePageFetch &f) { f.cachedStructure = {name, data}; },
         // Every cell bounded: text by its first bytes, a BLOB by its length unless it is small
         // (then its bytes after a 00 byte). No value is named after its column, so a sort or
         // filter still means the stored column.
         QStringLiteral("SELECT CASE typeof(`name`) WHEN 'text' THEN coalesce(CAST(substr(CAST(`name` AS BLOB), 1, 8004) AS TEXT), '') "
                        "WHEN 'blob' THEN CASE WHEN length(`name`) > 256 THEN CAST(length(`name`) AS BLOB) "
                        "ELSE CAST(X'00' || `name` AS BLOB) END ELSE `name` END, "
                        "CASE typeof(`data`) WHEN 'text' THEN coalesce(CAST(substr(CAST(`data` AS BLOB), 1, 8004) AS TEXT), '') "
                        "WHEN 'blob' THEN CASE WHEN length(`data`) > 256 THEN CAST(length(`data`) AS BLOB) "
                        "ELSE CAST(X'00' || `data` AS BLOB) END ELSE `data` END FROM `main`.`t` LIMIT 101 OFFSET 200")},
        {"quick filter and a rule",
         [&](TablePageFetch &f) {
             f.quickFilterColumns = {QStringLiteral("name")};
             f.filterText = QStringLiteral("ab");
             f.rules = {rule};
         },
         QStringLiteral("SELECT * FROM `main`.`t` WHERE (CAST(`name` AS TEXT) LIKE '%ab%') AND (`name` = 'x') "
                        "LIMIT 101 OFFSET 200")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TablePageFetch fetch;
        fetch.item = pageTable;
        fetch.rowCount = 100;
        fetch.offset = 200;
        c.setUp(fetch);
        EXPECT_EQ(fetch.sql(), c.sql);
    }
}

// A sorted page of a rowid table sorts rowids alone under the filter, so the bounded values are
// made for the page's rows only; the rowid breaks ties in what is shown.
TEST(TablePageFetchSQL, SortsRowidsAndBoundsOnlyThePagesRows)
{
    TablePageFetch fetch;
    fetch.item = pageTable;
    fetch.rowCount = 10;
    fetch.offset = 20;
    fetch.sortColumn = QStringLiteral("n");
    fetch.quickFilterColumns = {QStringLiteral("n")};
    fetch.filterText = QStringLiteral("4");
    const QString value = QStringLiteral(
        "CASE typeof(`n`) WHEN 'text' THEN coalesce(CAST(substr(CAST(`n` AS BLOB), 1, 8004) AS TEXT), '') WHEN 'blob' THEN CASE "
        "WHEN length(`n`) > 256 THEN CAST(length(`n`) AS BLOB) ELSE CAST(X'00' || `n` AS BLOB) END ELSE `n` END");
    EXPECT_EQ(fetch.sql({QStringLiteral("n")}, QStringLiteral("_rowid_")),
              QStringLiteral("SELECT _rowid_, ") + value
                  + QStringLiteral(" FROM `main`.`t` WHERE _rowid_ IN (SELECT _rowid_ FROM `main`.`t` WHERE "
                                   "(CAST(`n` AS TEXT) LIKE '%4%') ORDER BY `n` ASC LIMIT 11 OFFSET 20) "
                                   "ORDER BY `n` ASC, _rowid_"));
    fetch.sortColumn.reset();
    EXPECT_EQ(fetch.sql({QStringLiteral("n")}, QStringLiteral("_rowid_")),
              QStringLiteral("SELECT _rowid_, ") + value
                  + QStringLiteral(" FROM `main`.`t` WHERE (CAST(`n` AS TEXT) LIKE '%4%') LIMIT 11 OFFSET 20"));
}

// ---- The page's cells from the values read ----

StoredValue stored(StoredValue::Type type, QByteArray bytes = {}, qint64 integer = 0, double real = 0)
{
    StoredValue value;
    value.type = type;
    value.bytes = std::move(bytes);
    value.integer = integer;
    value.real = real;
    return value;
}

// Every cell shows the grid's text; a cell whose text does not name the stored value keeps its
// exact literal when the page read it whole, and only the mark when it did not.
TEST(TablePageFetchRows, CellsShowTheirTextAndKeepWhatTheTextCannotName)
{
    using Type = StoredValue::Type;
    struct Case {
        const char *name;
        StoredValue value;
        QString text;
        std::optional<InexactCell> inexact;
        char kind = 't'; // the cell's CellKind byte
    };
    const Case cases[] = {
        {"null", stored(Type::null), QStringLiteral("NULL"), std::nullopt, 'n'},
        {"integer", stored(Type::integer, {}, -42), QStringLiteral("-42"), std::nullopt, 'i'},
        {"real", stored(Type::real, {}, 0, 1.5), QStringLiteral("1.5"), std::nullopt, 'r'},
        {"plain text", stored(Type::text, "caf\xc3\xa9"), QString::fromUtf8("caf\xc3\xa9"), std::nullopt},
        {"the text NULL", stored(Type::text, "NULL"), QStringLiteral("NULL"),
         InexactCell{false, false, QStringLiteral("'NULL'")}},
        {"text with a NUL", stored(Type::text, QByteArray("a\0b", 3)), QStringLiteral("a"),
         InexactCell{false, false, QStringLiteral("CAST(X'610062' AS TEXT)")}},
        // A small BLOB comes after a 00 byte with its bytes; a large one as the digits of its size.
        {"small blob", stored(Type::blob, QByteArray("\0\x01\xff", 3)), QStringLiteral("<BLOB 2 bytes>"),
         InexactCell{true, false, QStringLiteral("X'01FF'")}, 'b'},
        {"large blob", stored(Type::blob, "70000"), QStringLiteral("<BLOB 70000 bytes>"),
         InexactCell{true, false, QString()}, 'b'},
        {"text read up to the limit", stored(Type::text, QByteArray(TablePageFetch::cellByteLimit, 'x')),
         QString(TablePageFetch::cellCharacterLimit, QLatin1Char('x')), InexactCell{false, true, QString()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TablePageFetch fetch;
        TablePageFetch::Result result;
        result.columns = {QStringLiteral("v")};
        fetch.fillRows(result, {{c.value}});
        ASSERT_EQ(result.rows.size(), 1);
        EXPECT_EQ(result.rows.first(), QStringList{c.text});
        EXPECT_EQ(result.inexactCells.first().value(0), c.inexact.value_or(InexactCell{}));
        EXPECT_EQ(result.inexactCells.first().contains(0), c.inexact.has_value());
        EXPECT_EQ(result.cellKinds, QList<QByteArray>{QByteArray(1, c.kind)});
    }
}

// The row beyond the page only tells that more rows exist; a rowid that is no integer cannot
// name a row, so the page keeps none.
TEST(TablePageFetchRows, KeepsThePagesRowsAndRowidsThatAreIntegers)
{
    using Type = StoredValue::Type;
    TablePageFetch fetch;
    fetch.rowCount = 2;
    const QList<QList<StoredValue>> read = {
        {stored(Type::integer, {}, 7), stored(Type::text, "a")},
        {stored(Type::integer, {}, 9), stored(Type::text, "b")},
        {stored(Type::integer, {}, 11), stored(Type::text, "c")},
    };
    TablePageFetch::Result result;
    result.columns = {QStringLiteral("v")};
    result.rowidName = QStringLiteral("rowid");
    fetch.fillRows(result, read);
    EXPECT_EQ(result.returnedRows, 3);
    EXPECT_EQ(result.rows, (QList<QStringList>{{"a"}, {"b"}}));
    EXPECT_EQ(result.rowids, (QList<qint64>{7, 9}));
    EXPECT_EQ(result.rowidName, QStringLiteral("rowid"));
    // Rows of the same kinds share one array of them.
    ASSERT_EQ(result.cellKinds, (QList<QByteArray>{"t", "t"}));
    EXPECT_EQ(result.cellKinds.at(0).constData(), result.cellKinds.at(1).constData());

    QList<QList<StoredValue>> textRowid = read;
    textRowid[1][0] = stored(Type::text, "9");
    TablePageFetch::Result dropped;
    dropped.columns = {QStringLiteral("v")};
    dropped.rowidName = QStringLiteral("rowid");
    fetch.fillRows(dropped, textRowid);
    EXPECT_EQ(dropped.rows, (QList<QStringList>{{"a"}, {"b"}}));
    EXPECT_TRUE(dropped.rowids.isEmpty());
    EXPECT_TRUE(dropped.rowidName.isEmpty());
}

} // namespace
