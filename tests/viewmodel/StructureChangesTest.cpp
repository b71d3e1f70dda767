/*
 * Tests changes to a table's structure made through the view model: creating and dropping indexes,
 * adding and dropping columns. The expected path is that input is checked, a backup is written,
 * the statement runs, and then the structure and possibly the shown page are read again. Each step
 * can end the path, and the tests tell these endings apart by error, status text, backup files and
 * the schema in SQLite. The fixture creates a small database file, a test connects to it and
 * selects an item, and run() waits for the change to finish before anything is compared.
 */
#include "ConnectedViewModelFixture.h"
#include "support/WorkspaceTestAccess.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ViewModelTesting;

// Fills in just the field, because a column to drop is identified by its name.
ColumnInfo columnNamed(const QString &field)
{
    ColumnInfo info;
    info.field = field;
    return info;
}

// The primary flag matters as much as the name: dropping an index marked as primary is refused
// before any SQL runs.
IndexInfo indexNamed(const QString &name, bool isPrimary = false)
{
    IndexInfo info;
    info.id = name;
    info.name = name;
    info.isPrimary = isPrimary;
    return info;
}

class StructureChangesTest : public ConnectedViewModelTest<> {
public:
    void SetUp() override
    {
        // The objects are chosen for the cases below: 120 rows so that a later page exists, an
        // index on note so that this column cannot be dropped, backticks in a table and a column
        // name, a second table to switch to, and a view, on which changes must do nothing.
        start(QStringLiteral("shop.sqlite"),
              QStringLiteral("CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INTEGER, created_at TEXT,"
                             " note TEXT);"
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120)"
                             " INSERT INTO orders SELECT i, i % 7, '2024-01-01', 'n' || i FROM n;"
                             "CREATE INDEX orders_note ON orders(note);"
                             "CREATE TABLE [we`ird](id INTEGER PRIMARY KEY, [a`b] TEXT, keep TEXT);"
                             "CREATE TABLE other(k TEXT);"
                             "CREATE VIEW recent AS SELECT * FROM orders;"));
        storePreviewSizedPages();
    }

    // Sets the tab first, so the item is selected in the mode under test. The structure is then
    // loaded explicitly, so the column and index lists are there in the content mode too, and
    // events already queued are handled before the test goes on.
    void select(const SidebarItem &item, ContentTab mode = ContentTab::structure)
    {
        model->setActiveTab(mode);
        await(model->selectItem(item).future());
        await(model->structure().loadTableStructure(item).future());
        QCoreApplication::processEvents();
    }

    // Blocks until the task is done, reloads included, so the checks that follow see the final
    // state.
    ChangeOutcome run(const Task<ChangeOutcome> &task) { return await(task.future()); }

    // Asks SQLite and not the cached structure of the model. The name goes into a single-quoted
    // literal, so backticks are fine but a single quote in it would break the query.
    QStringList columnsOf(const QString &tableName) const
    {
        QStringList names;
        for (const QStringList &row : rows(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(tableName)))
            names.append(row.first());
        return names;
    }
    // Puts the whole schema into one string, ordered by name, so that comparing it before and
    // after shows whether any table, index or view was added, removed or altered.
    QString schemaText() const
    {
        QStringList lines;
        for (const QStringList &row : rows(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name")))
            lines.append(row.join(QLatin1Char('|')));
        return lines.join(QLatin1Char('\n'));
    }
};

TEST(StructureChangeStatements, AreBuiltWithEveryNameQuoted)
{
    const SidebarItem orders = table(QStringLiteral("orders"));
    // Every name carries a backtick, which has to be doubled inside backtick quotes: s`x becomes
    // `s``x`. A name inserted without that step would end its quoting early.
    const SidebarItem odd{QStringLiteral("s`x"), QStringLiteral("t`y"), SidebarItem::Kind::table};
    // In the index statements the database qualifies the index and not the table, because SQLite
    // takes no schema name after ON and looks for the table in the index's own schema.
    struct Case {
        const char *label;
        // The index kind is compared exactly: only the upper-case UNIQUE gives a unique index, and
        // the lower-case form gives a plain one.
        QString built;
        // The default goes in as SQL text without quotes, so CURRENT_TIMESTAMP stays a keyword. An
        // empty default leaves out the whole DEFAULT clause.
        QString expected;
    } cases[] = {
        {"plain index", StructureModel::createIndexStatement(orders, "i", "INDEX", {"customer_id", "created_at"}),
         "CREATE INDEX `main`.`i` ON `orders` (`customer_id`, `created_at`)"},
        {"unique index", StructureModel::createIndexStatement(orders, "u", "UNIQUE", {"note"}),
         "CREATE UNIQUE INDEX `main`.`u` ON `orders` (`note`)"},
        {"lower-case unique is plain", StructureModel::createIndexStatement(orders, "u", "unique", {"note"}),
         "CREATE INDEX `main`.`u` ON `orders` (`note`)"},
        {"backticks in an index", StructureModel::createIndexStatement(odd, "i`x", "INDEX", {"c`1", "c2"}),
         "CREATE INDEX `s``x`.`i``x` ON `t``y` (`c``1`, `c2`)"},
        {"drop index", StructureModel::dropIndexStatement(odd, indexNamed("i`x")), "DROP INDEX `s``x`.`i``x`"},
        {"not null with default", StructureModel::addColumnStatement(orders, "qty", "INTEGER", false, "0"),
         "ALTER TABLE `main`.`orders` ADD COLUMN `qty` INTEGER NOT NULL DEFAULT 0"},
        {"nullable with default", StructureModel::addColumnStatement(orders, "at", "TEXT", true, "CURRENT_TIMESTAMP"),
         "ALTER TABLE `main`.`orders` ADD COLUMN `at` TEXT DEFAULT CURRENT_TIMESTAMP"},
        {"nullable without default", StructureModel::addColumnStatement(odd, "c`z", "TEXT", true, ""),
         "ALTER TABLE `s``x`.`t``y` ADD COLUMN `c``z` TEXT"},
        {"drop column", StructureModel::dropColumnStatement(odd, "c`z"),
         "ALTER TABLE `s``x`.`t``y` DROP COLUMN `c``z`"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Compared as std::string because GoogleTest prints that as readable text when a case
        // fails.
        EXPECT_EQ(c.built.toStdString(), c.expected.toStdString());
    }
}

TEST_F(StructureChangesTest, ChangesRunAfterABackupAndReloadTheStructure)
{
    connect();
    const SidebarItem orders = table(QStringLiteral("orders"));
    // The cases run in order on one database and build on each other. The drop of customer_id
    // works because no index created before it covers that column.
    struct Case {
        const char *label;
        // A function and not a finished task, since the change must start only after the loop has
        // selected the table and removed old backups.
        std::function<Task<ChangeOutcome>(AppViewModel &)> change;
        QString status;
        std::function<void(StructureChangesTest &)> check;
    } cases[] = {
        {"index with the default name",
         [](AppViewModel &m) { return m.structure().createIndex(QStringLiteral("  "), QStringLiteral("UNIQUE"), {"id", "created_at"}); },
         "Index created",
         [](StructureChangesTest &t) {
             // A blank name is replaced by table, columns and idx joined with underscores: orders,
             // id and created_at give orders_id_created_at_idx. SQLite keeps the statement without
             // the schema name, so `main` is missing from the stored text.
             EXPECT_EQ(t.rows("SELECT sql FROM sqlite_master WHERE name = 'orders_id_created_at_idx'"),
                       (Rows{{"CREATE UNIQUE INDEX `orders_id_created_at_idx` ON `orders` (`id`, "
                              "`created_at`)"}}));
         }},
        {"named index, trimmed, lower-case unique",
         [](AppViewModel &m) { return m.structure().createIndex(QStringLiteral(" by_date "), QStringLiteral("unique"), {"created_at"}); },
         "Index created",
         [](StructureChangesTest &t) {
             // The index exists under its trimmed name and is not unique, since the lower-case
             // word is not taken as UNIQUE.
             EXPECT_EQ(t.rows("SELECT \"unique\" FROM pragma_index_list('orders') WHERE name = 'by_date'"),
                       Rows{{"0"}});
         }},
        {"drop index",
         [](AppViewModel &m) { return m.structure().dropIndex(indexNamed(QStringLiteral("orders_note"))); },
         "Index dropped",
         [](StructureChangesTest &t) {
             EXPECT_TRUE(t.rows("SELECT 1 FROM sqlite_master WHERE name = 'orders_note'").isEmpty());
             // The list held by the model must have lost the index as well, which shows that the
             // structure was read again.
             for (const IndexInfo &index : t.model->structure().tableIndexes())
                 EXPECT_NE(index.name, QStringLiteral("orders_note"));
         }},
        {"NOT NULL column with a default",
         [](AppViewModel &m) { return m.structure().addColumn(QStringLiteral(" qty "), QStringLiteral(" INTEGER "), false, QStringLiteral(" 0 ")); },
         "Added column qty",
         [](StructureChangesTest &t) {
             // The name, the type and the default were passed with spaces around them and arrive
             // trimmed.
             EXPECT_EQ(t.rows("SELECT type, \"notnull\", dflt_value FROM pragma_table_info('orders') WHERE name = 'qty'"),
                       (Rows{{"INTEGER", "1", "0"}}));
             EXPECT_TRUE(fields(t.model->structure().tableStructure()).contains(QStringLiteral("qty")));
         }},
        {"nullable column without a default",
         [](AppViewModel &m) { return m.structure().addColumn(QStringLiteral("memo"), QStringLiteral("TEXT"), true, std::nullopt); },
         "Added column memo",
         [](StructureChangesTest &t) {
             // Without a default SQLite reports NULL for dflt_value, which the rows helper shows
             // as <null>; an empty text would mean that an empty default had been written.
             EXPECT_EQ(t.rows("SELECT type, \"notnull\", dflt_value FROM pragma_table_info('orders') WHERE name = 'memo'"),
                       (Rows{{"TEXT", "0", "<null>"}}));
         }},
        {"drop column",
         [](AppViewModel &m) { return m.structure().dropColumn(columnNamed(QStringLiteral("customer_id"))); },
         "Dropped column customer_id",
         [](StructureChangesTest &t) {
             // The drop has to reach four places: the table in SQLite, the shown structure, and
             // the two caches by item id, for editing and for completion.
             EXPECT_FALSE(t.columnsOf(QStringLiteral("orders")).contains(QStringLiteral("customer_id")));
             EXPECT_FALSE(fields(t.model->structure().tableStructure()).contains(QStringLiteral("customer_id")));
             // The per-item caches follow the table as it is now.
             EXPECT_FALSE(fields(t.model->structure().queryEditableStructuresByItemID().value(QStringLiteral("main.orders")))
                              .contains(QStringLiteral("customer_id")));
             EXPECT_FALSE(t.model->structure().queryAutocompleteColumnsByItemID()
                              .value(QStringLiteral("main.orders"))
                              .contains(QStringLiteral("customer_id")));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Removes the backups of earlier cases, so one found after the change belongs to this
        // case.
        for (const QString &made : backups())
            QFile::remove(QDir(folder()).filePath(made));
        select(orders);
        // Leaves an error behind on purpose, so a change that never touched the error would still
        // show it.
        model->setErrorMessage(QStringLiteral("old error"));
        run(c.change(*model));
        expectSuccessWithBackup(QStringLiteral("schema-change"), c.status);
        c.check(*this);
    }
}

TEST_F(StructureChangesTest, BacktickNamesWorkEndToEnd)
{
    connect();
    select(table(QStringLiteral("we`ird")));
    // The default name is built from the raw names, giving we`ird_a`b_idx, and is quoted only when
    // the statement is made. Quoting the parts first would double the backticks in the name
    // itself.
    run(model->structure().createIndex(QString(), QStringLiteral("INDEX"), {QStringLiteral("a`b")}));
    EXPECT_EQ(error(), QString());
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'we`ird'")),
              Rows{{"we`ird_a`b_idx"}});
    // The index has to go first, because SQLite refuses to drop a column that an index uses.
    run(model->structure().dropIndex(indexNamed(QStringLiteral("we`ird_a`b_idx"))));
    EXPECT_EQ(error(), QString());
    run(model->structure().dropColumn(columnNamed(QStringLiteral("a`b"))));
    EXPECT_EQ(error(), QString());
    EXPECT_EQ(columnsOf(QStringLiteral("we`ird")), (QStringList{"id", "keep"}));
    // The backup name follows the success text after a spaced em dash, so the first section is the
    // success text alone.
    EXPECT_EQ(model->statusMessage().section(QStringLiteral(" \u2014 "), 0, 0), QStringLiteral("Dropped column a`b"));
}

TEST_F(StructureChangesTest, WithoutATableOrInputNothingHappens)
{
    connect();
    struct Case {
        const char *label;
        // Either there is no table to change, with no selection or a view, or orders is selected
        // and the input is missing. The runner is called directly as well, because it needs its
        // own check for a selection.
        std::optional<SidebarItem> selection;
        std::function<Task<ChangeOutcome>(AppViewModel &)> change;
    } cases[] = {
        {"no selection, index", std::nullopt,
         [](AppViewModel &m) { return m.structure().createIndex("i", "INDEX", {"note"}); }},
        {"no selection, runner", std::nullopt,
         [](AppViewModel &m) { return m.structure().runSchemaChange("DROP TABLE orders", "Done"); }},
        {"view, index", SidebarItem{"main", "recent", SidebarItem::Kind::view},
         [](AppViewModel &m) { return m.structure().createIndex("i", "INDEX", {"note"}); }},
        {"view, drop index", SidebarItem{"main", "recent", SidebarItem::Kind::view},
         [](AppViewModel &m) { return m.structure().dropIndex(indexNamed("orders_note")); }},
        {"view, add column", SidebarItem{"main", "recent", SidebarItem::Kind::view},
         [](AppViewModel &m) { return m.structure().addColumn("x", "TEXT", true, std::nullopt); }},
        {"view, drop column", SidebarItem{"main", "recent", SidebarItem::Kind::view},
         [](AppViewModel &m) { return m.structure().dropColumn(columnNamed("note")); }},
        {"index without columns", table("orders"), [](AppViewModel &m) { return m.structure().createIndex("i", "INDEX", {}); }},
        {"blank column to drop", table("orders"), [](AppViewModel &m) { return m.structure().dropColumn(columnNamed("  ")); }},
    };
    // Taken once before the loop, so a change slipping through in any case, such as the DROP TABLE
    // given to the runner, shows up at the end.
    const QString schemaBefore = schemaText();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Sets the selection directly and loads nothing, so the status and error texts below are
        // not disturbed by a load.
        WorkspaceTestAccess::setSelectedItem(*model, c.selection);
        model->setStatusMessage(QStringLiteral("before"));
        model->setErrorMessage(QStringLiteral("kept"));
        run(c.change(*model));
        EXPECT_EQ(model->statusMessage(), QStringLiteral("before"));
        // The old error stays here, since the call ends before it touches the state. A blank new
        // column behaves differently and clears it.
        EXPECT_EQ(error(), QStringLiteral("kept"));
        EXPECT_FALSE(model->isLoading());
    }
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(schemaText(), schemaBefore);
}

TEST_F(StructureChangesTest, ABlankNewColumnClearsTheErrorAndStops)
{
    connect();
    select(table(QStringLiteral("orders")));
    const QString schemaBefore = schemaText();
    // One half of each pair is blank and the other is valid, so the name and the type are each
    // shown to stop the call alone.
    const std::pair<QString, QString> blanks[] = {{" \n", "TEXT"}, {"x", "  "}};
    for (const auto &[name, type] : blanks) {
        SCOPED_TRACE((name + '|' + type).toStdString());
        model->setStatusMessage(QStringLiteral("before"));
        model->setErrorMessage(QStringLiteral("old"));
        // A default is supplied with NOT NULL, so the check for a missing default cannot be what
        // ends the call.
        run(model->structure().addColumn(name, type, false, QStringLiteral("1")));
        // The error is removed altogether, not replaced by a message: a blank field counts as
        // nothing to do and not as a mistake to report.
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        EXPECT_EQ(model->statusMessage(), QStringLiteral("before"));
        EXPECT_FALSE(model->isLoading());
    }
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(schemaText(), schemaBefore);
}

TEST_F(StructureChangesTest, BadInputIsRefusedBeforeAnyBackup)
{
    connect();
    select(table(QStringLiteral("orders")));
    const QString separators = QStringLiteral("Column type cannot contain statement separators.");
    // SQLite accepts a NOT NULL column in ALTER TABLE ADD COLUMN only with a default other than
    // NULL.
    const QString needsDefault = QStringLiteral("SQLite requires a default value when adding a NOT NULL column.");
    // Some cases break several rules at once to fix the order of the checks: name clash, then
    // type, then missing default. The column Id with a semicolon in its type and no default breaks
    // all three and reports the name; "TEXT;" without a default reports the type.
    struct Case {
        const char *label;
        // Comment marks in a type matter because the type comes before the constraints. With "TEXT
        // --" the statement would end in TEXT -- NOT NULL DEFAULT 'a', and SQLite would read the
        // rest as a comment and add a nullable column.
        std::function<Task<ChangeOutcome>(AppViewModel &)> change;
        // A clash is found without regard to case, as SQLite compares column names, but the
        // message repeats the trimmed name as typed: NOTE, not note.
        QString error;
        // Refusing a primary key is reported as skipped, while refused column input is reported as
        // failed.
        QString status;
    } cases[] = {
        {"primary key", [](AppViewModel &m) { return m.structure().dropIndex(indexNamed("PRIMARY", true)); },
         "SQLite Tindle does not rebuild tables to drop primary keys.", "Index skipped"},
        {"name taken, case ignored",
         [](AppViewModel &m) { return m.structure().addColumn(" NOTE ", "TEXT", true, std::nullopt); },
         "A column named NOTE already exists.", "Add column failed"},
        {"name clash reported before a bad type",
         [](AppViewModel &m) { return m.structure().addColumn("Id", "TEXT; DROP TABLE orders", false, std::nullopt); },
         "A column named Id already exists.", "Add column failed"},
        {"semicolon in type", [](AppViewModel &m) { return m.structure().addColumn("x", "TEXT; DROP TABLE orders", true, ""); },
         separators, "Add column failed"},
        {"line feed in type", [](AppViewModel &m) { return m.structure().addColumn("x", "TEXT\nCHECK(0)", true, ""); },
         separators, "Add column failed"},
        {"line comment hides NOT NULL",
         [](AppViewModel &m) { return m.structure().addColumn("x", "TEXT --", false, "'a'"); }, separators,
         "Add column failed"},
        {"block comment hides NOT NULL",
         [](AppViewModel &m) { return m.structure().addColumn("x", "TEXT /*", false, "'a'"); }, separators,
         "Add column failed"},
        {"bad type reported before a missing default",
         [](AppViewModel &m) { return m.structure().addColumn("x", "TEXT;", false, std::nullopt); }, separators,
         "Add column failed"},
        {"NOT NULL without default", [](AppViewModel &m) { return m.structure().addColumn("x", "TEXT", false, "  "); },
         needsDefault, "Add column failed"},
    };
    const QString schemaBefore = schemaText();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        model->setStatusMessage(QStringLiteral("before"));
        run(c.change(*model));
        EXPECT_EQ(error(), c.error);
        EXPECT_EQ(model->statusMessage(), c.status);
        EXPECT_FALSE(model->isLoading());
    }
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(schemaText(), schemaBefore);
}

TEST_F(StructureChangesTest, AFailedStatementKeepsTheBackupAndReloadsNothing)
{
    connect();
    // Uses the content mode, in which a successful change would read the page again, so an
    // unchanged page means that no reload took place.
    select(table(QStringLiteral("orders")), ContentTab::content);
    const auto page = shownPage(model->content().tableData());
    // SQLite refuses to drop a column an index uses.
    run(model->structure().dropColumn(columnNamed(QStringLiteral("note"))));
    EXPECT_TRUE(error().contains(QStringLiteral("note"))) << error().toStdString();
    EXPECT_TRUE(error().contains(QStringLiteral("orders_note"))) << error().toStdString();
    EXPECT_FALSE(model->isLoading());
    // The backup is made before the statement runs, so it exists although the statement failed,
    // and the status text names it.
    ASSERT_EQ(backups().size(), 1);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Structure change failed \u2014 backup: ") + backups().first());
    EXPECT_TRUE(columnsOf(QStringLiteral("orders")).contains(QStringLiteral("note")));
    EXPECT_EQ(shownPage(model->content().tableData()), page);
    // The table is as it was, so the page is not marked as outdated either.
    EXPECT_FALSE(model->content().contentNeedsRefresh());
}

TEST_F(StructureChangesTest, ReadOnlyFilesGetNoBackupAndNoChange)
{
    connect(/*readOnly=*/true);
    select(table(QStringLiteral("orders")));
    run(model->structure().addColumn(QStringLiteral("qty"), QStringLiteral("INTEGER"), true, std::nullopt));
    // The refusal comes before the backup step, so the status below has no backup name after it.
    EXPECT_EQ(error(), DatabaseService::readOnlyWriteMessage);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Structure change failed"));
    EXPECT_FALSE(model->isLoading());
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_FALSE(columnsOf(QStringLiteral("orders")).contains(QStringLiteral("qty")));
}

TEST_F(StructureChangesTest, AFailedBackupSkipsTheChange)
{
    // The backup is named after the saved connection's file; a name past the file system's
    // limit cannot be written.
    connect(false, QDir(folder()).filePath(QString(250, QLatin1Char('s')) + QStringLiteral(".sqlite")));
    select(table(QStringLiteral("orders")));
    run(model->structure().addColumn(QStringLiteral("qty"), QStringLiteral("INTEGER"), true, std::nullopt));
    // The file name has 250 + 7 = 257 characters, more than the 255 that common file systems
    // allow. The reason for the failure is appended to this prefix, which is why the error must be
    // longer than it.
    const QString prefix = QStringLiteral("Could not create backup before changing structure: ");
    EXPECT_TRUE(error().startsWith(prefix)) << error().toStdString();
    EXPECT_GT(error().size(), prefix.size());
    // Skipped means that the statement was never run, whereas failed is used when the change
    // itself was refused.
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Structure change skipped"));
    EXPECT_FALSE(model->isLoading());
    EXPECT_FALSE(columnsOf(QStringLiteral("orders")).contains(QStringLiteral("qty")));
}

TEST_F(StructureChangesTest, WithoutABackupTheStatusIsTheBareSuccessText)
{
    // With no file path for the connection there is nothing to name a backup after. The change
    // still runs, in contrast to a backup that was tried and failed.
    connect(false, QString());
    select(table(QStringLiteral("orders")));
    run(model->structure().createIndex(QStringLiteral("by_customer"), QStringLiteral("INDEX"), {QStringLiteral("customer_id")}));
    EXPECT_EQ(error(), QString());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Index created"));
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(StructureChangesTest, TheShownPageIsReloadedOnlyInTheContentMode)
{
    connect();
    const SidebarItem orders = table(QStringLiteral("orders"));

    // Content mode on page 3: the same page comes back with the new column.
    select(orders, ContentTab::content);
    // Moves away from the first page, so a reload that forgot the page number would be noticed.
    await(model->content().loadTableContent(orders, 3, false).future());
    ASSERT_EQ(model->content().tableData()->page, 3);
    run(model->structure().addColumn(QStringLiteral("qty"), QStringLiteral("INTEGER"), false, QStringLiteral("7")));
    ASSERT_TRUE(model->content().tableData());
    EXPECT_EQ(model->content().tableData()->page, 3);
    EXPECT_TRUE(model->content().tableData()->columns.contains(QStringLiteral("qty")));
    // Page numbers start at 0 and a page has 25 rows, so page 3 skips 75 rows and begins with id
    // 76.
    EXPECT_EQ(model->content().tableData()->rows.first().first(), QStringLiteral("76"));
    EXPECT_FALSE(model->content().contentNeedsRefresh());
    EXPECT_TRUE(model->statusMessage().startsWith(QStringLiteral("Added column qty \u2014 backup: ")));

    // Structure mode: only the structure is read again; the page waits for the Content mode.
    model->setActiveTab(ContentTab::structure);
    run(model->structure().addColumn(QStringLiteral("memo"), QStringLiteral("TEXT"), true, std::nullopt));
    EXPECT_TRUE(fields(model->structure().tableStructure()).contains(QStringLiteral("memo")));
    // The page still shows the old columns and is marked as outdated, so the reading is put off
    // until it is needed.
    EXPECT_FALSE(model->content().tableData()->columns.contains(QStringLiteral("memo")));
    EXPECT_TRUE(model->content().contentNeedsRefresh());
    // Switching to the content tab does the reload that was put off and stays on page 3.
    await(model->switchContentTab(ContentTab::content).future());
    EXPECT_TRUE(model->content().tableData()->columns.contains(QStringLiteral("memo")));
    EXPECT_EQ(model->content().tableData()->page, 3);
}

TEST_F(StructureChangesTest, NoPageIsLoadedWhenNoneWasShown)
{
    connect();
    select(table(QStringLiteral("orders")));
    model->setActiveTab(ContentTab::content);
    // Content mode without a page: there is nothing to bring up to date, so the change must
    // neither load a page nor mark one as outdated.
    model->content().setTableData(std::nullopt);
    // Cleared by hand, so a mark found after the change could only come from the change.
    model->content().setContentNeedsRefresh(false);
    run(model->structure().addColumn(QStringLiteral("qty"), QStringLiteral("INTEGER"), true, std::nullopt));
    EXPECT_EQ(error(), QString());
    EXPECT_FALSE(model->content().tableData().has_value());
    EXPECT_FALSE(model->content().contentNeedsRefresh());
    EXPECT_TRUE(fields(model->structure().tableStructure()).contains(QStringLiteral("qty")));
}

TEST_F(StructureChangesTest, TheChangeStaysWithTheTableItStartedOn)
{
    connect();
    const SidebarItem orders = table(QStringLiteral("orders"));
    select(orders, ContentTab::content);
    // Stale knowledge of the table that a reload must not leave behind.
    auto structures = model->structure().queryEditableStructuresByItemID();
    structures.insert(orders.id(), {columnNamed(QStringLiteral("ghost"))});
    model->structure().setQueryEditableStructuresByItemID(structures);

    // Holds back the database worker, so the change is started but cannot finish until release().
    // That leaves a sure moment in which to switch the selection.
    WorkerGate gate(serviceOf(*model));
    Task<ChangeOutcome> change = model->structure().dropColumn(columnNamed(QStringLiteral("customer_id")));
    // From here on, code that asked for the current selection instead of the table it started with
    // would work on other.
    WorkspaceTestAccess::setSelectedItem(*model, table(QStringLiteral("other")));
    // Taken after the switch and before the worker goes on, so a page loaded for orders at the end
    // of the change would show as a difference.
    const auto otherPage = shownPage(model->content().tableData());
    gate.release();
    run(change);

    EXPECT_EQ(error(), QString());
    EXPECT_FALSE(columnsOf(QStringLiteral("orders")).contains(QStringLiteral("customer_id")));
    EXPECT_EQ(columnsOf(QStringLiteral("other")), QStringList{QStringLiteral("k")});
    EXPECT_EQ(model->selectedItem(), table(QStringLiteral("other")));
    EXPECT_EQ(shownPage(model->content().tableData()), otherPage);
    // The cached columns of orders are renewed although it is no longer selected: both the made-up
    // ghost and the dropped customer_id are gone.
    EXPECT_EQ(fields(model->structure().queryEditableStructuresByItemID().value(orders.id())),
              (QStringList{"id", "created_at", "note"}));
    EXPECT_TRUE(model->statusMessage().startsWith(QStringLiteral("Dropped column customer_id \u2014 backup: ")));
    EXPECT_FALSE(model->isLoading());
}

// The change is made before the reloads run: a page that then fails to load leaves its error
// on the status line, yet the change was made and its caller is told so.
TEST_F(StructureChangesTest, AChangeWhoseReloadFailsStillReportsSuccess)
{
    // Created before connecting. The body is deliberately not JSON, which does no harm until
    // something tries to extract a value from it.
    SqliteFile::run(file, QStringLiteral("CREATE TABLE docs(id INTEGER PRIMARY KEY, body TEXT);"
                                         "INSERT INTO docs VALUES (1, 'not json');"));
    connect();
    const SidebarItem docs = table(QStringLiteral("docs"));
    select(docs, ContentTab::content);
    ASSERT_TRUE(model->content().tableData());
    // A generated column that cannot be computed for the stored row makes the next page read,
    // after the structure is read again, fail.
    SqliteFile::run(file, QStringLiteral("ALTER TABLE docs ADD COLUMN title TEXT AS (json_extract(body, '$.title'))"));

    // The added column is virtual, so its value is computed when read and adding it succeeds. An
    // index on id does not need it either, which leaves the page read as the step that fails.
    const ChangeOutcome outcome = run(model->structure().createIndex(QStringLiteral("docs_id"), QStringLiteral("INDEX"), {"id"}));

    EXPECT_TRUE(outcome.ok());
    // On success the outcome carries the name of the new index, which matters most when the name
    // was left blank and had to be made up.
    EXPECT_EQ(outcome.value, QStringLiteral("docs_id"));
    EXPECT_TRUE(model->errorMessage().has_value()) << "the page reload was expected to fail";
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'docs_id'")), Rows{{"docs_id"}});
    // The status still begins with the success text, so the error tells of the reload and not of
    // the index.
    EXPECT_TRUE(model->statusMessage().startsWith(QStringLiteral("Index created"))) << model->statusMessage().toStdString();
}

TEST_F(StructureChangesTest, RefusalsAndFailuresAnswerTheirError)
{
    connect();
    select(table(QStringLiteral("orders")));
    // The first two cases are refused by the checks, the last by SQLite itself because no such
    // index exists. The caller must not have to tell them apart.
    struct Case {
        const char *label;
        std::function<Task<ChangeOutcome>(AppViewModel &)> change;
    } cases[] = {
        {"primary key", [](AppViewModel &m) { return m.structure().dropIndex(indexNamed(QStringLiteral("pk"), true)); }},
        {"taken column name",
         [](AppViewModel &m) { return m.structure().addColumn(QStringLiteral("NOTE"), QStringLiteral("TEXT"), true, {}); }},
        {"statement refused",
         [](AppViewModel &m) { return m.structure().dropIndex(indexNamed(QStringLiteral("no_such_index"))); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const ChangeOutcome outcome = run(c.change(*model));
        EXPECT_EQ(outcome.kind, ChangeOutcome::Kind::failed);
        EXPECT_FALSE(outcome.error.isEmpty());
        // The same text goes to the caller and to the model, so a dialog using the outcome and a
        // status line using the model agree.
        EXPECT_EQ(outcome.error, model->errorMessage().value_or(QString()));
    }
}

} // namespace
