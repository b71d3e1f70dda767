#pragma once

#include "viewmodel/ConnectedViewModelFixture.h"
#include "views/ScriptedPrompter.h"

#include <QDeadlineTimer>
#include <QTest>

// A view model over a small real file, with a scripted prompter, for driving the query
// workspace's sheets offscreen.
class QuerySheetTest : public ViewModelTesting::ConnectedViewModelTest<> {
protected:
    void startWithItems()
    {
        start(QStringLiteral("sheets.sqlite"),
              QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT);"
                             "INSERT INTO items (name) VALUES ('a'), ('b'), ('c');"));
    }

    // Lets the query run the view model started end.
    bool runEnded(int timeoutMs = 30000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (model->isRunningQuery() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        settle();
        return !model->isRunningQuery();
    }

    static void press(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(target, key, modifiers);
        QCoreApplication::processEvents();
    }

    ScriptedPrompter prompter;
};
