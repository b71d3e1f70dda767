#include "views/query/SQLTextView.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>

namespace {

bool isReturn(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Ctrl with Return, or with the keypad's Enter (which also carries the keypad modifier).
bool isRunKey(const QKeyEvent *key)
{
    return isReturn(key) && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

bool isPlainTab(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Tab && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Re-colouring the line being typed in joins its whole line to the edit, and the plain-text
// layout reads such a change as reaching into the lines after it (it counts removed and added
// characters as one run), so every keystroke would repaint the whole view. A change whose new
// text lies within one line, with no line added or removed, is given to it as that line's alone.
class LineConfinedLayout : public QPlainTextDocumentLayout {
public:
    explicit LineConfinedLayout(QTextDocument *document)
        : QPlainTextDocumentLayout(document), m_blockCount(document->blockCount())
    {
    }

    void documentChanged(int from, int removed, int added) override
    {
        QTextDocument *document = this->document();
        if (removed > 0 && added > 0 && document->blockCount() == m_blockCount
            && document->findBlock(from) == document->findBlock(from + added - 1)) {
            QPlainTextDocumentLayout::documentChanged(from, 0, added);
            return;
        }
        m_blockCount = document->blockCount();
        QPlainTextDocumentLayout::documentChanged(from, removed, added);
    }

private:
    int m_blockCount;
};

} // namespace

SQLTextView::SQLTextView(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("sqlText"));
    auto *text = new QTextDocument(this);
    text->setDocumentLayout(new LineConfinedLayout(text));
    setDocument(text);
    setAccessibleName(tr("SQL editor"));
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(false);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    document()->setDocumentMargin(8);
}

void SQLTextView::setCompleter(QCompleter *completer)
{
    m_completer = completer;
}

void SQLTextView::setEscapeHandler(std::function<bool()> handled)
{
    m_escapeHandler = std::move(handled);
}

bool SQLTextView::isListKey(QKeyEvent *event) const
{
    if (!m_completer || !m_completer->popup()->isVisible())
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        return false;
    }
}

bool SQLTextView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Ctrl+Return in the text is the editor's: it runs through runRequested, so the menu's
        // shortcut for the same command does not fire a second time.
        auto *key = static_cast<QKeyEvent *>(event);
        if (isRunKey(key)) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Left unaccepted, the open list takes it as its choice or dismissal.
        if (isListKey(key)) {
            event->ignore();
            return true;
        }
        // Before the focus chain sees it: a plain Tab completes and never inserts or moves focus.
        if (isPlainTab(key)) {
            emit tabPressed();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void SQLTextView::keyPressEvent(QKeyEvent *event)
{
    if (isRunKey(event)) {
        emit runPressed();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_escapeHandler
        && m_escapeHandler()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
