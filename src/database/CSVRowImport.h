#pragma once

#include "models/CSVImportDocument.h"
#include "models/CSVImportOptions.h"
#include "models/SidebarItem.h"

#include <QList>
#include <QString>

#include <optional>

// The rows of a CSV document to write into one table, as the view model checked and mapped
// them. The document's storage is shared, not copied.
struct CSVRowImport {
    struct Column {
        int csvIndex = 0;
        QString name;
        bool nullable = false;
    };
    // How many rows the write left in the table, told apart by the table's growth.
    struct Counts {
        int inserted = 0;
        int skipped = 0;
        int replaced = 0;
        friend bool operator==(const Counts &, const Counts &) = default;
    };

    CSVImportDocument document;
    QList<qsizetype> rows; // data records, in file order
    QList<Column> columns;
    SidebarItem target;
    CSVImportOptions options;
    int batchSize = 1;

    // The value written for one field; none means NULL. A field reading "NULL" stays that text.
    std::optional<QString> fieldValue(qsizetype record, const Column &column) const;
};
