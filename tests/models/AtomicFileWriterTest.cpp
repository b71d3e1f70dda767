/*
 * Exercises a writer that gathers bytes in a buffer and puts the finished file under its name only
 * on commit, along with the static helpers that pick a temporary path, move a file into place and
 * create a file exclusively. The tests work in the folder their fixture supplies and set files up
 * through the small write helper. Afterwards they compare what is found under the target name and,
 * where leftovers matter, list the whole folder, so a stray temporary file fails a test even when
 * the target is right.
 */
#include "models/AtomicFileWriter.h"
#include "models/TindleError.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class AtomicFileWriterTest : public TempFolderTest {
protected:
    // An ASSERT in here leaves only this helper, not the calling test. The file closes on return,
    // so its bytes are readable before the test goes on.
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QByteArray read(const QString &name)
    {
        QFile file(path(name));
        // The marker keeps an absent file apart from an empty one, which would read as no bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QStringList entries() const
    {
        // Hidden entries must be listed because temporary names start with a dot; a leftover would
        // otherwise go unseen.
        return QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                        QDir::Name);
    }
};

// Bytes reach the file only on commit, across the flush of a full buffer too; a writer that
// goes away uncommitted leaves the earlier file as it was and nothing beside it.
TEST_F(AtomicFileWriterTest, TheFileAppearsWholeOnCommitOrNotAtAll)
{
    const QByteArray big(3 << 20, 'x');
    struct Case {
        const char *name;
        bool earlierFile;
        bool commit;
        QByteArray expected;
    };
    const Case cases[] = {
        {"new file, committed", false, true, big + "end"},
        {"earlier file, committed", true, true, big + "end"},
        {"new file, abandoned", false, false, "<missing>"},
        {"earlier file, abandoned", true, false, "earlier"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so the file of the previous case has to go first.
        QFile::remove(path(QStringLiteral("out.txt")));
        if (c.earlierFile)
            write(QStringLiteral("out.txt"), "earlier");
        {
            // The inner block ends the writer's life before the final checks; for the abandoned
            // cases that destruction is the step under test.
            AtomicFileWriter writer(path(QStringLiteral("out.txt")));
            writer.buffer().append(big);
            writer.flushIfFull();
            // An empty buffer shows that the 3 MiB really were written out, so the read below
            // proves that they went somewhere other than out.txt.
            EXPECT_TRUE(writer.buffer().isEmpty());
            writer.buffer().append("end");
            // Three bytes are left at most to be written by commit, so the committed cases also
            // show that the tail follows the flushed part.
            writer.flushIfFull();
            EXPECT_EQ(read(QStringLiteral("out.txt")), c.earlierFile ? QByteArray("earlier") : QByteArray("<missing>"));
            if (c.commit)
                writer.commit();
        }
        EXPECT_EQ(read(QStringLiteral("out.txt")), c.expected);
        EXPECT_EQ(entries(), c.expected == "<missing>" ? QStringList() : QStringList{"out.txt"});
    }
}

// The caller's failure turns the text into its own exception; without one the file error is
// thrown in the domain of the file device.
TEST_F(AtomicFileWriterTest, AFailureNamesTheFileInTheCallersOwnError)
{
    // The folder "missing" does not exist, so the constructor itself has to fail, before anything
    // is buffered.
    const QString unwritable = path(QStringLiteral("missing/out.sql"));
    std::optional<QString> told;
    try {
        AtomicFileWriter writer(unwritable, [&told](const QString &text, QFileDevice::FileError) {
            // The text is stored outside the try block because the exception thrown next carries
            // only its own message.
            told = text;
            throw std::runtime_error("caller's own");
        });
        FAIL() << "no failure";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "caller's own");
    }
    ASSERT_TRUE(told.has_value());
    EXPECT_TRUE(told->startsWith(QStringLiteral("Could not write out.sql: "))) << told->toStdString();

    try {
        AtomicFileWriter writer(unwritable);
        FAIL() << "no failure";
    } catch (const TindleError &error) {
        EXPECT_EQ(error.domain(), QStringLiteral("QFileDevice"));
        EXPECT_NE(error.code(), 0);
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("Could not write out.sql: ")));
    }
    EXPECT_EQ(entries(), QStringList());
}

// A write the file system refuses part-way (a full disk; here a file size limit, which fails the
// same way) names the system's reason, whether it fails while streaming or on commit, and leaves
// no file.
TEST_F(AtomicFileWriterTest, ARefusedWriteNamesTheSystemsReason)
{
    struct Case {
        const char *name;
        qsizetype bytes;
    };
    // Both sizes exceed the limit of 4096: 8 << 10 is 8192 and 2 << 20 is 2097152.
    const Case cases[] = {
        {"bytes still buffered at commit", 8 << 10},
        {"a megabyte streamed out", 2 << 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<QString> told;
        {
            // The limit is scoped to this block, so it is gone before the results are checked.
            const FileSizeLimit limit(4096);
            try {
                AtomicFileWriter writer(path(QStringLiteral("out.txt")));
                writer.buffer().append(QByteArray(c.bytes, 'x'));
                writer.flushIfFull();
                writer.commit();
            } catch (const TindleError &error) {
                told = error.description();
            }
        }

        // An empty optional never equals a string, so this also fails when no error was thrown.
        // The system's reason comes in the local encoding, hence the conversion.
        EXPECT_EQ(told, QStringLiteral("Could not write out.txt: ") + QString::fromLocal8Bit(strerror(EFBIG)));
        EXPECT_EQ(entries(), QStringList());
    }
}

// The result tells whether the move happened. A refused move leaves both files alone, so the
// temporary file is still the caller's to remove.
TEST_F(AtomicFileWriterTest, MovingIntoPlaceReplacesOnlyWhenAsked)
{
    struct Case {
        const char *name;
        bool targetExists;
        bool replace;
        bool moved;
        QByteArray target;
    };
    const Case cases[] = {
        {"free name", false, false, true, "new"},
        {"free name, replace allowed", false, true, true, "new"},
        {"taken name kept", true, false, false, "old"},
        {"taken name replaced", true, true, true, "new"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path(QStringLiteral("db.sqlite")));
        if (c.targetExists)
            write(QStringLiteral("db.sqlite"), "old");
        const QString temporary = AtomicFileWriter::temporaryPathBeside(path(QStringLiteral("db.sqlite")));
        // The helper takes a name inside the test folder, so only the file name of the temporary
        // path is passed on.
        write(QFileInfo(temporary).fileName(), "new");
        EXPECT_EQ(AtomicFileWriter::moveIntoPlace(temporary, path(QStringLiteral("db.sqlite")), c.replace), c.moved);
        EXPECT_EQ(read(QStringLiteral("db.sqlite")), c.target);
        EXPECT_EQ(QFileInfo::exists(temporary), !c.moved);
        QFile::remove(temporary);
    }
}

TEST_F(AtomicFileWriterTest, TemporaryPathsAreHiddenBesideTheTargetAndFree)
{
    const QString target = path(QStringLiteral("new.sqlite"));
    const QString first = AtomicFileWriter::temporaryPathBeside(target);
    const QFileInfo info(first);
    EXPECT_EQ(info.absolutePath(), QFileInfo(target).absolutePath());
    EXPECT_TRUE(info.fileName().startsWith(QStringLiteral(".new.sqlite."))) << first.toStdString();
    // Asking for a path creates nothing. Once a file takes that name, the next call has to come up
    // with another one.
    EXPECT_FALSE(info.exists());
    write(info.fileName(), "taken");
    EXPECT_NE(AtomicFileWriter::temporaryPathBeside(target), first);
}

// A new name only: an existing file and a link at the name, dangling or not, are refused and
// nothing is written through the link; the bits are the ones asked for, whatever the umask.
TEST_F(AtomicFileWriterTest, ExclusiveCreationRefusesTakenNamesAndLinks)
{
    write(QStringLiteral("existing.db"), "kept");
    ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("existing.db"))).constData(),
                        QFile::encodeName(path(QStringLiteral("link.db"))).constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("nowhere.db"))).constData(),
                        QFile::encodeName(path(QStringLiteral("dangling.db"))).constData()),
              0);
    for (const char *name : {"existing.db", "link.db", "dangling.db"}) {
        SCOPED_TRACE(name);
        // The result is an errno value, with 0 for success.
        EXPECT_EQ(AtomicFileWriter::createExclusive(path(QString::fromLatin1(name)), 0600), EEXIST);
    }
    EXPECT_EQ(read(QStringLiteral("existing.db")), QByteArray("kept"));
    // A file created through the dangling link would appear under this name.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nowhere.db"))));

    // With this umask a plain creation would cut 0640 down to 0600, so the check below fails
    // unless the mode is set regardless of it. The umask belongs to the whole process and is put
    // back before any assertion can leave the test.
    const mode_t previous = ::umask(077);
    const int created = AtomicFileWriter::createExclusive(path(QStringLiteral("copy.db")), 0640);
    ::umask(previous);
    ASSERT_EQ(created, 0);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("copy.db"))).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(status.st_size, 0);

    // A missing folder is reported as such and not mistaken for a taken name.
    EXPECT_EQ(AtomicFileWriter::createExclusive(path(QStringLiteral("missing/copy.db")), 0600), ENOENT);
}

} // namespace
