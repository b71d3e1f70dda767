#pragma once

#include <QString>

class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The pieces sheets share: the header bar with its title, subtitle, "Cancel" and
// confirming button, the error banner, and the dividers between the parts.
namespace SheetParts {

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

struct Layout {
    QVBoxLayout *column = nullptr;
    Header header;
};

// Lays the dialog out as one column without margins: the header bar, a divider, and then
// whatever the caller adds to `column`.
Layout layout(QDialog *dialog, const QString &title, const QString &subtitle, const QString &confirmTitle);

struct Banner {
    QWidget *bar = nullptr;
    QLabel *text = nullptr;
};

// The error banner under a sheet's header: a warning sign and the error's text, selectable so
// it can be copied, on a faint red ground. It is shown with no text; the sheet fills and hides it.
Banner errorBanner(QWidget *parent);

// A small caption above a field, in the secondary colour.
QLabel *caption(const QString &text, QWidget *parent, bool semibold = false);

} // namespace SheetParts
