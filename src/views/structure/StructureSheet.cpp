#include "views/structure/StructureSheet.h"

#include "views/common/Prompter.h"
#include "views/common/SheetParts.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

StructureSheet::StructureSheet(QWidget *parent) : QDialog(parent) {}

void StructureSheet::reject()
{
    if (m_held)
        return;
    QDialog::reject();
}

void StructureSheet::setHeld(bool held)
{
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
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    Prompter::current().presentSheet(sheet);
}

QVBoxLayout *StructureSheet::buildFrame(const QString &title, const QString &subtitle)
{
    setWindowTitle(title);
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
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_headerRow->addLayout(texts, 1);
    column->addWidget(bar);
    column->addWidget(SheetParts::divider(this));
    return column;
}

QPushButton *StructureSheet::addHeaderButton(const QString &text)
{
    QPushButton *button = SheetParts::button(text, m_headerRow->parentWidget());
    m_headerRow->addWidget(button);
    return button;
}
