#pragma once

#include <QString>

#include <optional>

// Progress of one export of all rows of a table or view to a file.
struct TableExportProgress {
    enum class Phase { preparing, loadingRows, writingFile };

    QString tableName;
    QString outputFileName;
    Phase phase = Phase::preparing;
    qint64 loadedRows = 0;
    std::optional<qint64> totalRows;

    // Every value shares one identity, so the progress sheet stays the same sheet throughout.
    static QString id() { return QStringLiteral("table-export-progress"); }
    QString statusText() const;

    friend bool operator==(const TableExportProgress &, const TableExportProgress &) = default;
};
