#pragma once

#include "viewmodel/ConnectedViewModelFixture.h"
#include "views/ScriptedPrompter.h"
#include "views/content/TableContentView.h"
#include "views/grid/ContextMenuTableView.h"
#include "views/grid/NativeDataGrid.h"

#include <QDialog>
#include <QPointer>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>

// The Content mode over a real view model connected to a real file, shown offscreen. Every
// question and save panel is answered by the test, which may change the world while one is open.
namespace ContentViewTesting {

using namespace ViewModelTesting;

class ContentViewTest : public ConnectedViewModelTest<AppViewModel> {
public:
    void TearDown() override
    {
        if (model)
            eventually([this] { return !model->isLoading() && !model->transfer().tableExportProgress(); });
        screen.reset();
        ConnectedViewModelTest<AppViewModel>::TearDown();
    }

    // Writes the schema, connects with its lists and shows the Content mode.
    void open(const QString &schema, int pageSize = 25)
    {
        start(QStringLiteral("content.sqlite"), schema);
        storePageSize(pageSize);
        connectFully();
        settle();
        screen = std::make_unique<TableContentView>(model.get());
        screen->resize(900, 600);
        screen->show();
    }

    // Opens the item as a click in the sidebar does, with its columns and indexes known.
    void select(const SidebarItem &item)
    {
        await(model->selectItem(item).future());
        await(model->structure().ensureEditableMetadata(item).future());
        waitIdle();
    }

    void waitIdle()
    {
        eventually([this] { return !model->isLoading(); });
        settle();
        eventually([this] { return !model->isLoading(); });
        QCoreApplication::processEvents();
    }

    void reloadPage(int page = 0)
    {
        await(model->content().loadTableContent(*model->selectedItem(), page, false).future());
        waitIdle();
    }

    // A double click on a data cell of the grid as the window system delivers it.
    void doubleClickCell(int row, int column)
    {
        QTableView *table = screen->grid()->tableView();
        const QModelIndex index = table->model()->index(row, column + 1);
        table->scrollTo(index);
        const QPoint point = table->visualRect(index).center();
        QWidget *viewport = table->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, point);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, point);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
        QCoreApplication::processEvents();
    }

    // A click on a row's number, which selects that row in the grid.
    void clickRowNumber(int row)
    {
        QTableView *table = screen->grid()->tableView();
        const QModelIndex index = table->model()->index(row, 0);
        table->scrollTo(index);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
        QCoreApplication::processEvents();
    }

    int columnIndex(const QString &name) const { return int(model->content().tableData()->columns.indexOf(name)); }

    QStringList column(const QString &sql) const
    {
        QStringList values;
        for (const QStringList &row : rows(sql))
            values.append(row.value(0));
        return values;
    }

    ScriptedPrompter prompter;
    std::unique_ptr<TableContentView> screen;
};

} // namespace ContentViewTesting
