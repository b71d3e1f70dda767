#pragma once

#include "viewmodel/ConnectedViewModelFixture.h"
#include "views/common/Prompter.h"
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
// question and save panel is answered by the test; a hook may change the world while one is
// open, as a user's other actions can while a modal prompt waits.
namespace ContentViewTesting {

using namespace ViewModelTesting;

class ContentPrompter final : public Prompter {
public:
    ContentPrompter() { Prompter::setCurrent(this); }
    ~ContentPrompter() override { Prompter::setCurrent(nullptr); }

    std::deque<std::optional<QString>> saveAnswers;
    std::deque<std::optional<QString>> questionAnswers;
    QList<FilePanel> savePanels;
    QList<Question> questions;
    QList<QPointer<QDialog>> sheets;
    // Run while a question or a save panel is open, before it is answered.
    std::function<void()> whileAsking;
    std::function<void()> whileChoosingFile;

    std::optional<QString> chooseFileToOpen(QWidget *, const FilePanel &) override { return std::nullopt; }
    std::optional<QString> chooseFileToSave(QWidget *, const FilePanel &panel) override
    {
        savePanels.append(panel);
        if (whileChoosingFile)
            std::exchange(whileChoosingFile, nullptr)();
        return next(saveAnswers);
    }
    std::optional<QString> ask(QWidget *, const Question &question) override
    {
        questions.append(question);
        if (whileAsking)
            std::exchange(whileAsking, nullptr)();
        return next(questionAnswers);
    }
    void presentSheet(QDialog *sheet) override
    {
        sheets.append(sheet);
        sheet->setWindowModality(Qt::WindowModal);
        sheet->show();
    }

    template <typename Sheet> Sheet *lastSheet() const
    {
        for (auto it = sheets.crbegin(); it != sheets.crend(); ++it) {
            if (auto *sheet = qobject_cast<Sheet *>(it->data()); sheet && sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }
    QStringList questionTitles() const
    {
        QStringList titles;
        for (const Question &question : questions)
            titles.append(question.title);
        return titles;
    }

private:
    static std::optional<QString> next(std::deque<std::optional<QString>> &answers)
    {
        std::optional<QString> answer;
        if (!answers.empty()) {
            answer.swap(answers.front());
            answers.pop_front();
        }
        return answer;
    }
};

class ContentViewTest : public ConnectedViewModelTest<AppViewModel> {
public:
    void TearDown() override
    {
        if (model)
            eventually([this] { return !model->isLoading() && !model->tableExportProgress(); });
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
        await(model->ensureEditableMetadata(item).future());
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
        await(model->loadTableContent(*model->selectedItem(), page, false).future());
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

    int columnIndex(const QString &name) const { return int(model->tableData()->columns.indexOf(name)); }

    QStringList column(const QString &sql) const
    {
        QStringList values;
        for (const QStringList &row : rows(sql))
            values.append(row.value(0));
        return values;
    }

    ContentPrompter prompter;
    std::unique_ptr<TableContentView> screen;
};

} // namespace ContentViewTesting
