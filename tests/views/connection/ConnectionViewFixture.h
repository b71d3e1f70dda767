/*
 * Builds a connection screen around a fresh store and view model for each test, and drives it by
 * object names and event processing. Settings are cleared, then store and view model come up in
 * that order, and the members go away in reverse. The view is created on its first use, so a test
 * can save records or shorten time limits before it exists.
 */
#pragma once

#include "database/RemoteSQLiteSession.h"
#include "support/WorkspaceTestAccess.h"
#include "models/UserDataStore.h"
#include "support/Await.h"
#include "support/TempFolder.h"
#include "viewmodel/AppViewModel.h"
#include "views/ScriptedPrompter.h"
#include "views/connection/ConnectionView.h"
#include "views/connection/SavedConnectionList.h"
#include "views/connection/SavedConnectionRow.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// Failure messages show texts as texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// A connection screen on a fresh view model, with every prompt answered by the script.
class ConnectionViewTest : public TempFolderTest {
protected:
    // The view goes first because it was built on the view model's raw pointer. The limits and
    // launch overrides are set through static calls, so values left by one test would carry over
    // into the next.
    void TearDown() override
    {
        view.reset();
        ConnectionView::setTestTimeLimitForTesting(12);
        WorkspaceTestAccess::setConnectionTimeLimits(12, 8);
        RemoteSQLiteSession::setLaunchOverridesForTesting({});
    }

    ConnectionView &screen()
    {
        if (!view) {
            view = std::make_unique<ConnectionView>(vm.get());
            view->resize(1000, 800);
            view->show();
            QApplication::processEvents();
        }
        return *view;
    }

    template <typename T = QWidget> T *find(const char *name)
    {
        // EXPECT does not stop the test, so a missing widget is reported here and null still
        // reaches the caller.
        T *widget = screen().findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }

    QLineEdit *field(const char *name) { return find<QLineEdit>(name); }
    QPushButton *button(const char *name) { return find<QPushButton>(name); }
    SavedConnectionList &list() { return *screen().savedConnectionsList(); }

    static void waitUntil(const std::function<bool()> &condition, int timeoutMs = 30000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!condition()) {
            if (deadline.hasExpired()) {
                ADD_FAILURE() << "condition not reached before the test deadline";
                return;
            }
            // Pumping events in short slices lets queued work run on this thread, which is what
            // can make the condition come true.
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::usleep(200);
        }
        QApplication::processEvents();
    }

    // A stored record, as the form's Save would leave it.
    SavedConnection saved(const QString &name, const QString &path, const QString &group = QString())
    {
        SavedConnection connection;
        connection.name = name;
        connection.filePath = path;
        connection.database = QStringLiteral("main");
        connection.group = group;
        vm->connections().saveConnection(connection);
        return connection;
    }

    // The stored lists start empty: cleared before the store first reads them.
    struct ClearedSettings {
        ClearedSettings() { QSettings().clear(); }
    } clearedSettings;
    UserDataStore store;
    std::unique_ptr<AppViewModel> vm = std::make_unique<AppViewModel>(&store);
    ScriptedPrompter prompter;
    std::unique_ptr<ConnectionView> view;
};
