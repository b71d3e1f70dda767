/*
 * Joins the text view, find bar, highlighter and completer into one editor and passes their
 * signals on. An edit of the document arrives in editedAt, which reports it, then the blank state
 * if that changed, and then refreshes an open completion list. Tab leads to complete, which
 * inserts a single match, extends the word to what the matches share, or opens the list; a choice
 * from the list ends in insertChoice. Both read the word at the caret afresh, so no word position
 * is kept between calls. While setText runs, m_pushing silences editedAt.
 */
#include "views/query/SQLEditor.h"

#include "views/query/SQLCompletion.h"
#include "views/query/SQLFindBar.h"
#include "views/query/SQLHighlighter.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>
#include <QVBoxLayout>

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
    // Focus given to the editor as a whole lands in the text.
    setFocusProxy(m_textView);

    m_highlighter = new SQLHighlighter(m_textView->document(), m_textView->palette());

    m_completionModel = new QStringListModel(this);
    m_completer = new QCompleter(m_completionModel, this);
    m_completer->setWidget(m_textView);
    m_textView->setCompleter(m_completer);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    // The names arrive already sorted by the locale, an order the completer must not rely on for
    // its own lookup.
    m_completer->setModelSorting(QCompleter::UnsortedModel);
    m_completer->popup()->setAccessibleName(tr("Completions"));
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this, &SQLEditor::insertChoice);

    connect(m_textView, &SQLTextView::tabPressed, this, &SQLEditor::complete);
    connect(m_textView, &SQLTextView::runPressed, this, &SQLEditor::runRequested);
    // Answers true only when there was an open bar to close.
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
    // setPlainText fires contentsChange before it returns, so the flag must be up around it or the
    // new text would be reported as an edit.
    m_pushing = true;
    m_textView->setPlainText(text);
    m_pushing = false;
    QTextCursor cursor = m_textView->textCursor();
    // characterCount includes the final paragraph separator, so the last valid position is one
    // less: "abc" counts 4 and the caret may stand at 3 at most.
    cursor.setPosition(std::min(caret, document()->characterCount() - 1));
    m_textView->setTextCursor(cursor);
    // editedAt returned early during the push, so the blank state is checked here instead.
    reportBlank();
}

bool SQLEditor::isBlank() const
{
    // Character by character from the top, copying nothing: a real query answers at once.
    const QTextDocument *text = document();
    // The closing paragraph separator is counted too, but it is a space to isSpace, so an empty
    // document is blank.
    const int length = text->characterCount();
    for (int i = 0; i < length; ++i) {
        if (!text->characterAt(i).isSpace())
            return false;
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

void SQLEditor::handleCommand(MenuCommand command)
{
    switch (command) {
    case MenuCommand::find:
        showFindBar(false);
        break;
    case MenuCommand::replace:
        showFindBar(true);
        break;
    default:
        break;
    }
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
    // With the list open, typing or deleting narrows or widens it at once.
    if (m_completer->popup()->isVisible())
        refreshOpenList();
}

void SQLEditor::reportBlank()
{
    const bool blank = isBlank();
    // m_lastBlank starts without a value, which differs from both answers, so the first call
    // reports whatever it finds.
    if (m_lastBlank != blank) {
        m_lastBlank = blank;
        emit blankChanged(blank);
    }
}

void SQLEditor::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A theme change: the colours follow the new palette's lightness.
    if (event->type() == QEvent::PaletteChange)
        m_highlighter->setPalette(palette());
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
    // A single match needs no list and goes in as a whole name.
    if (candidates.size() == 1)
        return insertChoice(candidates.first());
    // A name typed in full wins over longer ones: with "id" and "id_type" on offer, "id" is
    // completed as it stands instead of opening the list.
    for (const QString &candidate : candidates) {
        if (candidate.compare(word->prefix, Qt::CaseInsensitive) == 0)
            return insertChoice(candidate);
    }
    const QString shared = SQLCompletion::commonPrefix(candidates);
    // Extends the word only if that adds letters. Without an opening quote the shared part must
    // also be writable bare, since a name cut short cannot be given its closing quote yet;
    // otherwise the list opens.
    if (shared.size() > word->prefix.size() && (word->opensWithQuote || SQLCompletion::startsBareName(shared))) {
        // Part of a name: inside the user's quotes the caret stays before the closing one.
        QString inserted = word->opensWithQuote ? SQLCompletion::quoted(shared, word->quote).chopped(1) : shared;
        // A cursor on the whole word, so typed letters take the candidates' case as well. For `us`
        // and the shared part "user_" the line gets `user_` with the caret before the last
        // backtick, and the next Tab goes on from there.
        QTextCursor edit(document());
        edit.setPosition(block.position() + word->start);
        edit.setPosition(block.position() + word->start + word->length, QTextCursor::KeepAnchor);
        edit.insertText(word->closesWithQuote ? inserted + word->quote : inserted);
        if (word->closesWithQuote)
            edit.movePosition(QTextCursor::PreviousCharacter);
        m_textView->setTextCursor(edit);
        return;
    }
    // The model holds nothing but the matches, so the completer gets an empty prefix and filters
    // none of them out.
    m_completionModel->setStringList(candidates);
    m_completer->setCompletionPrefix(QString());
    m_completer->popup()->setCurrentIndex(m_completer->completionModel()->index(0, 0));
    QRect at = m_textView->cursorRect();
    // Wide enough for the entries and a scroll bar beside them.
    at.setWidth(m_completer->popup()->sizeHintForColumn(0) + m_completer->popup()->verticalScrollBar()->sizeHint().width());
    m_completer->complete(at);
}

void SQLEditor::refreshOpenList()
{
    // Unlike complete, this does not touch the text, even when one match is left: the user is
    // still typing.
    const QTextCursor cursor = m_textView->textCursor();
    const auto word = SQLCompletion::wordAt(cursor.block().text(), cursor.positionInBlock());
    const QStringList candidates = word ? SQLCompletion::matching(m_completions, word->prefix) : QStringList();
    // No word at the caret, or no name for it any more, closes the list.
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
    // The word may have grown since the list opened, so its bounds are taken now, not from the
    // time of the Tab.
    const auto word = SQLCompletion::wordAt(block.text(), cursor.positionInBlock());
    // Selecting the word makes insertText replace it; without a word the name goes in at the
    // caret.
    if (word) {
        cursor.setPosition(block.position() + word->start);
        cursor.setPosition(block.position() + word->start + word->length, QTextCursor::KeepAnchor);
    }
    cursor.insertText(word ? SQLCompletion::insertionFor(name, *word) : SQLCompletion::insertionFor(name, {}));
    m_textView->setTextCursor(cursor);
}
