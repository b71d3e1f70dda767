#pragma once

#include "viewmodel/Outcome.h"

#include "views/common/WorkspaceSheet.h"

#include <QPointer>

class AppViewModel;

// What the row editor and the single-value editor have in common: the view model's error text
// is cleared when the sheet first shows (an earlier error is not this sheet's), Ctrl+Return
// submits from the sheet and from inside its fields, Escape cancels, and a submission keeps the
// sheet busy until its callback answers, closing it when that answers done.
class EditingSheet : public WorkspaceSheet {
    Q_OBJECT

public:
    bool isSubmitting() const { return m_isSubmitting; }
    // What the confirming button and Ctrl+Return do.
    virtual Task<> submit() = 0;

protected:
    EditingSheet(AppViewModel *vm, QWidget *parent);

    // Ctrl+Return in `field` submits the sheet instead of reaching the field.
    void submitsFrom(QWidget *field);
    // Busy until `submission` answers; then closes the sheet when it saved.
    Task<> runSubmission(Task<Outcome<>> submission);
    // The controls that follow isSubmitting.
    virtual void updateControls() = 0;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<AppViewModel> m_vm;

private:
    bool m_isSubmitting = false;
};
