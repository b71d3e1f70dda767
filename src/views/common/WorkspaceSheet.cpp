/*
 * Clears a workspace's leftover error once, when a sheet first shows, and relays each sheet's
 * shownFailureChanged, closing included, to one shared static object. A view behind the sheets can
 * listen there, then ask isShownInOpenSheet whether an open sheet already displays its error.
 */
#include "views/common/WorkspaceSheet.h"

#include "viewmodel/AppViewModel.h"
#include "views/common/ErrorAlert.h"

#include <algorithm>

WorkspaceSheet::WorkspaceSheet(QWidget *parent, AppViewModel *clearsErrorOf)
    : QDialog(parent), m_clearsErrorOf(clearsErrorOf)
{
    connect(this, &QDialog::finished, this, &WorkspaceSheet::shownFailureChanged);
    connect(this, &WorkspaceSheet::shownFailureChanged, failureNews(), &SheetFailureNews::shownFailureChanged);
}

SheetFailureNews *WorkspaceSheet::failureNews()
{
    static SheetFailureNews news;
    return &news;
}

bool WorkspaceSheet::isShownInOpenSheet(const QWidget *view, const QString &error)
{
    const QList<WorkspaceSheet *> sheets = view->window()->findChildren<WorkspaceSheet *>();
    return std::any_of(sheets.cbegin(), sheets.cend(), [&error](const WorkspaceSheet *sheet) {
        return sheet->isVisible() && ErrorAlert::isShownInPlace(sheet, error);
    });
}

WorkspaceSheet::~WorkspaceSheet() = default;

// Has an effect only before the first showing, since showEvent reads the pointer once.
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
