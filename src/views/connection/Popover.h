#pragma once

class QFrame;
class QString;
class QWidget;

// The screen's popovers: a popup frame that closes when the user clicks outside it or
// presses Escape, and is deleted once closed.
namespace Popover {

// `name` is what a screen reader announces as the popover opens: its title or its purpose.
QFrame *make(QWidget *anchor, const char *objectName, const QString &name);
// Shows the frame above the anchor, pointing down at it, or below when there is no room.
void show(QFrame *frame, QWidget *anchor);

} // namespace Popover
