/*
 * Checks when an edit opens the editor instead of starting in place. Each case gives opensEditor
 * whether the value is shown whole and a column, or none, and states the answer expected.
 */
#include "views/common/CellEditorChoice.h"

#include <gtest/gtest.h>

namespace {

ColumnInfo editorChoiceColumn(const char *type, const char *extra = "")
{
    ColumnInfo column;
    column.field = QStringLiteral("c");
    column.type = QString::fromLatin1(type);
    column.extra = QString::fromLatin1(extra);
    return column;
}

// The one rule both grids ask before an edit starts in place.
TEST(CellEditorChoiceTest, LongOrReshapedValuesAndTextColumnsOpenTheEditor)
{
    // The whole type name counts, in either case: "BINARY TEXT" and "TEXT BLOB" stay in place
    // though both contain TEXT. An autoincrement extra keeps even a TEXT or JSON column in place.
    const struct Case {
        const char *name;
        bool shownWhole;
        std::optional<ColumnInfo> column;
        bool opensEditor;
    } cases[] = {
        {"TEXT", true, editorChoiceColumn("TEXT"), true},
        {"lower-case text", true, editorChoiceColumn("text"), true},
        {"MEDIUMTEXT", true, editorChoiceColumn("MEDIUMTEXT"), true},
        {"JSON", true, editorChoiceColumn("JSON"), true},
        {"jsonb", true, editorChoiceColumn("jsonb"), true},
        {"short VARCHAR", true, editorChoiceColumn("VARCHAR(40)"), false},
        {"INTEGER", true, editorChoiceColumn("INTEGER"), false},
        {"untyped", true, editorChoiceColumn(""), false},
        {"BINARY TEXT", true, editorChoiceColumn("BINARY TEXT"), false},
        {"TEXT BLOB", true, editorChoiceColumn("TEXT BLOB"), false},
        {"TEXT with AUTOINCREMENT", true, editorChoiceColumn("TEXT", "PRIMARY KEY AUTOINCREMENT"), false},
        {"JSON with AUTO_INCREMENT", true, editorChoiceColumn("JSON", "AUTO_INCREMENT"), false},
        {"a column the grid may not write", true, std::nullopt, false},
        {"a value not shown whole in an INTEGER column", false, editorChoiceColumn("INTEGER"), true},
        {"a value not shown whole in a column the grid may not write", false, std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CellEditorChoice::opensEditor(c.shownWhole, c.column), c.opensEditor);
        // With the value shown whole, the column alone decides, so both functions must agree. They
        // differ for a cut INTEGER value, which opens the editor though INTEGER is no editor
        // column.
        if (c.shownWhole && c.column) {
            EXPECT_EQ(CellEditorChoice::isEditorColumn(*c.column), c.opensEditor);
        }
    }
}

} // namespace
