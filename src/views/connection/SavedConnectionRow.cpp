/*
 * Draws one row of the saved-connections list and turns mouse and keyboard input on it into
 * signals. A private constructor sets up what depends on the kind alone; the make functions then
 * fill in the data and refresh the trash button and the accessible texts, which read that data.
 * Measuring, button placement and painting share the same margins and padding, so a change to one
 * spacing value moves them together. A left press is only remembered: the later move or release
 * decides whether it was a drag or a click. The row deletes and opens nothing itself, but leaves
 * that to the receivers of its signals.
 */
#include "views/connection/SavedConnectionRow.h"

#include "views/common/AccessibleRole.h"
#include "views/connection/ConnectionColors.h"
#include "views/connection/ConnectionDrag.h"
#include "views/connection/ConnectionGlyphs.h"
#include "views/connection/ConnectionRules.h"
#include "views/connection/ConnectionStyle.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

using namespace ConnectionStyle;

namespace {

// Used only for light palettes, thinned to 12 percent for the fill of a header and 22 percent for
// its outline; dark palettes use translucent white instead.
const QColor headerInk = colorFromHex(QStringLiteral("#152A53"));
// Side of the square trash button. It also sets the least content height in sizeHint() and the
// room paintEvent() keeps free beside the texts.
constexpr int trashSize = 28;

// Only a count of exactly 1 takes the singular, so 0 gives "0 connections" and 1 gives "1
// connection".
QString connectionCountText(int count)
{
    return QString::number(count) + QStringLiteral(" connection") + (count == 1 ? QString() : QStringLiteral("s"));
}

// Shared by sizeHint() and paintEvent(), so the height reserved for a header title is the height
// it is painted with.
QFont headerTitleFont(const QFont &base)
{
    QFont font = ConnectionStyle::font(base, 12, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return font;
}

} // namespace

// Runs before the make functions have set any data. It must therefore not call title(), subtitle()
// or updateAccessibleTexts(): for a connection these dereference m_connection, which is still
// empty here.
SavedConnectionRow::SavedConnectionRow(Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    // A screen reader meets every row as an item of the saved-files list; connections can be
    // selected and say whether they are.
    AccessibleRole::install(QString::fromLatin1(staticMetaObject.className()), QAccessible::ListItem,
                            [](const QWidget *widget, QAccessible::State &state) {
        // The callback is registered under this class's own name, and the cast relies on that.
        const auto *row = static_cast<const SavedConnectionRow *>(widget);
        if (row->kind() == Kind::connection) {
            state.selectable = true;
            state.selected = row->isSelected();
        }
    });
    // A placeholder offers nothing to activate or delete, so the keyboard passes over it.
    setFocusPolicy(m_kind == Kind::placeholder ? Qt::NoFocus : Qt::StrongFocus);
    // The width follows the list, while the height stays at what sizeHint() computes for the kind.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The Ungrouped header and placeholders never get a button, so m_deleteButton stays null for
    // them and has to be checked before use.
    if (m_kind == Kind::groupHeader || m_kind == Kind::connection) {
        m_deleteButton = new QToolButton(this);
        m_deleteButton->setAutoRaise(true);
        m_deleteButton->setFixedSize(trashSize, trashSize);
        m_deleteButton->setIconSize(QSize(12, 12));
        // The button can be reached with Tab, but a click on it does not take the keyboard focus.
        m_deleteButton->setFocusPolicy(Qt::TabFocus);
        const QString help = m_kind == Kind::groupHeader ? QStringLiteral("Delete group") : QStringLiteral("Delete saved file");
        m_deleteButton->setToolTip(help);
        m_deleteButton->setAccessibleName(help);
        m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
        // The button and the Delete key end in the same signal, so a receiver needs to handle only
        // one path.
        connect(m_deleteButton, &QToolButton::clicked, this, &SavedConnectionRow::deleteRequested);
        refreshDeleteIcon();
    }
}

// Group and count must be set before the two update calls, because the accessible texts are
// composed from them.
SavedConnectionRow *SavedConnectionRow::makeGroupHeader(const QString &group, int count, QWidget *parent)
{
    auto *row = new SavedConnectionRow(Kind::groupHeader, parent);
    row->m_group = group;
    row->m_count = count;
    row->setObjectName(QStringLiteral("groupHeader"));
    row->updateDeleteButton();
    row->updateAccessibleTexts();
    return row;
}

// Leaves m_group empty, and targetGroup() reports no group for this kind. There is no button to
// update either.
SavedConnectionRow *SavedConnectionRow::makeUngroupedHeader(int count, QWidget *parent)
{
    auto *row = new SavedConnectionRow(Kind::ungroupedHeader, parent);
    row->m_count = count;
    row->setObjectName(QStringLiteral("ungroupedHeader"));
    row->updateAccessibleTexts();
    return row;
}

// The group is kept although it is not painted: targetGroup() returns it, which lets a drop on the
// placeholder land in the empty group.
SavedConnectionRow *SavedConnectionRow::makePlaceholder(const QString &group, QWidget *parent)
{
    auto *row = new SavedConnectionRow(Kind::placeholder, parent);
    row->m_group = group;
    row->setObjectName(QStringLiteral("emptyGroupPlaceholder"));
    row->updateAccessibleTexts();
    return row;
}

// The only place that fills m_connection. Code for Kind::connection dereferences it without a
// check, so a connection row must be created here and nowhere else.
SavedConnectionRow *SavedConnectionRow::makeConnection(const SavedConnection &connection, QWidget *parent)
{
    auto *row = new SavedConnectionRow(Kind::connection, parent);
    row->m_connection = connection;
    row->m_group = connection.group;
    row->setObjectName(QStringLiteral("connectionRow"));
    // A new row is not selected, so this hides the trash button until setSelected(true).
    row->updateDeleteButton();
    row->updateAccessibleTexts();
    return row;
}

std::optional<QString> SavedConnectionRow::targetGroup() const
{
    switch (m_kind) {
    case Kind::groupHeader:
    case Kind::placeholder:
        return m_group;
    case Kind::ungroupedHeader:
        return std::nullopt;
    case Kind::connection:
        // An empty group name means ungrouped. A drop on such a row therefore has the same target
        // as a drop on the Ungrouped header.
        if (m_connection->group.isEmpty())
            return std::nullopt;
        return m_connection->group;
    }
    return std::nullopt;
}

// Built from targetGroup() alone, so a group's header, its placeholder and its connections all ask
// for the ID of the same target.
QString SavedConnectionRow::dropID() const
{
    return ConnectionDrag::dropID(targetGroup());
}

// The caller owns the result. Null means that the row cannot be dragged, and mouseMoveEvent()
// relies on this to give up before it creates a QDrag.
std::unique_ptr<QMimeData> SavedConnectionRow::dragPayload() const
{
    switch (m_kind) {
    case Kind::groupHeader:
        return ConnectionDrag::groupPayload(m_group);
    case Kind::connection:
        return ConnectionDrag::connectionPayload(m_connection->id);
    case Kind::ungroupedHeader:
    case Kind::placeholder:
        break;
    }
    return nullptr;
}

// Returns the text in its stored case. Headers are put into capitals only while painting, so the
// accessible name keeps the original spelling.
QString SavedConnectionRow::title() const
{
    switch (m_kind) {
    case Kind::groupHeader: return m_group;
    case Kind::ungroupedHeader: return QStringLiteral("Ungrouped");
    case Kind::placeholder: return QStringLiteral("No connections yet");
    case Kind::connection: return ConnectionRules::displayName(*m_connection);
    }
    return {};
}

QString SavedConnectionRow::subtitle() const
{
    switch (m_kind) {
    case Kind::groupHeader:
    case Kind::ungroupedHeader:
        return connectionCountText(m_count);
    case Kind::placeholder:
        return {};
    case Kind::connection:
        return ConnectionRules::rowSubtitle(*m_connection);
    }
    return {};
}

// The flag is stored first because the button's visibility and the texts are derived from it, and
// the accessibility event goes out only after both are up to date. Setting the same value again
// returns early and so announces nothing.
void SavedConnectionRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    updateDeleteButton();
    updateAccessibleTexts();
    QAccessible::State changed;
    // Marks which state has changed, not its new value; that comes from isSelected() through the
    // callback installed in the constructor. It is therefore true on deselection as well.
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

// Affects headers and placeholders, whose colors depend on the flag. The connection branch of
// paintEvent() does not read it, so a highlighted connection looks the same as before.
void SavedConnectionRow::setDropHighlighted(bool highlighted)
{
    if (m_dropHighlighted == highlighted)
        return;
    m_dropHighlighted = highlighted;
    refreshDeleteIcon();
    update();
}

void SavedConnectionRow::updateDeleteButton()
{
    if (!m_deleteButton)
        return;
    // A group header shows its button permanently, a connection only while it is selected.
    // paintEvent() reads this visibility to decide how much width the texts get.
    m_deleteButton->setVisible(m_kind == Kind::groupHeader || m_selected);
}

// The color is drawn into the icon, so the icon does not follow the palette by itself and has to
// be made again when the palette changes.
void SavedConnectionRow::refreshDeleteIcon()
{
    if (m_deleteButton)
        m_deleteButton->setIcon(glyphIcon(ConnectionGlyph::trash, secondaryText(palette()), 12));
}

// Must run after each change of the group, count, connection or selection. A group "Work" with 3
// connections gets the name "Work group" and the description "3 connections".
void SavedConnectionRow::updateAccessibleTexts()
{
    QString name = title();
    if (m_kind == Kind::groupHeader || m_kind == Kind::ungroupedHeader)
        name += QStringLiteral(" group");
    setAccessibleName(name);
    QString description = subtitle();
    if (m_kind == Kind::connection && m_selected)
        description += QStringLiteral(", selected");
    setAccessibleDescription(description);
}

// The empty space between the widget's edge and the rounded background. The pixmap shown while
// dragging is cut by the same margins.
QMargins SavedConnectionRow::outerMargins() const
{
    switch (m_kind) {
    case Kind::groupHeader:
    case Kind::ungroupedHeader:
        return QMargins(12, 10, 12, 4);
    case Kind::placeholder:
        return QMargins(12, 2, 12, 4);
    case Kind::connection:
        return QMargins(12, 2, 12, 2);
    }
    return {};
}

QMargins SavedConnectionRow::innerPadding() const
{
    return m_kind == Kind::connection ? QMargins(10, 6, 10, 6) : QMargins(10, 8, 10, 8);
}

QRectF SavedConnectionRow::backgroundRect() const
{
    // The half-pixel inset puts the center of a one-pixel outline in the middle of a pixel, which
    // keeps it sharp. In a row 200 wide, the background runs from 12.5 to 187.5.
    return QRectF(rect().marginsRemoved(outerMargins())).adjusted(0.5, 0.5, -0.5, -0.5);
}

// Content height plus both sets of margins. If the texts need no more than the 28 of the trash
// button, a header is 28 + 14 + 16 = 58 high and a connection 28 + 4 + 12 = 44.
QSize SavedConnectionRow::sizeHint() const
{
    int content = 0;
    const QFont base = font();
    switch (m_kind) {
    case Kind::groupHeader:
    case Kind::ungroupedHeader:
        // The extra 1 is the gap between the two lines in paintEvent(). The Ungrouped header
        // reserves the button's height too, which makes both kinds of header equally high.
        content = std::max(trashSize, QFontMetrics(headerTitleFont(base)).height() + 1
                                          + QFontMetrics(caption(base)).height());
        break;
    case Kind::placeholder:
        content = QFontMetrics(caption(base)).height();
        break;
    case Kind::connection:
        // Measured with the bold weight of a selected row even when the row is not selected, so
        // selecting it does not change its height.
        content = std::max(trashSize, QFontMetrics(ConnectionStyle::font(base, 13, QFont::DemiBold)).height() + 1
                                          + QFontMetrics(caption(base)).height());
        break;
    }
    const QMargins outer = outerMargins();
    const QMargins inner = innerPadding();
    return QSize(200, content + outer.top() + outer.bottom() + inner.top() + inner.bottom());
}

QSize SavedConnectionRow::minimumSizeHint() const
{
    // Titles and subtitles can be shortened with an ellipsis, so the width may shrink; the height
    // may not, or the lines would be cut.
    return QSize(120, sizeHint().height());
}

void SavedConnectionRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_deleteButton) {
        const QRect inner = rect().marginsRemoved(outerMargins()).marginsRemoved(innerPadding());
        // QRect::right() is one less than the real edge, hence the + 1. The + 6 lets the button
        // reach into the right padding: in a row 200 wide it covers 156 to 184, which leaves 4 to
        // the edge of the background.
        m_deleteButton->move(inner.right() + 1 - trashSize + 6, inner.center().y() - trashSize / 2 + 1);
    }
}

void SavedConnectionRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshDeleteIcon();
    // sizeHint() is computed from the font, so the layout has to ask for it again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

// Each kind has its own branch, and the focus ring comes last so that no fill covers it. Text
// positions use the same fonts and the same one-pixel line gap as sizeHint().
void SavedConnectionRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const bool dark = isDark(pal);
    const QRectF background = backgroundRect();
    const QRect inner = rect().marginsRemoved(outerMargins()).marginsRemoved(innerPadding());
    // Zero while the button is hidden, which gives an unselected connection the full width for its
    // texts.
    const int trashSpace = m_deleteButton && m_deleteButton->isVisible() ? trashSize + 2 : 0;

    if (m_kind == Kind::groupHeader || m_kind == Kind::ungroupedHeader) {
        const bool hovered = m_dropHighlighted;
        const QColor fill = hovered ? accent(pal, 0.16)
                            : dark  ? QColor(255, 255, 255, int(255 * 0.08))
                                    : withOpacity(headerInk, 0.12);
        QPen outline(hovered ? accent(pal, 0.35) : dark ? QColor(255, 255, 255, int(255 * 0.12)) : withOpacity(headerInk, 0.22), 1);
        // Dash lengths count in pen widths, so at width 1 this is 5 pixels drawn and 3 left out.
        if (hovered)
            outline.setDashPattern({5, 3});
        painter.setPen(outline);
        painter.setBrush(fill);
        painter.drawRoundedRect(background, 8, 8);

        const QColor iconColor = hovered ? accent(pal) : secondaryText(pal, 0.9);
        const QPixmap icon = glyphPixmap(m_kind == Kind::groupHeader ? ConnectionGlyph::folder : ConnectionGlyph::tray,
                                         iconColor, 13, devicePixelRatioF());
        painter.drawPixmap(QPointF(inner.left() + 1.5, inner.center().y() - 6), icon);

        const int textLeft = inner.left() + 16 + 8;
        // For a group header 300 wide, inner spans 22 to 278 and the text starts at 46, so 278 -
        // 46 - 30 leaves 202 for it.
        const int textWidth = inner.right() + 1 - textLeft - trashSpace;
        const QFont titleFont = headerTitleFont(font());
        const QFont subtitleFont = caption(font());
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics subtitleMetrics(subtitleFont);
        const int blockHeight = titleMetrics.height() + 1 + subtitleMetrics.height();
        int y = inner.center().y() - blockHeight / 2 + 1;
        painter.setFont(titleFont);
        painter.setPen(primaryText(pal));
        // The title is put into capitals before it is shortened, because capitals are usually
        // wider and the ellipsis must fit what is really drawn.
        painter.drawText(QRect(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         titleMetrics.elidedText(title().toUpper(), Qt::ElideRight, textWidth));
        y += titleMetrics.height() + 1;
        painter.setFont(subtitleFont);
        painter.setPen(secondaryText(pal));
        painter.drawText(QRect(textLeft, y, textWidth, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         subtitleMetrics.elidedText(subtitle(), Qt::ElideRight, textWidth));
    } else if (m_kind == Kind::placeholder) {
        // A placeholder is dashed at all times; a drag over it changes only the color of the
        // outline.
        QPen outline(m_dropHighlighted ? accent(pal, 0.35) : secondaryText(pal, 0.3), 1);
        outline.setDashPattern({5, 3});
        painter.setPen(outline);
        painter.setBrush(controlBackground(pal));
        painter.drawRoundedRect(background, 8, 8);
        painter.setFont(caption(font()));
        painter.setPen(secondaryText(pal));
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, title());
    } else {
        if (m_selected) {
            painter.setPen(QPen(accent(pal, 0.24), 1));
            painter.setBrush(accent(pal, 0.11));
            painter.drawRoundedRect(background, 9, 9);
        }
        const QColor dot = colorFromHex(colorHex(m_connection->colorTag));
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot);
        painter.drawEllipse(QRectF(inner.left(), inner.center().y() - 3.5, 8, 8));

        const int textLeft = inner.left() + 8 + 8;
        const int textWidth = inner.right() + 1 - textLeft - trashSpace;
        const QFont titleFont = ConnectionStyle::font(font(), 13, m_selected ? QFont::DemiBold : QFont::Normal);
        const QFont subtitleFont = caption(font());
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics subtitleMetrics(subtitleFont);
        const int blockHeight = titleMetrics.height() + 1 + subtitleMetrics.height();
        int y = inner.center().y() - blockHeight / 2 + 1;
        painter.setFont(titleFont);
        painter.setPen(m_selected ? accent(pal) : primaryText(pal));
        painter.drawText(QRect(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         titleMetrics.elidedText(title(), Qt::ElideRight, textWidth));
        y += titleMetrics.height() + 1;
        painter.setFont(subtitleFont);
        painter.setPen(m_selected ? accent(pal, 0.9) : secondaryText(pal));
        // Shortened in the middle, unlike the title, so that both the beginning and the end of the
        // subtitle stay readable.
        painter.drawText(QRect(textLeft, y, textWidth, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         subtitleMetrics.elidedText(subtitle(), Qt::ElideMiddle, textWidth));
    }

    if (hasFocus()) {
        painter.setPen(QPen(accent(pal, 0.8), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(background.adjusted(1, 1, -1, -1), 8, 8);
    }
}

void SavedConnectionRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Selecting waits for the release: a press that becomes a drag only moves the row, and
    // leaves the selection and the form as they were.
    m_pressPosition = event->position().toPoint();
    // Accepting the press makes this row receive the moves and the release that follow, even when
    // the pointer leaves it.
    event->accept();
}

void SavedConnectionRow::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressPosition || !(event->buttons() & Qt::LeftButton))
        return;
    // Small jitters still count as a click. With a start distance of 10, moving 6 across and 5
    // down adds up to 11 and starts the drag.
    if ((event->position().toPoint() - *m_pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the drag starts, so neither another move nor the release can use this press
    // again. For rows that cannot be dragged it ends the press as well.
    m_pressPosition.reset();
    std::unique_ptr<QMimeData> payload = dragPayload();
    if (!payload)
        return;
    // exec() runs an event loop in which this row can be deleted; the guarded pointer then turns
    // null.
    QPointer<SavedConnectionRow> self(this);
    auto *drag = new QDrag(this);
    // QDrag takes ownership of the payload, so the unique_ptr has to let go of it.
    drag->setMimeData(payload.release());
    drag->setPixmap(grab(rect().marginsRemoved(outerMargins())));
    drag->exec(Qt::MoveAction);
    // The drop may have rebuilt the list; this row then only waits for its deferred deletion.
    if (self)
        self->update();
}

void SavedConnectionRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Read before the reset below, which would otherwise wipe out the evidence of the press. After
    // a drag the position is already empty, so no click follows.
    const bool click = event->button() == Qt::LeftButton && m_pressPosition.has_value();
    m_pressPosition.reset();
    if (click && m_kind == Kind::connection) {
        event->accept();
        emit clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// Qt delivers press, release, double click, release. The first release has already emitted
// clicked(), so a receiver sees clicked() once and then activated().
void SavedConnectionRow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_kind == Kind::connection) {
        // Opening already selects; the release that ends the double click is no second click.
        m_pressPosition.reset();
        emit activated();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void SavedConnectionRow::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_kind != Kind::connection) {
        // Ignoring the event passes it on to the parent widget.
        event->ignore();
        return;
    }
    emit menuRequested(event->globalPos());
    event->accept();
}

// A handled key returns at once and stays accepted. The others reach QWidget, which ignores them
// and so leaves them to the parent.
void SavedConnectionRow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        if (m_kind == Kind::connection) {
            emit clicked();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return with a modifier such as Ctrl held is not taken here and goes on to the base
        // class.
        if (m_kind == Kind::connection && event->modifiers() == Qt::NoModifier) {
            emit activated();
            return;
        }
        break;
    case Qt::Key_Delete:
        // The same condition as in updateDeleteButton(), so the key works exactly on rows that
        // offer the trash button. Change both together.
        if (m_deleteButton && (m_kind == Kind::groupHeader || m_selected)) {
            emit deleteRequested();
            return;
        }
        break;
    case Qt::Key_Menu:
        if (m_kind == Kind::connection) {
            // The key has no pointer position, so the menu is asked for at the middle of the row.
            emit menuRequested(mapToGlobal(rect().center()));
            return;
        }
        break;
    case Qt::Key_Up:
        // Moves along the tab order rather than from row to row, so a visible trash button can be
        // a stop on the way.
        focusNextPrevChild(false);
        return;
    case Qt::Key_Down:
        focusNextPrevChild(true);
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}
