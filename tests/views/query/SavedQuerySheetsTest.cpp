/*
 * Tests the sheet that lists saved queries and the sheet that saves or edits one, both working on
 * one workspace model. Filtering and grouping are checked directly on plain lists; the other tests
 * operate the sheets' controls and read the result back from the model. Those tests start the
 * model first, mostly through `seed`, and put the selected database or the prompter's answers in
 * place before the step that uses them.
 */
#include "QuerySheetFixture.h"
#include "support/WorkspaceTestAccess.h"
#include "views/query/SaveQuerySheet.h"
#include "views/query/SavedQueriesSheet.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// An empty `group` means no folder and an unset `database` a query tied to none. The id is not set
// here, so it stays as `SavedQuery` makes it. `minutesAgo` ages only the update time, which lets a
// test give two queries a clear order.
SavedQuery query(const QString &name, const QString &group, const std::optional<QString> &database,
                 const QString &sql = QStringLiteral("SELECT 1"), int minutesAgo = 0)
{
    SavedQuery made;
    made.name = name;
    made.group = group;
    made.database = database;
    made.sql = sql;
    made.createdAt = QDateTime::currentDateTime().addSecs(-3600);
    made.updatedAt = QDateTime::currentDateTime().addSecs(-60 * minutesAgo);
    return made;
}

// Keeps the order of the list, so comparing the result checks sorting as well as content.
QStringList namesOf(const QList<SavedQuery> &queries)
{
    QStringList names;
    for (const SavedQuery &q : queries)
        names.append(q.name);
    return names;
}

class SavedQuerySheetsTest : public QuerySheetTest {
protected:
    // Can be called repeatedly in one test: the model is started once, and each call replaces the
    // whole list. Store and model get the same queries so that they agree from the start.
    void seed(const QList<SavedQuery> &queries)
    {
        // `model` is null until the workspace is started, and the lines below need it.
        if (!model)
            startWithItems();
        store.saveSavedQueries(queries);
        model->query().setSavedQueries(queries);
    }

    // Returns a copy of the first query with exactly this name, so look it up again after a
    // change. Callers that dereference the result directly rely on the query being there.
    std::optional<SavedQuery> saved(const QString &name) const
    {
        for (const SavedQuery &q : model->query().savedQueries())
            if (q.name == name)
                return q;
        return std::nullopt;
    }
};

// The search looks at name, folder as stored, SQL and database, case ignored.
TEST_F(SavedQuerySheetsTest, filterLooksAtNameFolderSqlAndDatabase)
{
    const QList<SavedQuery> all = {query(QStringLiteral("Revenue"), QStringLiteral("Reports"), QStringLiteral("main")),
                                   query(QStringLiteral("Loose"), QString(), std::nullopt,
                                         QStringLiteral("SELECT * FROM customers")),
                                   query(QStringLiteral("Archive check"), QString(), QStringLiteral("archive"))};
    // A blank filter keeps everything. "reports" matches through the folder, "CUSTOMERS" through
    // the SQL and "main" through the database. "Ungrouped" finds nothing, because a query without
    // a folder stores an empty string and not that heading.
    const struct {
        const char *filter;
        QStringList expected;
    } cases[] = {
        {"  ", {"Revenue", "Loose", "Archive check"}},
        {"reports", {"Revenue"}},
        {"CUSTOMERS", {"Loose"}},
        {"main", {"Revenue"}},
        {"archive", {"Archive check"}},
        {"Ungrouped", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(namesOf(SavedQueriesSheet::filteredQueries(all, QString::fromUtf8(c.filter))), c.expected) << c.filter;
}

// Folders sort case-blind with "Ungrouped" last; inside a folder by name, then newest first.
TEST_F(SavedQuerySheetsTest, groupingPutsUngroupedLastAndSortsNames)
{
    // Seven queries make five groups: "reports" and "Reports" stay apart, as do "ungrouped" and
    // "Ungrouped", while "Filed", stored under "Ungrouped", shares the last group with "zeta",
    // which has no folder.
    const QList<SavedQuery> all = {
        query(QStringLiteral("zeta"), QString(), std::nullopt),
        query(QStringLiteral("b"), QStringLiteral("reports"), std::nullopt),
        query(QStringLiteral("Same"), QStringLiteral("Alpha"), std::nullopt, QStringLiteral("old"), 10),
        query(QStringLiteral("same"), QStringLiteral("Alpha"), std::nullopt, QStringLiteral("new"), 1),
        query(QStringLiteral("a"), QStringLiteral("Reports"), std::nullopt),
        query(QStringLiteral("Filed"), QStringLiteral("Ungrouped"), std::nullopt),
        query(QStringLiteral("ungrouped folder"), QStringLiteral("ungrouped"), std::nullopt),
    };
    const QList<SavedQueriesSheet::Group> groups = SavedQueriesSheet::groupedQueries(all);
    QStringList titles;
    for (const auto &group : groups)
        titles.append(group.title);
    // Stops the test here on a wrong count, as the checks below index into the lists.
    ASSERT_EQ(titles.size(), 5);
    EXPECT_EQ(titles.first(), QStringLiteral("Alpha"));
    EXPECT_EQ(titles.last(), QStringLiteral("Ungrouped"));
    // The two spellings tie when case is ignored, so their order is left open and only their
    // presence is checked.
    EXPECT_TRUE(titles.contains(QStringLiteral("reports")) && titles.contains(QStringLiteral("Reports")));
    EXPECT_EQ(titles[3], QStringLiteral("ungrouped"));
    // "Same" and "same" tie by name, so age decides: the one updated 1 minute ago comes before the
    // one updated 10 minutes ago.
    EXPECT_EQ(groups.first().queries[0].sql, QStringLiteral("new"));
    EXPECT_EQ(namesOf(groups.last().queries), (QStringList{QStringLiteral("Filed"), QStringLiteral("zeta")}));
}

// Deleting asks first and moves the selection to the first query when the selected one goes;
// the sheet shows names from data as plain text.
TEST_F(SavedQuerySheetsTest, deletionAsksAndMovesTheSelection)
{
    // The markup and the ampersand in the name would be interpreted by a label that accepts rich
    // text.
    seed({query(QStringLiteral("<b>first</b> & co"), QString(), std::nullopt),
          query(QStringLiteral("second"), QString(), std::nullopt)});
    // The list is copied before any deletion, which keeps the ids at hand.
    const QList<SavedQuery> queries = model->query().savedQueries();
    SavedQueriesSheet sheet(*model, QStringLiteral("SELECT 2"));
    sheet.show();
    EXPECT_EQ(sheet.countLabel()->text(), QStringLiteral("2 saved"));
    ASSERT_TRUE(sheet.selectedQuery());
    // Which query starts selected is left open; the title only has to agree with the selection.
    EXPECT_EQ(sheet.detailTitle()->text(), sheet.selectedQuery()->name);
    EXPECT_EQ(sheet.detailTitle()->textFormat(), Qt::PlainText);

    sheet.selectQuery(queries[1].id);
    // An unset answer stands for a question that was not confirmed, so both queries must remain.
    // The answer has to be ready before the click that asks.
    prompter.questionAnswers = {std::nullopt};
    sheet.deleteButton()->click();
    // `value(0)` gives an empty question if none was asked, so the check fails instead of reading
    // past the end.
    EXPECT_EQ(prompter.questions.value(0).title, QStringLiteral("Delete saved query?"));
    EXPECT_EQ(model->query().savedQueries().size(), 2);

    prompter.questionAnswers = {QStringLiteral("Delete")};
    sheet.deleteButton()->click();
    ASSERT_EQ(model->query().savedQueries().size(), 1);
    // The deleted query was the selected one, so the selection has to land on the one that is
    // left.
    EXPECT_EQ(sheet.selectedQuery()->id, model->query().savedQueries().first().id);
    EXPECT_EQ(sheet.countLabel()->text(), QStringLiteral("1 saved"));

    prompter.questionAnswers = {QStringLiteral("Delete")};
    sheet.deleteButton()->click();
    // With the last query gone there is nothing to select, and the sheet falls back to its
    // placeholder texts.
    EXPECT_FALSE(sheet.selectedQuery());
    EXPECT_EQ(sheet.emptyLabel()->text(), QStringLiteral("No saved queries yet"));
    EXPECT_EQ(sheet.detailTitle()->text(), QStringLiteral("Choose a Saved Query"));
}

// "Replace From Editor" writes the editor's SQL into the query and is off for a blank editor.
TEST_F(SavedQuerySheetsTest, replaceFromEditorNeedsEditorText)
{
    seed({query(QStringLiteral("q"), QString(), std::nullopt)});
    SavedQueriesSheet blank(*model, QStringLiteral("  \n"));
    EXPECT_FALSE(blank.replaceButton()->isEnabled());

    SavedQueriesSheet sheet(*model, QStringLiteral("SELECT name FROM items"));
    // No query is selected by hand: the sheet starts with its only one selected, and that is the
    // one rewritten.
    sheet.replaceButton()->click();
    EXPECT_EQ(saved(QStringLiteral("q"))->sql, QStringLiteral("SELECT name FROM items"));
}

// The save button needs a name and SQL that are not blank; Ctrl+Return saves only then.
TEST_F(SavedQuerySheetsTest, saveNeedsNameAndSql)
{
    startWithItems();
    // The single valid row comes last, which the status check after the loop relies on.
    const struct {
        const char *name;
        const char *sql;
        bool valid;
    } cases[] = {
        {"", "SELECT 1", false},   {"   ", "SELECT 1", false}, {"Count", "", false},
        {"Count", " \n ", false},  {" Count ", "SELECT 1", true},
    };
    for (const auto &c : cases) {
        SaveQuerySheet sheet(*model, QString::fromUtf8(c.sql), std::nullopt);
        sheet.show();
        sheet.nameField()->setText(QString::fromUtf8(c.name));
        EXPECT_EQ(sheet.saveButton()->isEnabled(), c.valid) << c.name << "|" << c.sql;
        // Return without Ctrl must save nothing even in the valid row; only the next key press
        // may.
        press(sheet.nameField(), Qt::Key_Return);
        EXPECT_TRUE(model->query().savedQueries().isEmpty());
        press(sheet.nameField(), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(model->query().savedQueries().size(), c.valid ? 1 : 0) << c.name << "|" << c.sql;
        // The placeholder is checked for empty SQL only, not for the row with just white space.
        if (QString::fromUtf8(c.sql).isEmpty()) {
            EXPECT_EQ(sheet.sqlPreview()->toPlainText(), QStringLiteral("No SQL to save."));
        }
        // Model and store are emptied so that each row counts its saved queries from zero.
        model->query().setSavedQueries({});
        store.saveSavedQueries({});
    }
    // The name was typed as " Count ", so the message also shows that surrounding spaces are
    // dropped.
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Saved query Count"));
}

// The scope toggle: a new query follows the selected database; an edit keeps the scope the
// query has, and left on it keeps its own database.
TEST_F(SavedQuerySheetsTest, scopeOfNewAndEditedQueries)
{
    // An unset `existingDatabase` fits both a new query and an unscoped edit, so `editing` tells
    // them apart. The toggle is disabled only where neither the query nor the selection offers a
    // database. With "archive" stored and "main" selected, the query must keep "archive".
    const struct {
        const char *label;
        std::optional<QString> existingDatabase; // unset: a new query
        bool editing;
        std::optional<QString> selected;
        bool startsOn;
        bool enabled;
        std::optional<QString> savedDatabase;
    } cases[] = {
        {"new, nothing selected", std::nullopt, false, std::nullopt, false, false, std::nullopt},
        {"new, main selected", std::nullopt, false, QStringLiteral("main"), true, true, QStringLiteral("main")},
        {"edit scoped, nothing selected", QStringLiteral("main"), true, std::nullopt, true, true,
         QStringLiteral("main")},
        {"edit scoped, other selected", QStringLiteral("archive"), true, QStringLiteral("main"), true, true,
         QStringLiteral("archive")},
        {"edit unscoped, main selected", std::nullopt, true, QStringLiteral("main"), false, true, std::nullopt},
        {"edit unscoped, nothing selected", std::nullopt, true, std::nullopt, false, false, std::nullopt},
    };
    for (const auto &c : cases) {
        const SavedQuery existing = query(QStringLiteral("Scoped"), QString(), c.existingDatabase);
        seed(c.editing ? QList<SavedQuery>{existing} : QList<SavedQuery>{});
        // Set before the sheet is built, since the toggle's starting state depends on it.
        WorkspaceTestAccess::setSelectedDatabase(*model, c.selected);
        SaveQuerySheet sheet(*model, existing.sql,
                             c.editing ? std::optional<SavedQuery>(existing) : std::nullopt);
        sheet.nameField()->setText(QStringLiteral("Scoped"));
        EXPECT_EQ(sheet.scopeToggle()->isChecked(), c.startsOn) << c.label;
        EXPECT_EQ(sheet.scopeToggle()->isEnabled(), c.enabled) << c.label;
        // Before saving, the badge must already name the database that will be stored, or say that
        // there is none.
        EXPECT_EQ(sheet.scopeBadge()->text(), c.savedDatabase.value_or(QStringLiteral("No SQLite file selected")))
            << c.label;
        sheet.saveButton()->click();
        // One query in both modes: a new one is added to an empty list, and an edit replaces the
        // seeded one instead of adding a second.
        ASSERT_EQ(model->query().savedQueries().size(), 1) << c.label;
        EXPECT_EQ(model->query().savedQueries().first().database, c.savedDatabase) << c.label;
        if (c.editing) {
            // The same id shows that the edit updated the existing query and did not swap in a new
            // one.
            EXPECT_EQ(model->query().savedQueries().first().id, existing.id) << c.label;
        }
    }
}

// Turning the toggle on for an unscoped query ties it to the selected database; off saves none.
TEST_F(SavedQuerySheetsTest, scopeToggleChangesWhatIsSaved)
{
    const SavedQuery unscoped = query(QStringLiteral("Loose"), QString(), std::nullopt);
    seed({unscoped});
    WorkspaceTestAccess::setSelectedDatabase(*model, QStringLiteral("main"));
    SaveQuerySheet edit(*model, unscoped.sql, unscoped);
    // The toggle starts off here because the query has no database; the badge must follow it at
    // once, before anything is saved.
    edit.scopeToggle()->setChecked(true);
    EXPECT_EQ(edit.scopeBadge()->text(), QStringLiteral("main"));
    edit.saveButton()->click();
    EXPECT_EQ(model->query().savedQueries().first().database, QStringLiteral("main"));

    SaveQuerySheet fresh(*model, QStringLiteral("SELECT 3"), std::nullopt);
    fresh.nameField()->setText(QStringLiteral("Fresh"));
    // A new query starts with the toggle on while "main" is selected, so this is a real change.
    fresh.scopeToggle()->setChecked(false);
    EXPECT_EQ(fresh.scopeBadge()->text(), QStringLiteral("No SQLite file selected"));
    fresh.saveButton()->click();
    // Two queries are stored by now, so this one is looked up by name and not by position.
    EXPECT_EQ(saved(QStringLiteral("Fresh"))->database, std::nullopt);
}

// The folder menu lists stored folders once each, as stored, with '&' shown as typed.
TEST_F(SavedQuerySheetsTest, folderMenuOffersStoredFolders)
{
    // Seeding an empty list still starts the model, which the sheet needs.
    seed({});
    SaveQuerySheet none(*model, QStringLiteral("SELECT 1"), std::nullopt);
    // A child widget counts as visible only once its window is shown, so without this the check
    // below would pass for any folder list.
    none.show();
    EXPECT_FALSE(none.folderMenuButton()->isVisible());

    // Covers a folder used twice, one with spaces around it that must be kept, and one of only
    // spaces that must not be offered.
    seed({query(QStringLiteral("a"), QStringLiteral("R&D"), std::nullopt),
          query(QStringLiteral("b"), QStringLiteral("R&D"), std::nullopt),
          query(QStringLiteral("c"), QStringLiteral("  padded "), std::nullopt),
          query(QStringLiteral("d"), QStringLiteral("   "), std::nullopt)});
    SaveQuerySheet sheet(*model, QStringLiteral("SELECT 1"), std::nullopt);
    sheet.show();
    EXPECT_TRUE(sheet.folderMenuButton()->isVisible());
    EXPECT_EQ(sheet.existingFolderNames(), (QStringList{QStringLiteral("  padded "), QStringLiteral("R&D")}));
    QStringList titles;
    for (QAction *action : sheet.folderMenuButton()->menu()->actions())
        if (!action->isSeparator())
            titles.append(action->text());
    // Qt reads a single '&' in an action's text as a shortcut marker, so it is doubled to appear
    // as typed.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("No Folder"), QStringLiteral("  padded "), QStringLiteral("R&&D")}));
    // Choosing the last entry must put the stored name into the field, not the menu text with its
    // doubled '&'.
    sheet.folderMenuButton()->menu()->actions().last()->trigger();
    EXPECT_EQ(sheet.folderField()->text(), QStringLiteral("R&D"));
}

// "+" and "Edit" present the save sheet over the list: for the editor's SQL, and for the query.
TEST_F(SavedQuerySheetsTest, addAndEditPresentTheSaveSheet)
{
    seed({query(QStringLiteral("q"), QStringLiteral("Reports"), QStringLiteral("main"), QStringLiteral("SELECT 9"))});
    SavedQueriesSheet sheet(*model, QStringLiteral("SELECT 2"));
    sheet.show();
    sheet.addButton()->click();
    // The prompter keeps hold of the sheet presented last, which is how the test reaches a sheet
    // it did not create.
    auto *adding = prompter.lastSheet<SaveQuerySheet>();
    ASSERT_NE(adding, nullptr);
    // "+" takes the editor's SQL even though the stored query with "SELECT 9" is in the list.
    EXPECT_EQ(adding->sqlPreview()->toPlainText(), QStringLiteral("SELECT 2"));
    EXPECT_EQ(adding->saveButton()->text(), QStringLiteral("Save"));
    // Closed before Edit is clicked, so that the two save sheets are not open together.
    adding->close();

    sheet.editButton()->click();
    auto *editing = prompter.lastSheet<SaveQuerySheet>();
    ASSERT_NE(editing, nullptr);
    EXPECT_EQ(editing->sqlPreview()->toPlainText(), QStringLiteral("SELECT 9"));
    EXPECT_EQ(editing->nameField()->text(), QStringLiteral("q"));
    EXPECT_EQ(editing->folderField()->text(), QStringLiteral("Reports"));
    // The button's text tells the two modes apart: "Save" for a new query, "Save Changes" for an
    // existing one.
    EXPECT_EQ(editing->saveButton()->text(), QStringLiteral("Save Changes"));
}

} // namespace
