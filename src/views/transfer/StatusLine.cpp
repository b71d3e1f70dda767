/*
 * Shows a message with a small symbol in the same colour. Each call to display picks the colour
 * from the tone, applies it to the text, then asks a cache shared by all lines for the symbol in
 * that colour and at the widget's pixel ratio. On a cache miss the symbol is drawn from vector
 * shapes, or taken from the shared icons when its name is not one of those drawn here.
 */
#include "views/transfer/StatusLine.h"

#include "views/common/Icons.h"
#include "views/transfer/TransferSheetParts.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>

namespace {

// The status symbols drawn on the 16-point glyph grid in the text's colour: circles with an
// "i" or a tick, a warning triangle, and two merging arrows. Other names come from the shared
// icons.
QPixmap drawnSymbol(const QString &name, const QColor &color, qreal ratio)
{
    // Also clears the brush, so a shape that is to be filled must set its brush after this call.
    const auto pen = [&color](QPainter &p, qreal width) {
        p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    };
    if (name == QLatin1String("info.circle")) {
        return glyphGridPixmap(14, ratio, [&](QPainter &p) {
            pen(p, 1.3);
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            p.drawLine(QPointF(8, 7.5), QPointF(8, 11.5));
            // The dot of the "i" is filled without an outline, so the pen's width does not add to
            // its radius of 1.
            p.setBrush(color);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(8, 5), 1, 1);
        });
    }
    // The prefix accepts both the outlined and the filled form. On the filled one the tick is
    // white, because a tick in the circle's own colour would vanish.
    if (name.startsWith(QLatin1String("checkmark.circle"))) {
        const bool filled = name.endsWith(QLatin1String(".fill"));
        return glyphGridPixmap(14, ratio, [&](QPainter &p) {
            pen(p, 1.3);
            if (filled)
                p.setBrush(color);
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            pen(p, 1.6);
            if (filled)
                p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF{QPointF(5, 8.2), QPointF(7.2, 10.4), QPointF(11, 5.8)});
        });
    }
    if (name == QLatin1String("exclamationmark.triangle.fill")) {
        return glyphGridPixmap(14, ratio, [&](QPainter &p) {
            p.setPen(QPen(color, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(color);
            p.drawPolygon(QPolygonF{QPointF(8, 1.5), QPointF(15, 14.5), QPointF(1, 14.5)});
            p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(8, 6), QPointF(8, 10));
            // A point drawn with a round-capped pen comes out as a dot as wide as the pen, here
            // 1.6 units.
            p.drawPoint(QPointF(8, 12.4));
        });
    }
    if (name == QLatin1String("arrow.triangle.merge")) {
        return glyphGridPixmap(14, ratio, [&](QPainter &p) {
            pen(p, 1.3);
            p.drawLine(QPointF(3, 14), QPointF(3, 9));
            p.drawLine(QPointF(13, 14), QPointF(13, 9));
            p.drawPolyline(QPolygonF{QPointF(3, 9), QPointF(8, 5), QPointF(13, 9)});
            p.drawPolyline(QPolygonF{QPointF(5.5, 4), QPointF(8, 1.5), QPointF(10.5, 4)});
            p.drawLine(QPointF(8, 1.5), QPointF(8, 5));
        });
    }
    return symbolPixmap(name, QSize(14, 14), color, ratio);
}

// Drawn once per symbol, colour and pixel ratio: status cards change their lines often.
QPixmap statusSymbol(const QString &name, const QColor &color, qreal ratio)
{
    // A null pixmap leaves the symbol blank, while its fixed 14-pixel label still holds the place,
    // so texts stay aligned.
    if (name.isEmpty())
        return QPixmap();
    static QHash<QString, QPixmap> drawn;
    // The ratio is part of the key because a pixmap drawn for ratio 1 would look blurred on a
    // screen with ratio 2.
    const QString key = name + QLatin1Char('|') + QString::number(color.rgba()) + QLatin1Char('|') + QString::number(ratio);
    auto found = drawn.constFind(key);
    if (found == drawn.cend())
        found = drawn.insert(key, drawnSymbol(name, color, ratio));
    return *found;
}

} // namespace

StatusLine::StatusLine(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(6);
    m_symbol = new QLabel(this);
    m_symbol->setFixedSize(14, 14);
    // Aligned to the top so that the symbol stays beside the first line when the text wraps.
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    m_text = TransferSheetParts::label(QString(), this, 12);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_text, 1);
}

void StatusLine::display(const QString &symbol, const QString &text, Tone tone)
{
    QColor color = palette().color(QPalette::PlaceholderText);
    if (tone == Tone::error)
        color = QColor(215, 0, 21);
    else if (tone == Tone::success)
        color = QColor(36, 138, 61);
    QPalette colours = m_text->palette();
    colours.setColor(QPalette::WindowText, color);
    m_text->setPalette(colours);
    m_text->setForegroundRole(QPalette::WindowText);
    m_text->setText(text);
    m_text->setAccessibleName(text);
    m_symbol->setPixmap(statusSymbol(symbol, color, devicePixelRatioF()));
    // A line that was hidden comes back with its next message.
    setVisible(true);
}

QString StatusLine::text() const
{
    return m_text->text();
}
