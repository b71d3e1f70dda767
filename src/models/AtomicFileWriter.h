#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>

#include <functional>

// The one way the database layer and the view model put a file in place for the user: whole or
// not at all, so a failed write leaves no partial file and an earlier file at the path as it was.
//
// An object streams bytes into a temporary file beside the destination and puts it in place on
// commit (dumps, exports). The static helpers serve files that the engine fills: a temporary
// path to make them at and the move into place (a new database), or the exclusive creation of
// a new name (a backup).
class AtomicFileWriter {
public:
    // Turns the text of a failure ("Could not write <file name>: <reason>") and the file error
    // into the caller's own exception, and throws it. Without one the writer throws a
    // TindleError of the domain "QFileDevice" with the error as its code.
    using Failure = std::function<void(const QString &text, QFileDevice::FileError error)>;

    explicit AtomicFileWriter(const QString &path, Failure failure = {});
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    // What the caller appends to; written out by flushIfFull and commit.
    QByteArray &buffer() { return m_buffer; }
    // Writes the buffer out once it holds a megabyte, so memory stays bounded on long writes.
    void flushIfFull();
    // Writes out the rest and puts the file in place. Without a commit nothing appears.
    void commit();

    // A path in the destination's folder that nothing occupies yet, hidden and named after it.
    static QString temporaryPathBeside(const QString &path);
    // Moves a finished file into place. Without `replace`, a file at the target (one that
    // appeared meanwhile) is kept and the move fails, on file systems without an exclusive
    // rename too.
    static bool moveIntoPlace(const QString &from, const QString &to, bool replace);
    // Creates `path` as a new empty file with exactly the permission bits `mode` (not through
    // the umask). An existing file, or a link at the name (dangling or not), is refused instead
    // of being written through. 0 on success, else the errno of the failure (EEXIST when the
    // name is taken).
    static int createExclusive(const QString &path, unsigned mode);

private:
    static constexpr qsizetype flushBytes = qsizetype(1) << 20;

    void flush();
    [[noreturn]] void throwWriteFailure();

    QSaveFile m_file;
    QString m_name;
    QByteArray m_buffer;
    Failure m_failure;
};
