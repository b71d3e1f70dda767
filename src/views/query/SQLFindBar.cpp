/*
 * Searches and replaces directly in the editor it is given, with the editor's own text cursor as
 * the only record of where the search stands. A match is shown by selecting it, and the next
 * search starts from that selection, so moving the caret by hand moves the search too. Typing, the
 * buttons and Return all lead to findNext or replaceCurrent, while replaceAll walks the document
 * with its own cursors. Key presses in the two fields are caught by eventFilter before the fields
 * see them; Escape pressed elsewhere in the bar reaches keyPressEvent.
 */
#include "views/query/SQLFindBar.h"

#include "views/common/AccessibleRole.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>

namespace {

QPushButton *barButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    // A click leaves the keyboard where it was, so the user can go on typing in the field; Tab
    // still reaches the button.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

SQLFindBar::SQLFindBar(QPlainTextEdit *editor, QWidget *parent) : QWidget(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("sqlFindBar"));
    AccessibleRole::install(QStringLiteral("SQLFindBar"), QAccessible::ToolBar);
    setAccessibleName(tr("Find and Replace"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    m_findField = new QLineEdit(this);
    m_findField->setObjectName(QStringLiteral("findField"));
    m_findField->setPlaceholderText(tr("Find"));
    m_findField->setAccessibleName(tr("Find"));
    m_findField->setClearButtonEnabled(true);
    auto *previous = barButton(tr("Previous"), this);
    previous->setObjectName(QStringLiteral("findPrevious"));
    auto *next = barButton(tr("Next"), this);
    next->setObjectName(QStringLiteral("findNext"));
    auto *done = barButton(tr("Done"), this);
    done->setObjectName(QStringLiteral("findDone"));
    grid->addWidget(m_findField, 0, 0);
    auto *findButtons = new QHBoxLayout;
    findButtons->setSpacing(6);
    findButtons->addWidget(previous);
    findButtons->addWidget(next);
    findButtons->addWidget(done);
    grid->addLayout(findButtons, 0, 1);

    // The replace row lines up with the find row: fields over fields, buttons over buttons.
    m_replaceField = new QLineEdit(this);
    m_replaceField->setObjectName(QStringLiteral("replaceField"));
    m_replaceField->setPlaceholderText(tr("Replace"));
    m_replaceField->setAccessibleName(tr("Replace"));
    // One widget around both buttons lets open show or hide them together.
    m_replaceButtons = new QWidget(this);
    auto *replaceButtons = new QHBoxLayout(m_replaceButtons);
    replaceButtons->setContentsMargins(0, 0, 0, 0);
    replaceButtons->setSpacing(6);
    auto *replace = barButton(tr("Replace"), m_replaceButtons);
    replace->setObjectName(QStringLiteral("replaceOne"));
    auto *replaceAllButton = barButton(tr("Replace All"), m_replaceButtons);
    replaceAllButton->setObjectName(QStringLiteral("replaceAll"));
    replaceButtons->addWidget(replace);
    replaceButtons->addWidget(replaceAllButton);
    replaceButtons->addStretch(1);
    grid->addWidget(m_replaceField, 1, 0);
    grid->addWidget(m_replaceButtons, 1, 1);
    grid->setColumnStretch(0, 1);

    connect(previous, &QPushButton::clicked, this, [this] { findNext(true); });
    connect(next, &QPushButton::clicked, this, [this] { findNext(false); });
    connect(done, &QPushButton::clicked, this, &SQLFindBar::close);
    connect(replace, &QPushButton::clicked, this, &SQLFindBar::replaceCurrent);
    connect(replaceAllButton, &QPushButton::clicked, this, &SQLFindBar::replaceAll);
    // Searching as the user types: each keystroke looks again from where the match began.
    connect(m_findField, &QLineEdit::textEdited, this, [this] {
        // A forward search starts after the selection, so the cursor is first drawn back to the
        // start of the match. With "a" selected at 5, typing "b" looks for "ab" from 5; from the
        // end of the selection it would miss the one at 5.
        QTextCursor from = m_editor->textCursor();
        from.setPosition(from.selectionStart());
        m_editor->setTextCursor(from);
        findNext(false);
    });
    m_findField->installEventFilter(this);
    m_replaceField->installEventFilter(this);
    // The bar stays hidden until open is called.
    hide();
}

void SQLFindBar::open(bool withReplace)
{
    const QTextCursor selection = m_editor->textCursor();
    // The block of the caret and the block of the anchor must be the same; a selection over
    // several lines leaves the earlier search text in the field.
    if (selection.hasSelection() && selection.block() == m_editor->document()->findBlock(selection.anchor()))
        m_findField->setText(selection.selectedText());
    m_replaceField->setVisible(withReplace);
    m_replaceButtons->setVisible(withReplace);
    show();
    m_findField->setFocus(Qt::ShortcutFocusReason);
    // Typing then replaces the old search text. setText above does not emit textEdited, so opening
    // the bar starts no search and moves no caret.
    m_findField->selectAll();
}

void SQLFindBar::close()
{
    // Asked before hide(), because hiding the bar takes the focus away from its fields.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    if (hadFocus || !m_editor->hasFocus())
        m_editor->setFocus(Qt::OtherFocusReason);
}

bool SQLFindBar::findNext(bool backwards)
{
    const QString needle = m_findField->text();
    if (needle.isEmpty())
        return false;
    QTextDocument *document = m_editor->document();
    // Without FindCaseSensitively the search ignores case, which replaceCurrent relies on when it
    // compares the selection.
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    // Forward it looks from the end of the current selection, backwards from its start, so the
    // match already selected is not found again at once.
    QTextCursor found = document->find(needle, m_editor->textCursor(), flags);
    if (found.isNull()) {
        // Wrap around: from the other end of the text.
        QTextCursor from(document);
        if (backwards)
            from.movePosition(QTextCursor::End);
        found = document->find(needle, from, flags);
    }
    // Nothing in either direction: the caret and selection stay as they were.
    if (found.isNull())
        return false;
    m_editor->setTextCursor(found);
    return true;
}

void SQLFindBar::replaceCurrent()
{
    const QString needle = m_findField->text();
    if (needle.isEmpty())
        return;
    QTextCursor cursor = m_editor->textCursor();
    // Only a selection that is itself a match is replaced. With anything else selected, the first
    // call merely selects the next match and a second one replaces it.
    if (cursor.hasSelection() && cursor.selectedText().compare(needle, Qt::CaseInsensitive) == 0) {
        cursor.insertText(m_replaceField->text());
        // Puts the caret behind the inserted text, so the search below goes on after it.
        m_editor->setTextCursor(cursor);
    }
    findNext(false);
}

int SQLFindBar::replaceAll()
{
    const QString needle = m_findField->text();
    if (needle.isEmpty())
        return 0;
    QTextDocument *document = m_editor->document();
    const QString replacement = m_replaceField->text();
    int count = 0;
    QTextCursor edit(document);
    // Undo takes back all edits made in the document up to endEditBlock in one step, including
    // those made through `found`.
    edit.beginEditBlock();
    QTextCursor found = document->find(needle, 0);
    while (!found.isNull()) {
        found.insertText(replacement);
        ++count;
        // After insertText the cursor stands behind the replacement, so text just inserted is not
        // searched again. Replacing "a" with "aa" in "aba" gives "aabaa" and a count of 2, and
        // then ends; unlike findNext, this does not wrap around.
        found = document->find(needle, found);
    }
    edit.endEditBlock();
    return count;
}

// Escape from a button of the bar, which passes it on to the bar.
void SQLFindBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SQLFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            close();
            // True stops the key here, so the field does not handle it as well.
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // In the replace field Return replaces, with or without Shift; only in the find field
            // does Shift turn the direction.
            if (watched == m_replaceField)
                replaceCurrent();
            else
                findNext(key->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
