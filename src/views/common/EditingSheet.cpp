/*
 * Leads Ctrl+Return from the sheet and from its registered fields to submit(), and awaits the
 * write as a coroutine with the busy flag set.
 */
#include "views/common/EditingSheet.h"

#include "viewmodel/AppViewModel.h"
#include "views/common/EditorText.h"

#include <QKeyEvent>

EditingSheet::EditingSheet(AppViewModel *vm, QWidget *parent) : WorkspaceSheet(parent, vm), m_vm(vm) {}

void EditingSheet::submitsFrom(QWidget *field)
{
    field->installEventFilter(this);
}

Task<> EditingSheet::runSubmission(Task<Outcome<>> submission)
{
    m_isSubmitting = true;
    updateControls();
    // A refusal is shown by the workspace from errorMessage; a workspace that went away while
    // the write ran leaves nothing to report here.
    const Outcome<> saved = co_await submission;
    // Cleared on failure as well, so a sheet that stays open can be submitted again.
    m_isSubmitting = false;
    updateControls();
    if (saved.ok())
        accept();
}

void EditingSheet::keyPressEvent(QKeyEvent *event)
{
    if (EditorText::isSubmitKey(event)) {
        event->accept();
        submit();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool EditingSheet::eventFilter(QObject *watched, QEvent *event)
{
    // Qt may offer a key as a ShortcutOverride first; accepting it keeps a shortcut from taking
    // the key. Only the KeyPress submits, or one press would do so twice.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (EditorText::isSubmitKey(key)) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                submit();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
