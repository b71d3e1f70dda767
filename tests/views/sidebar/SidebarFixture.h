#pragma once

#include "models/UserDataStore.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"
#include "viewmodel/AppViewModel.h"
#include "views/ScriptedPrompter.h"
#include "views/sidebar/SidebarObjectModel.h"
#include "views/sidebar/SidebarView.h"
#include "support/WorkspaceTestAccess.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <future>
#include <memory>

namespace SidebarTesting {

// Spins the event loop until `done` holds; a deadline failure fails the test, never hangs it.
template <typename Predicate>
bool eventually(Predicate done, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

inline SidebarItem table(const QString &name)
{
    return {QStringLiteral("main"), name, SidebarItem::Kind::table};
}

inline SidebarItem view(const QString &name)
{
    return {QStringLiteral("main"), name, SidebarItem::Kind::view};
}

inline QStringList names(const QList<SidebarItem> &items)
{
    QStringList result;
    for (const SidebarItem &item : items)
        result.append(item.name);
    return result;
}

// The texts of a menu's entries, "-" for a separator.
inline QStringList entryTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

inline QAction *entry(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu()) {
            if (QAction *inner = entry(action->menu(), text))
                return inner;
        }
    }
    return nullptr;
}

// Holds the service's worker until released, so a test can look at the sidebar while an
// operation waits.
class WorkerGate {
public:
    explicit WorkerGate(DatabaseService &service)
    {
        service.submit([gate = m_released.get_future().share()] { gate.wait(); });
    }
    ~WorkerGate() { release(); }
    void release()
    {
        if (!m_done)
            m_released.set_value();
        m_done = true;
    }

private:
    std::promise<void> m_released;
    bool m_done = false;
};

// The shop file every sidebar test starts from: four tables (one with a blank in its name)
// and two views, listed by name without regard to case.
inline const QString shopSchema = QStringLiteral(
    "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer TEXT, total REAL);"
    "INSERT INTO orders VALUES (1, 'ann', 10), (2, 'bob', 20);"
    "CREATE TABLE Recorders(id INTEGER PRIMARY KEY, label TEXT);"
    "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT);"
    "INSERT INTO customers VALUES (1, 'ann'), (2, 'bob');"
    "CREATE TABLE \"odd name\"(id INTEGER);"
    "CREATE VIEW big_orders AS SELECT * FROM orders WHERE total > 15;"
    "CREATE VIEW order_names AS SELECT customer FROM orders;");

// A real view model connected to a temporary SQLite file through connectTo, and a shown
// sidebar on it. Prompts are answered by the scripted prompter.
class SidebarTest : public TempFolderTest {
protected:
    void SetUp() override { QSettings().clear(); }

    void TearDown() override
    {
        sidebar.reset();
        if (vm) {
            eventually([this] { return !vm->isLoading(); });
            await(serviceOf(*vm).submit([] {}));
        }
        QCoreApplication::processEvents();
    }

    // Writes the schema into shop.sqlite, connects with `connection` (its path filled in) and
    // shows a sidebar.
    void open(const QString &schema = shopSchema, SavedConnection connection = {})
    {
        file = path(QStringLiteral("shop.sqlite"));
        SqliteFile::run(file, schema);
        vm = std::make_unique<AppViewModel>(&store);
        connection.filePath = file;
        await(vm->connectTo(connection).future());
        settle();
        ASSERT_TRUE(vm->isConnected()) << vm->errorMessage().value_or(QString()).toStdString();
        sidebar = std::make_unique<SidebarView>(vm.get());
        sidebar->resize(260, 640);
        sidebar->show();
        sidebar->objectList()->doItemsLayout();
    }

    // Lets every started operation of the view model end.
    void settle()
    {
        eventually([this] { return !vm->isLoading(); });
        await(serviceOf(*vm).submit([] {}));
        QCoreApplication::processEvents();
        eventually([this] { return !vm->isLoading(); });
        QCoreApplication::processEvents();
    }

    QListView *list() const { return sidebar->objectList(); }
    SidebarObjectModel *model() const { return sidebar->objectModel(); }

    // A real mouse click on the row of `item`, with the modifiers held.
    void click(const SidebarItem &item, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        list()->doItemsLayout();
        const int row = model()->rowOf(item.id());
        ASSERT_GE(row, 0) << item.id().toStdString();
        const QRect rect = list()->visualRect(model()->index(row));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, modifiers, rect.center());
    }

    // The rows of the list as shown: headings in brackets.
    QStringList shownRows() const
    {
        QStringList rows;
        for (int row = 0; row < model()->rowCount(); ++row) {
            const QString text = model()->index(row).data().toString();
            const auto kind = SidebarObjectModel::RowKind(
                model()->index(row).data(SidebarObjectModel::RowKindRole).toInt());
            const bool heading = kind == SidebarObjectModel::RowKind::tablesHeading
                                 || kind == SidebarObjectModel::RowKind::viewsHeading;
            rows.append(heading ? QLatin1Char('[') + text + QLatin1Char(']') : text);
        }
        return rows;
    }

    std::optional<QString> openItemName() const
    {
        const auto item = vm->selectedItem();
        return item ? std::optional<QString>(item->name) : std::nullopt;
    }

    QList<QStringList> rows(const QString &sql) const { return SqliteFile::rows(file, sql); }
    QStringList tablesInFile() const
    {
        QStringList names;
        for (const QStringList &row :
             rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")))
            names.append(row.first());
        return names;
    }

    ScriptedPrompter prompter;
    QString file;
    UserDataStore store;
    std::unique_ptr<AppViewModel> vm;
    std::unique_ptr<SidebarView> sidebar;
};

} // namespace SidebarTesting
