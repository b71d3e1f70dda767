#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPalette>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>

// Colours SQL one block (line) at a time, reading quotes and comments as SQLite reads them:
// '' inside a string is a quote, a backslash escapes nothing, and a comment hides every quote
// in it. What a block ends inside (a string, a block comment, a quoted name) is its block state,
// so an edit re-colours its own line and only as many following lines as it changes.
//
// Colours, later ones winning where they meet: keywords, function names before "(", string
// literals, numbers (also inside strings), comments, and backticked names (also inside strings
// and comments).
class SQLHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    // What a line ends inside; the state the next line starts in.
    enum State { code = 0, inString, inBlockComment, inBacktickName, inDoubleQuotedName, inBracketName };

    enum class Role { keyword, function, string, number, comment, backtickName };

    explicit SQLHighlighter(QTextDocument *document, const QPalette &palette);

    // The colour of a role for a palette: a dark base gives the lighter shades.
    static QColor colorFor(Role role, const QPalette &palette);

    // Re-colours everything in the colours of `palette` (a theme change).
    void setPalette(const QPalette &palette);

    // Whether lines after an edit still wait for their colours. An edit that changes what many
    // following lines start in (an opened quote) colours them in slices between events, so
    // one keystroke never holds the window for the rest of a long script.
    bool isColouringPending() const;

protected:
    void highlightBlock(const QString &text) override;

private:
    void beginEditPass(int from, int removed, int added);
    void endEditPass();
    void continueColouring();
    void keepBlockAsItWas();
    int colourCode(const QString &text, int from, int &state);
    void colourNumbers(const QString &text, int from, int to);
    void colourBacktickPairs(const QString &text, int from, int to);
    void colourSegment(const QString &text, int from, int to, Role role);

    QTextCharFormat m_formats[6];
    // The pass an edit started: blocks from m_passEnd on are the ones the edit's change of state
    // carries into, coloured only while the pass is within its time slice.
    QElapsedTimer m_passClock;
    int m_passEnd = 0;
    // Starts of the blocks that wait for their colours, kept in step with edits by the cursors.
    QList<QTextCursor> m_waiting;
    QTimer m_continue;
};
