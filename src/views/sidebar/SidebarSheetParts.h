#pragma once

#include <QString>

class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// The pieces the sidebar's sheets share: the header bar with its title, subtitle, "Cancel" and
// confirming button, and the dividers between the parts.
namespace SidebarSheetParts {

// A push button that never becomes a dialog's default, so Return in a text field of the sheet
// presses nothing.
QPushButton *button(const QString &text, QWidget *parent);

struct Header {
    QWidget *bar = nullptr;
    QLabel *title = nullptr;
    QLabel *subtitle = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *confirm = nullptr;
};

// The header bar; "Cancel" rejects the dialog (as Escape does). Title and subtitle are plain
// text, since the subtitle may carry a table name.
Header header(QDialog *dialog, const QString &title, const QString &subtitle, const QString &confirmTitle);

QFrame *divider(QWidget *parent);

// A small caption above a field, in the secondary colour.
QLabel *caption(const QString &text, QWidget *parent, bool semibold = false);

} // namespace SidebarSheetParts
