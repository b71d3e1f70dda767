#pragma once

#include "models/UserDataStore.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"
#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

// What the table change tests share: a view model over "shop.sqlite" in a temporary folder,
// connected on demand, and the backups it leaves beside the file.
namespace TableChangeTesting {

using Rows = QList<QStringList>;

inline const QString readOnlyText =
    QStringLiteral("This file is open read-only. Reopen it with write access to change data or structure.");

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

// Shows the pending structure preloads, which drops and renames must cancel.
class PreloadVisibleModel : public AppViewModel {
public:
    using AppViewModel::AppViewModel;
    QHash<QString, BackgroundTask> &preloads() { return m_contentStructurePreloadTasks; }
};

template <typename Model>
class TableChangeTest : public TempFolderTest {
protected:
    // Writes `schema` into a new shop.sqlite and makes the view model; nothing is opened yet.
    void start(const QString &schema)
    {
        QSettings().clear();
        file = path(QStringLiteral("shop.sqlite"));
        SqliteFile::run(file, schema);
        model = std::make_unique<Model>(&store);
    }

    void TearDown() override
    {
        if (model)
            await(model->db().submit([] {}));
        QCoreApplication::processEvents();
    }

    void connect(bool readOnly = false, const QString &configuredPath = QString())
    {
        await(model->db().open(file, readOnly));
        SavedConnection connection;
        connection.filePath = configuredPath.isEmpty() ? file : configuredPath;
        connection.isReadOnly = readOnly;
        model->setCurrentConnectionConfig(connection);
        model->setSelectedDatabase(QStringLiteral("main"));
    }

    void select(const SidebarItem &item)
    {
        await(model->selectItem(item).future());
        settle();
    }

    // Lets a first page that follows a preview land.
    void settle()
    {
        await(model->db().submit([] {}));
        QCoreApplication::processEvents();
    }

    void run(Task<> task)
    {
        await(task.future());
        settle();
    }

    // The backups written so far, removed so the next step starts without any.
    QStringList takeBackups()
    {
        QDir dir(folder());
        const QStringList names = dir.entryList({QStringLiteral("*.before-*")}, QDir::Files);
        for (const QString &name : names)
            dir.remove(name);
        return names;
    }

    // The one backup of `slug`, checked by name.
    QString takeOnlyBackup(const QString &slug)
    {
        const QStringList names = takeBackups();
        EXPECT_EQ(names.size(), 1) << names.join(' ').toStdString();
        if (names.size() != 1)
            return {};
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^shop\\.before-") + slug + QStringLiteral("-\\d{8}-\\d{6}\\.sqlite$"))
                        .match(names.first())
                        .hasMatch())
            << names.first().toStdString();
        return names.first();
    }

    Rows rows(const QString &sql) const { return SqliteFile::rows(file, sql); }
    QStringList listedTables() const { return model->tablesForDatabase().value(QStringLiteral("main")); }
    // Marks the lists, so a test can tell whether they were read again.
    void markLists() { model->setTablesForDatabase({{QStringLiteral("main"), {QStringLiteral("marker")}}}); }

    QString file;
    UserDataStore store;
    std::unique_ptr<Model> model;
};

} // namespace TableChangeTesting
