#include "views/query/SQLEditor.h"

#include "app/CommandCenter.h"
#include "views/query/SQLCompletion.h"
#include "views/query/SQLFindBar.h"
#include "views/query/SQLHighlighter.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>
#include <QVBoxLayout>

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

// Letters, digits and underscores only: a start of a name that needs no backticks yet.
bool isBareNameStart(const QString &text)
{
    for (QChar c : text) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('_'))
            return false;
    }
    return !text.isEmpty();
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

// ---- The text pane ----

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

void SQLEditor::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A theme change: the colours follow the new palette's lightness.
    if (event->type() == QEvent::PaletteChange)
        m_highlighter->setPalette(palette());
}

// ---- The editor ----

SQLEditor::SQLEditor(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sqlEditor"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_textView = new SQLTextView(this);
    m_findBar = new SQLFindBar(m_textView, this);
    layout->addWidget(m_findBar);
    layout->addWidget(m_textView, 1);
    setFocusProxy(m_textView);

    m_highlighter = new SQLHighlighter(m_textView->document(), m_textView->palette());

    m_completionModel = new QStringListModel(this);
    m_completer = new QCompleter(m_completionModel, this);
    m_completer->setWidget(m_textView);
    m_textView->setCompleter(m_completer);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setModelSorting(QCompleter::UnsortedModel);
    m_completer->popup()->setAccessibleName(tr("Completions"));
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this, &SQLEditor::insertChoice);

    connect(m_textView, &SQLTextView::tabPressed, this, &SQLEditor::complete);
    connect(m_textView, &SQLTextView::runPressed, this, &SQLEditor::runRequested);
    m_textView->setEscapeHandler([this] {
        if (!m_findBar->isVisible())
            return false;
        m_findBar->close();
        return true;
    });
    connect(m_textView->document(), &QTextDocument::contentsChange, this, &SQLEditor::editedAt);
}

QTextDocument *SQLEditor::document() const
{
    return m_textView->document();
}

QString SQLEditor::text() const
{
    return m_textView->toPlainText();
}

void SQLEditor::setText(const QString &text)
{
    // The same text again changes nothing: the caret, the undo history and the colours stay.
    if (text == m_textView->toPlainText())
        return;
    const int caret = m_textView->textCursor().position();
    m_pushing = true;
    m_textView->setPlainText(text);
    m_pushing = false;
    QTextCursor cursor = m_textView->textCursor();
    cursor.setPosition(std::min(caret, document()->characterCount() - 1));
    m_textView->setTextCursor(cursor);
    reportBlank();
}

bool SQLEditor::isBlank() const
{
    // Line by line from the top: a real query answers on its first line.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QString line = block.text();
        for (QChar c : line) {
            if (!c.isSpace())
                return false;
        }
    }
    return true;
}

void SQLEditor::setCompletions(const QStringList &names)
{
    m_completions = names;
}

void SQLEditor::focusAtEnd()
{
    m_textView->moveCursor(QTextCursor::End);
    m_textView->setFocus(Qt::OtherFocusReason);
}

bool SQLEditor::isColouringPending() const
{
    return m_highlighter->isColouringPending();
}

void SQLEditor::handleCommand(const QString &name)
{
    if (name == CommandNames::findInQuery)
        showFindBar(false);
    else if (name == CommandNames::replaceInQuery)
        showFindBar(true);
}

void SQLEditor::showFindBar(bool withReplace)
{
    m_findBar->open(withReplace);
}

void SQLEditor::editedAt(int position, int removed, int added)
{
    if (m_pushing)
        return;
    emit contentsEdited(position, removed, added);
    reportBlank();
    if (m_completer->popup()->isVisible())
        refreshOpenList();
}

void SQLEditor::reportBlank()
{
    const bool blank = isBlank();
    if (m_lastBlank != blank) {
        m_lastBlank = blank;
        emit blankChanged(blank);
    }
}

void SQLEditor::complete()
{
    const QTextCursor cursor = m_textView->textCursor();
    if (cursor.hasSelection())
        return;
    const QTextBlock block = cursor.block();
    const auto word = SQLCompletion::wordAt(block.text(), cursor.positionInBlock());
    if (!word || word->prefix.isEmpty())
        return;
    const QStringList candidates = SQLCompletion::matching(m_completions, word->prefix);
    if (candidates.isEmpty())
        return;
    if (candidates.size() == 1)
        return insertChoice(candidates.first());
    for (const QString &candidate : candidates) {
        if (candidate.compare(word->prefix, Qt::CaseInsensitive) == 0)
            return insertChoice(candidate);
    }
    const QString shared = SQLCompletion::commonPrefix(candidates);
    if (shared.size() > word->prefix.size() && (word->opensWithBacktick || isBareNameStart(shared))) {
        // Part of a name: inside the user's backticks the caret stays before the closing one.
        QString inserted = word->opensWithBacktick ? SQLCompletion::backticked(shared).chopped(1) : shared;
        QTextCursor edit(document());
        edit.setPosition(block.position() + word->start);
        edit.setPosition(block.position() + word->start + word->length, QTextCursor::KeepAnchor);
        edit.insertText(word->closesWithBacktick ? inserted + QLatin1Char('`') : inserted);
        if (word->closesWithBacktick)
            edit.movePosition(QTextCursor::PreviousCharacter);
        m_textView->setTextCursor(edit);
        return;
    }
    m_completionModel->setStringList(candidates);
    m_completer->setCompletionPrefix(QString());
    m_completer->popup()->setCurrentIndex(m_completer->completionModel()->index(0, 0));
    QRect at = m_textView->cursorRect();
    at.setWidth(m_completer->popup()->sizeHintForColumn(0) + m_completer->popup()->verticalScrollBar()->sizeHint().width());
    m_completer->complete(at);
}

void SQLEditor::refreshOpenList()
{
    const QTextCursor cursor = m_textView->textCursor();
    const auto word = SQLCompletion::wordAt(cursor.block().text(), cursor.positionInBlock());
    const QStringList candidates = word ? SQLCompletion::matching(m_completions, word->prefix) : QStringList();
    if (candidates.isEmpty()) {
        m_completer->popup()->hide();
        return;
    }
    m_completionModel->setStringList(candidates);
    m_completer->popup()->setCurrentIndex(m_completer->completionModel()->index(0, 0));
}

void SQLEditor::insertChoice(const QString &name)
{
    QTextCursor cursor = m_textView->textCursor();
    const QTextBlock block = cursor.block();
    const auto word = SQLCompletion::wordAt(block.text(), cursor.positionInBlock());
    if (word) {
        cursor.setPosition(block.position() + word->start);
        cursor.setPosition(block.position() + word->start + word->length, QTextCursor::KeepAnchor);
    }
    cursor.insertText(word ? SQLCompletion::insertionFor(name, *word) : SQLCompletion::insertionFor(name, {}));
    m_textView->setTextCursor(cursor);
}
