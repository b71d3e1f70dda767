/*
 * Puts a real SQLite file, a connected view model and a shown structure view together, so that
 * tests click in the view and read the results back from the file. A test calls open() first,
 * because vm and structureView are null until then; select() then picks an item, and the click and
 * SQL helpers follow. Database work runs on a service behind the view model, so open() and
 * select() end in settle(), while clickColumn() leaves the waiting to its caller. TearDown() drops
 * the view first and then lets the view model come to rest.
 */
#pragma once

#include "models/UserDataStore.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"
#include "viewmodel/AppViewModel.h"
#include "viewmodel/ConnectedViewModelFixture.h"
#include "viewmodel/RecordingClipboard.h"
#include "views/ScriptedPrompter.h"
#include "views/structure/StructureColumnsModel.h"
#include "views/structure/TableStructureView.h"
#include "support/WorkspaceTestAccess.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace StructureTesting {

using ViewModelTesting::eventually;
using ViewModelTesting::Rows;
using ViewModelTesting::table;
using ViewModelTesting::view;
using ViewModelTesting::WorkerGate;

// Tests count on these details: the two customers are what the Rows card counts, UNIQUE on email
// gives it the UNI key, and the default of name is shown with its quotes. No orders are inserted,
// so big_orders is empty too.
inline const QString shopSchema = QStringLiteral(
    "CREATE TABLE customers(id INTEGER PRIMARY KEY, email TEXT UNIQUE, name TEXT DEFAULT 'anon', city TEXT);"
    "INSERT INTO customers(email, name, city) VALUES ('a@x', 'ann', 'Oslo'), ('b@x', 'bob', 'Rome');"
    "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES customers(id), total REAL);"
    "CREATE VIEW big_orders AS SELECT * FROM orders WHERE total > 15;"
    "CREATE TRIGGER audit_a AFTER INSERT ON orders BEGIN SELECT 1; END;"
    "CREATE TRIGGER audit_b AFTER DELETE ON customers BEGIN SELECT 2; END;");

// What a screen reader hears for the rows of `list`, one row a line, as "name | description".
inline std::string accessibleRows(QAbstractItemView *list)
{
    QStringList rows;
    // Without an accessible interface the result is an empty string, the same as for a list that
    // has no rows.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(list);
    if (!face)
        return {};
    for (int i = 0; i < face->childCount(); ++i) {
        // Children with another role than ListItem add no line.
        QAccessibleInterface *row = face->child(i);
        if (row && row->role() == QAccessible::ListItem)
            rows.append(row->text(QAccessible::Name) + QStringLiteral(" | ") + row->text(QAccessible::Description));
    }
    return rows.join(QLatin1Char('\n')).toStdString();
}

// A real view model connected to shop.sqlite in a temporary folder, in the Structure mode, and
// a shown structure view on it. Prompts are answered by the scripted prompter.
// Public, so that table-driven cases can reach the fixture through a reference.
class StructureTest : public TempFolderTest {
public:
    // Stored settings outlive a test, so without this one test could change what the next one
    // sees.
    void SetUp() override { QSettings().clear(); }

    void TearDown() override
    {
        // The view holds a plain pointer to the view model, so it goes first, and it can start no
        // further load while the rest winds down.
        structureView.reset();
        if (vm) {
            eventually([this] { return !vm->isLoading(); });
            // Awaiting an empty job after loading has stopped gives work still on the service a
            // chance to end. A test that did not call open() has no view model and skips this.
            await(serviceOf(*vm).submit([] {}));
        }
        // Delivers what is still queued for this thread while the members it may refer to exist.
        QCoreApplication::processEvents();
    }

    // Must run before the other helpers that use vm, structureView or file. When the connection
    // fails, ASSERT_TRUE leaves open() alone and not the calling test, and structureView stays
    // null.
    void open(const QString &schema = shopSchema)
    {
        file = path(QStringLiteral("shop.sqlite"));
        // The tables have to be in the file before the view model connects and reads it.
        SqliteFile::run(file, schema);
        vm = std::make_unique<AppViewModel>(&store);
        vm->setClipboard(&clipboard);
        SavedConnection connection;
        connection.filePath = file;
        await(vm->connectTo(connection).future());
        settle();
        ASSERT_TRUE(vm->isConnected()) << vm->errorMessage().value_or(QString()).toStdString();
        vm->setActiveTab(ContentTab::structure);
        structureView = std::make_unique<TableStructureView>(vm.get());
        // clickColumn() aims at the position of a row on screen, so the rows need room inside the
        // grid.
        structureView->resize(1300, 760);
        structureView->show();
        settle();
    }

    void select(const SidebarItem &item)
    {
        await(vm->selectItem(item).future());
        settle();
    }

    // Lets every started operation of the view model, and what the view queued, end.
    void settle()
    {
        // One round is not enough: handling events can make the view start another load, which the
        // next round then waits for.
        for (int round = 0; round < 3; ++round) {
            eventually([this] { return !vm->isLoading(); });
            await(serviceOf(*vm).submit([] {}));
            QCoreApplication::processEvents();
        }
    }

    // Clicks the row of the columns grid showing `field`.
    void clickColumn(const QString &field, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTableView *grid = structureView->columnsGrid();
        const QList<ColumnInfo> &columns = structureView->columnsModel()->columns();
        for (int row = 0; row < columns.size(); ++row) {
            if (columns.at(row).field == field) {
                // visualRect() answers in viewport coordinates, hence the click goes to the
                // viewport and not to the grid. The position in columns() serves as the model row.
                // An unknown field records a failure and clicks nothing.
                const QRect rect = grid->visualRect(structureView->columnsModel()->index(row, 0));
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, rect.center());
                return;
            }
        }
        ADD_FAILURE() << "no column " << field.toStdString();
    }

    Rows rows(const QString &sql) const { return SqliteFile::rows(file, sql); }
    // Matches on the file name alone, for example shop.before- followed by an action, and looks in
    // the test's own folder.
    QStringList backups() const { return QDir(folder()).entryList({QStringLiteral("*.before-*")}, QDir::Files); }
    void removeBackups() const
    {
        for (const QString &name : backups())
            QDir(folder()).remove(name);
    }
    QStringList columnsOf(const QString &tableName) const
    {
        QStringList names;
        for (const QStringList &row : rows(QStringLiteral("SELECT name FROM pragma_table_info('") + tableName
                                           + QStringLiteral("')")))
            names.append(row.first());
        return names;
    }

    // The status of a change that succeeded with one backup of `action`.
    void expectStatusWithBackup(const QString &action, const QString &text)
    {
        // Exactly one backup may exist here, so a test that makes several changes calls
        // removeBackups() between them.
        const QStringList made = backups();
        ASSERT_EQ(made.size(), 1) << made.join(' ').toStdString();
        EXPECT_TRUE(made.first().startsWith(QStringLiteral("shop.before-") + action + QLatin1Char('-')))
            << made.first().toStdString();
        // The end of the backup's name is not known beforehand, so the name found in the folder is
        // used to build the expected status.
        EXPECT_EQ(vm->statusMessage(), text + QStringLiteral(" \u2014 backup: ") + made.first());
    }

    // Members are destroyed from the last to the first: the view before vm, and vm before the
    // store and the clipboard whose addresses it was given.
    ScriptedPrompter prompter;
    RecordingClipboard clipboard;
    QString file;
    UserDataStore store;
    std::unique_ptr<AppViewModel> vm;
    std::unique_ptr<TableStructureView> structureView;
};

} // namespace StructureTesting
