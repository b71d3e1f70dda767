#include "models/CellEditorText.h"

#include <gtest/gtest.h>

namespace {

QList<ColumnInfo> editorColumns(const QStringList &names)
{
    QList<ColumnInfo> columns;
    for (const QString &name : names) {
        ColumnInfo column;
        column.field = name;
        columns.append(column);
    }
    return columns;
}

} // namespace

// An editor starts from each shown cell of the table's columns: SQL NULL empty, the text NULL as
// itself once the kinds are known, and without kinds the grid's reading of "NULL" as SQL NULL.
TEST(CellEditorTextTest, EditorsStartFromEachShownCellAsStored)
{
    const QList<ColumnInfo> structure = editorColumns({"id", "name", "note", "hidden"});
    const QStringList columns{"id", "name", "note", "Hidden"};
    struct Case {
        const char *what;
        QStringList row;
        QByteArray kinds;
        QMap<QString, QString> values;
        QSet<QString> nulls;
    };
    const Case cases[] = {
        {"no kinds known", {"1", "NULL", "null", "h"}, {}, {{"id", "1"}, {"name", ""}, {"note", "null"}}, {"name"}},
        {"the text NULL", {"1", "NULL", "", "h"}, "itttt", {{"id", "1"}, {"name", "NULL"}, {"note", ""}}, {}},
        {"SQL NULL", {"1", "NULL", "", "h"}, "intt", {{"id", "1"}, {"name", ""}, {"note", ""}}, {"name"}},
        {"a short row", {"1"}, "i", {{"id", "1"}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CellEditorText::rowValues(columns, c.row, c.kinds, structure), c.values);
        EXPECT_EQ(CellEditorText::nullFields(columns, c.row, c.kinds, structure), c.nulls);
    }
}
