/*
 * Shows the rotation's current aphorism beside a painted head and fades in later lines. showLine
 * copies the text into the label, updateVisibility shows or hides the text column and reserves the
 * margin the head is painted into, and applyColors derives both text colours from the header's
 * palette. The constructor runs all three once; after that the rotation's signal, the wisdom
 * setting and palette changes trigger them one by one.
 */
#include "views/workspace/WisdomHeader.h"

#include "views/common/Fonts.h"
#include "models/SettingsService.h"
#include "app/WisdomRotation.h"
#include "views/common/Colors.h"
#include "views/common/Icons.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <algorithm>

// One line of text that never wraps: as wide as its text up to the header's limit, and cut
// at the tail with an ellipsis when it gets less room. The label keeps the whole text, so
// assistive tools read the full aphorism.
class WisdomHeader::LineLabel : public QLabel {
public:
    explicit LineLabel(QWidget *parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(false);
        setMaximumWidth(maximumLineWidth);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // The extra point keeps a line that just fits from being elided: a text of 200 asks for
        // 201, and one of 600 stops at 460.
        const int width = std::min(metrics.horizontalAdvance(text()) + 1, int(maximumLineWidth));
        return {width, metrics.height()};
    }

    QSize minimumSizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Room for the ellipsis alone, so a long aphorism does not keep the window from getting
        // narrower.
        return {metrics.horizontalAdvance(QStringLiteral("\u2026")), metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
};

WisdomHeader::WisdomHeader(WisdomRotation *rotation, QWidget *parent)
    : QWidget(parent), m_rotation(rotation), m_textColumn(new QWidget(this)), m_caption(new QLabel(m_textColumn)),
      m_line(new LineLabel(m_textColumn))
{
    m_caption->setText(QStringLiteral("Tindle Wisdom"));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_caption->setFont(sizedFont(font(), 10, QFont::DemiBold));
    m_line->setFont(sizedFont(font(), 12, QFont::Normal));

    auto *column = new QVBoxLayout(m_textColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(m_caption, 0, Qt::AlignRight);
    column->addWidget(m_line, 0, Qt::AlignRight);
    m_textColumn->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // The head is painted into the layout's right margin (see updateVisibility).
    auto *row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->addWidget(m_textColumn, 1, Qt::AlignVCenter);
    setMinimumHeight(headSize);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *effect = new QGraphicsOpacityEffect(m_line);
    effect->setEnabled(false);
    // The label takes ownership of the effect, and showLine gets it back through graphicsEffect().
    m_line->setGraphicsEffect(effect);
    m_fade = new QPropertyAnimation(effect, "opacity", this);
    m_fade->setDuration(250);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    // A disabled effect costs nothing; it is only on while a line fades in.
    connect(m_fade, &QPropertyAnimation::finished, effect, [effect] { effect->setEnabled(false); });

    applyColors();
    showLine(false);
    updateVisibility();

    // Without a rotation there is nothing to follow, and showLine leaves the line empty.
    if (m_rotation)
        connect(m_rotation, &WisdomRotation::currentChanged, this, [this] { showLine(true); });
    connect(&SettingsService::shared(), &SettingsService::changed, this, [this](const QString &key) {
        if (key == SettingsKeys::showTindleWisdom)
            updateVisibility();
    });
}

QLabel *WisdomHeader::lineLabel() const { return m_line; }

QRect WisdomHeader::headRect() const
{
    const QRect area = contentsRect();
    // right() is the last column inside the rectangle, hence the + 1. In a widget of 300 x 56 the
    // head starts at x = 256 and y = 6. contentsRect ignores the layout's margins, so the square
    // falls into the margin that updateVisibility reserves.
    return QRect(area.right() + 1 - headSize, area.top() + (area.height() - headSize) / 2, headSize, headSize);
}

void WisdomHeader::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    // The picture is cached for one pixel ratio and loaded again when the widget moves to a screen
    // with another. If loading gives nothing, no head is drawn and the next paint tries again.
    if (m_head.isNull() || m_headRatio != ratio) {
        m_head = namedImage(QStringLiteral("OrrickHead"), QSize(headSize, headSize), ratio);
        m_headRatio = ratio;
    }
    if (m_head.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect box = headRect();
    const QSize shown = m_head.deviceIndependentSize().toSize();
    // A picture that does not fill the square is centred in it.
    painter.drawPixmap(QRect(box.topLeft() + QPoint((box.width() - shown.width()) / 2, (box.height() - shown.height()) / 2),
                             shown),
                       m_head);
}

void WisdomHeader::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

void WisdomHeader::updateVisibility()
{
    // The right margin is 44 + 12 = 56 with the text and 44 without it, so the head keeps its room
    // in both cases.
    const bool showText = SettingsService::shared().showTindleWisdom();
    m_textColumn->setVisible(showText);
    // The head's square, and 12 points between it and the text while the text is there.
    layout()->setContentsMargins(0, 0, headSize + (showText ? textSpacing : 0), 0);
}

void WisdomHeader::showLine(bool animated)
{
    const QString text = m_rotation ? m_rotation->current() : QString();
    // Read before setText, since afterwards the very first line would count as having one before
    // it.
    const bool hadLine = !m_line->text().isEmpty();
    m_line->setText(text);
    m_line->updateGeometry();
    // The first line appears as it is; later ones fade in, and only where someone can see it.
    if (animated && hadLine && isVisible()) {
        // Starting a running animation has no effect, so a line that changes in mid-fade needs the
        // stop to begin again from 0.
        m_fade->stop();
        static_cast<QGraphicsOpacityEffect *>(m_line->graphicsEffect())->setEnabled(true);
        m_fade->start();
    }
}

void WisdomHeader::applyColors()
{
    // Read from the header's palette and not from the labels', because theirs already hold the
    // faded colours of the last call.
    const QColor text = palette().color(QPalette::WindowText);
    QPalette captionPalette = m_caption->palette();
    captionPalette.setColor(QPalette::WindowText, withAlpha(text, 0.42));
    m_caption->setPalette(captionPalette);
    QPalette linePalette = m_line->palette();
    linePalette.setColor(QPalette::WindowText, withAlpha(text, 0.62));
    m_line->setPalette(linePalette);
}
