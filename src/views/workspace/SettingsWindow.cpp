#include "views/workspace/SettingsWindow.h"

#include "views/workspace/SettingsView.h"
#include "views/workspace/WindowStyling.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// A plain widget is announced as a mere piece of its window; this one is a window of its own.
QAccessibleInterface *settingsWindowAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("SettingsWindow"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Dialog);
    return nullptr;
}

} // namespace

SettingsWindow::SettingsWindow(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    static const bool accessibleWindowInstalled = [] {
        QAccessible::installFactory(settingsWindowAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleWindowInstalled);
    setWindowTitle(QStringLiteral("Settings"));
    setObjectName(QStringLiteral("settingsWindow"));
    // Shows our own content like the workspace window; its title keeps it out of the
    // workspace window's styling.
    WindowStyling::markAsHostingWindow(this);
    setAttribute(Qt::WA_QuitOnClose, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new SettingsView(this);
    layout->addWidget(m_view);
    setFixedSize(contentSize);
}

void SettingsWindow::present()
{
    setFixedSize(contentSize);
    QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(0, 0), contentSize);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
    raise();
    activateWindow();
}
