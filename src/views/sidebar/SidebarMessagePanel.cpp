#include "views/sidebar/SidebarMessagePanel.h"

#include "views/common/PlainTexts.h"

#include <QLabel>
#include <QVBoxLayout>

SidebarMessagePanel::SidebarMessagePanel(SidebarIcons::Glyph glyph, const QString &title, const QString &message,
                                         const QString &objectName, QWidget *parent)
    : QWidget(parent), m_glyph(glyph)
{
    setObjectName(objectName);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->setContentsMargins(16, 16, 16, 16);
    column->addStretch(1);
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    auto *heading = PlainTexts::label(title, this);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(15);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    auto *text = PlainTexts::label(message, this);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setMaximumWidth(220);
    QFont textFont = text->font();
    textFont.setPixelSize(12);
    text->setFont(textFont);
    // Secondary text takes the palette's placeholder colour, so it follows theme changes.
    text->setForegroundRole(QPalette::PlaceholderText);
    // Added without an alignment, so the layout asks the wrapped text for its height; a
    // narrower label is centred all the same.
    column->addWidget(text);
    column->addStretch(1);
    setAccessibleName(title);
}

void SidebarMessagePanel::setGlyphColor(const QColor &color)
{
    m_icon->setPixmap(SidebarIcons::icon(m_glyph, color, 40).pixmap(40, 40));
}
