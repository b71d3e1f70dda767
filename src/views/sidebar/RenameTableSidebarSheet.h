#pragma once

#include "views/common/SingleNameSheet.h"

// The "Rename Table" sheet: one text field holding the table's name. "Rename" is enabled when
// the trimmed text is not empty and differs from the present name; pressing it reports the
// trimmed name and closes the sheet.
class RenameTableSidebarSheet : public SingleNameSheet {
    Q_OBJECT

public:
    explicit RenameTableSidebarSheet(const QString &currentName, QWidget *parent = nullptr);
};
