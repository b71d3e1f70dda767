/*
 * Gives transfer tests a live AppViewModel over a real database file. open() writes a schema to
 * the file, connects vm to it and waits for loading to end; the test then builds sheets on vm and
 * drives them. Helpers write input files, read output back and query the database through
 * SqliteFile, bypassing the view model. vm is null and file is empty until open() has run.
 */
#pragma once

#include "models/UserDataStore.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"
#include "viewmodel/AppViewModel.h"
#include "viewmodel/ConnectedViewModelFixture.h"
#include "views/ScriptedPrompter.h"
#include "support/WorkspaceTestAccess.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace TransferTesting {

using ViewModelTesting::eventually;
using ViewModelTesting::table;
// Holds the service's worker until released, so a test can look at a sheet while its run waits.
using ViewModelTesting::WorkerGate;

// Two tables with an index and a trigger each, and a view.
inline const QString shopSchema = QStringLiteral(
    "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer TEXT, total REAL);"
    "INSERT INTO orders VALUES (1, 'ann', 10), (2, 'bob', 20);"
    "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT);"
    "INSERT INTO customers VALUES (1, 'ann');"
    "CREATE INDEX orders_customer ON orders(customer);"
    "CREATE INDEX customers_name ON customers(name);"
    "CREATE TRIGGER orders_touch AFTER INSERT ON orders BEGIN SELECT 1; END;"
    "CREATE TRIGGER customers_touch AFTER INSERT ON customers BEGIN SELECT 1; END;"
    "CREATE VIEW big_orders AS SELECT * FROM orders WHERE total > 15;");

// A real view model connected to a SQLite file of a temporary folder; file panels and
// sheets are answered by the scripted prompter.
class TransferTest : public TempFolderTest {
protected:
    // Settings outlive a single test, so an override must still call this or it starts with values
    // left by earlier ones.
    void SetUp() override { QSettings().clear(); }

    void TearDown() override
    {
        // A test that never called open() has no view model to wait for.
        if (vm) {
            eventually([this] { return !vm->isLoading() && !vm->transfer().isImportingCSV() && !vm->transfer().isImportingDatabase(); });
            // The empty job is a barrier: awaiting it lets work handed to the service earlier
            // finish before vm goes away.
            await(serviceOf(*vm).submit([] {}));
        }
        // Delivers calls still queued for this thread while vm exists.
        QCoreApplication::processEvents();
    }

    // Derived fixtures can override this to change the connection; open() sets isReadOnly
    // afterwards, so a value given here is replaced.
    virtual SavedConnection connectionFor(const QString &filePath)
    {
        SavedConnection connection;
        connection.filePath = filePath;
        return connection;
    }

    void open(const QString &schema = shopSchema, bool readOnly = false,
              const QString &fileName = QStringLiteral("shop.sqlite"))
    {
        file = path(fileName);
        // The schema is written before connecting and outside the view model, so a read-only
        // connection still finds its tables.
        SqliteFile::run(file, schema);
        vm = std::make_unique<AppViewModel>(&store);
        SavedConnection connection = connectionFor(file);
        connection.isReadOnly = readOnly;
        await(vm->connectTo(connection).future());
        settle();
        // A failure here returns from open() only, not from the calling test body; when open() is
        // called from SetUp(), gtest skips the body.
        ASSERT_TRUE(vm->isConnected()) << vm->errorMessage().value_or(QString()).toStdString();
    }

    // Waits in three steps: the loading flag drops, the service works through an empty job, then
    // results posted to this thread are delivered.
    void settle()
    {
        eventually([this] { return !vm->isLoading(); });
        await(serviceOf(*vm).submit([] {}));
        QCoreApplication::processEvents();
    }

    // Replaces a file of the same name; the bytes are flushed when out is destroyed on return.
    QString write(const QString &name, const QByteArray &bytes) const
    {
        const QString target = path(name);
        QFile out(target);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return target;
    }

    // An unreadable file and an empty one both give an empty string.
    static QString read(const QString &filePath)
    {
        QFile in(filePath);
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
    }

    // Equal digests before and after an action show that it left the file's bytes unchanged.
    QByteArray digest(const QString &filePath) const
    {
        QFile in(filePath);
        in.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(in.readAll(), QCryptographicHash::Sha256);
    }

    QList<QStringList> rows(const QString &sql) const { return SqliteFile::rows(file, sql); }

    // Shows a sheet made by the test as the scene would.
    template <typename Sheet> std::unique_ptr<Sheet> present(std::unique_ptr<Sheet> sheet)
    {
        // The prompter gets a raw pointer while ownership returns to the caller, who must keep the
        // result as long as the sheet is in use.
        Prompter::current().presentSheet(sheet.get());
        QCoreApplication::processEvents();
        return sheet;
    }

    static void pressEscape(QWidget *sheet) { QTest::keyClick(sheet, Qt::Key_Escape); }

    // Members are destroyed in reverse order, so vm goes first, while the store whose address it
    // was given still exists.
    ScriptedPrompter prompter;
    QString file;
    UserDataStore store;
    std::unique_ptr<AppViewModel> vm;
};

} // namespace TransferTesting
