/*
 * Keeps one help text and builds a new popover for it whenever a click finds none open. The
 * popover deletes itself on closing and is held through a QPointer, so the stored pointer turns
 * null by itself and the next click starts afresh.
 */
#include "views/connection/InlineHelpButton.h"

#include "views/connection/ConnectionGlyphs.h"
#include "views/connection/ConnectionStyle.h"
#include "views/connection/Popover.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

InlineHelpButton::InlineHelpButton(const QString &message, QWidget *parent) : QToolButton(parent), m_message(message)
{
    setAutoRaise(true);
    setToolTip(message);
    setAccessibleDescription(message);
    setIconSize(QSize(13, 13));
    setFixedSize(20, 20);
    // Focus comes by Tab and not by clicking, so asking for help with the mouse leaves the focus
    // where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    refreshIcon();
    connect(this, &QToolButton::clicked, this, &InlineHelpButton::toggle);
}

void InlineHelpButton::toggle()
{
    // Visibility is tested too, because a closed frame can exist for a moment until its deferred
    // deletion.
    if (m_popover && m_popover->isVisible()) {
        m_popover->close();
        return;
    }
    // Named as its button is ("About Open Read-Only"): the help on that option.
    QFrame *frame = Popover::make(this, "helpPopover",
                                  accessibleName().isEmpty() ? QStringLiteral("Help") : accessibleName());
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 12, 12, 12);
    auto *label = new QLabel(m_message, frame);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(ConnectionStyle::callout(font()));
    // 236 pixels of text plus the layout's two margins of 12 make 260.
    label->setFixedWidth(260 - 24);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(label);
    m_popover = frame;
    Popover::show(frame, this);
}

void InlineHelpButton::refreshIcon()
{
    setIcon(glyphIcon(ConnectionGlyph::questionCircle, ConnectionStyle::secondaryText(palette()), 13));
}

void InlineHelpButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshIcon();
}
