/*
 * Paints list rows by hand and turns a click on their trash glyph into a signal. The title, badge
 * and subtitle live in the model under item roles, and paint() reads them again at every repaint,
 * so the delegate keeps no state for a row. editorEvent() tests the mouse against trashRect(), the
 * same rectangle paint() centres the glyph in, so what is seen and what can be clicked stay
 * together.
 */
#include "views/structure/TrashRowDelegate.h"

#include "views/common/Colors.h"
#include "views/common/Icons.h"

#include "views/common/PlainTexts.h"
#include <QApplication>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItem>

namespace {

// The height is the same with and without a subtitle; the offsets in paint() must keep both lines
// within it.
constexpr int rowHeight = 46;
constexpr int trashSide = 28;
constexpr int inset = 10;

QFont titleFont(const QFont &base)
{
    // The title keeps the system's fixed-pitch family whatever font the view uses, so `base` has
    // no effect on it.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    Q_UNUSED(base);
    return font;
}

QFont smallFont(const QFont &base, int pixels, bool semibold)
{
    QFont font = base;
    font.setPixelSize(pixels);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

TrashRowDelegate::TrashRowDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

// QRect::right() is the last pixel inside the rectangle, hence the + 1. A row at 0, 0 that is 300
// wide and 46 high has right() 299, so the button starts at x 262, ends at 289 and leaves 10
// pixels free; its top is 22 - 14 = 8.
QRect TrashRowDelegate::trashRect(const QRect &rowRect)
{
    return {rowRect.right() - inset - trashSide + 1, rowRect.center().y() - trashSide / 2, trashSide, trashSide};
}

void TrashRowDelegate::setSubtitle(QStandardItem *row, const QString &subtitle)
{
    // An empty subtitle is valid: paint() then centres the title in the row and draws no second
    // line.
    row->setData(subtitle, SubtitleRole);
    row->setData(subtitle, Qt::AccessibleDescriptionRole);
}

QSize TrashRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(index);
    // The 200 is used only while the view has given the option no width yet.
    return {option.rect.width() > 0 ? option.rect.width() : 200, rowHeight};
}

void TrashRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    // The style draws just the item's panel, which gives the row its background and selection
    // look; the texts come from the code below.
    base.text.clear();
    base.icon = QIcon();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &base, painter, widget);

    // The view goes on using this painter for other rows, so pen, brush, font and render hints are
    // put back by restore() at the end.
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette &palette = option.palette;
    const QColor textColor = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor secondary = withAlpha(textColor, 0.6);
    const QRect trash = trashRect(option.rect);
    const int left = option.rect.left() + inset;
    const int textRight = trash.left() - inset;

    const QFont title = titleFont(option.font);
    const QFontMetrics titleMetrics(title);
    const QString titleText = index.data(Qt::DisplayRole).toString();
    const QString badge = index.data(BadgeRole).toString();
    const QString subtitle = index.data(SubtitleRole).toString();
    // With a subtitle the title moves up to 6 pixels below the row's top, which leaves room for
    // the second line.
    const int titleTop = subtitle.isEmpty() ? option.rect.center().y() - titleMetrics.height() / 2
                                            : option.rect.top() + 6;

    const QFont badgeFont = smallFont(option.font, 10, true);
    const QFontMetrics badgeMetrics(badgeFont);
    // The 12 gives the badge 6 pixels of padding at each side of its text.
    const int badgeWidth = badge.isEmpty() ? 0 : badgeMetrics.horizontalAdvance(badge) + 12;
    // The badge is never shortened; the title gives way to it. In a 300 pixel row text may run
    // from 10 to 252, which is 242 pixels, and a badge of 40 plus its gap of 6 leaves 196 for the
    // title. In a very narrow row the result would be negative, so it stops at 0.
    const int titleRoom = std::max(0, textRight - left - (badgeWidth ? badgeWidth + 6 : 0));
    const QString shownTitle = titleMetrics.elidedText(titleText, Qt::ElideRight, titleRoom);
    painter->setFont(title);
    painter->setPen(textColor);
    // The rectangle is as wide as the shortened title, not the space it could use, so the badge
    // follows directly after the last letter.
    const QRect titleRect(left, titleTop, titleMetrics.horizontalAdvance(shownTitle), titleMetrics.height());
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownTitle);

    if (!badge.isEmpty()) {
        const bool strong = index.data(BadgeStrongRole).toBool();
        // As right() is inclusive, + 7 leaves a gap of 6 pixels, the same 6 that titleRoom set
        // aside.
        const QRect badgeRect(titleRect.right() + 7, titleRect.center().y() - badgeMetrics.height() / 2 - 3,
                              badgeWidth, badgeMetrics.height() + 6);
        const QColor accent = palette.color(QPalette::Highlight);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(strong ? QColor(255, 204, 0, 46) : withAlpha(accent, 0.1));
        painter->drawRoundedRect(badgeRect, badgeRect.height() / 2.0, badgeRect.height() / 2.0);
        // A strong badge keeps its orange text on a selected row, while a plain one takes the
        // row's text colour there, since the accent is also the selection's background.
        painter->setPen(strong ? QColor(255, 149, 0) : (selected ? textColor : accent));
        painter->setFont(badgeFont);
        painter->drawText(badgeRect, Qt::AlignCenter | Qt::TextSingleLine, badge);
    }

    if (!subtitle.isEmpty()) {
        const QFont subtitleFont = smallFont(option.font, 11, false);
        const QFontMetrics subtitleMetrics(subtitleFont);
        painter->setFont(subtitleFont);
        painter->setPen(secondary);
        const QRect subtitleRect(left, titleRect.bottom() + 4, std::max(0, textRight - left),
                                 subtitleMetrics.height());
        painter->drawText(subtitleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          subtitleMetrics.elidedText(subtitle, Qt::ElideRight, subtitleRect.width()));
    }

    const bool enabled = option.state & QStyle::State_Enabled;
    // A disabled row shows a faded glyph, matching editorEvent(), which ignores clicks on it.
    const QColor red = enabled ? QColor(255, 59, 48) : withAlpha(textColor, 0.3);
    const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
    const QPixmap glyph = symbolPixmap(QStringLiteral("trash"), QSize(14, 14), red, ratio);
    painter->drawPixmap(trash.center().x() - 7, trash.center().y() - 7, glyph);
    painter->restore();
}

bool TrashRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    // Acting on the release and returning true ends the handling here, so the base class doesn't
    // see that click. Other events, and releases beside the button, still reach it.
    if (event->type() == QEvent::MouseButtonRelease && (option.state & QStyle::State_Enabled)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && trashRect(option.rect).contains(mouse->position().toPoint())) {
            emit trashClicked(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
