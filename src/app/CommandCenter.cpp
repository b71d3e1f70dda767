#include "app/CommandCenter.h"

#include <QGlobalStatic>

Q_GLOBAL_STATIC(CommandCenter, sharedCommandCenter)

QStringList CommandNames::all()
{
    return {newQueryTab,    runQuery,          findInQuery,      replaceInQuery,         saveQuery,
            showSavedQueries, showQueryHistory, dumpDatabase,     importDatabase,         refreshCurrent,
            createTable,    addRow,            editSelectedRow,  deleteSelectedRow,      showTableFilters,
            dumpSelectedTable, clearSelectedTableRows};
}

CommandCenter &CommandCenter::shared()
{
    return *sharedCommandCenter();
}

CommandCenter::CommandCenter(QObject *parent) : QObject(parent) {}

void CommandCenter::post(const QString &name)
{
    emit commandPosted(name);
}
