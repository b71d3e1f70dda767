/*
 * Tests the query history sheet and the short wording of relative dates. The sheet tests put three
 * entries into both the store and the view model, build a QueryHistoryView on that model, work its
 * widgets and read the outcome from the labels, the model, the store or the emitted signal.
 * Answers to the sheet's questions are scripted through the prompter before the action that asks.
 * The date test stands apart and needs no model.
 */
#include "views/ShownToolTip.h"
#include "QuerySheetFixture.h"
#include "views/query/QueryHistoryView.h"
#include "views/query/RelativeDateText.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// The time counts back from now, so 2 becomes addSecs(-120) and a smaller number means a newer
// entry. The id is left as construction gives it; the tests tell entries apart by it.
QueryHistoryEntry entry(const QString &sql, const std::optional<QString> &database, int minutesAgo = 1)
{
    QueryHistoryEntry made;
    made.sql = sql;
    made.database = database;
    made.ranAt = QDateTime::currentDateTime().addSecs(-60 * minutesAgo);
    return made;
}

// Keeps the order of the entries, so comparing two results checks their order as well as their
// content.
QStringList sqlOf(const QList<QueryHistoryEntry> &entries)
{
    QStringList texts;
    for (const QueryHistoryEntry &e : entries)
        texts.append(e.sql);
    return texts;
}

class QueryHistorySheetTest : public QuerySheetTest {
protected:
    // Call this before building a sheet, which takes its entries from the model filled here.
    void seed()
    {
        startWithItems();
        // Newest first, the order the tests index by. The first two contain "items", and the last
        // has no database, so a filter also meets an entry that can match by its SQL alone.
        history = {entry(QStringLiteral("SELECT * FROM items"), QStringLiteral("main"), 1),
                   entry(QStringLiteral("select name\nfrom\titems"), QStringLiteral("archive"), 2),
                   entry(QStringLiteral("PRAGMA user_version"), std::nullopt, 3)};
        // The store gets the entries as well, so finding it empty after "Clear All" proves that
        // they were removed.
        store.saveQueryHistory(history);
        model->query().setQueryHistory(history);
    }

    // Reads the ids from the rows, top to bottom, so a test can check what the list widget really
    // holds and not just the model behind it.
    QStringList listed(const QueryHistoryView &sheet) const
    {
        QStringList ids;
        for (int i = 0; i < sheet.list()->count(); ++i)
            ids.append(sheet.list()->item(i)->data(Qt::UserRole).toUuid().toString());
        return ids;
    }

    // The entries as seeded. Later changes to the model don't touch this copy, so its indexes stay
    // valid after a deletion.
    QList<QueryHistoryEntry> history;
};

// The filter keeps, in history order, entries whose SQL or database contains the trimmed text,
// case ignored; a blank filter keeps all.
TEST_F(QueryHistorySheetTest, filterMatchesSqlOrDatabase)
{
    seed();
    const struct {
        const char *filter;
        QStringList expected;
    } cases[] = {
        {"", sqlOf(history)},
        {"   ", sqlOf(history)},
        {"ITEMS", {history[0].sql, history[1].sql}},
        {" archive ", {history[1].sql}},
        {"main", {history[0].sql}},
        {"nothing like it", {}},
    };
    for (const auto &c : cases) {
        const QString filter = QString::fromUtf8(c.filter);
        // The filter function is compared entry by entry; the sheet's list is then checked by row
        // count for the same text.
        EXPECT_EQ(sqlOf(QueryHistoryView::filteredEntries(history, filter)), c.expected) << c.filter;
        QueryHistoryView sheet(*model);
        sheet.filterField()->setText(filter);
        EXPECT_EQ(sheet.list()->count(), c.expected.size()) << c.filter;
    }
}

// A filter that hides everything says so, while the preview keeps the selected entry.
TEST_F(QueryHistorySheetTest, emptyStatesAndPreview)
{
    seed();
    QueryHistoryView sheet(*model);
    // isVisible() is true only once the window itself is shown, so the label check below depends
    // on this call.
    sheet.show();
    EXPECT_EQ(sheet.countLabel()->text(), QStringLiteral("3 recent"));
    ASSERT_TRUE(sheet.selectedEntry());
    EXPECT_EQ(sheet.selectedEntry()->id, history[0].id);
    EXPECT_EQ(sheet.previewTitle()->text(), QStringLiteral("Query Preview"));

    sheet.selectEntry(history[1].id);
    // This hides the selected row too, yet the selection, the preview and the open button must
    // stay usable.
    sheet.filterField()->setText(QStringLiteral("no such text"));
    EXPECT_EQ(sheet.emptyLabel()->text(), QStringLiteral("No matching history"));
    EXPECT_TRUE(sheet.emptyLabel()->isVisible());
    ASSERT_TRUE(sheet.selectedEntry());
    EXPECT_EQ(sheet.previewSQL()->toPlainText(), history[1].sql);
    EXPECT_TRUE(sheet.openHereButton()->isEnabled());

    // Each run of spaces, tabs and line breaks becomes one space and the ends are trimmed; text
    // with nothing left gets a placeholder instead of a blank row.
    EXPECT_EQ(QueryHistoryView::rowText(QStringLiteral(" select name\nfrom\titems \n")),
              QStringLiteral("select name from items"));
    EXPECT_EQ(QueryHistoryView::rowText(QStringLiteral(" \n\t")), QStringLiteral("Empty query"));

    model->query().setQueryHistory({});
    QueryHistoryView empty(*model);
    empty.show();
    EXPECT_EQ(empty.countLabel()->text(), QStringLiteral("0 recent"));
    EXPECT_EQ(empty.emptyLabel()->text(), QStringLiteral("No history yet"));
    EXPECT_FALSE(empty.clearAllButton()->isEnabled());
    EXPECT_FALSE(empty.openHereButton()->isEnabled());
    EXPECT_FALSE(empty.openInNewTabButton()->isEnabled());
    EXPECT_EQ(empty.previewTitle()->text(), QStringLiteral("Preview"));
}

// Deleting asks first; the selected entry gone, the newest remaining one is selected; another
// entry's deletion keeps the selection; a cancelled question deletes nothing.
TEST_F(QueryHistorySheetTest, deletionAsksAndMovesTheSelection)
{
    seed();
    QueryHistoryView sheet(*model);
    sheet.selectEntry(history[1].id);

    // An answer of nullopt stands for a cancelled question.
    prompter.questionAnswers = {std::nullopt};
    sheet.deleteEntry(history[1]);
    ASSERT_EQ(prompter.questions.size(), 1);
    EXPECT_EQ(prompter.questions[0].title, QStringLiteral("Delete history entry?"));
    EXPECT_EQ(prompter.questions[0].message, QStringLiteral("This cannot be undone."));
    EXPECT_EQ(model->query().queryHistory().size(), 3);

    prompter.questionAnswers = {QStringLiteral("Delete")};
    sheet.deleteEntry(history[2]);
    EXPECT_EQ(sqlOf(model->query().queryHistory()), (QStringList{history[0].sql, history[1].sql}));
    EXPECT_EQ(sheet.selectedEntry()->id, history[1].id);

    prompter.questionAnswers = {QStringLiteral("Delete")};
    // The selected entry goes this time, leaving history[0] as the newest to take over the
    // selection.
    sheet.deleteEntry(history[1]);
    EXPECT_EQ(sqlOf(model->query().queryHistory()), (QStringList{history[0].sql}));
    EXPECT_EQ(sheet.selectedEntry()->id, history[0].id);
    EXPECT_EQ(listed(sheet), (QStringList{history[0].id.toString()}));
    EXPECT_EQ(sheet.countLabel()->text(), QStringLiteral("1 recent"));
}

// "Clear All" empties the history through the view model, the store included.
TEST_F(QueryHistorySheetTest, clearAllEmptiesTheHistoryAndTheStore)
{
    seed();
    QueryHistoryView sheet(*model);
    sheet.show();
    sheet.clearAllButton()->click();
    EXPECT_TRUE(model->query().queryHistory().isEmpty());
    EXPECT_TRUE(store.loadQueryHistory().isEmpty());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Cleared query history"));
    EXPECT_FALSE(sheet.selectedEntry());
    EXPECT_EQ(sheet.emptyLabel()->text(), QStringLiteral("No history yet"));
    EXPECT_FALSE(sheet.clearAllButton()->isEnabled());
    // Clearing the history leaves the sheet open, in its empty state.
    EXPECT_TRUE(sheet.isVisible());
}

// The open buttons report the entry the preview shows, also when no row is highlighted.
TEST_F(QueryHistorySheetTest, openReportsThePreviewedEntry)
{
    seed();
    QueryHistoryView sheet(*model);
    sheet.show();
    // The spy has to exist before the clicks, as it records only signals emitted after it is
    // connected.
    QSignalSpy opened(&sheet, &QueryHistoryView::openRequested);
    sheet.list()->clearSelection();
    // The sheet starts on history[0]. With only the "archive" entry left by the filter, both
    // buttons must report history[1]; the second signal argument is false for opening here and
    // true for a new tab.
    sheet.filterField()->setText(QStringLiteral("archive"));
    sheet.openHereButton()->click();
    sheet.openInNewTabButton()->click();
    ASSERT_EQ(opened.count(), 2);
    EXPECT_EQ(opened[0][0].value<QueryHistoryEntry>().id, history[1].id);
    EXPECT_FALSE(opened[0][1].toBool());
    EXPECT_TRUE(opened[1][1].toBool());
}

// The sheet follows the history while open: a new run shows up and counts, the selection stays
// where the user put it; SQL that looks like markup shows as typed, tooltips included.
TEST_F(QueryHistorySheetTest, followsTheHistoryWhileOpen)
{
    seed();
    QueryHistoryView sheet(*model);
    sheet.show();
    sheet.selectEntry(history[2].id);
    const QueryHistoryEntry markup = entry(QStringLiteral("SELECT '<b>x</b>'"), QStringLiteral("main"), 0);
    // Prepending moves history[2] from row 2 to row 3, so the selection check below holds only if
    // the sheet follows the entry's id and not its row number.
    QList<QueryHistoryEntry> longer = history;
    longer.prepend(markup);
    model->query().setQueryHistory(longer);
    EXPECT_EQ(sheet.countLabel()->text(), QStringLiteral("4 recent"));
    EXPECT_EQ(sheet.list()->count(), 4);
    EXPECT_EQ(sheet.selectedEntry()->id, history[2].id);
    EXPECT_TRUE(sheet.list()->item(0)->text().startsWith(markup.sql));
    EXPECT_EQ(shownToolTip(sheet.list()->item(0)->toolTip()), markup.sql);

    // An ampersand alone does not make Qt read a tooltip as markup, so escaping alone shows "&amp;".
    const QueryHistoryEntry ampersand = entry(QStringLiteral("SELECT 'R & D'"), QStringLiteral("main"), 0);
    longer.prepend(ampersand);
    model->query().setQueryHistory(longer);
    EXPECT_EQ(shownToolTip(sheet.list()->item(0)->toolTip()), ampersand.sql);
}

TEST(RelativeDateTextTest, shortWording)
{
    // A fixed time keeps the expected wording independent of the clock.
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    const struct {
        qint64 secondsAgo;
        const char *text;
    } cases[] = {
        {0, "now"},          {5, "5 sec. ago"},   {180, "3 min. ago"},  {7200, "2 hr. ago"},
        {86400, "yesterday"}, {3 * 86400, "3 days ago"}, {15 * 86400, "2 wk. ago"}, {90 * 86400, "3 mo. ago"},
        {800 * 86400, "2 yr. ago"}, {-300, "in 5 min."}, {-86400, "tomorrow"},
    };
    // Negative values lie in the future: -300 gives a date 300 seconds after now, hence "in 5
    // min.". Larger units drop the remainder, so 15 days read as 2 weeks and 800 days as 2 years.
    for (const auto &c : cases)
        EXPECT_EQ(relativeDateText(now.addSecs(-c.secondsAgo), now), QString::fromUtf8(c.text)) << c.secondsAgo;
}

} // namespace
