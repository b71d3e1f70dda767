/*
 * Declares a sheet that takes its text at construction; later changes to the table do not reach
 * it.
 */
#pragma once

#include "models/SidebarItem.h"
#include "models/TableDetails.h"
#include "views/structure/StructureSheet.h"

#include <QPointer>

class AppViewModel;
class QPushButton;
class ReadOnlyCodeView;

// The stored CREATE statement of a table or view, read-only, with Copy and Done.
class CreateStatementSheet : public StructureSheet {
    Q_OBJECT

public:
    CreateStatementSheet(AppViewModel *vm, const TableDetails &details, const SidebarItem &item,
                         QWidget *parent = nullptr);

    QPushButton *copyButton() const { return m_copy; }
    ReadOnlyCodeView *codeView() const { return m_code; }

    void copyStatement();

private:
    // Held weakly, so it becomes null if the view model is destroyed first.
    QPointer<AppViewModel> m_vm;
    // The text on display, kept for copying.
    QString m_shown;
    QPushButton *m_copy = nullptr;
    QPushButton *m_done = nullptr;
    ReadOnlyCodeView *m_code = nullptr;
};
