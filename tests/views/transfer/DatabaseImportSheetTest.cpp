#include "TransferFixture.h"

#include "views/transfer/DatabaseImportSheet.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

using namespace TransferTesting;

class DatabaseImportSheetTest : public TransferTest {
protected:
    std::unique_ptr<DatabaseImportSheet> openSheet() { return present(std::make_unique<DatabaseImportSheet>(*vm)); }

    void choose(DatabaseImportSheet &sheet, const QString &script)
    {
        prompter.openAnswers.push_back(script);
        QTest::mouseClick(sheet.fileButton(), Qt::LeftButton);
    }

    void importAndWait(DatabaseImportSheet &sheet)
    {
        QTest::mouseClick(sheet.importButton(), Qt::LeftButton);
        ASSERT_TRUE(eventually([&] { return !vm->isImportingDatabase(); }));
        QCoreApplication::processEvents();
    }
};

TEST_F(DatabaseImportSheetTest, ASuccessfulImportClosesWithTheStatusLine)
{
    open();
    auto sheet = openSheet();
    EXPECT_FALSE(sheet->importButton()->isEnabled());
    EXPECT_EQ(sheet->fileNameLabel()->text(), QStringLiteral("No file selected"));
    EXPECT_EQ(sheet->statusLine()->text(), QStringLiteral("Choose a SQL file, then start the import."));
    const QString script = write(QStringLiteral("script.sql"), "CREATE TABLE added(x); INSERT INTO added VALUES (7);");
    choose(*sheet, script);
    ASSERT_EQ(prompter.openPanels.size(), 1);
    EXPECT_EQ(prompter.openPanels.first().nameFilters,
              (QStringList{QStringLiteral("SQL files (*.sql)"), QStringLiteral("All files (*)")}));
    EXPECT_EQ(sheet->fileNameLabel()->text(), QStringLiteral("script.sql"));
    EXPECT_EQ(sheet->fileButton()->text(), QStringLiteral("Change File\u2026"));
    // A cancelled second panel keeps the first file.
    prompter.openAnswers.push_back(std::nullopt);
    QTest::mouseClick(sheet->fileButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->selectedFile(), script);

    importAndWait(*sheet);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_TRUE(vm->statusMessage().startsWith(QStringLiteral("Imported script.sql into main")))
        << vm->statusMessage().toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT x FROM added")), QList<QStringList>{{QStringLiteral("7")}});
}

TEST_F(DatabaseImportSheetTest, FailuresStayInTheSheet)
{
    struct Case {
        const char *name;
        bool readOnly;
        QByteArray script;
        QString error; // the start of the shown text
    };
    const QList<Case> cases{
        {"read-only", true, "CREATE TABLE added(x);",
         QStringLiteral("This file is open read-only. Reopen it with write access before importing SQL.")},
        {"failing script", false, "CREATE TABLE added(x); INSERT INTO nowhere VALUES (1);",
         QStringLiteral("no such table: nowhere")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(shopSchema, c.readOnly, QString::fromLatin1(c.name) + QStringLiteral(".sqlite"));
        auto sheet = openSheet();
        const QString script = write(QStringLiteral("script.sql"), c.script);
        choose(*sheet, script);
        importAndWait(*sheet);
        EXPECT_TRUE(sheet->isVisible());
        ASSERT_TRUE(sheet->errorMessage().has_value());
        EXPECT_TRUE(sheet->errorMessage()->contains(c.error)) << sheet->errorMessage()->toStdString();
        EXPECT_EQ(sheet->statusLine()->text(), *sheet->errorMessage());
        EXPECT_EQ(sheet->selectedFile(), script);
        EXPECT_TRUE(sheet->importButton()->isEnabled());
        EXPECT_TRUE(sheet->cancelButton()->isEnabled());
        EXPECT_FALSE(sheet->progressBar()->isVisibleTo(sheet.get()));
        // Another file leaves the error until the next import.
        choose(*sheet, write(QStringLiteral("other.sql"), "SELECT 1;"));
        EXPECT_EQ(sheet->statusLine()->text(), *sheet->errorMessage());
        sheet.reset();
        TearDown();
    }
}

TEST_F(DatabaseImportSheetTest, ARunningImportHoldsTheSheet)
{
    open();
    auto sheet = openSheet();
    choose(*sheet, write(QStringLiteral("script.sql"), "CREATE TABLE added(x);"));
    WorkerGate gate(vm->db());
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    ASSERT_TRUE(vm->isImportingDatabase());
    EXPECT_FALSE(sheet->importButton()->isEnabled());
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    EXPECT_FALSE(sheet->fileButton()->isEnabled());
    EXPECT_TRUE(sheet->progressBar()->isVisibleTo(sheet.get()));
    EXPECT_EQ(sheet->progressBar()->maximum(), 0);
    EXPECT_FALSE(sheet->byteCounts()->isVisibleTo(sheet.get()));
    pressEscape(sheet.get());
    sheet->close();
    EXPECT_TRUE(sheet->isVisible());
    gate.release();
    ASSERT_TRUE(eventually([&] { return !sheet->isVisible(); }));
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'added'")),
              QList<QStringList>{{QStringLiteral("1")}});
}

TEST_F(DatabaseImportSheetTest, ASheetGoneDuringItsImportIsNeverTouched)
{
    open();
    auto sheet = openSheet();
    choose(*sheet, write(QStringLiteral("script.sql"), "CREATE TABLE added(x);"));
    WorkerGate gate(vm->db());
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    sheet.reset();
    gate.release();
    ASSERT_TRUE(eventually([&] { return !vm->isImportingDatabase(); }));
    EXPECT_TRUE(vm->statusMessage().startsWith(QStringLiteral("Imported script.sql into main")));
}

} // namespace
