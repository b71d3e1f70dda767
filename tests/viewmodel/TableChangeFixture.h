#pragma once

#include "ConnectedViewModelFixture.h"
#include "support/WorkspaceTestAccess.h"
#include "StructureModelProbe.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

// What the table change tests share: a view model over "shop.sqlite" in a temporary folder,
// connected on demand, and the backups it leaves beside the file.
namespace TableChangeTesting {

using ViewModelTesting::fields;
using ViewModelTesting::Rows;
using ViewModelTesting::table;
using ViewModelTesting::view;

inline const QString readOnlyText =
    QStringLiteral("This file is open read-only. Reopen it with write access to change data or structure.");

// Shows the pending structure preloads, which drops and renames must cancel.
class PreloadVisibleModel : public AppViewModel {
public:
    using AppViewModel::AppViewModel;
    StructureModelProbe::Tasks &preloads() { return StructureModelProbe::preloads(structure()); }
};

template <typename Model>
class TableChangeTest : public ViewModelTesting::ConnectedViewModelTest<Model> {
protected:
    using Base = ViewModelTesting::ConnectedViewModelTest<Model>;
    using Base::file;
    using Base::folder;
    using Base::model;
    using Base::settle;

    // Writes `schema` into a new shop.sqlite and makes the view model; nothing is opened yet.
    void start(const QString &schema) { Base::start(QStringLiteral("shop.sqlite"), schema); }

    void select(const SidebarItem &item)
    {
        await(model->selectItem(item).future());
        settle();
    }

    ChangeOutcome run(Task<ChangeOutcome> task)
    {
        const ChangeOutcome outcome = await(task.future());
        settle();
        return outcome;
    }

    // The backups written so far, removed so the next step starts without any.
    QStringList takeBackups()
    {
        QDir dir(folder());
        const QStringList names = Base::backups();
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

    // A change the database refused after its backup was made: the status is `status` naming
    // that one backup, which is taken away.
    void expectRefusedAfterBackup(const QString &status)
    {
        const QStringList names = takeBackups();
        ASSERT_EQ(names.size(), 1) << names.join(' ').toStdString();
        EXPECT_EQ(model->statusMessage(), status + QStringLiteral(" \u2014 backup: ") + names.first());
    }

    QStringList listedTables() const { return model->tablesForDatabase().value(QStringLiteral("main")); }
    // Marks the lists, so a test can tell whether they were read again.
    void markLists() { WorkspaceTestAccess::setTablesForDatabase(*model, {{QStringLiteral("main"), {QStringLiteral("marker")}}}); }
};

} // namespace TableChangeTesting
