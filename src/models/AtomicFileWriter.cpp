#include "models/AtomicFileWriter.h"

#include "models/TindleError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

AtomicFileWriter::AtomicFileWriter(const QString &path, Failure failure)
    : m_file(path), m_name(QFileInfo(path).fileName()), m_failure(std::move(failure))
{
    // Unbuffered: the writer buffers already, and a write the device buffered would fail only
    // in the commit's close, which forgets why (a full disk would read "Unknown error").
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throwWriteFailure();
    m_buffer.reserve(flushBytes + (64 << 10));
}

void AtomicFileWriter::flushIfFull()
{
    if (m_buffer.size() >= flushBytes)
        flush();
}

void AtomicFileWriter::commit()
{
    flush();
    if (!m_file.commit())
        throwWriteFailure();
}

void AtomicFileWriter::flush()
{
    // A short write is followed by one for the rest: only a write that takes nothing carries the
    // system's reason (a full disk, a size limit) for the user to read.
    for (qsizetype done = 0; done < m_buffer.size();) {
        const qint64 written = m_file.write(m_buffer.constData() + done, m_buffer.size() - done);
        if (written <= 0)
            throwWriteFailure();
        done += qsizetype(written);
    }
    m_buffer.resize(0); // keeps the capacity
}

void AtomicFileWriter::throwWriteFailure()
{
    const QString text = QStringLiteral("Could not write %1: %2").arg(m_name, m_file.errorString());
    if (m_failure)
        m_failure(text, m_file.error());
    throw TindleError(QStringLiteral("QFileDevice"), int(m_file.error()), text);
}

QString AtomicFileWriter::temporaryPathBeside(const QString &path)
{
    const QFileInfo target(path);
    for (;;) {
        const QString candidate = target.absoluteDir().filePath(
            QLatin1Char('.') + target.fileName() + QLatin1Char('.')
            + QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".creating"));
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

bool AtomicFileWriter::moveIntoPlace(const QString &from, const QString &to, bool replace)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (replace)
        return std::rename(source.constData(), target.constData()) == 0;
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A file system without an exclusive rename: a hard link refuses an existing target too.
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    ::unlink(source.constData());
    return true;
}

int AtomicFileWriter::createExclusive(const QString &path, unsigned mode)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd < 0)
        return errno;
    ::fchmod(fd, mode_t(mode)); // not through the umask, unlike the creation mode
    ::close(fd);
    return 0;
}
