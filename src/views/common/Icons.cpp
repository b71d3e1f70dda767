/*
 * Turns design names into icons and pixmaps. A name is looked up in a table of freedesktop names,
 * which the desktop theme is asked for in order; a bundled SVG stands in when the theme has none.
 * themeIcon() may return a full-colour icon, while symbolPixmap() recolours its glyph and so
 * leaves those out, and badgePixmap() builds on it. The pixmaps are allocated in device pixels and
 * marked with their ratio, so their users can measure and place them in device-independent units.
 */
#include "views/common/Icons.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace {

// Every symbol the screens show, by the design's name, with the freedesktop names standing in
// for it in a desktop theme (the first one the theme has wins). Each has a drawing of our own
// in resources/icons, used without a theme.
const QHash<QString, QStringList> &themeNames()
{
    // Built once, on first use. An empty list, as for "books.vertical", marks a known symbol
    // without a theme name, which goes straight to the bundled drawing.
    static const QHash<QString, QStringList> names = {
        {QStringLiteral("plus"), {QStringLiteral("list-add")}},
        {QStringLiteral("minus"), {QStringLiteral("list-remove")}},
        {QStringLiteral("tablecells"), {QStringLiteral("x-office-spreadsheet")}},
        {QStringLiteral("terminal"), {QStringLiteral("utilities-terminal")}},
        {QStringLiteral("square.grid.3x2"), {QStringLiteral("view-grid")}},
        {QStringLiteral("xmark"), {QStringLiteral("window-close")}},
        {QStringLiteral("gearshape"), {QStringLiteral("preferences-system")}},
        {QStringLiteral("play.fill"), {QStringLiteral("media-playback-start")}},
        {QStringLiteral("stop.fill"), {QStringLiteral("media-playback-stop")}},
        {QStringLiteral("chevron.left"), {QStringLiteral("go-previous")}},
        {QStringLiteral("chevron.right"), {QStringLiteral("go-next")}},
        {QStringLiteral("arrow.clockwise"), {QStringLiteral("view-refresh")}},
        {QStringLiteral("square.and.arrow.up"), {QStringLiteral("document-export"), QStringLiteral("document-send")}},
        {QStringLiteral("square.and.arrow.down"), {QStringLiteral("document-import")}},
        {QStringLiteral("bookmark"), {QStringLiteral("bookmark-new")}},
        {QStringLiteral("books.vertical"), {}},
        {QStringLiteral("clock.arrow.circlepath"), {QStringLiteral("document-open-recent")}},
        {QStringLiteral("slider.horizontal.3"), {}},
        {QStringLiteral("line.3.horizontal.decrease.circle"), {QStringLiteral("view-filter")}},
        {QStringLiteral("trash"), {QStringLiteral("user-trash"), QStringLiteral("edit-delete")}},
        {QStringLiteral("bolt"), {QStringLiteral("system-run")}},
        {QStringLiteral("doc.text.magnifyingglass"), {QStringLiteral("document-preview")}},
        {QStringLiteral("point.3.connected.trianglepath.dotted"), {QStringLiteral("view-list-details")}},
        {QStringLiteral("exclamationmark.triangle"), {QStringLiteral("dialog-warning")}},
        {QStringLiteral("exclamationmark.triangle.fill"), {QStringLiteral("dialog-warning")}},
        {QStringLiteral("folder"), {QStringLiteral("folder")}},
    };
    return names;
}

QStringList themeNamesOf(const QString &designName)
{
    const auto found = themeNames().constFind(designName);
    // Stops a debug build on an unknown name. In a release build the name gets an empty list, and
    // the callers go on to the bundled path.
    Q_ASSERT_X(found != themeNames().constEnd(), "themeIcon", "a symbol without a drawing of its own");
    return found == themeNames().constEnd() ? QStringList() : *found;
}

// The theme's symbolic icon of the first name it has one for.
QIcon symbolicThemeIcon(const QStringList &names)
{
    for (const QString &name : names) {
        // For "trash" this asks for "user-trash-symbolic", then "edit-delete-symbolic".
        const QIcon symbolic = QIcon::fromTheme(name + QStringLiteral("-symbolic"));
        if (!symbolic.isNull())
            return symbolic;
    }
    return QIcon();
}

QString fallbackPath(const QString &designName)
{
    // The design name is the file name as it stands, dots included: "play.fill" gives
    // ":/icons/play.fill.svg". A new table entry needs a resource of that name.
    return QStringLiteral(":/icons/") + designName + QStringLiteral(".svg");
}

QString imagePath(const QString &name)
{
    if (name == QLatin1String("Orrick"))
        return QStringLiteral(":/images/orrick.svg");
    if (name == QLatin1String("OrrickHead"))
        return QStringLiteral(":/images/orrick-head.svg");
    // An empty path means an unknown name; namedImage() tests for it.
    return QString();
}

qreal effectiveRatio(qreal devicePixelRatio)
{
    // Zero or less stands for the application's ratio, or 1.0 when there is no application object.
    if (devicePixelRatio > 0)
        return devicePixelRatio;
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

} // namespace

QStringList themeIconNames()
{
    QStringList names = themeNames().keys();
    // A QHash returns its keys in no fixed order, so sorting makes the list the same on each call.
    names.sort();
    return names;
}

QIcon themeIcon(const QString &designName)
{
    const QStringList names = themeNamesOf(designName);
    const QIcon symbolic = symbolicThemeIcon(names);
    if (!symbolic.isNull())
        return symbolic;
    // Plain names come only after all the symbolic ones. For "square.and.arrow.up" the order is
    // document-export-symbolic, document-send-symbolic, document-export, document-send.
    for (const QString &name : names) {
        const QIcon full = QIcon::fromTheme(name);
        if (!full.isNull())
            return full;
    }
    return QIcon(fallbackPath(designName));
}

QPixmap symbolPixmap(const QString &designName, QSize size, const QColor &color, qreal devicePixelRatio)
{
    const qreal ratio = effectiveRatio(devicePixelRatio);
    // Only a symbolic glyph keeps its shape when every pixel takes one colour.
    QIcon icon = symbolicThemeIcon(themeNamesOf(designName));
    if (icon.isNull())
        icon = QIcon(fallbackPath(designName));

    QPixmap glyph = icon.pixmap(size, ratio);
    // A painter cannot work on a null pixmap, so it is returned as it is.
    if (glyph.isNull())
        return glyph;
    QPainter painter(&glyph);
    // SourceIn replaces the colour and keeps the glyph's alpha: clear pixels stay clear, and a
    // half-covered edge pixel takes the new colour at half strength.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The painter works in device-independent units, and an icon may come back smaller than asked
    // for, so the area is taken from the glyph and not from `size`.
    painter.fillRect(QRect(QPoint(0, 0), glyph.deviceIndependentSize().toSize()), color);
    return glyph;
}

QPixmap badgePixmap(const QString &designName, int size, qreal cornerRadius, int glyphSize, const QColor &color,
                    qreal devicePixelRatio)
{
    const qreal ratio = effectiveRatio(devicePixelRatio);
    // Rounded up so a fractional ratio cuts nothing off: 22 at 1.25 is 27.5, which gives 28
    // pixels.
    QPixmap badge(QSize(int(std::ceil(size * ratio)), int(std::ceil(size * ratio))));
    badge.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined until it is filled.
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Only this copy is made faint; the glyph below is drawn with `color` as given.
    QColor fill = color;
    fill.setAlphaF(0.1f);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(0, 0, size, size), cornerRadius, cornerRadius);
    const QPixmap glyph = symbolPixmap(designName, QSize(glyphSize, glyphSize), color, ratio);
    // Centred by the side the glyph really has, which may be less than `glyphSize`. A 16 glyph on
    // a 28 badge starts at (28 - 16) / 2 = 6.
    const QSizeF glyphSide = glyph.deviceIndependentSize();
    painter.drawPixmap(QPointF((size - glyphSide.width()) / 2, (size - glyphSide.height()) / 2), glyph);
    return badge;
}

QPixmap namedImage(const QString &name, QSize bounds, qreal devicePixelRatio)
{
    const QString path = imagePath(name);
    if (path.isEmpty() || bounds.isEmpty())
        return QPixmap();
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return QPixmap();

    // The view box gives the proportions; the default size serves when the SVG has none.
    QSizeF natural = renderer.viewBoxF().size();
    if (natural.isEmpty())
        natural = renderer.defaultSize();
    // The picture takes the fitted size, not all of `bounds`: 100 × 50 inside 40 × 40 becomes 40 ×
    // 20, which is 60 × 30 pixels at ratio 1.5.
    const QSizeF fitted = natural.scaled(QSizeF(bounds), Qt::KeepAspectRatio);
    const qreal ratio = effectiveRatio(devicePixelRatio);

    QPixmap picture(QSize(int(std::ceil(fitted.width() * ratio)), int(std::ceil(fitted.height() * ratio))));
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(QPointF(0, 0), fitted));
    return picture;
}

void paintGlyph(QPainter *painter, const QRectF &bounds, const std::function<void(QPainter &)> &draw)
{
    constexpr qreal grid = 16;
    const qreal side = qMin(bounds.width(), bounds.height());
    if (side <= 0)
        return;
    // The saved state also covers the pens and brushes that `draw` sets, so they do not leak to
    // the caller.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Translating before scaling keeps the offset in the painter's own units. For bounds of 32 ×
    // 48 at the origin the side is 32, the offset (0, 8) and the scale 2, so grid point (8, 8)
    // lands on the centre (16, 24).
    painter->translate(bounds.center().x() - side / 2, bounds.center().y() - side / 2);
    painter->scale(side / grid, side / grid);
    draw(*painter);
    painter->restore();
}

QPixmap glyphGridPixmap(int size, qreal devicePixelRatio, const std::function<void(QPainter &)> &draw)
{
    // At least one pixel, so a size of 0 still gives a pixmap that can be painted on.
    const int pixels = std::max(1, int(std::ceil(size * devicePixelRatio)));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is changed and returned.
        QPainter painter(&pixmap);
        paintGlyph(&painter, QRectF(0, 0, pixels, pixels), draw);
    }
    // Set only after painting, which worked in plain pixels: 16 at 1.5 is drawn across 24. With
    // the ratio set earlier the drawing would be scaled twice.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}
