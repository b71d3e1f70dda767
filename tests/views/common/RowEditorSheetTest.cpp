/*
 * Drives RowEditorSheet as a user would, by keys, clicks and the accessible interface, and checks
 * what it shows and what it hands to its submit function. Some tests open the sheet on a real
 * SQLite table through the fixture's two openers, save, and read the row back with SQL. The others
 * build a sheet from hand-made columns, to reach types, defaults and failures the table doesn't
 * have. Saving is asynchronous, so these tests wait for the dialog's result before they look at
 * the database.
 */
#include "models/CellEditorText.h"
#include "EditorSheetFixture.h"
#include "views/AccessibleEntry.h"

#include "sql/ValueValidator.h"
#include "views/common/RowEditorSheet.h"

#include <QAccessible>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>

namespace {

using namespace EditorSheetTesting;
using Values = RowEditorSheet::Values;

// Describes a column without a table behind it. With only a name and a type, the column is
// nullable and has no default, which is not the same as a default of empty text.
ColumnInfo column(const QString &field, const QString &type, const QString &null = QStringLiteral("YES"),
                  std::optional<QString> defaultValue = std::nullopt, const QString &extra = QString())
{
    ColumnInfo info;
    info.field = field;
    info.type = type;
    info.null = null;
    info.defaultValue = std::move(defaultValue);
    info.extra = extra;
    return info;
}

// One row with values that are easy to damage in an editor. The code value is built from 20,000
// zero bytes, whose hex form is 40,000 zeros, each then replaced by an x. Its VARCHAR type gives a
// one-line field, while the TEXT columns get multi-line ones.
const QString itemsSchema = QStringLiteral(
    "CREATE TABLE items(id INTEGER PRIMARY KEY, status TEXT NOT NULL DEFAULT 'new',"
    " created TEXT DEFAULT CURRENT_TIMESTAMP, note TEXT, code VARCHAR(50000), qty INTEGER NOT NULL DEFAULT 0,"
    " data BLOB, seen DATETIME, born DATE);"
    "INSERT INTO items VALUES (1, 'open', '2024-01-01', 'a' || char(13, 10) || 'b' || char(160),"
    " replace(hex(zeroblob(20000)), '0', 'x'), 3, X'0102', '2024-02-03T10:00:00', '2024-02-03');");

// Holds the items table open in the model and offers the two ways a user reaches the sheet. Both
// openers wire it to the model's real update or insert, so a test can check the submitted values
// and the stored row.
class RowEditorSheetTest : public EditorSheetTest {
protected:
    void SetUp() override
    {
        startWith(itemsSchema);
        select(QStringLiteral("items"));
        ASSERT_EQ(pageRows().size(), 1);
        // Taken after the page has loaded. Both openers build their fields from this copy, and the
        // count of nine guards against a change in the schema that the tests below don't know of.
        structure = model->structure().tableStructure();
        ASSERT_EQ(structure.size(), 9);
    }

    // The sheet as Edit Row opens it on the page's row, its cut cells read whole: cells shown
    // only as a BLOB label are read-only, and the save goes through the row taken when the
    // sheet opened.
    std::unique_ptr<RowEditorSheet> openEditRow()
    {
        const TableData data = *model->content().tableData();
        const auto shown = model->content().rowEditOrigin(0);
        // The ASSERT macros return without a value, so they can't be used in a function that
        // returns a sheet.
        EXPECT_TRUE(shown.has_value());
        const auto whole = await(model->content().wholeRowEditOrigin(*shown).future());
        EXPECT_TRUE(whole.ok());
        const ContentModel::RowEditOrigin origin = whole.value;
        RowEditorSheet::Options options;
        for (int c = 0; c < data.columns.size(); ++c)
            if (data.isBlob(0, c))
                options.readOnlyFields.insert(data.columns.at(c));
        // The lambdas below take the columns and the origin by value, because the sheet calls them
        // after this function has returned.
        const QList<ColumnInfo> columns = structure;
        auto sheet = std::make_unique<RowEditorSheet>(
            model.get(), QStringLiteral("Edit Row"), QStringLiteral("Update the selected record in the current table."),
            QStringLiteral("Save Changes"), columns, CellEditorText::rowValues(data.columns, origin.editorRow(), origin.kinds, columns),
            std::nullopt, [columns](const Values &values) { return ValueValidator::validateRowValues(values, columns); },
            [this, origin](Values values) {
                // Recorded first, since the next line moves the values away.
                submitted.append(values);
                return model->content().updateTableRow(origin, std::move(values));
            },
            options);
        sheet->show();
        return sheet;
    }

    // The sheet as Add Row opens it: no starting values, so fields are seeded from the column
    // defaults, and fields the user leaves alone are not part of the values. It therefore uses the
    // insert validation, which gets only the touched fields, rather than the row validation of
    // Edit Row.
    std::unique_ptr<RowEditorSheet> openAddRow()
    {
        const QList<ColumnInfo> columns = structure;
        RowEditorSheet::Options options;
        options.untouched = RowEditorSheet::UntouchedFields::leftOut;
        auto sheet = std::make_unique<RowEditorSheet>(
            model.get(), QStringLiteral("Add Row"), QStringLiteral("Insert a new record into the selected table."),
            QStringLiteral("Insert"), columns, Values(), std::nullopt,
            [columns](const Values &values) { return ValueValidator::validateInsertValues(values, columns); },
            [this](Values values) {
                submitted.append(values);
                return model->content().insertTableRow(std::move(values));
            },
            options);
        sheet->show();
        return sheet;
    }

    // Types over the whole content of a field. Without the selection the keys would be added to
    // the old text, giving 34 instead of 4 for a quantity of 3.
    static void retype(QLineEdit *field, const QString &typed)
    {
        field->selectAll();
        QTest::keyClicks(field, typed);
    }

    QList<ColumnInfo> structure;
    // What each save handed over, in order, recorded before the model has tried to write it.
    QList<Values> submitted;
};

// A saved row changes only what the user changed: the CRLF and no-break space of a multi-line
// field, a 40,000-character value and a date-time with a "T" stay as they were, and the BLOB,
// shown by its label, is neither editable nor handed back.
TEST_F(RowEditorSheetTest, EditRowHandsBackUntouchedFieldsAsLoaded)
{
    // Text and BLOB are read as hex, so that a lost carriage return, a changed space or a changed
    // byte shows up in the comparison after the save.
    const Rows before = rows(QStringLiteral("SELECT hex(note), length(code), hex(data), seen FROM items"));
    auto sheet = openEditRow();
    auto *data = qobject_cast<QLineEdit *>(sheet->fieldInput(QStringLiteral("data")));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->isReadOnly());
    EXPECT_TRUE(data->text().startsWith(QStringLiteral("<BLOB"))) << data->text().toStdString();
    auto *code = qobject_cast<QLineEdit *>(sheet->fieldInput(QStringLiteral("code")));
    ASSERT_NE(code, nullptr);
    // The field holds the whole value, not the shortened text of a table cell; saving a shortened
    // one would cut the stored value.
    EXPECT_EQ(code->text().size(), 40000);

    retype(qobject_cast<QLineEdit *>(sheet->fieldInput(QStringLiteral("qty"))), QStringLiteral("4"));
    EXPECT_EQ(sheet->touchedFields(), QSet<QString>{QStringLiteral("qty")});
    pressCtrlReturn(sheet->fieldInput(QStringLiteral("qty")));
    ASSERT_TRUE(eventually([&] { return sheet->result() == QDialog::Accepted; }, 5000)) << error().toStdString();

    ASSERT_EQ(submitted.size(), 1);
    // The read-only BLOB field must be missing from the values altogether. If its label were
    // handed over, the save could write the label text in place of the two bytes.
    EXPECT_FALSE(submitted.first().contains(QStringLiteral("data")));
    EXPECT_EQ(submitted.first().value(QStringLiteral("note")), text(u"a\r\nb\u00A0"));
    EXPECT_EQ(rows(QStringLiteral("SELECT hex(note), length(code), hex(data), seen FROM items")), before);
    EXPECT_EQ(single(QStringLiteral("SELECT qty FROM items")), QStringLiteral("4"));
}

// Text a screen reader or voice control sets in a one-line field, with no keystroke, is the
// field's value as typed text is: it replaces a rejected value's message and is what Save writes.
TEST_F(RowEditorSheetTest, OneLineFieldsTakeTextSetThroughTheAccessibleInterface)
{
    struct Case {
        bool addRow;
        const char *field;
        const char *rejected;
        const char *accepted;
        AccessibleEntry entry;
        const char *stored; // the query reading back what was saved
    };
    // The cases share one database. The edits change row 1 and add none, so the row inserted by
    // the last case gets id 2.
    const Case cases[] = {
        {false, "qty", "x", "4", AccessibleEntry::replaceText, "SELECT qty FROM items WHERE id = 1"},
        // The date-time's "T" keeps it in the text field beside the picker.
        {false, "seen", "soon", "2024-02-04 11:00:00", AccessibleEntry::setValue,
         "SELECT seen FROM items WHERE id = 1"},
        {true, "qty", "x", "7", AccessibleEntry::setValue, "SELECT qty FROM items WHERE id = 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.addRow ? "Add Row " : "Edit Row ") + c.field + " " + entryName(c.entry));
        const QString name = QString::fromLatin1(c.field);
        auto sheet = c.addRow ? openAddRow() : openEditRow();
        QWidget *input = sheet->fieldInput(name);
        ASSERT_NE(input, nullptr);
        // For a plain column the input is the line edit itself. For a date column it is a
        // container with a picker and a text field, and only direct children are searched because
        // the picker has a line edit of its own inside.
        auto *line = qobject_cast<QLineEdit *>(input);
        if (!line)
            line = input->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(line, nullptr);
        ASSERT_TRUE(line->isVisible());

        enterAccessibly(line, QString::fromLatin1(c.rejected), c.entry);
        // Setting text through the interface must mark the field as touched, or validation would
        // pass over it and the save would treat it as unchanged.
        EXPECT_EQ(sheet->touchedFields(), QSet<QString>{name});
        sheet->submitButton()->click();
        EXPECT_TRUE(sheet->fieldError(name)->isVisible());
        EXPECT_FALSE(sheet->fieldError(name)->text().isEmpty());

        enterAccessibly(line, QString::fromLatin1(c.accepted), c.entry);
        // The message goes as soon as the new text is set, before the next click on Save.
        EXPECT_FALSE(sheet->fieldError(name)->isVisible());
        EXPECT_EQ(sheet->values().value(name), QString::fromLatin1(c.accepted));
        sheet->submitButton()->click();
        ASSERT_TRUE(eventually([&] { return sheet->result() == QDialog::Accepted; })) << error().toStdString();
        EXPECT_EQ(single(QString::fromLatin1(c.stored)), QString::fromLatin1(c.accepted));
    }
}

// An edited multi-line field keeps the loaded text's CRLF breaks and its no-break space.
TEST_F(RowEditorSheetTest, AnEditedMultiLineFieldKeepsItsLineBreaks)
{
    auto sheet = openEditRow();
    auto *note = qobject_cast<QPlainTextEdit *>(sheet->fieldInput(QStringLiteral("note")));
    ASSERT_NE(note, nullptr);
    // Puts the cursor behind the no-break space, so the typed character lands at the very end and
    // the text before it has no reason to change.
    note->moveCursor(QTextCursor::End);
    QTest::keyClicks(note, QStringLiteral("!"));
    EXPECT_EQ(sheet->touchedFields(), QSet<QString>{QStringLiteral("note")});
    sheet->submitButton()->click();
    ASSERT_TRUE(eventually([&] { return sheet->result() == QDialog::Accepted; }, 5000)) << error().toStdString();
    // QPlainTextEdit reports a break as a bare line feed and U+00A0 as an ordinary space, so its
    // plain text alone can't give this result. The hex form makes both differences visible.
    EXPECT_EQ(single(QStringLiteral("SELECT hex(note) FROM items")), hexOf(text(u"a\r\nb\u00A0!")));
}

// Add Row: untouched seeded defaults are left to the engine, which stores the default itself
// (not the text 'new' with its quotes, nor the words CURRENT_TIMESTAMP), and numbers the rowid.
TEST_F(RowEditorSheetTest, AddRowLeavesUntouchedFieldsToTheEngine)
{
    auto sheet = openAddRow();
    auto *status = qobject_cast<QPlainTextEdit *>(sheet->fieldInput(QStringLiteral("status")));
    ASSERT_NE(status, nullptr);
    // The seed is the default as SQL text, quotes included. It is there for the user to see and
    // becomes a value only if the field is edited.
    EXPECT_EQ(status->toPlainText(), QStringLiteral("'new'"));
    auto *id = qobject_cast<QLineEdit *>(sheet->fieldInput(QStringLiteral("id")));
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->text(), QString());

    auto *note = qobject_cast<QPlainTextEdit *>(sheet->fieldInput(QStringLiteral("note")));
    note->setFocus();
    QTest::keyClicks(note, QStringLiteral("second"));
    EXPECT_EQ(sheet->touchedFields(), QSet<QString>{QStringLiteral("note")});
    // In this mode the values hold the touched field alone, though status and qty show their
    // seeded defaults.
    EXPECT_EQ(sheet->values(), (Values{{QStringLiteral("note"), QStringLiteral("second")}}));
    pressCtrlReturn(note);
    ASSERT_TRUE(eventually([&] { return sheet->result() == QDialog::Accepted; })) << error().toStdString();

    // Row 1 exists, so SQLite numbers the new row 2, and it fills status and qty from the defaults
    // in the schema.
    EXPECT_EQ(rows(QStringLiteral("SELECT id, status, note, qty FROM items WHERE id = 2")),
              (Rows{{"2", "new", "second", "0"}}));
    EXPECT_NE(single(QStringLiteral("SELECT created FROM items WHERE id = 2")), QStringLiteral("CURRENT_TIMESTAMP"));
    EXPECT_EQ(note->toPlainText(), QStringLiteral("second")); // Ctrl+Return broke no line
}

// A given value wins over the column default, and a column with neither starts empty. An
// auto-increment column gets no field even when a value is given for it, as with the 9 for id, and
// a value without a column, such as ghost, is dropped.
TEST_F(RowEditorSheetTest, SeedingTakesValuesThenDefaultsAndSkipsAutoIncrementColumns)
{
    const QList<ColumnInfo> columns = {
        column(QStringLiteral("id"), QStringLiteral("INTEGER"), QStringLiteral("NO"), std::nullopt,
               QStringLiteral("AUTO_INCREMENT")),
        column(QStringLiteral("name"), QStringLiteral("VARCHAR(20)"), QStringLiteral("NO"), QStringLiteral("'x'")),
        column(QStringLiteral("nick"), QStringLiteral("VARCHAR(20)")),
        column(QStringLiteral("body"), QStringLiteral("MEDIUMTEXT"), QStringLiteral("NO")),
        column(QStringLiteral("meta"), QStringLiteral("json")),
    };
    // The last two arguments pass no validation and no submit function, which is enough here
    // because the sheet is only read and never submitted.
    RowEditorSheet sheet(model.get(), QStringLiteral("Edit Row"), QString(), QStringLiteral("Save Changes"), columns,
                         Values{{"id", "9"}, {"body", "text"}, {"ghost", "boo"}}, std::nullopt, {}, {});
    EXPECT_EQ(sheet.fieldInput(QStringLiteral("id")), nullptr);
    EXPECT_EQ(sheet.fieldInput(QStringLiteral("ghost")), nullptr);
    EXPECT_EQ(sheet.values(), (Values{{"name", "'x'"}, {"nick", ""}, {"body", "text"}, {"meta", ""}}));

    struct Case {
        const char *field;
        bool multiLine;
        const char *placeholder;
    };
    // The placeholder is the column default, or NULL for a nullable column without one. It is
    // compared for one-line fields only; for body and meta the case checks just that the type
    // gives a multi-line field.
    const Case cases[] = {{"name", false, "'x'"}, {"nick", false, "NULL"}, {"body", true, ""}, {"meta", true, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        QWidget *input = sheet.fieldInput(QString::fromLatin1(c.field));
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(qobject_cast<QPlainTextEdit *>(input) != nullptr, c.multiLine);
        if (auto *line = qobject_cast<QLineEdit *>(input)) {
            EXPECT_EQ(line->placeholderText(), QString::fromLatin1(c.placeholder));
        }
    }

    // The sole column is auto-increment, so the sheet has no field to fill in and offers nothing
    // to submit.
    const RowEditorSheet empty(model.get(), QString(), QString(), QStringLiteral("Insert"), {columns.first()}, {},
                               std::nullopt, {}, {});
    EXPECT_FALSE(empty.submitButton()->isEnabled());
}

// The target must be a column that has a field, so a named auto-increment column is replaced by a
// neighbour. Both a and b are one step from auto1, and the later one wins. After auto2 there is
// nothing, so the search goes back to b. An unknown name gives the first editable column, and no
// name gives no target. The extra text is matched in any case and with or without the underscore.
TEST_F(RowEditorSheetTest, ScrollTargetIsTheNamedFieldOrItsNearestEditableNeighbour)
{
    const QList<ColumnInfo> columns = {
        column(QStringLiteral("a"), QStringLiteral("TEXT")),
        column(QStringLiteral("auto1"), QStringLiteral("INTEGER"), QStringLiteral("NO"), std::nullopt,
               QStringLiteral("autoincrement")),
        column(QStringLiteral("b"), QStringLiteral("TEXT")),
        column(QStringLiteral("auto2"), QStringLiteral("INTEGER"), QStringLiteral("NO"), std::nullopt,
               QStringLiteral("Auto_Increment")),
    };
    struct Case {
        std::optional<QString> named;
        std::optional<QString> target;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("b"), QStringLiteral("b")},
        {QStringLiteral("auto1"), QStringLiteral("b")},
        {QStringLiteral("auto2"), QStringLiteral("b")},
        {QStringLiteral("nothing"), QStringLiteral("a")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RowEditorSheet::initialScrollTarget(columns, c.named), c.target) << c.named.value_or("none").toStdString();
    // With no editable column at all there is nothing to scroll to, even though the named column
    // exists.
    EXPECT_EQ(RowEditorSheet::initialScrollTarget({columns.at(1)}, QStringLiteral("auto1")), std::nullopt);
}

TEST_F(RowEditorSheetTest, TheShownSheetBringsTheTargetIntoView)
{
    QList<ColumnInfo> columns;
    // Thirty multi-line fields are far taller than the sheet, so c25 can be in view only if the
    // sheet has scrolled.
    for (int i = 0; i < 30; ++i)
        columns.append(column(QStringLiteral("c%1").arg(i), QStringLiteral("TEXT")));
    RowEditorSheet sheet(model.get(), QString(), QString(), QStringLiteral("Save Changes"), columns, {},
                         QStringLiteral("c25"), {}, {});
    sheet.show();
    QWidget *card = sheet.fieldCard(QStringLiteral("c25"));
    ASSERT_NE(card, nullptr);
    // The position is worked out anew on each try, because the card moves within the viewport as
    // layout and scrolling take effect. The whole card must fit inside, not just its top edge.
    ASSERT_TRUE(eventually([&] {
        const QRect shown = sheet.scrollArea()->viewport()->rect();
        const QRect at(card->mapTo(sheet.scrollArea()->viewport(), QPoint(0, 0)), card->size());
        return shown.contains(at);
    }));
    EXPECT_GT(sheet.scrollArea()->verticalScrollBar()->value(), 0);
}

// Every failing field the user changed shows its message; a change clears only that field's
// message, and nothing is submitted while any is left. A field left as loaded is not judged.
TEST_F(RowEditorSheetTest, ValidationMessagesStayUnderTheirFields)
{
    const QList<ColumnInfo> columns = {column(QStringLiteral("n"), QStringLiteral("INTEGER"), QStringLiteral("NO")),
                                       column(QStringLiteral("m"), QStringLiteral("INTEGER"), QStringLiteral("NO")),
                                       column(QStringLiteral("d"), QStringLiteral("DATE"), QStringLiteral("NO"))};
    int submissions = 0;
    // The date 03/02/2024 is not in the form a DATE column expects. It is loaded and never
    // touched, so it must not hold up the save.
    RowEditorSheet sheet(
        model.get(), QString(), QString(), QStringLiteral("Save Changes"), columns, Values{{"d", "03/02/2024"}},
        std::nullopt, [columns](const Values &values) { return ValueValidator::validateRowValues(values, columns); },
        [&](Values) {
            ++submissions;
            // An answer that is already there and reports success, so the sheet can close without
            // a database write.
            return Task<Outcome<>>(readyFuture(Outcome<>::done()));
        });
    sheet.show();
    auto *n = qobject_cast<QLineEdit *>(sheet.fieldInput(QStringLiteral("n")));
    auto *m = qobject_cast<QLineEdit *>(sheet.fieldInput(QStringLiteral("m")));
    QTest::keyClicks(n, QStringLiteral("x"));
    QTest::keyClicks(m, QStringLiteral("y"));
    // Return in a one-line field submits nothing.
    QTest::keyClick(n, Qt::Key_Return);
    // Bad text alone produces no message either: fields are judged when a submission is tried, not
    // while typing.
    EXPECT_EQ(sheet.validationErrors(), Values());
    EXPECT_TRUE(sheet.isVisible());
    sheet.submitButton()->click();
    EXPECT_EQ(submissions, 0);
    EXPECT_EQ(sheet.fieldError(QStringLiteral("n"))->text(), QStringLiteral("n expects an integer."));
    EXPECT_EQ(sheet.fieldError(QStringLiteral("m"))->text(), QStringLiteral("m expects an integer."));
    EXPECT_TRUE(sheet.fieldError(QStringLiteral("m"))->isVisible());
    EXPECT_FALSE(sheet.fieldError(QStringLiteral("d"))->isVisible());

    QTest::keyClick(n, Qt::Key_Backspace);
    QTest::keyClicks(n, QStringLiteral("1"));
    EXPECT_FALSE(sheet.fieldError(QStringLiteral("n"))->isVisible());
    EXPECT_TRUE(sheet.fieldError(QStringLiteral("m"))->isVisible());
    // The errors are keyed by field name, so correcting n removes its entry and leaves the one for
    // m.
    EXPECT_EQ(sheet.validationErrors().keys(), QStringList{QStringLiteral("m")});

    QTest::keyClick(m, Qt::Key_Backspace);
    QTest::keyClicks(m, QStringLiteral("2"));
    // With n and m both valid the first submission goes through. The shortcut works from either
    // field, not just the one edited last.
    pressCtrlReturn(n);
    EXPECT_EQ(submissions, 1);
    ASSERT_TRUE(eventually([&] { return sheet.result() == QDialog::Accepted; }));
}

// Text a picker cannot read stays in an editable field and is handed back as it was; readable
// text shows in the picker, and only a pick or "Today"/"Now" writes the column's form.
TEST_F(RowEditorSheetTest, DateFieldsNeverShowAMadeUpMoment)
{
    const QList<ColumnInfo> columns = {
        column(QStringLiteral("t_sep"), QStringLiteral("DATETIME")),
        column(QStringLiteral("fraction"), QStringLiteral("TIMESTAMP")),
        column(QStringLiteral("unix"), QStringLiteral("DATETIME")),
        column(QStringLiteral("empty"), QStringLiteral("DATE")),
        column(QStringLiteral("minutes"), QStringLiteral("DATETIME"), QStringLiteral("NO")),
        column(QStringLiteral("day"), QStringLiteral("DATE")),
        column(QStringLiteral("clock"), QStringLiteral("TIME")),
        column(QStringLiteral("ancient"), QStringLiteral("DATE")),
    };
    // Each value tries one form. Hours and minutes without seconds can be read by a picker. A "T"
    // separator, a fraction of a second, a bare number, empty text and a date in year 1 can't be
    // shown there faithfully, and those stay as text.
    const Values loaded = {{"t_sep", "2024-02-03T10:00:00"}, {"fraction", "2024-02-03 10:00:00.250"},
                           {"unix", "1706954400"},           {"empty", ""},
                           {"minutes", "2024-02-03 10:05"},  {"day", "2024-02-03"},
                           {"clock", "07:08"},               {"ancient", "0001-01-01"}};
    RowEditorSheet sheet(model.get(), QString(), QString(), QStringLiteral("Save Changes"), columns, loaded,
                         std::nullopt, {}, {});
    sheet.show();

    struct Case {
        const char *field;
        bool picker;
        const char *shown; // picker's text, or the text field's
    };
    const Case cases[] = {
        {"t_sep", false, "2024-02-03T10:00:00"}, {"fraction", false, "2024-02-03 10:00:00.250"},
        {"unix", false, "1706954400"},           {"empty", false, ""},
        {"minutes", true, "2024-02-03 10:05"},   {"day", true, "2024-02-03"},
        {"clock", true, "07:08"},                {"ancient", false, "0001-01-01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        QWidget *input = sheet.fieldInput(QString::fromLatin1(c.field));
        ASSERT_NE(input, nullptr);
        // Both widgets exist for every date column, and visibility tells which one is in use. A
        // test for existence alone would prove nothing.
        auto *picker = input->findChild<QDateTimeEdit *>();
        auto *textField = input->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(picker, nullptr);
        ASSERT_NE(textField, nullptr);
        EXPECT_EQ(picker->isVisible(), c.picker);
        EXPECT_EQ(textField->isVisible(), !c.picker);
        if (c.picker)
            EXPECT_EQ(picker->text(), QString::fromLatin1(c.shown));
        else
            EXPECT_EQ(textField->text(), QString::fromLatin1(c.shown));
        // The button to empty a field is there only for nullable columns, and minutes is the one
        // column declared NOT NULL.
        EXPECT_EQ(input->findChild<QPushButton *>(QStringLiteral("clear")) != nullptr,
                  QLatin1String(c.field) != QLatin1String("minutes"));
    }
    // Showing a value in a picker must not rewrite it: 07:08 stays 07:08 here, although a pick in
    // the same field gives seconds as well.
    EXPECT_EQ(sheet.values(), loaded);

    // The unreadable text can be edited as text.
    auto *unix = sheet.fieldInput(QStringLiteral("unix"))->findChild<QLineEdit *>();
    // Moves to the end without selecting, so the 1 is added to the number instead of replacing it.
    unix->end(false);
    QTest::keyClicks(unix, QStringLiteral("1"));
    EXPECT_EQ(sheet.values().value(QStringLiteral("unix")), QStringLiteral("17069544001"));

    // "Today" writes the column's full form and shows it in the picker.
    QWidget *tSep = sheet.fieldInput(QStringLiteral("t_sep"));
    tSep->findChild<QPushButton *>(QStringLiteral("now"))->click();
    const QString today = sheet.values().value(QStringLiteral("t_sep"));
    // The moment depends on the clock, so only its form is checked: a space in place of the loaded
    // "T", and seconds included.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$")).match(today).hasMatch())
        << today.toStdString();
    // The new text can be read, so the field changes over from the text field to the picker.
    EXPECT_TRUE(tSep->findChild<QDateTimeEdit *>()->isVisible());
    EXPECT_EQ(sheet.fieldInput(QStringLiteral("clock"))->findChild<QPushButton *>(QStringLiteral("now"))->text(),
              QStringLiteral("Now"));

    // A pick writes seconds; "Clear" empties a nullable field.
    auto *day = sheet.fieldInput(QStringLiteral("day"))->findChild<QDateTimeEdit *>();
    // Setting a different date from code emits the same change signal as a pick by the user, so no
    // popup has to be opened.
    day->setDate(QDate(2025, 12, 31));
    EXPECT_EQ(sheet.values().value(QStringLiteral("day")), QStringLiteral("2025-12-31"));
    sheet.fieldInput(QStringLiteral("clock"))->findChild<QDateTimeEdit *>()->setTime(QTime(9, 30));
    EXPECT_EQ(sheet.values().value(QStringLiteral("clock")), QStringLiteral("09:30:00"));
    sheet.fieldInput(QStringLiteral("day"))->findChild<QPushButton *>(QStringLiteral("clear"))->click();
    // Qt treats a null and an empty QString as equal, so this checks that no date is left, not
    // which of the two the sheet holds.
    EXPECT_EQ(sheet.values().value(QStringLiteral("day")), QString());
}

// Follows one submission from the key press to its failure. While it runs a second one is refused;
// when it fails, the sheet stays open with the model's message and can be submitted again.
TEST_F(RowEditorSheetTest, AFailedSubmissionKeepsTheSheetAndShowsTheWorkspaceError)
{
    const QList<ColumnInfo> columns = {column(QStringLiteral("v"), QStringLiteral("TEXT"))};
    // A message from earlier work. It must be gone once the sheet is open, or the user would take
    // it for an error of this edit.
    model->setErrorMessage(QStringLiteral("left over"));
    // Keeps the submission open until the test answers it, so the state in between can be checked.
    PendingAnswer answer;
    int submissions = 0;
    RowEditorSheet sheet(model.get(), QString(), QString(), QStringLiteral("Save Changes"), columns,
                         Values{{"v", "x"}}, std::nullopt, {}, [&](Values) {
                             ++submissions;
                             return answer.task();
                         });
    sheet.show();
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_FALSE(sheet.errorBanner()->isVisible());
    pressCtrlReturn(sheet.fieldInput(QStringLiteral("v")));
    // Pressed while the first submission is still waiting, so the count must stay at one.
    pressCtrlReturn(sheet.fieldInput(QStringLiteral("v")));
    EXPECT_EQ(submissions, 1);
    EXPECT_FALSE(sheet.submitButton()->isEnabled());
    // Set before the answer, so the message is already in the model when the sheet learns of the
    // failure.
    model->setErrorMessage(QStringLiteral("disk full"));
    answer.answer(false);
    ASSERT_TRUE(eventually([&] { return !sheet.isSubmitting(); }));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(sheet.errorBanner()->isVisible());
    EXPECT_EQ(sheet.errorText()->text(), QStringLiteral("disk full"));
    // A screen reader reads the message as the label's text; only the banner is named "Error".
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sheet.errorText())->text(QAccessible::Name),
              QStringLiteral("disk full"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sheet.errorBanner())->text(QAccessible::Name),
              QStringLiteral("Error"));
    EXPECT_TRUE(sheet.submitButton()->isEnabled());

    // Once the failed submission is over, Escape closes the sheet as a cancel.
    QTest::keyClick(sheet.fieldInput(QStringLiteral("v")), Qt::Key_Escape);
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
}

} // namespace

namespace {

using namespace EditorSheetTesting;

// Names from the data are shown as they are, never read as markup, and every input is named
// for assistive technology by its column.
TEST_F(RowEditorSheetTest, ColumnNamesArePlainTextAndNameTheirInputs)
{
    // Holds both a tag and an ampersand, the two things Qt could take for something other than
    // text.
    const QString name = QStringLiteral("<b>bold</b> & co");
    const QList<ColumnInfo> columns = {column(name, QStringLiteral("<i>TEXT</i>")),
                                       column(QStringLiteral("d"), QStringLiteral("DATE")),
                                       column(QStringLiteral("n"), QStringLiteral("INTEGER"))};
    RowEditorSheet sheet(model.get(), QStringLiteral("Edit Row"), QStringLiteral("<u>t</u>"),
                         QStringLiteral("Save Changes"), columns, {}, std::nullopt, {}, {});
    QStringList plainTexts;
    for (const QLabel *label : sheet.findChildren<QLabel *>()) {
        // Only labels set to plain text are collected. A label with the right text but automatic
        // format would be missing from the list and fail the check below.
        if (label->textFormat() == Qt::PlainText)
            plainTexts.append(label->text());
    }
    for (const QString &shown : {name, QStringLiteral("<i>TEXT</i>"), QStringLiteral("<u>t</u>")})
        EXPECT_TRUE(plainTexts.contains(shown)) << shown.toStdString();
    for (QWidget *input : sheet.findChildren<QWidget *>()) {
        // A picker's own inner text field is part of the picker, which carries the name.
        if (qobject_cast<QDateTimeEdit *>(input->parentWidget()))
            continue;
        if (qobject_cast<QLineEdit *>(input) || qobject_cast<QPlainTextEdit *>(input)
            || qobject_cast<QDateTimeEdit *>(input)) {
            EXPECT_FALSE(input->accessibleName().isEmpty()) << input->metaObject()->className();
        }
    }
    // The accessible name is the column name itself, with its tags and its single ampersand, not
    // an escaped form.
    EXPECT_EQ(sheet.fieldInput(name)->accessibleName(), name);
}

} // namespace
