#include "views/common/WorkspaceSheet.h"

#include "viewmodel/AppViewModel.h"

WorkspaceSheet::WorkspaceSheet(QWidget *parent, AppViewModel *clearsErrorOf)
    : QDialog(parent), m_clearsErrorOf(clearsErrorOf)
{
}

WorkspaceSheet::~WorkspaceSheet() = default;

void WorkspaceSheet::clearErrorWhenShown(AppViewModel *vm) { m_clearsErrorOf = vm; }

void WorkspaceSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (m_clearsErrorOf)
        m_clearsErrorOf->setErrorMessage(std::nullopt);
    firstShown();
}
