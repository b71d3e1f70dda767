#pragma once

#include "views/common/SingleNameSheet.h"

// The sheet of "Duplicate Table…" and "Copy Schema…": a new table name, proposed from the
// source's name and selected. The confirming button is enabled when the trimmed name is not
// empty and is not the source's name; pressing it reports the trimmed name and closes the sheet.
class DuplicateTableSidebarSheet : public SingleNameSheet {
    Q_OBJECT

public:
    DuplicateTableSidebarSheet(const QString &title, const QString &subtitle, const QString &submitTitle,
                               const QString &currentName, const QString &suggestedName, QWidget *parent = nullptr);
};
