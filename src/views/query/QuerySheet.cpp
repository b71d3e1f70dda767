/*
 * Supplies the shared keyboard handling and building blocks of the query sheets. Key presses that
 * the focused child leaves unhandled arrive in keyPressEvent, which routes Ctrl+Return to the
 * virtual submit and swallows plain Return. The static helpers make widgets owned by the parent
 * they are given and keep no state, so the sheets can call them in any order.
 */
#include "views/query/QuerySheet.h"

#include "views/common/Fonts.h"
#include "views/common/Prompter.h"
#include "views/common/SharedPrompts.h"
#include "views/common/SheetParts.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

void QuerySheet::keyPressEvent(QKeyEvent *event)
{
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Just the Ctrl bit is tested, so Ctrl+Shift+Return submits as well. This has to come before
    // the plain Return case.
    if (returnKey && (event->modifiers() & Qt::ControlModifier)) {
        submit();
        event->accept();
        return;
    }
    // The keypad's Enter carries KeypadModifier, which is masked out so that it counts as plain.
    // Shift+Return still has a modifier left and goes on to QDialog.
    if (returnKey && !(event->modifiers() & ~Qt::KeypadModifier)) {
        // QDialog would press a focused auto-default button; ours have none, and Return in
        // a field must not act either.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QPlainTextEdit *QuerySheet::textBox(const QString &text, QWidget *parent)
{
    auto *box = new QPlainTextEdit(parent);
    box->setPlainText(text);
    box->setReadOnly(true);
    // Set after setReadOnly, which chooses interaction flags of its own. The keyboard flag lets
    // text be selected without a mouse.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Tab has no use in a read-only box and would otherwise keep keyboard users from moving on.
    box->setTabChangesFocus(true);
    return box;
}

QLabel *QuerySheet::plainLabel(const QString &text, QWidget *parent, int pixels, QFont::Weight weight, bool secondary)
{
    auto *label = new QLabel(text, parent);
    // QLabel guesses the format by default, so a name such as "<b>x</b>" would be drawn bold
    // instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setFont(sizedFont(label->font(), pixels, weight));
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QFrame *QuerySheet::verticalDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFixedWidth(1);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

bool QuerySheet::confirmDeletion(QWidget *parent, const QString &title)
{
    Prompter::Question question;
    question.title = title;
    question.message = SharedPrompts::cannotBeUndoneMessage();
    question.buttons = {{QStringLiteral("Delete"), Prompter::Button::Role::destructive},
                        {QStringLiteral("Cancel"), Prompter::Button::Role::cancel}};
    // The answer is compared by its caption, so this string must match the button above exactly.
    // Any other answer counts as no.
    return Prompter::current().ask(parent, question) == QStringLiteral("Delete");
}

// Returns plain pointers that the caller does not own: the widgets belong to the pane, and the
// pane to the parent. The caller adds its buttons to headerButtons and its list to stack.
QuerySheet::ListPane QuerySheet::listPane(QWidget *parent, int width, const QString &title,
                                          const QString &filterPlaceholder)
{
    ListPane parts;
    parts.pane = new QWidget(parent);
    parts.pane->setFixedWidth(width);
    auto *column = new QVBoxLayout(parts.pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    parts.headerButtons = new QHBoxLayout;
    parts.headerButtons->setContentsMargins(16, 12, 16, 12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(plainLabel(title, parts.pane, 13, QFont::Bold, false));
    parts.count = plainLabel(QString(), parts.pane, 11, QFont::Normal, true);
    texts->addWidget(parts.count);
    // The texts take all the stretch, which pushes buttons added later to the right edge.
    parts.headerButtons->addLayout(texts, 1);
    column->addLayout(parts.headerButtons);
    column->addWidget(SheetParts::divider(parts.pane));
    parts.filter = new QLineEdit(parts.pane);
    parts.filter->setPlaceholderText(filterPlaceholder);
    parts.filter->setAccessibleName(filterPlaceholder);
    parts.filter->setClearButtonEnabled(true);
    auto *filterBox = new QVBoxLayout;
    filterBox->setContentsMargins(12, 12, 12, 12);
    filterBox->addWidget(parts.filter);
    column->addLayout(filterBox);
    parts.stack = new QStackedWidget(parts.pane);
    parts.empty = plainLabel(QString(), parts.stack, 13, QFont::Normal, true);
    parts.empty->setAlignment(Qt::AlignCenter);
    // As the first page this label is what the stack shows until the sheet switches to its list.
    // Its text starts empty and is set by the sheet.
    parts.stack->addWidget(parts.empty);
    column->addWidget(parts.stack, 1);
    return parts;
}
