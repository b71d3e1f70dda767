#pragma once

#include "models/SavedConnection.h"
#include "models/UserDataStore.h"
#include "support/Await.h"
#include "support/TempFolder.h"
#include "support/WorkspaceTestAccess.h"
#include "viewmodel/AppViewModel.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

// A workspace on one file of the test's folder. The file opens locally; a remote twin
// (RemoteServerTest<…>) overrides connection() to open the same file through the helper program,
// so one body of checks runs on both.
class FileWorkspaceTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        if (model && model->isConnected())
            await(model->disconnect().future());
        model.reset();
        QCoreApplication::processEvents();
    }

    virtual SavedConnection connection()
    {
        SavedConnection saved;
        saved.filePath = file;
        return saved;
    }

    bool connect()
    {
        await(model->connectTo(connection()).future(), 60000);
        if (!model->isConnected())
            ADD_FAILURE() << model->errorMessage().value_or(QString()).toStdString();
        return model->isConnected();
    }

    // Selects the table with its editable metadata read, and waits for the page it loads.
    void selectTable(const QString &name)
    {
        const SidebarItem item{QStringLiteral("main"), name, SidebarItem::Kind::table};
        await(model->selectItem(item).future());
        await(model->structure().ensureEditableMetadata(item).future());
        await(serviceOf(*model).submit([] {}));
        QCoreApplication::processEvents();
    }

    QString error() const { return model->errorMessage().value_or(QString()); }

    QString file;
    UserDataStore store;
    std::unique_ptr<AppViewModel> model;
};
