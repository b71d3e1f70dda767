/*
 * Builds the fixed-size dialog frame that a transfer sheet fills, and refuses to close it while a
 * run holds it. buildFrame has to come first: it creates the header, scroll area, footer and note
 * that the other layout methods reach through member pointers, which are null until then. The
 * caller adds cards to the returned column and buttons to the footer, and can call
 * fitHeightToCards once the cards are in place.
 */
#include "views/transfer/TransferSheet.h"

#include "views/common/ElidedWords.h"
#include "views/common/SheetParts.h"
#include "views/transfer/TransferSheetParts.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

TransferSheet::TransferSheet(QWidget *parent) : QDialog(parent) {}

void TransferSheet::reject()
{
    // QDialog turns Escape into a call of reject(), so returning here leaves the dialog open with
    // no result set.
    if (m_heldByRun)
        return;
    QDialog::reject();
}

void TransferSheet::closeEvent(QCloseEvent *event)
{
    // Ignoring the event tells Qt that the close was refused, so the window stays up and close()
    // returns false.
    if (m_heldByRun) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

QVBoxLayout *TransferSheet::buildFrame(const QString &title, const QString &subtitle, int width, int height)
{
    setFixedSize(width, height);
    setWindowTitle(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(28, 22, 28, 22);
    headerRow->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel *titleLabel = TransferSheetParts::label(title, m_header, 17, true);
    QFont titleFont = titleLabel->font();
    titleFont.setWeight(QFont::DemiBold);
    titleLabel->setFont(titleFont);
    texts->addWidget(titleLabel);
    QLabel *subtitleLabel = TransferSheetParts::label(subtitle, m_header, 13);
    // A subtitle that names a long table wraps rather than being cut, and a name wider than a
    // line is shortened in its middle.
    subtitleLabel->setWordWrap(true);
    elideLongWords(subtitleLabel);
    texts->addWidget(subtitleLabel);
    headerRow->addLayout(texts, 1);
    headerRow->addSpacing(20);
    column->addWidget(m_header);
    column->addWidget(SheetParts::divider(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Tab moves between the fields inside; the area that scrolls them is no stop of its own,
    // which a screen reader would announce with no name.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(m_scroll);
    auto *cards = new QVBoxLayout(content);
    cards->setContentsMargins(24, 24, 24, 24);
    cards->setSpacing(20);
    m_scroll->setWidget(content);
    // The scroll area alone has a stretch factor, so spare height goes to the cards while header
    // and footer keep their own.
    column->addWidget(m_scroll, 1);
    column->addWidget(SheetParts::divider(this));

    auto *footerBar = new QWidget(this);
    m_footer = new QHBoxLayout(footerBar);
    m_footer->setContentsMargins(28, 16, 28, 16);
    m_footer->setSpacing(10);
    m_note = TransferSheetParts::label(QString(), footerBar, 11);
    m_footer->addWidget(m_note);
    m_footer->addStretch(1);
    column->addWidget(footerBar);
    return cards;
}

void TransferSheet::fitHeightToCards()
{
    // Wrapped text has no single natural height, since its line count depends on the width. Such
    // parts are measured at the sheet's width, the others by their size hint.
    const auto heightAt = [this](const QWidget *part) {
        return part->hasHeightForWidth() ? part->heightForWidth(width()) : part->sizeHint().height();
    };
    const int dividers = 2;
    const int needed = heightAt(m_header) + dividers + heightAt(m_scroll->widget()) + heightAt(m_note->parentWidget());
    // The current height is the floor: a frame built 500 high grows to 620 when its parts need
    // 620, and stays at 500 when they need 400. A repeated call can therefore not shrink the
    // sheet.
    setFixedSize(width(), std::max(height(), needed));
}

void TransferSheet::setFooterNote(const QString &text)
{
    m_note->setText(text);
}
