#include "viewmodel/AppViewModel.h"

#include "models/TindleError.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace {

// Renders first, so a refused render leaves any earlier file untouched, then replaces the file
// in one step.
void writeRenderedRows(const QStringList &columns, const QList<QStringList> &rows, QueryExportFormat format,
                       const std::optional<SidebarItem> &insertTarget, const QString &destinationPath)
{
    const QByteArray bytes = AppViewModel::renderExport(columns, rows, format, insertTarget).toUtf8();
    QSaveFile file(destinationPath);
    const auto fail = [&file, &destinationPath] {
        throw TindleError(QStringLiteral("QFileDevice"), int(file.error()),
                          QStringLiteral("Could not write %1: %2")
                              .arg(QFileInfo(destinationPath).fileName(), file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail();
    if (file.write(bytes) != bytes.size())
        fail();
    if (!file.commit())
        fail();
}

} // namespace

Task<> AppViewModel::exportRowsToFile(QStringList columns, QList<QStringList> rows, QueryExportFormat format,
                                      std::optional<SidebarItem> insertTarget, QString destinationPath)
{
    // Rendering a large page and writing it must not hold the window; the rows are a copy.
    // The failure travels as a value: the pool would wrap it in an exception of its own.
    QFuture<std::exception_ptr> writing = QtConcurrent::run([=]() -> std::exception_ptr {
        try {
            writeRenderedRows(columns, rows, format, insertTarget, destinationPath);
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    });
    const std::exception_ptr failure = co_await writing;
    if (failure)
        std::rethrow_exception(failure);
    setStatusMessage(QStringLiteral("Exported results to ") + QFileInfo(destinationPath).fileName());
}
