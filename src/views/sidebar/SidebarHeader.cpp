/*
 * Shows the state of the connection as a coloured dot, a title with badges, and a subtitle.
 * showConnection() works out the full texts and which badges show, then calls elide() to fit them
 * to the pane. The full texts stay in m_fullTitle and m_fullSubtitle, so elide() can run again for
 * another width without losing characters.
 */
#include "views/sidebar/SidebarHeader.h"

#include "views/common/Colors.h"
#include "views/common/PlainTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Status dot and badges keep their own colours in light and dark themes alike.
const QColor connectedGreen(52, 199, 89);
const QColor disconnectedRed(255, 59, 48);
const QColor safeOrange(255, 149, 0);
const QColor readOnlyBlue(0, 122, 255);

// QColor::name() leaves out the alpha, so translucent style sheet colours are written this way:
// 255, 149, 0 at alpha 0.12 becomes "rgba(255, 149, 0, 0.12)".
QString rgba(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 2);
}

QLabel *badge(const QString &text, const QColor &color, const QString &help, QWidget *parent)
{
    auto *label = PlainTexts::label(text, parent);
    QFont font = label->font();
    font.setPixelSize(9);
    font.setBold(true);
    label->setFont(font);
    // The 2 covers the one-pixel border above and below. The height is fixed so that half of it
    // can serve as the corner radius: a font height of 11 gives 17 and a radius of 8.
    const int height = QFontMetrics(font).height() + 4 + 2;
    label->setFixedHeight(height);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3;"
                                        " border-radius: %4px; padding: 0px 6px; }")
                             .arg(color.name(), rgba(withAlpha(color, 0.12)), rgba(withAlpha(color, 0.28)))
                             .arg(height / 2));
    label->setToolTip(help);
    label->setAccessibleName(text);
    label->setAccessibleDescription(help);
    return label;
}

} // namespace

SidebarHeader::SidebarHeader(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sidebarHeader"));
    setFixedHeight(56);
    auto *row = new QHBoxLayout(this);
    // elide() repeats the numbers of this row: margins of 12 + 12 = 24, the spacing of 10 and the
    // dot's width of 10. Change them together.
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);

    m_statusDot = new QLabel(this);
    m_statusDot->setObjectName(QStringLiteral("statusDot"));
    m_statusDot->setFixedSize(10, 10);
    row->addWidget(m_statusDot, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    m_title = PlainTexts::label(QString(), this);
    m_title->setObjectName(QStringLiteral("sidebarTitle"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(14);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    // Long names are elided by hand; the label must not widen the pane.
    m_title->setMinimumWidth(1);
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    titleLine->addWidget(m_title);
    m_safeBadge = badge(QStringLiteral("SAFE"), safeOrange,
                        QStringLiteral("Production Safeguards are enabled for this file."), this);
    m_safeBadge->setObjectName(QStringLiteral("safeBadge"));
    m_readOnlyBadge = badge(QStringLiteral("RO"), readOnlyBlue, QStringLiteral("This SQLite file is open read-only."),
                            this);
    m_readOnlyBadge->setObjectName(QStringLiteral("readOnlyBadge"));
    titleLine->addWidget(m_safeBadge);
    titleLine->addWidget(m_readOnlyBadge);
    titleLine->addStretch(1);
    texts->addLayout(titleLine);

    m_subtitle = PlainTexts::label(QString(), this);
    m_subtitle->setObjectName(QStringLiteral("sidebarSubtitle"));
    QFont subtitleFont = m_subtitle->font();
    subtitleFont.setPixelSize(11);
    subtitleFont.setWeight(QFont::Medium);
    m_subtitle->setFont(subtitleFont);
    m_subtitle->setMinimumWidth(1);
    // With Ignored, the subtitle's text length has no say in the layout's width. The title uses
    // Preferred instead, as the badges must follow directly after its text.
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
}

void SidebarHeader::showStatus(bool connected)
{
    // A radius of 5 is half the dot's fixed size of 10, which makes it a circle.
    m_statusDot->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 5px; }")
                                   .arg((connected ? connectedGreen : disconnectedRed).name()));
}

void SidebarHeader::applyPalette(bool connected)
{
    showStatus(connected);
    // Secondary text takes the palette's placeholder colour, so it follows theme changes.
    m_subtitle->setForegroundRole(QPalette::PlaceholderText);
}

void SidebarHeader::showConnection(bool connected, const std::optional<SavedConnection> &config,
                                   const QString &fileName, int paneWidth)
{
    QString title = QStringLiteral("Disconnected");
    if (connected) {
        // A blank or missing name falls back to the file name. With file "app.db", the name "Shop"
        // gives title "Shop" and subtitle "app.db"; the name "  " gives title "app.db" and no
        // subtitle, since it would repeat the title.
        const QString name = config ? config->name.trimmed() : QString();
        title = name.isEmpty() ? fileName : name;
    }
    m_fullTitle = title;
    m_fullSubtitle = connected && fileName != title ? fileName : QString();
    // Both badges need a live connection as well as their setting, so a configuration passed while
    // disconnected shows neither.
    m_safeBadge->setVisible(connected && config && config->productionSafeguardsEnabled);
    m_readOnlyBadge->setVisible(connected && config && config->isReadOnly);
    m_subtitle->setVisible(!m_fullSubtitle.isEmpty());
    m_statusDot->setAccessibleName(connected ? QStringLiteral("Connected") : QStringLiteral("Disconnected"));
    showStatus(connected);
    // The label's own text may be cut short, so assistive tools and the tooltip get the full
    // title.
    m_title->setAccessibleName(m_fullTitle);
    m_title->setToolTip(m_fullTitle);
    m_subtitle->setAccessibleName(m_fullSubtitle);
    // Has to come last, because it reads the full texts and the badge visibility set above.
    elide(paneWidth);
}

// For a pane of 240 without badges the title gets 240 - 24 - 10 - 10 = 196; one badge 40 wide
// takes 46 with its spacing and leaves 150.
void SidebarHeader::elide(int paneWidth)
{
    // The room left for the title: the pane less its padding, the dot, the spacings and the
    // badges that show.
    int room = paneWidth - 24 - 10 - 10;
    for (QLabel *shownBadge : {m_safeBadge, m_readOnlyBadge}) {
        // isHidden() reflects the badge's own setting, whereas isVisible() would also be false
        // while the window is not yet shown, and the badge's width would be missed.
        if (!shownBadge->isHidden())
            room -= shownBadge->sizeHint().width() + 6;
    }
    // Keeps a very narrow pane from yielding a tiny or negative width: a pane of 30 gives -14,
    // raised to 20.
    room = std::max(room, 20);
    const QString title = m_title->fontMetrics().elidedText(m_fullTitle, Qt::ElideRight, room);
    m_title->setText(title);
    // Capping the label at the width of the shortened text, plus 2 to spare, keeps the badges
    // close behind the title.
    m_title->setMaximumWidth(m_title->fontMetrics().horizontalAdvance(title) + 2);
    // The 20 is the dot plus the row spacing. Badges sit on the title's line, so they take nothing
    // from the subtitle.
    m_subtitle->setText(m_subtitle->fontMetrics().elidedText(m_fullSubtitle, Qt::ElideRight, paneWidth - 24 - 20));
}
