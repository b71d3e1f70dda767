#pragma once

#include <QList>
#include <QString>

class AppViewModel;
class QWidget;

// The question asked before a file closes (its tab, Close Current File, the window or Quit)
// while closing would lose what the user did: a transaction they began and have not ended, or
// a change still running. A running read loses nothing and is merely stopped, so it asks
// nothing.
namespace CloseConfirmation {

// "Close anyway" and "Cancel", the question's buttons.
QString closeAnywayTitle();
QString cancelTitle();

// Asks through the prompter when any of the workspaces would lose work; true when the close
// may go on (nothing to lose, or "Close anyway"), false when the user kept everything as it was.
bool mayClose(QWidget *parent, const QList<AppViewModel *> &workspaces);

} // namespace CloseConfirmation
