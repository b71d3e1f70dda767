#pragma once

#include "RemoteViewModelFixture.h"
#include "models/UserDataStore.h"
#include "support/Await.h"
#include "support/WorkspaceTestAccess.h"
#include "viewmodel/AppViewModel.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

// Ends a test's workspace without waiting on its work: a failed test may leave an endless
// statement running, and a close that fails then changes nothing of the test's verdict.
template <typename Workspace>
void dropWorkspace(std::unique_ptr<Workspace> &model)
{
    QObject::disconnect(model.get(), nullptr, nullptr, nullptr);
    serviceOf(*model).abort();
    try {
        await(serviceOf(*model).close());
    } catch (const std::exception &) {
    }
    QCoreApplication::processEvents();
    model.reset();
}

// A workspace on `file`, opened locally or, when the test's parameter is true, through the
// helper program behind the suite's sshd.
class LocalOrRemoteWorkspaceTest : public RemoteServerTest<>, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override { dropWorkspace(model); }

    bool remote() const { return GetParam(); }

    // Opens the file as the connection screen does, lists and all.
    void connectFully()
    {
        SavedConnection connection = remoteConnection(file);
        if (!remote()) {
            connection = SavedConnection();
            connection.filePath = file;
        }
        await(model->connectTo(connection).future());
        ASSERT_TRUE(model->isConnected()) << model->errorMessage().value_or(QString()).toStdString();
    }

    void run(const QString &sql) { await(model->query().runQuery(sql).future()); }

    QString file;
    UserDataStore store;
    std::unique_ptr<AppViewModel> model;
};
