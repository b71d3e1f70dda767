#pragma once

#include "models/SidebarItem.h"
#include "viewmodel/Task.h"

#include <QPointer>
#include <QStringList>

class AppViewModel;
class QWidget;

// The question before an edit of a row whose changed columns other tables' keys refer to with
// an ON UPDATE action: it says which rows the new values reach, as the deletes' questions do.
namespace KeyUpdateQuestion {

// Whether the edit of `columns` of a row of `item` may go on: true at once when no key refers
// to them with an action; otherwise the user's answer. False when the user cancelled, the
// schema could not be read (the workspace shows why) or the workspace went.
Task<bool> confirm(QPointer<QWidget> parent, QPointer<AppViewModel> vm, SidebarItem item, QStringList columns);

} // namespace KeyUpdateQuestion
