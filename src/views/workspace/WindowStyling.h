#pragma once

#include <QObject>
#include <QSize>

class QWidget;

// Restyles a workspace window each time it becomes the active window: the minimum size, and
// growing a window that has become smaller than it. The Settings window, sheets and windows
// that do not host our own content (message boxes, file dialogs) are left alone.
//
// The desktop keeps its own window frame and title, so of the title-bar styling only the size
// rules remain; window tabbing and toolbars do not exist for our windows on Linux.
class WindowStyling : public QObject {
    Q_OBJECT

public:
    static constexpr QSize minimumWorkspaceSize{1120, 620};

    explicit WindowStyling(QObject *parent = nullptr);

    // Marks a top-level window as showing our own content.
    static void markAsHostingWindow(QWidget *window);
    static bool isHostingWindow(const QWidget *window);
    // Window-modal dialogs with a parent are our sheets.
    static bool isSheet(const QWidget *window);

    // Applies the rules to `window` unless it is the Settings window, a sheet or not hosting.
    static void configureWorkspaceWindow(QWidget *window);

protected:
    // Installed on the application: watches every window activation.
    bool eventFilter(QObject *watched, QEvent *event) override;
};
