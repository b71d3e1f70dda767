#include "views/connection/Popover.h"

#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace Popover {

QFrame *make(QWidget *anchor, const char *objectName, const QString &name)
{
    auto *frame = new QFrame(anchor, Qt::Popup);
    frame->setObjectName(QString::fromLatin1(objectName));
    frame->setAccessibleName(name);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    // The click that closes a popover by landing on its own button must not reopen it.
    frame->setAttribute(Qt::WA_NoMouseReplay);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    // A popup is a window of its own: it takes the screen's palette and font only when asked.
    frame->setAttribute(Qt::WA_WindowPropagation);
    frame->setAutoFillBackground(true);
    frame->setBackgroundRole(QPalette::Window);
    return frame;
}

void show(QFrame *frame, QWidget *anchor)
{
    frame->adjustSize();
    const QSize size = frame->size();
    const QPoint top = anchor->mapToGlobal(QPoint(anchor->width() / 2, 0));
    const QPoint bottom = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
    QRect available;
    if (QScreen *screen = anchor->screen())
        available = screen->availableGeometry();
    QPoint position(top.x() - size.width() / 2, top.y() - size.height() - 6);
    if (available.isValid() && position.y() < available.top())
        position.setY(bottom.y() + 6);
    if (available.isValid()) {
        position.setX(std::clamp(position.x(), available.left(), std::max(available.left(), available.right() - size.width())));
    }
    frame->move(position);
    frame->show();
}

} // namespace Popover
