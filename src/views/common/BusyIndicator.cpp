/*
 * Draws a faint full ring with a stronger arc on top, and steps the arc from a timer that the show
 * and hide events start and stop.
 */
#include "views/common/BusyIndicator.h"

#include "views/common/AccessibleRole.h"
#include "views/common/Colors.h"

#include <QPainter>

#include <algorithm>

BusyIndicator::BusyIndicator(int diameter, QWidget *parent) : QWidget(parent)
{
    AccessibleRole::install(QStringLiteral("BusyIndicator"), QAccessible::Animation);
    setFixedSize(diameter, diameter);
    m_timer.setInterval(60);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % 12;
        update();
    });
}

void BusyIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void BusyIndicator::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = std::max(1.5, width() / 8.0);
    // Half the stroke falls outside the circle's line, so the circle moves in by that and one
    // pixel more: a width of 16 gives a pen of 2 and an inset of 2.
    const qreal inset = pen / 2 + 1;
    const QRectF circle = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const QColor ink = withAlpha(palette().color(QPalette::WindowText), 0.6);
    painter.setPen(QPen(withAlpha(ink, 0.3), pen));
    painter.drawEllipse(circle);
    painter.setPen(QPen(ink, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt takes sixteenths of a degree, counterclockwise from three o'clock; the minus turns the
    // arc clockwise, so phase 3 starts at the bottom.
    painter.drawArc(circle, -m_phase * 30 * 16, 100 * 16);
}
