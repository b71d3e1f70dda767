#pragma once

#include "models/SavedConnection.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "viewmodel/AppViewModel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPointer>

// Opens a real SQLite file (made in `folder` when missing, with one table and one view) in
// the view model, as the connection screen would.
inline void connectToNewFile(AppViewModel *vm, const QString &folder, const QString &fileName = QStringLiteral("shop.sqlite"))
{
    const QString file = QDir(folder).filePath(fileName);
    SqliteFile::run(file, QStringLiteral("CREATE TABLE IF NOT EXISTS items(id INTEGER PRIMARY KEY, name TEXT);"
                                         "CREATE VIEW IF NOT EXISTS item_names AS SELECT name FROM items;"));
    SavedConnection connection;
    connection.name = QStringLiteral("Shop");
    connection.filePath = file;
    await(vm->connectTo(connection).future());
    ASSERT_TRUE(vm->isConnected());
}

// Spins the event loop until `done` holds or the deadline passes.
template <typename Condition>
bool spinUntil(Condition done, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}
