/*
 * Pins down the names backups get. The BackupNaming tests check the text alone, with a fixed time
 * and paths that need not exist; the BackupNames tests use a temporary folder to check how a name
 * already taken is passed over.
 */
#include "viewmodel/BackupNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Single-digit parts throughout, so the expected stamp 20240305-070809 also proves the zero
// padding.
const QDateTime fixedTime(QDate(2024, 3, 5), QTime(7, 8, 9));

TEST(BackupNaming, BuildsStemSlugStampAndExtension)
{
    struct Case {
        const char *path;
        const char *action;
        const char *expected;
    };
    // Only the last dot starts the extension, so archive.2024.sqlite3 keeps archive.2024 as its
    // stem. A name without an extension, or with just a leading dot, gets .db. In the action, runs
    // of other characters become one hyphen and those at the ends go: "  --schema__change//  "
    // gives schema-change. An action with nothing left becomes change.
    const Case cases[] = {
        {"/data/shop.sqlite", "drop-table", "shop.before-drop-table-20240305-070809.sqlite"},
        {"/data/inventory", "query", "inventory.before-query-20240305-070809.db"},
        {"/data/archive.2024.sqlite3", "query", "archive.2024.before-query-20240305-070809.sqlite3"},
        {"/data/.hidden", "query", ".hidden.before-query-20240305-070809.db"},
        {"/data/shop.db", "Drop Table!", "shop.before-drop-table-20240305-070809.db"},
        {"/data/shop.db", "  --schema__change//  ", "shop.before-schema-change-20240305-070809.db"},
        {"/data/shop.db", " !?. ", "shop.before-change-20240305-070809.db"},
        {"/data/shop.db", "", "shop.before-change-20240305-070809.db"},
        {"/data/shop.db", "Ändern Café 2", "shop.before-ändern-café-2-20240305-070809.db"},
    };
    for (const Case &c : cases) {
        // Several rows share a path or an action, so a failure needs both to identify its row.
        SCOPED_TRACE(c.action);
        SCOPED_TRACE(c.path);
        EXPECT_EQ(BackupNames::fileName(QString::fromUtf8(c.path), QString::fromUtf8(c.action), fixedTime)
                      .toStdString(),
                  c.expected);
    }
}

TEST(BackupNaming, SlugKeepsCombiningMarksAndOtherScripts)
{
    // "e" followed by a combining acute accent: the mark belongs to the letter.
    EXPECT_EQ(BackupNames::slug(QStringLiteral("Cafe\u0301 Table")), QStringLiteral("cafe\u0301-table"));
    EXPECT_EQ(BackupNames::slug(QStringLiteral("表 削除")), QStringLiteral("表-削除"));
}

TEST(BackupNames, TakenNamesGetTheFirstFreeNumberBeforeTheExtension)
{
    QTemporaryDir folder;
    const QString base = QDir(folder.path()).filePath("shop.before-query-20260101-120000.sqlite");
    // A free path comes back unchanged; numbering starts at 2, for the second file of that name.
    EXPECT_EQ(BackupNames::firstFreePath(base), base);
    // The temporary QFile creates an empty file and closes it at once; that the name exists is all
    // that counts.
    QFile(base).open(QIODevice::WriteOnly);
    const QString second = QDir(folder.path()).filePath("shop.before-query-20260101-120000-2.sqlite");
    EXPECT_EQ(BackupNames::firstFreePath(base), second);
    QFile(second).open(QIODevice::WriteOnly);
    EXPECT_EQ(BackupNames::firstFreePath(base),
              QDir(folder.path()).filePath("shop.before-query-20260101-120000-3.sqlite"));
}

TEST(BackupNames, ALinkTakesItsNameEvenWhenItPointsNowhere)
{
    QTemporaryDir folder;
    const QString base = QDir(folder.path()).filePath("shop.before-query-20260101-120000.sqlite");
    // The folder gone is never created, so an existence check that follows the link finds nothing.
    // The name must still count as taken, or a backup written there would land at the link's
    // target.
    ASSERT_TRUE(QFile::link(QDir(folder.path()).filePath("gone/shop.sqlite"), base));
    EXPECT_EQ(BackupNames::firstFreePath(base),
              QDir(folder.path()).filePath("shop.before-query-20260101-120000-2.sqlite"));
}

} // namespace
