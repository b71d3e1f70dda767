/*
 * Renders query result rows as text in the requested format and writes them to the given path,
 * reporting the result as an Outcome. A destination that would overwrite the open local database
 * is refused before any work starts. Rendering and writing then run as one thread-pool job, and
 * the coroutine resumes with an exception pointer that is null on success; the status line is set
 * only in that case.
 */
#include "viewmodel/AppViewModel.h"

#include "models/AtomicFileWriter.h"
#include "models/TindleError.h"
#include "sql/ExportWriter.h"
#include "viewmodel/FailureText.h"
#include "viewmodel/ExportTargetPath.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace {

void writeAtomically(const QString &path, const QByteArray &bytes)
{
    AtomicFileWriter file(path);
    file.buffer() = bytes;
    file.commit();
}

} // namespace

Task<Outcome<>> AppViewModel::exportQueryRows(QStringList columns, QList<QStringList> rows, QueryExportFormat format,
                                     std::optional<SidebarItem> insertTarget, QString destinationPath)
{
    const std::optional<SavedConnection> connection = m_currentConnectionConfig;
    // The comparison is made for local connections only: with another location, filePath need not
    // name a file on this machine, so matching it against the destination would say nothing.
    if (connection && connection->location == SavedConnection::Location::local
        && ExportTargetPath::overwritesDatabaseFile(destinationPath, connection->filePath)) {
        co_return Outcome<>::failed(
            TindleError(exportTargetIsDatabaseCode,
                        QStringLiteral("Choose another file: ") + QFileInfo(destinationPath).fileName()
                            + QStringLiteral(" is the open database or one of its -wal, -shm or -journal files, "
                                             "and an export written there would destroy it."))
                .description());
    }

    // Not on the database's worker: a long write must not hold up the workspace's queries.
    // The failure comes back as it was thrown: the thread pool would wrap it in its own type.
    QFuture<std::exception_ptr> writing = QtConcurrent::run([columns, rows, format, insertTarget, destinationPath] {
        try {
            // Rendering happens inside the try too, so a failure there reaches the caller the same
            // way as a failed write.
            writeAtomically(destinationPath, renderExport(columns, rows, format, insertTarget).toUtf8());
        } catch (...) {
            return std::current_exception();
        }
        return std::exception_ptr();
    });
    if (const std::exception_ptr failure = co_await writing)
        co_return Outcome<>::failed(describe(failure));
    setStatusMessage(QStringLiteral("Exported results to ") + QFileInfo(destinationPath).fileName());
    co_return Outcome<>::done();
}
