#pragma once

#include "models/UserDataStore.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"
#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"
#include "support/WorkspaceTestAccess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <tuple>

// What the view-model tests over a real file share: a view model over a new SQLite file in a
// temporary folder, connected on demand, and the means to order the jobs of its worker.
namespace ViewModelTesting {

using Rows = QList<QStringList>;

inline SidebarItem table(const QString &name)
{
    return {QStringLiteral("main"), name, SidebarItem::Kind::table};
}

inline SidebarItem view(const QString &name)
{
    return {QStringLiteral("main"), name, SidebarItem::Kind::view};
}

inline QStringList fields(const QList<ColumnInfo> &columns)
{
    return fieldNames(columns);
}

inline QStringList indexNames(const QList<IndexInfo> &indexes)
{
    QStringList names;
    for (const IndexInfo &index : indexes)
        names.append(index.name);
    return names;
}

// What a page reload would change, to compare pages by (TableData has no equality).
inline std::optional<std::tuple<int, QStringList, Rows>> shownPage(const std::optional<TableData> &data)
{
    if (!data)
        return std::nullopt;
    return std::make_tuple(data->page, data->columns, data->rows);
}

// Lets a test say the engine lacks UPDATE/DELETE … LIMIT, so single-row writes are held to one
// row by rowid, and read what the view model learnt of the engine.
class LimitProbeModel : public AppViewModel {
public:
    using AppViewModel::AppViewModel;
    void assumeNoUpdateDeleteLimit() { m_updateDeleteLimitSupport = std::make_pair(m_connectionEpoch, false); }
    std::optional<bool> knownUpdateDeleteLimit() const
    {
        if (m_updateDeleteLimitSupport && m_updateDeleteLimitSupport->first == m_connectionEpoch)
            return m_updateDeleteLimitSupport->second;
        return std::nullopt;
    }
};

// Holds the service's worker until released, so the test decides what runs before what.
// Released on destruction too, so a failing test never leaves the worker blocked.
class WorkerGate {
public:
    explicit WorkerGate(DatabaseService &service)
    {
        m_held = service.submit([opened = m_gate.get_future().share()] { opened.wait(); });
    }
    ~WorkerGate() { release(); }
    WorkerGate(const WorkerGate &) = delete;
    WorkerGate &operator=(const WorkerGate &) = delete;

    // Safe from any thread, and more than once.
    void release()
    {
        if (!m_released.exchange(true))
            m_gate.set_value();
    }

private:
    std::promise<void> m_gate;
    QFuture<void> m_held;
    std::atomic<bool> m_released = false;
};

// Spins the event loop until `done` holds; false when the deadline passed first, so a missed
// condition fails the test instead of hanging it.
template <typename Predicate>
bool eventually(Predicate done, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The table page size as the preferences store it.
inline void storePageSize(const QVariant &value)
{
    QSettings settings;
    settings.setValue(QStringLiteral("preferences.tablePageSize"), value);
    settings.setValue(QStringLiteral("preferences.tablePageSizeMigrated"), true);
}

// A page size equal to the preview size, so selecting a table loads exactly one page.
inline void storePreviewSizedPages()
{
    storePageSize(25);
}

// Public, so that table-driven cases can reach the fixture through a reference.
template <typename Model = AppViewModel>
class ConnectedViewModelTest : public TempFolderTest {
public:
    // Clears the settings, writes `schema` into the new file `fileName` and makes the view model
    // with a store of its own; nothing is opened yet.
    void start(const QString &fileName, const QString &schema)
    {
        QSettings().clear();
        file = path(fileName);
        SqliteFile::run(file, schema);
        model = std::make_unique<Model>(&store);
    }

    // Lets the work the view model left queued end before it goes, so nothing of one test runs
    // into the next. The handlers a test connected may capture its locals, gone by now: they
    // are dropped first.
    void TearDown() override
    {
        if (model) {
            QObject::disconnect(model.get(), nullptr, nullptr, nullptr);
            await(serviceOf(*model).submit([] {}));
        }
        QCoreApplication::processEvents();
    }

    // Opens the file on the service and notes the connection as connecting does, without
    // reading any lists. `configuredPath` is the file the saved connection names (the open file
    // when absent), which names the backups.
    void connect(bool readOnly = false, const std::optional<QString> &configuredPath = std::nullopt)
    {
        await(serviceOf(*model).open(file, readOnly));
        SavedConnection connection;
        connection.filePath = configuredPath.value_or(file);
        connection.isReadOnly = readOnly;
        WorkspaceTestAccess::setCurrentConnectionConfig(*model, connection);
        WorkspaceTestAccess::setSelectedDatabase(*model, QStringLiteral("main"));
    }

    // Connects as the connection sheet does, lists and all.
    void connectFully(bool readOnly = false)
    {
        SavedConnection connection;
        connection.filePath = file;
        connection.isReadOnly = readOnly;
        await(model->connectTo(connection).future());
        ASSERT_TRUE(model->isConnected());
    }

    // Lets the jobs queued so far end and their continuations on this thread run.
    void settle()
    {
        await(serviceOf(*model).submit([] {}));
        QCoreApplication::processEvents();
    }

    Rows rows(const QString &sql) const { return SqliteFile::rows(file, sql); }
    Rows pageRows() const { return model->content().tableData() ? model->content().tableData()->rows : Rows(); }
    QString error() const { return model->errorMessage().value_or(QString()); }
    QStringList backups() const { return QDir(folder()).entryList({QStringLiteral("*.before-*")}, QDir::Files); }

    // A change that succeeded: no error, and the status "<text> — backup: <name>" naming the one
    // backup of `action` beside the file.
    void expectSuccessWithBackup(const QString &action, const QString &text)
    {
        EXPECT_EQ(model->errorMessage(), std::nullopt) << error().toStdString();
        const QStringList made = backups();
        ASSERT_EQ(made.size(), 1);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(QFileInfo(file).completeBaseName())
                                       + QStringLiteral("\\.before-") + action
                                       + QStringLiteral("-\\d{8}-\\d{6}\\.sqlite$"))
                        .match(made.first())
                        .hasMatch())
            << made.first().toStdString();
        EXPECT_EQ(model->statusMessage(), text + QStringLiteral(" \u2014 backup: ") + made.first());
        EXPECT_FALSE(model->isLoading());
    }

    QString file;
    UserDataStore store;
    std::unique_ptr<Model> model;
};

} // namespace ViewModelTesting
