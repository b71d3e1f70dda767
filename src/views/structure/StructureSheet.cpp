/*
 * Provides the frame, the error banner and the held state that sheets share. A subclass calls
 * buildFrame() first, then adds header buttons and a banner, and later passes its changes to
 * runChange(). That holds the sheet, awaits the change, releases the sheet and then closes it or
 * shows the error. While the sheet is held, reject() and closeEvent() both refuse to close it.
 */
#include "views/structure/StructureSheet.h"

#include "viewmodel/AppViewModel.h"
#include "views/common/ElidedWords.h"
#include "views/common/Prompter.h"
#include "views/common/SheetParts.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

StructureSheet::StructureSheet(QWidget *parent) : WorkspaceSheet(parent) {}

void StructureSheet::reject()
{
    if (m_held)
        return;
    QDialog::reject();
}

void StructureSheet::setHeld(bool held)
{
    // Subclasses hear of real changes only, so a repeated call does not run heldChanged() again.
    if (m_held == held)
        return;
    m_held = held;
    heldChanged();
}

void StructureSheet::closeEvent(QCloseEvent *event)
{
    if (m_held) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void StructureSheet::present(QDialog *sheet)
{
    // The sheet deletes itself once closed, so a caller must not keep a plain pointer to it beyond
    // that.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    Prompter::current().presentSheet(sheet);
}

QVBoxLayout *StructureSheet::buildFrame(const QString &title, const QString &subtitle)
{
    setWindowTitle(title);
    // Installs the sheet's only layout, so this may run once per sheet.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget(this);
    m_headerRow = new QHBoxLayout(bar);
    m_headerRow->setContentsMargins(16, 14, 16, 14);
    m_headerRow->setSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(title, bar);
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_subtitle = SheetParts::caption(subtitle, bar);
    m_subtitle->setWordWrap(true);
    elideLongWords(m_subtitle);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // The stretch of 1 gives the texts the spare width, which pushes buttons added later to the
    // right edge.
    m_headerRow->addLayout(texts, 1);
    column->addWidget(bar);
    column->addWidget(SheetParts::divider(this));
    return column;
}

QPushButton *StructureSheet::addHeaderButton(const QString &text)
{
    // Needs buildFrame() to have run, as it creates m_headerRow.
    QPushButton *button = SheetParts::button(text, m_headerRow->parentWidget());
    m_headerRow->addWidget(button);
    return button;
}

void StructureSheet::addBanner(QVBoxLayout *column, bool withDivider)
{
    const SheetParts::Banner parts = SheetParts::errorBanner(this);
    // The wrapper holds the bar and its divider, so that hiding one widget hides both.
    m_banner = new QWidget(this);
    auto *bannerColumn = new QVBoxLayout(m_banner);
    bannerColumn->setContentsMargins(0, 0, 0, 0);
    bannerColumn->setSpacing(0);
    bannerColumn->addWidget(parts.bar);
    if (withDivider)
        bannerColumn->addWidget(SheetParts::divider(m_banner));
    m_bannerText = parts.text;
    m_banner->hide();
    column->addWidget(m_banner);
}

void StructureSheet::showFailure(const QString &error)
{
    // A sheet that never called addBanner() has nowhere to show an error, so nothing happens and
    // bannerChanged() is not called.
    if (!m_banner)
        return;
    m_bannerText->setText(error);
    m_banner->setVisible(!error.isEmpty());
    bannerChanged(!error.isEmpty());
    emit shownFailureChanged();
}

Task<ChangeOutcome> StructureSheet::runChange(std::function<Task<ChangeOutcome>()> start, bool closeOnSuccess)
{
    setHeld(true);
    // A workspace that went away while the change waited answers sessionClosed.
    Task<ChangeOutcome> changing = start();
    const ChangeOutcome outcome = co_await changing;
    // Released before the outcome is handled, so that after a failure the sheet can be closed or
    // used for another try.
    setHeld(false);
    if (outcome.ok()) {
        // Clears an error left by an earlier attempt, which matters when the sheet stays open.
        showFailure(QString());
        if (closeOnSuccess)
            accept();
    } else {
        showFailure(outcome.error);
    }
    co_return outcome;
}

void StructureSheet::flashCopied(QPushButton *button)
{
    // The flag covers the whole sheet. Without it a second click would store "Copied" as the title
    // to restore.
    if (m_showsCopied)
        return;
    m_showsCopied = true;
    const QString title = button->text();
    button->setText(QStringLiteral("Copied"));
    QTimer::singleShot(1200, button, [this, button, title] {
        m_showsCopied = false;
        button->setText(title);
    });
}

