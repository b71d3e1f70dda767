/*
 * Builds the widgets that the sidebar's sheets share: a header bar with title, subtitle and two
 * buttons, a thin divider and small captions. header() makes its buttons through button(), and its
 * subtitle shares the secondary colour with caption(). The widgets are created with a parent,
 * which owns them, so the pointers handed back must not be used after that parent is gone.
 */
#include "views/sidebar/SidebarSheetParts.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace SidebarSheetParts {

namespace {

// The palette's placeholder colour follows theme changes, unlike a colour set once.
void useSecondaryColour(QLabel *label)
{
    label->setForegroundRole(QPalette::PlaceholderText);
}

} // namespace

QPushButton *button(const QString &text, QWidget *parent)
{
    auto *made = new QPushButton(text, parent);
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Return could then
    // press whichever one has the focus.
    made->setAutoDefault(false);
    made->setDefault(false);
    made->setMinimumWidth(made->sizeHint().width() + 4);
    return made;
}

Header header(QDialog *dialog, const QString &title, const QString &subtitle, const QString &confirmTitle)
{
    Header parts;
    parts.bar = new QWidget(dialog);
    auto *row = new QHBoxLayout(parts.bar);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(10);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    parts.title = new QLabel(title, parts.bar);
    // Plain text, so a title that contains markup is shown as written.
    parts.title->setTextFormat(Qt::PlainText);
    QFont titleFont = parts.title->font();
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    parts.title->setFont(titleFont);
    parts.subtitle = new QLabel(subtitle, parts.bar);
    parts.subtitle->setTextFormat(Qt::PlainText);
    QFont subtitleFont = parts.subtitle->font();
    subtitleFont.setPixelSize(11);
    parts.subtitle->setFont(subtitleFont);
    useSecondaryColour(parts.subtitle);
    texts->addWidget(parts.title);
    texts->addWidget(parts.subtitle);
    // The stretch gives the texts all the spare width and keeps the buttons at the far end.
    row->addLayout(texts, 1);

    parts.cancel = button(QStringLiteral("Cancel"), parts.bar);
    parts.confirm = button(confirmTitle, parts.bar);
    row->addWidget(parts.cancel);
    row->addWidget(parts.confirm);
    // Only Cancel is connected here; the caller connects the confirm button to its own action.
    QObject::connect(parts.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return parts;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

QLabel *caption(const QString &text, QWidget *parent, bool semibold)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(11);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    label->setFont(font);
    useSecondaryColour(label);
    return label;
}

} // namespace SidebarSheetParts
