#include "viewmodel/TableExportProgress.h"

#include <QLocale>

QString TableExportProgress::statusText() const
{
    const QChar ellipsis(0x2026);
    const QLocale locale;
    switch (phase) {
    case Phase::preparing:
        return QStringLiteral("Preparing export from ") + tableName + ellipsis;
    case Phase::loadingRows:
        // "rows" for every count: the line is a running counter, not a sentence about one row.
        if (totalRows)
            return QStringLiteral("Loaded ") + locale.toString(qlonglong(loadedRows)) + QStringLiteral(" of ")
                   + locale.toString(qlonglong(*totalRows)) + QStringLiteral(" rows");
        return QStringLiteral("Loaded ") + locale.toString(qlonglong(loadedRows)) + QStringLiteral(" rows");
    case Phase::writingFile:
        return QStringLiteral("Writing ") + outputFileName + ellipsis;
    }
    return {};
}
