#include "views/workspace/SettingsWindow.h"

#include "views/common/AccessibleRole.h"
#include "views/workspace/SettingsView.h"
#include "views/workspace/WindowStyling.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

SettingsWindow::SettingsWindow(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    // A window of its own to a screen reader, not a piece of another.
    AccessibleRole::install(QString::fromLatin1(staticMetaObject.className()), QAccessible::Dialog);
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

void SettingsWindow::keyPressEvent(QKeyEvent *event)
{
    // Keys a control uses itself (an open list's Escape) never arrive here.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool escape = event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier;
    const bool closeKey = event->key() == Qt::Key_W && modifiers == Qt::ControlModifier;
    if (escape || closeKey) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
