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
