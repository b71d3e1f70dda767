#include "views/transfer/TransferCard.h"

#include "views/common/Colors.h"
#include "views/transfer/TransferSheetParts.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

TransferCard::TransferCard(const QString &title, const QString &subtitle, QWidget *parent) : QFrame(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto *heading = new QVBoxLayout;
    heading->setSpacing(3);
    QLabel *titleLabel = TransferSheetParts::label(title, this, 12, true);
    QFont font = titleLabel->font();
    font.setWeight(QFont::DemiBold);
    titleLabel->setFont(font);
    heading->addWidget(titleLabel);
    heading->addWidget(TransferSheetParts::label(subtitle, this, 11));
    column->addLayout(heading);
    m_body = new QVBoxLayout;
    m_body->setSpacing(10);
    column->addLayout(m_body);
    setAccessibleName(title);
}

void TransferCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(shape, 14, 14);
    painter.fillPath(path, palette().color(QPalette::Base));
    painter.setPen(QPen(withAlpha(palette().color(QPalette::Mid), 0.45), 1));
    painter.drawPath(path);
}
