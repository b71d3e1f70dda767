#pragma once

#include "app/MenuCommand.h"
#include "views/query/SQLTextView.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class QCompleter;
class QStringListModel;
class QTextDocument;
class SQLFindBar;
class SQLHighlighter;

// The SQL editor of the query workspace: a find and replace bar over the text, colouring as the
// user types, Tab completion of names and Ctrl+Return to run.
//
// Its document is the live text of the query: edits are reported by position (contentsEdited),
// never as a copy of the whole text; text() copies it out only when asked.
class SQLEditor : public QWidget {
    Q_OBJECT

public:
    explicit SQLEditor(QWidget *parent = nullptr);

    SQLTextView *textView() const { return m_textView; }
    SQLFindBar *findBar() const { return m_findBar; }
    QCompleter *completer() const { return m_completer; }
    QTextDocument *document() const;

    // The whole text, copied out now.
    QString text() const;
    // Replaces the text (a tab switched, a query opened): the caret keeps its place as far as
    // the new text reaches, colours are applied at once and no contentsEdited is reported.
    void setText(const QString &text);

    // Whether the text is empty once whitespace and line breaks are dropped.
    bool isBlank() const;

    // The names Tab completes: tables, views and columns. Keywords are never offered.
    void setCompletions(const QStringList &names);

    // Gives the editor the keyboard with the caret at the end of the text.
    void focusAtEnd();

    // Whether lines after the last edit still wait for their colours.
    bool isColouringPending() const;

public slots:
    // The find and replace commands of the menus open the bar; others are not the editor's.
    void handleCommand(MenuCommand command);
    void showFindBar(bool withReplace);

signals:
    // Ctrl+Return (or Ctrl+Enter) in the text.
    void runRequested();
    // Every edit of the text other than setText, where it happened (UTF-16 positions).
    void contentsEdited(int position, int removed, int added);
    // Whether the text is blank, each time that answer changes (and once at first).
    void blankChanged(bool isBlank);

protected:
    void changeEvent(QEvent *event) override;

private:
    void complete();
    void insertChoice(const QString &name);
    void reportBlank();
    void editedAt(int position, int removed, int added);
    void refreshOpenList();

    SQLTextView *m_textView;
    SQLFindBar *m_findBar;
    SQLHighlighter *m_highlighter;
    QCompleter *m_completer;
    QStringListModel *m_completionModel;
    QStringList m_completions;
    std::optional<bool> m_lastBlank;
    bool m_pushing = false;
};
