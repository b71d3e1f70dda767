/*
 * Assembles the frame of a sheet from small builder functions. layout() makes the dialog's column
 * and fills its top with header() and divider(), and header() takes its two buttons from button().
 * The caller goes on adding to the returned column, and places errorBanner() and caption() itself.
 * The returned structs hold plain pointers: the widgets belong to their Qt parents and die with
 * them, so the pointers must not outlive the dialog.
 */
#include "views/common/SheetParts.h"

#include "views/common/ElidedWords.h"
#include "views/common/ErrorAlert.h"
#include "views/common/Icons.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace SheetParts {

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
    // A push button inside a QDialog starts out as auto-default, and the dialog may then press it
    // on Return. Both flags therefore have to be cleared explicitly.
    made->setAutoDefault(false);
    made->setDefault(false);
    // The minimum comes from the text given here, so a hint of 60 pixels gives 64. A later
    // setText() does not update it.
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
    parts.title->setTextFormat(Qt::PlainText);
    QFont titleFont = parts.title->font();
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    parts.title->setFont(titleFont);
    parts.subtitle = new QLabel(subtitle, parts.bar);
    parts.subtitle->setTextFormat(Qt::PlainText);
    // A long subtitle wraps under the title; a table name wider than a line is shortened in its
    // middle rather than cut at the edge.
    parts.subtitle->setWordWrap(true);
    QFont subtitleFont = parts.subtitle->font();
    subtitleFont.setPixelSize(11);
    parts.subtitle->setFont(subtitleFont);
    elideLongWords(parts.subtitle);
    useSecondaryColour(parts.subtitle);
    texts->addWidget(parts.title);
    texts->addWidget(parts.subtitle);
    // The stretch of 1 gives the spare width to the texts, which keeps the buttons at the far end
    // and leaves a long subtitle room before it wraps.
    row->addLayout(texts, 1);

    parts.cancel = button(QStringLiteral("Cancel"), parts.bar);
    parts.confirm = button(confirmTitle, parts.bar);
    row->addWidget(parts.cancel);
    row->addWidget(parts.confirm);
    // Only "Cancel" is wired here. The caller connects the confirming button, because what it does
    // and whether it closes the dialog differ from sheet to sheet.
    QObject::connect(parts.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return parts;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    // A palette role rather than a fixed colour lets the line follow a theme change.
    line->setForegroundRole(QPalette::Mid);
    return line;
}

Layout layout(QDialog *dialog, const QString &title, const QString &subtitle, const QString &confirmTitle)
{
    Layout parts;
    // Constructing the layout with the dialog installs it as the dialog's one top-level layout.
    // Callers must add to this column rather than set another layout.
    parts.column = new QVBoxLayout(dialog);
    parts.column->setContentsMargins(0, 0, 0, 0);
    parts.column->setSpacing(0);
    parts.header = header(dialog, title, subtitle, confirmTitle);
    parts.column->addWidget(parts.header.bar);
    parts.column->addWidget(divider(dialog));
    return parts;
}

Banner errorBanner(QWidget *parent)
{
    Banner parts;
    parts.bar = new QWidget(parent);
    // A plain child widget does not paint its background by itself; without this the red Window
    // colour set below would not show.
    parts.bar->setAutoFillBackground(true);
    {
        QPalette palette = parts.bar->palette();
        // An alpha of 15 out of 255 is about 6 percent, so the ground beneath shows through and
        // the text stays readable on it.
        palette.setColor(QPalette::Window, QColor(255, 59, 48, 15));
        parts.bar->setPalette(palette);
    }
    auto *row = new QHBoxLayout(parts.bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(10);
    auto *warning = new QLabel(parts.bar);
    // The parent is dereferenced for its pixel ratio, so it must not be null here, unlike in
    // divider() and caption().
    warning->setPixmap(symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), QSize(16, 16), QColor(255, 59, 48),
                                    parent->devicePixelRatioF()));
    warning->setAlignment(Qt::AlignTop);
    row->addWidget(warning, 0, Qt::AlignTop);
    parts.text = new QLabel(parts.bar);
    parts.text->setTextFormat(Qt::PlainText);
    parts.text->setWordWrap(true);
    parts.text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    parts.text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The banner carries the "Error" title, so the message label keeps its own text as its
    // name and a screen reader reads the failure itself.
    parts.bar->setAccessibleName(QStringLiteral("Error"));
    ErrorAlert::markPlace(parts.text);
    {
        QFont font = parts.text->font();
        font.setPixelSize(13);
        font.setWeight(QFont::Medium);
        parts.text->setFont(font);
        // Caps the message at four lines plus two pixels: a line spacing of 16 gives 66. It is
        // measured from the font just configured, so a change of size has to come before this
        // line.
        parts.text->setMaximumHeight(QFontMetrics(font).lineSpacing() * 4 + 2);
    }
    row->addWidget(parts.text, 1);
    return parts;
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

} // namespace SheetParts
