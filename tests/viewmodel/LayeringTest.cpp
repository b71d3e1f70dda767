#include "support/StdText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

// The sources under src/<folder> whose file name matches `nameFilters` and that include a header
// of the database layer, one per line.
QString sourcesIncludingDatabaseHeaders(const QString &folder, const QStringList &nameFilters)
{
    const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*["<]database/)"),
                                     QRegularExpression::MultilineOption);
    QStringList found;
    QDirIterator files(QStringLiteral(TINDLE_SOURCE_DIR "/src/") + folder, nameFilters, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly) || include.match(QString::fromUtf8(file.readAll())).hasMatch())
            found.append(file.fileName());
    }
    found.sort();
    return found.join(QLatin1Char('\n'));
}

} // namespace

// What compiles against the view model's headers (the shell and every view) never compiles
// against the service that owns the connection: only the view model's own sources reach it.
TEST(LayeringTest, NothingAboveTheViewModelSourcesIncludesTheDatabaseLayer)
{
    struct LayeringCase {
        QString folder;
        QStringList nameFilters;
    };
    const LayeringCase cases[] = {
        {QStringLiteral("viewmodel"), {QStringLiteral("*.h")}},
        {QStringLiteral("app"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}},
        {QStringLiteral("views"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}},
    };
    for (const LayeringCase &c : cases) {
        SCOPED_TRACE(s(c.folder));
        ASSERT_TRUE(QDir(QStringLiteral(TINDLE_SOURCE_DIR "/src/") + c.folder).exists());
        EXPECT_EQ(s(sourcesIncludingDatabaseHeaders(c.folder, c.nameFilters)), std::string());
    }
}

// The workspace names one test hook, WorkspaceTestAccess, as a friend of its private steps; only
// tests/support defines it. A struct of that name anywhere else would reach those steps (and make
// a WorkspaceContext) from a view, so no source outside tests/ may declare one, except the
// friend declarations themselves.
TEST(LayeringTest, OnlyTheTestsDefineTheWorkspaceTestHook)
{
    const QRegularExpression declaration(QStringLiteral(R"(^(?!\s*friend\b).*\b(struct|class)\s+WorkspaceTestAccess\b)"),
                                         QRegularExpression::MultilineOption);
    QStringList found;
    for (const QString &folder : {QStringLiteral("src"), QStringLiteral("bench")}) {
        QDirIterator files(QStringLiteral(TINDLE_SOURCE_DIR "/") + folder,
                           {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly) || declaration.match(QString::fromUtf8(file.readAll())).hasMatch())
                found.append(file.fileName());
        }
    }
    EXPECT_EQ(s(found.join(QLatin1Char('\n'))), std::string());
    // The hook itself is where this test looks for it.
    QFile hook(QStringLiteral(TINDLE_SOURCE_DIR "/tests/support/WorkspaceTestAccess.h"));
    ASSERT_TRUE(hook.open(QIODevice::ReadOnly));
    EXPECT_TRUE(declaration.match(QString::fromUtf8(hook.readAll())).hasMatch());
}
