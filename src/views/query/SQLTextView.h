#pragma once

#include <QPlainTextEdit>

#include <functional>

class QCompleter;

// The text pane of the SQL editor: plain text whose Tab completes and whose Ctrl+Return runs;
// neither ever inserts anything.
class SQLTextView : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit SQLTextView(QWidget *parent = nullptr);

    // While its list is open, the keys that choose or dismiss go to the list, not the text.
    void setCompleter(QCompleter *completer);
    // Escape is the text's only while `handled` answers true (a bar to close); else it goes on.
    void setEscapeHandler(std::function<bool()> handled);

signals:
    void tabPressed();
    void runPressed();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool isListKey(QKeyEvent *event) const;

    QCompleter *m_completer = nullptr;
    std::function<bool()> m_escapeHandler;
};
