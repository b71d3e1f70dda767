#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"

#include "database/DatabaseService.h"
#include "sql/SchemaListing.h"
#include "models/DescribedError.h"

#include <QPointer>

#include <exception>

namespace {

// Waits for the service-side schema switch of selectDatabase. It is not waited for and must not
// keep a closed workspace tab alive, so it holds the view model weakly.
Task<> showSwitchFailure(QPointer<AppViewModel> viewModel, QFuture<void> switching)
{
    const Settled<void> switched = co_await settled(std::move(switching));
    if (switched.failure && viewModel)
        viewModel->setErrorMessage(describe(switched.failure));
}

} // namespace

QFuture<QStringList> AppViewModel::loadTableNames(const QString &database)
{
    return db().submitJob([sql = SchemaListing::objectNames(QStringLiteral("table"), database)](DatabaseJob &job) {
        return job.firstColumnValues(sql);
    });
}

QFuture<QStringList> AppViewModel::loadViewNames(const QString &database)
{
    return db().submitJob([sql = SchemaListing::objectNames(QStringLiteral("view"), database)](DatabaseJob &job) {
        return job.firstColumnValues(sql);
    });
}

Task<> AppViewModel::loadObjects(QString database, bool announce)
{
    // Lists read from a file that was closed in the meantime must not reach the next one.
    const quint64 epoch = m_connectionEpoch;
    setIsLoading(true);

    QFuture<QStringList> tableNames = loadTableNames(database);
    QFuture<QStringList> viewNames = loadViewNames(database);

    const Settled<QStringList> tables = co_await settled(tableNames);
    if (tables.failure) {
        // The view names would be thrown away; let their query end before reporting.
        co_await settled(viewNames);
        if (m_connectionEpoch == epoch)
            setErrorMessage(describe(tables.failure));
        setIsLoading(false);
        co_return;
    }

    const Settled<QStringList> views = co_await settled(viewNames);
    if (m_connectionEpoch != epoch) {
        setIsLoading(false);
        co_return;
    }
    if (views.failure) {
        setErrorMessage(describe(views.failure));
        setIsLoading(false);
        co_return;
    }

    auto tablesByDatabase = m_tablesForDatabase;
    tablesByDatabase.insert(database, tables.value);
    setTablesForDatabase(tablesByDatabase);
    auto viewsByDatabase = m_viewsForDatabase;
    viewsByDatabase.insert(database, views.value);
    setViewsForDatabase(viewsByDatabase);

    // The opened status line carries more than a listing would; keep it.
    if (announce && !m_statusMessage.startsWith(QLatin1String("Opened ")))
        setStatusMessage(QStringLiteral("Loaded ") + database);
    setIsLoading(false);
}

Task<> AppViewModel::selectDatabase(QString name)
{
    setErrorMessage(std::nullopt);
    setSelectedDatabase(name);

    forgetShownItem();

    // The name queries name their schema, so they need not wait for the switch.
    showSwitchFailure(QPointer<AppViewModel>(this), db().useDatabase(name));

    if (m_tablesForDatabase.contains(name))
        co_return;
    co_await loadObjects(name);
}

Task<> AppViewModel::refreshObjects()
{
    if (!m_selectedDatabase)
        co_return;
    // The lists shown stay until new ones replace them: a read that fails (another program
    // holding the file, say) must not make the schema look empty.
    co_await loadObjects(*m_selectedDatabase);
}
