/*
 * Enforces the minimum size of workspace windows from an event filter that acts whenever a
 * top-level window is activated. A window takes part only once markAsHostingWindow has set a
 * dynamic property on it, and configureWorkspaceWindow turns the others away before it touches any
 * size.
 */
#include "views/workspace/WindowStyling.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace {
const char *const hostingProperty = "tindleHostingWindow";
}

WindowStyling::WindowStyling(QObject *parent) : QObject(parent) {}

void WindowStyling::markAsHostingWindow(QWidget *window)
{
    window->setProperty(hostingProperty, true);
}

bool WindowStyling::isHostingWindow(const QWidget *window)
{
    // A window that was never marked has an invalid property value, which reads as false.
    return window && window->property(hostingProperty).toBool();
}

bool WindowStyling::isSheet(const QWidget *window)
{
    return window && window->parentWidget() && window->windowModality() == Qt::WindowModal;
}

void WindowStyling::configureWorkspaceWindow(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    if (window->windowTitle() == QLatin1String("Settings"))
        return;
    if (isSheet(window))
        return;
    if (!isHostingWindow(window))
        return;

    // Read the size before the minimum is set: setting it would already clamp the window
    // and hide whether it had become too small.
    const QSize size = window->size();
    // Width and height grow independently: 1000 x 700 becomes 1120 x 700, and a window that meets
    // both minimums keeps its size.
    window->setMinimumSize(minimumWorkspaceSize);
    if (size.width() < minimumWorkspaceSize.width() || size.height() < minimumWorkspaceSize.height())
        window->resize(std::max(minimumWorkspaceSize.width(), size.width()),
                       std::max(minimumWorkspaceSize.height(), size.height()));
}

bool WindowStyling::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow())
            configureWorkspaceWindow(widget);
    }
    return QObject::eventFilter(watched, event);
}
