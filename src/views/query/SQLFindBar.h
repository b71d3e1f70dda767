#pragma once

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The SQL editor's find and replace bar: a find field with Previous and Next, and in its replace
// form a replace field with Replace and Replace All. Searches ignore case, wrap around and start
// as the user types; Return finds the next match, Shift+Return the previous, Escape closes the
// bar and gives the keyboard back to the editor.
class SQLFindBar : public QWidget {
    Q_OBJECT

public:
    explicit SQLFindBar(QPlainTextEdit *editor, QWidget *parent = nullptr);

    // Shows the bar, in its replace form when asked, with the keyboard in the find field. A
    // selection within one line becomes the text to find.
    void open(bool withReplace);
    void close();

    QLineEdit *findField() const { return m_findField; }
    QLineEdit *replaceField() const { return m_replaceField; }

    // Selects the next (or previous) match after (before) the selection; false when there is none.
    bool findNext(bool backwards = false);
    // Replaces the selected match, if the selection is one, and selects the next.
    void replaceCurrent();
    // Replaces every match as one undoable step; answers how many.
    int replaceAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPlainTextEdit *m_editor;
    QLineEdit *m_findField;
    QLineEdit *m_replaceField;
    QWidget *m_replaceButtons;
};
