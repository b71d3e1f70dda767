/*
 * Paints one sidebar row from the roles of SidebarObjectModel, with the colours and base font of
 * the style option. A heading is drawn as text alone and ends the method early. An item row is
 * built from back to front: highlight frame, focus ring, marker bar, glyph, then the name in the
 * width that is left. The delegate keeps no state of its own, so a change of highlight shows once
 * the row is painted again.
 */
#include "views/sidebar/SidebarItemDelegate.h"

#include "views/common/Colors.h"
#include "views/sidebar/SidebarIcons.h"
#include "views/sidebar/SidebarObjectModel.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QColor secondary(const QPalette &palette)
{
    return withAlpha(palette.color(QPalette::Text), 0.6);
}

} // namespace

QSize SidebarItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The width is the viewport's; the list never scrolls sideways.
    return {100, rowHeight};
}

void SidebarItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // An index without data gives 0 here, which is tablesHeading, so it is painted as a heading
    // with no text.
    const auto kind = SidebarObjectModel::RowKind(index.data(SidebarObjectModel::RowKindRole).toInt());
    const QString text = index.data(Qt::DisplayRole).toString();
    const QPalette &palette = option.palette;
    const QColor accent = palette.color(QPalette::Highlight);

    // Both ways out of this method, the heading's early return and the end, must restore the
    // painter, or the font, pen and brush would leak into the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);

    // The list's content is inset 10 on both sides.
    const QRectF row = QRectF(option.rect).adjusted(10, 1, -10, -1);

    if (kind == SidebarObjectModel::RowKind::tablesHeading || kind == SidebarObjectModel::RowKind::viewsHeading) {
        QFont font = option.font;
        font.setPixelSize(11);
        font.setWeight(QFont::DemiBold);
        font.setCapitalization(QFont::AllUppercase);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        painter->setFont(font);
        painter->setPen(secondary(palette));
        // The extra 6 at the bottom lifts the text, which is aligned to the bottom, off the row's
        // lower edge.
        const QRectF textRect = row.adjusted(8, 0, -8, -6);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, text);
        painter->restore();
        return;
    }

    const bool current = index.data(SidebarObjectModel::IsCurrentRole).toBool();
    const bool selected = index.data(SidebarObjectModel::IsSelectedRole).toBool();

    // A row that is both open and selected takes the stronger colours of the open item.
    if (current || selected) {
        // The half-pixel inset centres the 1-wide stroke on a pixel row at normal scale, which
        // keeps the straight edges sharp.
        const QRectF frame = row.adjusted(0.5, 0.5, -0.5, -0.5);
        painter->setPen(QPen(withAlpha(accent, current ? 0.24 : 0.14), 1));
        painter->setBrush(withAlpha(accent, current ? 0.11 : 0.06));
        painter->drawRoundedRect(frame, 8, 8);
    }
    // The ring lies 1 inside the highlight frame, with a radius smaller by 1, so both can show on
    // the same row with parallel corners.
    if (option.state & QStyle::State_HasFocus) {
        QPen focus(withAlpha(accent, 0.55), 1);
        painter->setPen(focus);
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(row.adjusted(1.5, 1.5, -1.5, -1.5), 7, 7);
    }

    // Marker bar, kind icon and name, spaced 8 apart inside 8 points of padding.
    qreal x = row.left() + 8;
    const qreal centerY = row.center().y();
    const QColor marker = current ? accent
                          : selected ? withAlpha(accent, 0.7)
                                     : withAlpha(palette.color(QPalette::Text), 0.6 * 0.45);
    painter->setPen(Qt::NoPen);
    painter->setBrush(marker);
    painter->drawRoundedRect(QRectF(x, centerY - 9, 3, 18), 1.5, 1.5);
    x += 3 + 8;

    const auto glyph = kind == SidebarObjectModel::RowKind::view ? SidebarIcons::Glyph::view
                                                                  : SidebarIcons::Glyph::table;
    SidebarIcons::paint(painter, glyph, QRectF(x, centerY - 6, 13, 12), current ? accent : secondary(palette));
    // For an item starting at 0 the bar is at 18, the glyph at 29 and the name at 51.
    x += 14 + 8;

    QFont font = option.font;
    font.setPixelSize(13);
    font.setWeight(current || selected ? QFont::DemiBold : QFont::Normal);
    painter->setFont(font);
    painter->setPen(current ? accent : palette.color(QPalette::Text));
    const QRectF textRect(x, row.top(), row.right() - 8 - x, row.height());
    // Names are data: drawn as one plain line, elided at the end.
    QString line = text;
    // Each character is replaced on its own, so a CR LF pair becomes two spaces.
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Measured with the font set above, weight included: semibold text is wider, and measuring it
    // as normal could let the name run past its space.
    const QString shown = QFontMetricsF(font).elidedText(line, Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter->restore();
}
