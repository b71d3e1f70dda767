#pragma once

#include <QDialog>

class QFont;
class QPlainTextEdit;

// The keyboard of the query workspace's sheets: Escape cancels (QDialog's own), Ctrl+Return
// submits, and plain Return presses nothing, since no button of these sheets is a default.
class QuerySheet : public QDialog {
    Q_OBJECT

public:
    using QDialog::QDialog;

protected:
    // Ctrl+Return / Ctrl+Enter; does nothing unless the sheet has a primary action.
    virtual void submit() {}
    void keyPressEvent(QKeyEvent *event) override;

    // A read-only, selectable box of monospaced text (SQL, cell values): plain text by nature.
    static QPlainTextEdit *textBox(const QString &text, QWidget *parent);
    static QFont withPixelSize(QFont font, int pixels, QFont::Weight weight = QFont::Normal);
};
