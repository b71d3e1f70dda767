/*
 * Starts a page load that cannot end by itself, makes a newer request while it runs, and checks
 * that the newer request completes and the old one ends without publishing its page or reporting
 * an error. Each kind of newer request runs against a local file and through the remote helper.
 * The body waits for the load's interrupt token to report a start before it goes on, since only
 * then is there a running read to stop. Signals are recorded from before the first load until both
 * requests have ended.
 */
#include "ConnectedViewModelFixture.h"
#include "RemoteViewModelFixture.h"
#include "support/WorkspaceTestAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <tuple>

namespace {

using namespace ViewModelTesting;

// Lets the test see the worker job of the newest page load.
class PageLoadProbe : public AppViewModel {
public:
    using AppViewModel::AppViewModel;
    // May be null while no load has set a token, so the test checks the pointer before it asks
    // whether the job has started.
    std::shared_ptr<InterruptToken> pageLoadJob() const { return content().tableContentLoadInterrupt(); }
};

enum class Newer { firstPage, sortCleared, anotherTable, refresh, disconnect };

struct Case {
    const char *name;
    Newer newer;
};

// GoogleTest finds this overload by argument type and prints the case's name when a parameter is
// reported, instead of the bytes of the struct.
void PrintTo(const Case &value, std::ostream *out)
{
    *out << value.name;
}

const Case cases[] = {
    {"FirstPage", Newer::firstPage},
    {"SortCleared", Newer::sortCleared},
    {"AnotherTable", Newer::anotherTable},
    {"Refresh", Newer::refresh},
    {"Disconnect", Newer::disconnect},
};

// Cells are text, as in the loaded page: a count of 3 gives the rows "1", "2" and "3", and a count
// of 0 gives no rows.
Rows numbersFrom1To(int count)
{
    Rows rows;
    for (int n = 1; n <= count; ++n)
        rows.append({QString::number(n)});
    return rows;
}

// A deep page of a view sorted by its column never ends on its own (the view counts without
// end), as a deep page sorted by an unindexed column of a huge table takes minutes; its first
// page unsorted comes at once. Local and through the helper program behind a real sshd.
class PageLoadInterruptTest : public RemoteServerTest<>,
                              public ::testing::WithParamInterface<std::tuple<bool, Case>> {
protected:
    void SetUp() override
    {
        RemoteServerTest::SetUp();
        storePreviewSizedPages();
        file = path(QStringLiteral("pages.sqlite"));
        SqliteFile::run(file, QStringLiteral("CREATE VIEW numbers AS WITH RECURSIVE c(x) AS "
                                             "(SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c;"
                                             "CREATE TABLE other(name TEXT);"
                                             "INSERT INTO other VALUES ('a'), ('b');"));
        model = std::make_unique<PageLoadProbe>(&store);
        if (std::get<0>(GetParam()))
            await(openRemote(serviceOf(*model), file, false));
        else
            await(serviceOf(*model).open(file, false));
        WorkspaceTestAccess::setSelectedDatabase(*model, QStringLiteral("main"));
    }

    void TearDown() override
    {
        // The test body's messagesChanged handler refers to locals that are gone by now, so
        // closing the model must not reach it.
        QObject::disconnect(model.get(), nullptr, nullptr, nullptr);
        // A failed test may leave the endless read running; nothing must wait for it.
        serviceOf(*model).abort();
        await(serviceOf(*model).close());
        // Delivers what closing has queued while the model still exists.
        QCoreApplication::processEvents();
        model.reset();
        RemoteServerTest::TearDown();
    }

    Rows pageRows() const { return model->content().tableData() ? model->content().tableData()->rows : Rows(); }

    QString file;
    UserDataStore store;
    std::unique_ptr<PageLoadProbe> model;
};

INSTANTIATE_TEST_SUITE_P(Newer, PageLoadInterruptTest, ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(cases)),
                         [](const auto &info) {
                             // Gives names such as Remote_FirstPage; GoogleTest accepts only
                             // letters, digits and underscores here.
                             return std::string(std::get<0>(info.param) ? "Remote_" : "Local_")
                                 + std::get<1>(info.param).name;
                         });

TEST_P(PageLoadInterruptTest, ASupersededDeepPageLoadStopsAndTheNewerRequestRunsAtOnce)
{
    const SidebarItem numbers = view(QStringLiteral("numbers"));
    QList<int> publishedPages;
    QStringList errors;
    QObject::connect(&model->content(), &ContentModel::tableDataChanged, [&] {
        if (model->content().tableData())
            publishedPages.append(model->content().tableData()->page);
    });
    // Every message is recorded as it comes, because a later one could replace an error before the
    // end of the test.
    QObject::connect(model.get(), &AppViewModel::messagesChanged, [&] {
        if (model->errorMessage())
            errors.append(*model->errorMessage());
    });

    WorkspaceTestAccess::setSelectedItem(*model, numbers);
    model->content().setTableSortColumn(QStringLiteral("x"));
    Task<> deep = model->content().loadTableContent(numbers, 40, false);
    // Without this wait the newer request could overtake a job that is still queued, and no
    // running read would be interrupted.
    ASSERT_TRUE(eventually([&] { return model->pageLoadJob() && model->pageLoadJob()->hasStarted(); }));

    switch (std::get<1>(GetParam()).newer) {
    case Newer::firstPage:
        model->content().setTableSortColumn(std::nullopt);
        await(model->content().loadTableContent(numbers, 0, false).future());
        EXPECT_EQ(pageRows(), numbersFrom1To(25));
        EXPECT_EQ(model->statusMessage(), QStringLiteral("Loaded 25 rows from main.numbers"));
        break;
    case Newer::sortCleared:
        // Clears the sort and reloads in one call, whereas the first case clears the column itself
        // and then asks for page 0.
        await(model->content().sortTableContent(std::nullopt).future());
        EXPECT_EQ(pageRows(), numbersFrom1To(25));
        break;
    case Newer::anotherTable:
        await(model->selectItem(table(QStringLiteral("other"))).future());
        EXPECT_EQ(pageRows(), (Rows{{"a"}, {"b"}}));
        break;
    case Newer::refresh:
        // Unsorted, so the reload itself is quick; it lists the objects before it reads the page.
        model->content().setTableSortColumn(std::nullopt);
        await(model->refreshCurrentView().future());
        EXPECT_EQ(pageRows(), numbersFrom1To(25));
        break;
    case Newer::disconnect:
        await(model->disconnect().future());
        EXPECT_FALSE(model->content().tableData().has_value());
        break;
    }

    // The superseded load has to end as well. Awaiting it before the checks means that a page 40
    // or an error it delivered late would already be in the lists.
    await(deep.future());
    EXPECT_FALSE(publishedPages.contains(40));
    EXPECT_EQ(errors.join(QLatin1Char('|')).toStdString(), "");
    EXPECT_FALSE(model->isLoading());
}

} // namespace
