/*
 * Builds the contents of two popovers, a grid of colour swatches and a list of groups, and reports
 * a click through the caller's picked function. Both mark the current choice while building, so a
 * popover reflects the value it was given and is not updated later. Each control is a child of the
 * returned frame and goes with it. The click handlers only call picked; closing the frame is not
 * their work.
 */
#include "views/connection/ConnectionPickers.h"

#include "views/common/PlainTexts.h"
#include "views/connection/ConnectionColors.h"
#include "views/connection/ConnectionGlyphs.h"
#include "views/connection/ConnectionStyle.h"
#include "views/connection/Popover.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ConnectionStyle;

namespace {

// One colour of the colour picker.
class ColorSwatch : public QToolButton {
public:
    // The selection is fixed here. Painting reads m_selected, while the checked state carries the
    // same value to the button's own state, which assistive tools can read.
    ColorSwatch(const QColor &color, bool selected, QWidget *parent)
        : QToolButton(parent), m_color(color), m_selected(selected)
    {
        setFixedSize(26, 26);
        setCursor(Qt::PointingHandCursor);
        setCheckable(true);
        setChecked(selected);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moving the origin to the middle lets every shape below use coordinates symmetric about
        // zero, and makes the selected swatch grow evenly from its centre: the radius goes from 10
        // to 10.6.
        painter.translate(width() / 2.0, height() / 2.0);
        if (m_selected)
            painter.scale(1.06, 1.06);
        const QRectF circle(-10, -10, 20, 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(circle);
        if (m_selected)
            painter.drawPixmap(QPointF(-5, -5), glyphPixmap(ConnectionGlyph::checkmark, Qt::white, 10, devicePixelRatioF()));
        // A pen straddles its path, so the ring is inset by half its width to stay within the
        // disc. With width 2 the path has radius 9 and the stroke covers 8 to 10.
        const qreal width = m_selected ? 2 : 1;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(m_selected ? primaryText(palette(), 0.28) : secondaryText(palette(), 0.18), width));
        painter.drawEllipse(circle.adjusted(width / 2, width / 2, -width / 2, -width / 2));
        // The base class's painting is not called, so keyboard focus would be invisible without
        // this outer ring.
        if (hasFocus()) {
            painter.setPen(QPen(accent(palette()), 1.5));
            painter.drawEllipse(QRectF(-12.5, -12.5, 25, 25));
        }
    }

private:
    QColor m_color;
    bool m_selected;
};

} // namespace

namespace ConnectionPickers {

QFrame *colorPicker(QWidget *anchor, const QFont &font, const QPalette &palette,
                    SavedConnection::ConnectionColor current, QObject *receiver,
                    std::function<void(SavedConnection::ConnectionColor)> picked)
{
    QFrame *frame = Popover::make(anchor, "colorPickerPopover", QStringLiteral("File Color"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    auto *title = PlainTexts::label(QStringLiteral("File Color"), frame);
    title->setFont(caption(font, QFont::DemiBold));
    QPalette titlePalette = title->palette();
    // The title's colour comes from the palette passed in, not from the popover's own.
    titlePalette.setColor(QPalette::WindowText, secondaryText(palette));
    title->setPalette(titlePalette);
    layout->addWidget(title);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    const QList<SavedConnection::ConnectionColor> colors = allCases<SavedConnection::ConnectionColor>();
    for (int i = 0; i < colors.size(); ++i) {
        const SavedConnection::ConnectionColor color = colors.at(i);
        auto *swatch = new ColorSwatch(colorFromHex(colorHex(color)), color == current, frame);
        swatch->setObjectName(QStringLiteral("colorSwatch_") + rawValue(color));
        swatch->setToolTip(colorHelpText(color));
        swatch->setAccessibleName(colorHelpText(color));
        // The handler holds copies of picked and color, as both locals are gone by the time of a
        // click. With receiver as context, Qt drops the connection once that object is destroyed.
        QObject::connect(swatch, &QToolButton::clicked, receiver, [picked, color] { picked(color); });
        // Fills rows of three from the left: index 4 lands in row 1, column 1.
        grid->addWidget(swatch, i / 3, i % 3, Qt::AlignCenter);
    }
    layout->addLayout(grid);
    return frame;
}

QFrame *groupPicker(QWidget *anchor, const QPalette &palette, const QString &current, const QStringList &groups,
                    QObject *receiver, std::function<void(const QString &)> picked)
{
    QFrame *frame = Popover::make(anchor, "groupPickerPopover", QStringLiteral("Group"));
    frame->setFixedWidth(240);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    const QPalette &pal = palette;
    // Adds one row whose title is what the user sees and whose group is what picked receives. They
    // are separate because the row for no group has a title but an empty group.
    const auto addRow = [&](const QString &title, const QString &group) {
        const bool selected = current == group;
        auto *row = new QPushButton(PlainTexts::buttonText(title), frame);
        row->setObjectName(QStringLiteral("groupPickerRow"));
        row->setAccessibleName(title);
        // Inside a dialog a push button is otherwise an auto-default one, and Enter could trigger
        // it.
        row->setAutoDefault(false);
        row->setCheckable(true);
        row->setChecked(selected);
        row->setCursor(Qt::PointingHandCursor);
        row->setIcon(selected ? glyphIcon(ConnectionGlyph::checkmarkCircle, accent(pal), 14)
                              : glyphIcon(ConnectionGlyph::circle, secondaryText(pal, 0.45), 14));
        // The selected row uses the same tint at rest and under the pointer, so hovering changes
        // only the other rows. The three colours are filled in by number, not by their order in
        // the text.
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 10px; border: none; "
                                          "border-radius: 8px; background: %1; color: %3; }"
                                          "QPushButton:hover { background: %2; }")
                               .arg(rgba(selected ? accent(pal, 0.1) : QColor(Qt::transparent)),
                                    rgba(selected ? accent(pal, 0.1) : primaryText(pal, 0.06)),
                                    rgba(primaryText(pal))));
        QObject::connect(row, &QPushButton::clicked, receiver, [picked, group] { picked(group); });
        layout->addWidget(row);
    };
    // An empty current group selects this row, since a null QString equals an empty one. A group
    // really named "None" stays distinct, because its row passes that name.
    addRow(QStringLiteral("None"), QString());
    for (const QString &group : groups)
        addRow(group, group);
    return frame;
}

} // namespace ConnectionPickers
