/*
 * Exports rows of small SQLite databases through the content view and compares the written files,
 * status messages and prompts with what is expected. A test fills a database with open, picks a
 * table or view with select, queues replies in prompter, and then calls exportNow, which returns
 * once the export has ended. The replies have to be queued first, because the export asks for them
 * while it runs. The last tests build the progress sheet on its own, without a database, and check
 * its bar, labels, closing rules and accessible text.
 */
#include "ContentViewFixture.h"

#include "viewmodel/RecordingClipboard.h"
#include "views/common/ProgressPacer.h"
#include "views/content/TableExportProgressSheet.h"
#include "views/grid/DataGridTableModel.h"

#include <QAction>
#include <QFile>
#include <QKeyEvent>
#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>

namespace {

using namespace ContentViewTesting;

// Splitting keeps empty pieces, so a file that ended in a newline would give one more, empty,
// entry. The line counts below therefore also check that an export ends without one. A file that
// can't be opened gives a single marker entry, so a comparison fails with readable text and
// first() still has an element.
QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

// Flattens the menu to text so that one list comparison checks the wording, the order, the
// separators and which entries are disabled.
QStringList menuEntries(const QMenu &menu)
{
    QStringList entries;
    for (const QAction *action : menu.actions())
        entries.append(action->isSeparator() ? QStringLiteral("-")
                                             : action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    return entries;
}

class ContentExportTest : public ContentViewTest {
protected:
    // 8 rows: id 1 to 8, each named after its id.
    void openSmall()
    {
        // The recursive query starts at 1 and adds a row while i < 8, so the step from 7 produces
        // 8 and the step from 8 produces nothing. The view v has the same rows and columns as t,
        // which leaves being a view as the only difference when a test switches to it.
        open(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT);"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8)"
                            " INSERT INTO t SELECT i, 'row ' || i FROM n;"
                            "CREATE VIEW v AS SELECT * FROM t;"));
        select(table("t"));
    }

    // Also used for exports that are cancelled, refused or fail: whichever way the run ends, the
    // view must have left its exporting state and the button must be usable again, or the two
    // checks here fail.
    void exportNow(QueryExportFormat format, TableContentView::TableExportScope scope)
    {
        await(screen->exportRows(format, scope).future(), 120000);
        waitIdle();
        EXPECT_FALSE(screen->isExporting());
        EXPECT_TRUE(screen->exportButton()->isEnabled());
    }

    QString target(const QString &name) const { return path(name); }
};

TEST_F(ContentExportTest, MenuOffersSelectedRowsOnlyWithASelectionAndInsertsOnlyForTables)
{
    openSmall();
    // Without a selection there is no entry for selected rows, not even a disabled one.
    EXPECT_EQ(menuEntries(*screen->exportMenu()),
              (QStringList{QStringLiteral("Export All Rows as CSV"), QStringLiteral("Export All Rows as INSERT Statements"),
                           QStringLiteral("-"), QStringLiteral("Export Current Page as CSV"),
                           QStringLiteral("Export Current Page as INSERT Statements")}));
    clickRowNumber(1);
    // Separators count as actions, so the five entries above grow to eight once a row is selected.
    EXPECT_EQ(screen->exportMenu()->actions().size(), 8);
    // Choosing the view drops the selected row, which brings the menu back to five entries. The
    // INSERT entries stay listed but are disabled, since a view is no target for them.
    select(view("v"));
    EXPECT_EQ(menuEntries(*screen->exportMenu()),
              (QStringList{QStringLiteral("Export All Rows as CSV"),
                           QStringLiteral("Export All Rows as INSERT Statements (off)"), QStringLiteral("-"),
                           QStringLiteral("Export Current Page as CSV"),
                           QStringLiteral("Export Current Page as INSERT Statements (off)")}));
}

TEST_F(ContentExportTest, SelectedRowsAreWrittenInRowOrderSkippingRowsPastThePage)
{
    openSmall();
    // Indexes count from 0 on the page: 2 is id 3, 5 is id 6, and 9 lies past the 8 rows and is
    // dropped without an error. The file has id 3 before id 6 although 5 is given first.
    screen->selectionChanged({5, 2, 9});
    prompter.saveAnswers = {target(QStringLiteral("picked.csv"))};
    exportNow(QueryExportFormat::csv, TableContentView::TableExportScope::selectedRows);
    EXPECT_EQ(fileLines(target(QStringLiteral("picked.csv"))),
              (QStringList{QStringLiteral("\"id\",\"name\""), QStringLiteral("\"3\",\"row 3\""),
                           QStringLiteral("\"6\",\"row 6\"")}));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Exported results to picked.csv"));
    // One panel was opened, and its suggestion was only an offer: the file is written under the
    // name the prompter answered, and the status message names that file without its folder.
    ASSERT_EQ(prompter.savePanels.size(), 1);
    EXPECT_EQ(prompter.savePanels.first().suggestedName, QStringLiteral("table-results.csv"));
    EXPECT_EQ(prompter.savePanels.first().defaultSuffix, QStringLiteral("csv"));
}

// The text 'NULL', SQL NULL, the text of a number and numbers of both kinds, a kept BLOB: every
// INSERT statement of the page writes each as stored, and read back it is stored again the same.
TEST_F(ContentExportTest, InsertStatementsWriteEachValueAsStored)
{
    // Column u has no declared type, so SQLite stores text, integers, reals and BLOBs in it
    // exactly as given. A number wrongly written in quotes would stay text there and be noticed,
    // whereas the TEXT columns turn a bare number into text on their own.
    const QString schema = QStringLiteral("CREATE TABLE e(id INTEGER PRIMARY KEY, s TEXT, n TEXT, u);");
    open(schema + QStringLiteral("INSERT INTO e VALUES (3, 'NULL', 'null', 'NULL'), (4, NULL, '5', 5),"
                                 " (5, '', 'x', 2.5), (6, 'b', '1e+16', X'0102'), (7, 'c', 'z', NULL);"));
    select(table("e"));
    RecordingClipboard clipboard;
    model->setClipboard(&clipboard);
    // All results arrive as strings, so typeof and quote keep apart what would look alike: the
    // text '5' from the number 5, and the text 'NULL' from SQL NULL. The order by id lets rows be
    // compared by position.
    const QString stored = QStringLiteral("SELECT id, typeof(s), quote(s), typeof(n), quote(n), typeof(u), quote(u)"
                                          " FROM e ORDER BY id");
    // Runs the exported statements in a new database with the same schema and asks it the same
    // question as the source. Each call needs its own name, because CREATE TABLE would fail on a
    // file that already holds e.
    const auto readBack = [&](const QString &name, const QString &statements) {
        const QString copy = path(name + QStringLiteral(".sqlite"));
        SqliteFile::run(copy, schema + statements);
        return SqliteFile::rows(copy, stored);
    };
    const QList<QStringList> all = rows(stored);

    prompter.saveAnswers = {target(QStringLiteral("page.sql"))};
    exportNow(QueryExportFormat::insertStatements, TableContentView::TableExportScope::currentPage);
    const QStringList page = fileLines(target(QStringLiteral("page.sql")));
    // Five rows give five lines: there is no header line, and each statement stands on one line.
    ASSERT_EQ(page.size(), 5);
    EXPECT_EQ(page.first(), QStringLiteral("INSERT INTO `main`.`e` (`id`, `s`, `n`, `u`) VALUES (3, 'NULL', 'null', 'NULL');"));
    EXPECT_EQ(readBack(QStringLiteral("page"), page.join(QLatin1Char('\n'))), all);

    // Indexes 1 and 3 are ids 4 and 6, the rows that hold an SQL NULL beside a number, and a BLOB
    // beside text that looks like a number.
    screen->selectionChanged({1, 3});
    prompter.saveAnswers = {target(QStringLiteral("picked.sql"))};
    exportNow(QueryExportFormat::insertStatements, TableContentView::TableExportScope::selectedRows);
    EXPECT_EQ(readBack(QStringLiteral("picked"), fileLines(target(QStringLiteral("picked.sql"))).join(QLatin1Char('\n'))),
              (QList<QStringList>{all.at(1), all.at(3)}));

    // The copy takes its row indexes as an argument, so the selection of rows 1 and 3 made above
    // has no influence on it. The text is read only after the future has finished.
    await(screen->copyPageRowsAsInsert({0, 1, 2}).future());
    ASSERT_EQ(clipboard.texts.size(), 1);
    EXPECT_EQ(readBack(QStringLiteral("copied"), clipboard.texts.last()), all.mid(0, 3));
    // An alert would be recorded as a question too, so this also shows that none of the three
    // exports failed, with the BLOB row among them.
    EXPECT_TRUE(prompter.questions.isEmpty());

    // The grid draws and announces only SQL NULL as NULL.
    const auto *grid = qobject_cast<const DataGridTableModel *>(screen->grid()->tableView()->model());
    ASSERT_NE(grid, nullptr);
    const QPalette palette = screen->grid()->tableView()->palette();
    // Grid column 0 holds the row numbers, so s is column 2 and u is column 4. The first two cells
    // are the text 'NULL' of id 3, the last two the SQL NULLs of ids 4 and 7.
    const struct {
        int row;
        int column; // of the table, the row numbers first
        bool isNull;
    } cells[] = {{0, 2, false}, {0, 4, false}, {1, 2, true}, {4, 4, true}};
    for (const auto &cell : cells) {
        // Row and column are joined into one number: 44 in a failure means row 4, column 4.
        SCOPED_TRACE(cell.row * 10 + cell.column);
        const QModelIndex index = grid->index(cell.row, cell.column);
        // All four cells show the same word, so the text colour and the accessible description are
        // what tells a missing value from the text.
        EXPECT_EQ(grid->data(index).toString(), QStringLiteral("NULL"));
        EXPECT_EQ(grid->textColor(index, palette).has_value(), cell.isNull);
        EXPECT_EQ(grid->data(index, Qt::AccessibleDescriptionRole).toString(),
                  cell.isNull ? QStringLiteral("SQL NULL") : QString());
    }
}

// The row at index 1 is id 2 when the export starts. After the deletion the page holds ids 5 to 8,
// where index 1 is id 6. An export that looked the row up after the panel closed would write id 6,
// or nothing at all; the expected statement still holds id 2.
TEST_F(ContentExportTest, SelectionAndPageAreTakenWhenTheExportStarts)
{
    openSmall();
    clickRowNumber(1);
    // While the save panel is open the table changes and the page is read again.
    prompter.whileChoosingFile = [this] {
        // The rows are deleted straight in the database file, behind the view's back, so the view
        // learns of it only through the reload that follows.
        SqliteFile::run(file, QStringLiteral("DELETE FROM t WHERE id <= 4"));
        reloadPage();
    };
    prompter.saveAnswers = {target(QStringLiteral("one.sql"))};
    exportNow(QueryExportFormat::insertStatements, TableContentView::TableExportScope::selectedRows);
    EXPECT_EQ(fileLines(target(QStringLiteral("one.sql"))),
              QStringList{QStringLiteral("INSERT INTO `main`.`t` (`id`, `name`) VALUES (2, 'row 2');")});
    // A row that has since vanished from the table is no reason for an alert.
    EXPECT_TRUE(prompter.questions.isEmpty());
}

TEST_F(ContentExportTest, EmptySelectionWritesNothingAndSaysSo)
{
    openSmall();
    // The reply is queued but must stay unused: the empty selection is noticed before a save panel
    // opens, so the user isn't asked for a name in vain.
    prompter.saveAnswers = {target(QStringLiteral("none.csv"))};
    exportNow(QueryExportFormat::csv, TableContentView::TableExportScope::selectedRows);
    EXPECT_TRUE(prompter.savePanels.isEmpty());
    EXPECT_FALSE(QFile::exists(target(QStringLiteral("none.csv"))));
    ASSERT_EQ(prompter.questionTitles(), QStringList{QStringLiteral("Export Failed")});
    EXPECT_FALSE(prompter.questions.first().message.isEmpty());
}

TEST_F(ContentExportTest, CurrentPageOfAnEmptyTableWritesTheHeader)
{
    open(QStringLiteral("CREATE TABLE e(a TEXT, b TEXT);"));
    select(table("e"));
    prompter.saveAnswers = {target(QStringLiteral("empty.csv"))};
    exportNow(QueryExportFormat::csv, TableContentView::TableExportScope::currentPage);
    // The header comes from the table's columns, so it is there even without a row to take them
    // from. The single entry also shows that no newline follows it.
    EXPECT_EQ(fileLines(target(QStringLiteral("empty.csv"))), QStringList{QStringLiteral("\"a\",\"b\"")});
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Exported results to empty.csv"));
}

TEST_F(ContentExportTest, LargeExportsAskFirstFromFiftyThousandRows)
{
    // Exactly 50,000 rows put the unfiltered table on the limit itself, where the question is
    // already asked; the filter below takes it one row under.
    open(QStringLiteral("CREATE TABLE big(id INTEGER PRIMARY KEY);"
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000)"
                        " INSERT INTO big SELECT i FROM n;"));
    select(table("big"));

    // 49,999 rows under a filter: written without a question.
    TableFilterRule rule;
    // The condition id > 1 removes just the first row and leaves ids 2 to 50,000, which are 49,999
    // rows.
    rule.column = QStringLiteral("id");
    rule.operator_ = TableFilterOperator::greaterThan;
    rule.value = QStringLiteral("1");
    screen->applyFilters({rule}, TableFilterJoinMode::and_);
    waitIdle();
    prompter.saveAnswers = {target(QStringLiteral("under.csv"))};
    exportNow(QueryExportFormat::csv, TableContentView::TableExportScope::allRows);
    EXPECT_TRUE(prompter.questions.isEmpty());
    // One header line and 49,999 rows.
    EXPECT_EQ(fileLines(target(QStringLiteral("under.csv"))).size(), 50000);

    // 50,000: the question names the count with grouping; "Cancel" writes nothing, says nothing.
    screen->applyFilters({}, TableFilterJoinMode::and_);
    waitIdle();
    // The prompter keeps what it has recorded over the whole test, so the counts of questions and
    // panels below are running totals.
    prompter.questionAnswers = {QStringLiteral("Cancel")};
    exportNow(QueryExportFormat::csv, TableContentView::TableExportScope::allRows);
    ASSERT_EQ(prompter.questions.size(), 1);
    EXPECT_EQ(prompter.questions.first().title, QStringLiteral("Export 50,000 rows?"));
    EXPECT_EQ(prompter.questions.first().message, QStringLiteral("This may take a while and create a large file."));
    // This one panel is that of under.csv, so the cancelled question led to no further panel.
    EXPECT_EQ(prompter.savePanels.size(), 1);

    // "Export" goes on to the save panel; cancelling there writes nothing and says nothing.
    prompter.questionAnswers = {QStringLiteral("Export")};
    // An empty reply stands for a panel that was dismissed.
    prompter.saveAnswers = {std::nullopt};
    exportNow(QueryExportFormat::csv, TableContentView::TableExportScope::allRows);
    // The total rises by one, for the row count question alone. A failure alert would have made it
    // three.
    EXPECT_EQ(prompter.questions.size(), 2);
    EXPECT_EQ(prompter.savePanels.size(), 2);

    prompter.questionAnswers = {QStringLiteral("Export")};
    prompter.saveAnswers = {target(QStringLiteral("all.csv"))};
    // The progress sheet comes and goes with the run.
    bool sawProgress = false;
    // By the time exportNow returns the sheet is gone, so its visibility has to be sampled during
    // the run, at each progress signal.
    const QMetaObject::Connection watching
        = QObject::connect(&model->transfer(), &TransferModel::progressChanged, screen.get(), [this, &sawProgress] {
              const TableExportProgressSheet *sheet = screen->exportProgressSheet();
              sawProgress = sawProgress || (sheet && sheet->isVisible());
          });
    exportNow(QueryExportFormat::csv, TableContentView::TableExportScope::allRows);
    // The slot writes to a local of this test while the model lives on in the fixture, so it is
    // disconnected before the local goes out of scope.
    QObject::disconnect(watching);
    EXPECT_EQ(prompter.questions.size(), 3);
    EXPECT_EQ(fileLines(target(QStringLiteral("all.csv"))).size(), 50001);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Exported results to all.csv"));
    EXPECT_TRUE(sawProgress);
    EXPECT_EQ(screen->exportProgressSheet(), nullptr);
}

// The export reports each batch; the sheet redraws a phase's counts a few times a second (each
// redraw is a burst of name and value changes a screen reader reads), and each new phase at
// once. On a clock that stands still, a phase shows its first count only.
TEST_F(ContentExportTest, TheProgressSheetPacesItsCountsAndShowsEachPhaseAtOnce)
{
    // With 40,000 rows the export stays under the limit for the question, so only the save panel
    // needs a reply.
    open(QStringLiteral("CREATE TABLE big(id INTEGER PRIMARY KEY);"
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000)"
                        " INSERT INTO big SELECT i FROM n;"));
    select(table("big"));
    // With the time fixed at 0 no interval ever passes between two counts. What the sheet shows
    // then depends on the phases alone and not on the speed of the machine.
    screen->exportProgressPacer()->setClock([] { return std::chrono::milliseconds(0); });
    // Counts the reports of the export, while shown collects the distinct states of the sheet. The
    // gap between the two is the work the pacing saves.
    int published = 0;
    QList<TableExportProgress> shown;
    const QMetaObject::Connection watching
        = QObject::connect(&model->transfer(), &TransferModel::progressChanged, screen.get(), [&] {
              // The signal also comes when the progress is cleared, and such a signal is no
              // report.
              if (!model->transfer().tableExportProgress())
                  return;
              ++published;
              const TableExportProgressSheet *sheet = screen->exportProgressSheet();
              if (sheet && (shown.isEmpty() || shown.last() != sheet->progress()))
                  shown.append(sheet->progress());
          });
    prompter.saveAnswers = {target(QStringLiteral("big.csv"))};
    exportNow(QueryExportFormat::csv, TableContentView::TableExportScope::allRows);
    QObject::disconnect(watching);
    EXPECT_EQ(fileLines(target(QStringLiteral("big.csv"))).size(), 40001);
    using Phase = TableExportProgress::Phase;
    const QString file = QStringLiteral("big.csv");
    const QString name = QStringLiteral("big");
    // Loading shows the first batch, 1,000 rows, and keeps that number although later batches
    // reach 40,000. The new phase breaks through the pacing and brings the full count with it.
    const QList<TableExportProgress> expected{
        {name, file, Phase::preparing, 0, 40000},
        {name, file, Phase::loadingRows, 1000, 40000},
        {name, file, Phase::writingFile, 40000, 40000},
    };
    EXPECT_EQ(shown.size(), expected.size());
    // The size check above doesn't stop the test, so the loop ends with the shorter list to stay
    // within both.
    for (qsizetype i = 0; i < std::min(shown.size(), expected.size()); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown.at(i).phase, expected.at(i).phase);
        EXPECT_EQ(shown.at(i).loadedRows, expected.at(i).loadedRows);
    }
    // A report per batch of 1,000 rows, each a redraw of the labels and the bar before.
    EXPECT_GE(published, 40);
}

// Writing over a database in use, or over the -wal or -journal file beside it, would destroy data.
// Each such target must end in an alert with the files left as they were.
TEST_F(ContentExportTest, OpenDatabasesAndTheirCompanionFilesAreRefused)
{
    openSmall();
    const QString other = target(QStringLiteral("other.sqlite"));
    SqliteFile::run(other, QStringLiteral("CREATE TABLE keep(x); INSERT INTO keep VALUES (1);"));
    // Stands in for the knowledge of what other tabs have open. It is true for the database itself
    // only, so the refusal of its -journal can't come from this function matching that name
    // directly.
    screen->setIsPathOpen([other](const QString &candidate) { return QFileInfo(candidate) == QFileInfo(other); });
    // Kept to compare byte for byte at the end, which would also reveal a change that leaves the
    // table readable.
    const QByteArray otherBefore = [&] {
        QFile f(other);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    struct Case {
        const char *name;
        QString path;
        TableContentView::TableExportScope scope;
    };
    // The scopes alternate, so that both the page and the all-rows export meet a refused path of
    // either tab.
    const Case cases[] = {
        {"this tab's file", file, TableContentView::TableExportScope::currentPage},
        {"this tab's -wal", file + QStringLiteral("-wal"), TableContentView::TableExportScope::allRows},
        {"another tab's file", other, TableContentView::TableExportScope::currentPage},
        {"another tab's -journal", other + QStringLiteral("-journal"), TableContentView::TableExportScope::allRows},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The check below expects exactly one title, so the alert of the previous case has to go
        // first.
        prompter.questions.clear();
        prompter.saveAnswers = {c.path};
        exportNow(QueryExportFormat::csv, c.scope);
        ASSERT_EQ(prompter.questionTitles(), QStringList{QStringLiteral("Export Failed")});
        EXPECT_TRUE(prompter.questions.first().message.startsWith(QStringLiteral("Choose another file: ")));
    }
    // SQLite may keep a -wal file of its own here, so its existence proves nothing. A CSV file
    // would begin with the quote of its header, and that is what must not be found.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal")) && QFileInfo(file + QStringLiteral("-wal")).size() > 0
                 && fileLines(file + QStringLiteral("-wal")).first().startsWith('"'));
    EXPECT_FALSE(QFile::exists(other + QStringLiteral("-journal")));
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM t")), QStringList{QStringLiteral("8")});
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), otherBefore);
}

TEST_F(ContentExportTest, FailedAllRowsExportClosesTheProgressSheetAndAlerts)
{
    openSmall();
    // The folder is never created, so opening the file for writing fails after the user has
    // already chosen the name.
    prompter.saveAnswers = {target(QStringLiteral("missing-folder/out.csv"))};
    exportNow(QueryExportFormat::csv, TableContentView::TableExportScope::allRows);
    ASSERT_EQ(prompter.questionTitles(), QStringList{QStringLiteral("Export Failed")});
    EXPECT_TRUE(prompter.questions.first().message.startsWith(QStringLiteral("Could not write out.csv")))
        << prompter.questions.first().message.toStdString();
    // A failed run has to clear its progress as a finished one does, or the sheet would stay up
    // with nobody to close it.
    EXPECT_EQ(model->transfer().tableExportProgress(), std::nullopt);
    EXPECT_EQ(screen->exportProgressSheet(), nullptr);
}

TEST_F(ContentExportTest, FailedInsertCopyAlerts)
{
    openSmall();
    select(view("v"));
    // The call goes directly to the copy, past any menu that would disable it for a view, so the
    // refusal has to come from the export itself and reach the user as an alert.
    await(screen->copyPageRowsAsInsert({0}).future());
    ASSERT_EQ(prompter.questionTitles(), QStringList{QStringLiteral("Export Failed")});
    EXPECT_EQ(prompter.questions.first().message,
              QStringLiteral("Select a table target before exporting INSERT statements."));
}

class ExportProgressSheetTest : public ::testing::Test {};

TEST_F(ExportProgressSheetTest, BarAndCounterFollowThePhaseAndTotal)
{
    using Phase = TableExportProgress::Phase;
    struct Case {
        const char *name;
        Phase phase;
        qint64 loaded;
        std::optional<qint64> total;
        std::optional<double> value;
        QString counter;
    };
    // The value is loaded divided by total, so 10,000 of 20,000 gives 0.5. A count that has been
    // overtaken would give 1.5 and is held at 1.0, while the label still shows the true 30,000. A
    // missing or zero total has no value, which avoids a division by zero. Writing is full
    // whatever the loaded count, even with 5.
    const Case cases[] = {
        {"no total", Phase::loadingRows, 1234, std::nullopt, std::nullopt, QStringLiteral("1,234")},
        {"total of zero", Phase::loadingRows, 0, 0, std::nullopt, QStringLiteral("0 / 0")},
        {"preparing", Phase::preparing, 0, 20000, 0.0, QStringLiteral("0 / 20,000")},
        {"half loaded", Phase::loadingRows, 10000, 20000, 0.5, QStringLiteral("10,000 / 20,000")},
        {"more loaded than counted", Phase::loadingRows, 30000, 20000, 1.0, QStringLiteral("30,000 / 20,000")},
        {"writing", Phase::writingFile, 5, 20000, 1.0, QStringLiteral("5 / 20,000")},
    };
    // The counters are grouped by the default locale, so it is fixed to the one that writes 1,234.
    // It is set back at the end because it holds for the whole process.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // One sheet serves all cases, so each also checks that nothing remains of the one before, such
    // as the busy bar when a total appears.
    TableExportProgressSheet sheet(TableExportProgress{});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TableExportProgress progress{QStringLiteral("t"), QStringLiteral("out.csv"), c.phase, c.loaded, c.total};
        sheet.setProgress(progress);
        EXPECT_EQ(TableExportProgressSheet::progressValue(progress), c.value);
        // A Qt progress bar whose minimum and maximum are both 0 shows a busy animation, which is
        // how a missing value has to appear.
        EXPECT_EQ(sheet.progressBar()->maximum() == 0, !c.value.has_value());
        EXPECT_EQ(sheet.counterLabel()->text(), c.counter);
        EXPECT_EQ(sheet.statusLabel()->text(), progress.statusText());
    }
    QLocale::setDefault(QLocale::system());
}

TEST_F(ExportProgressSheetTest, OnlyItsOwnerClosesIt)
{
    TableExportProgressSheet sheet(TableExportProgress{});
    sheet.show();
    EXPECT_FALSE(sheet.windowFlags() & Qt::WindowCloseButtonHint);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key is delivered straight to the sheet and handled before the call returns, so no window
    // focus is needed.
    QCoreApplication::sendEvent(&sheet, &escape);
    sheet.reject();
    sheet.close();
    EXPECT_TRUE(sheet.isVisible());
    // The one way that hides the sheet, after Escape, reject and close have each been ignored.
    sheet.finish();
    EXPECT_FALSE(sheet.isVisible());
}

// The file's name reads to a screen reader as it is written, markup characters and all: the
// tooltip that keeps it literal on screen leaves no markup in the label's description.
TEST_F(ExportProgressSheetTest, TheFileNameIsDescribedAsWritten)
{
    TableExportProgressSheet sheet(TableExportProgress{});
    for (const QString &name : {QStringLiteral("out.csv"), QStringLiteral("<b>a</b> & b.csv")}) {
        SCOPED_TRACE(name.toStdString());
        sheet.setProgress(TableExportProgress{QStringLiteral("t"), name, TableExportProgress::Phase::preparing, 0, 1});
        // The label is found by its exact text, so the search already requires that the name is
        // shown unescaped. Without a match the pointer stays null and the test stops before using
        // it.
        QLabel *file = nullptr;
        for (QLabel *label : sheet.findChildren<QLabel *>()) {
            if (label->text() == name)
                file = label;
        }
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(file)->text(QAccessible::Description), name);
    }
}

} // namespace
