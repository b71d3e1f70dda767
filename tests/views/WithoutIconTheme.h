#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

// A desktop with no icon theme at all, as a bare X server has, for as long as this lives. Make
// it before the widgets whose icons are looked at: an icon is looked up when it is set.
class WithoutIconTheme {
public:
    WithoutIconTheme() : m_theme(QIcon::themeName()), m_fallback(QIcon::fallbackThemeName())
    {
        QIcon::setThemeName(QStringLiteral("tindle-test-without-theme"));
        QIcon::setFallbackThemeName(QStringLiteral("tindle-test-without-theme"));
    }
    ~WithoutIconTheme()
    {
        QIcon::setThemeName(m_theme);
        QIcon::setFallbackThemeName(m_fallback);
    }
    WithoutIconTheme(const WithoutIconTheme &) = delete;
    WithoutIconTheme &operator=(const WithoutIconTheme &) = delete;

private:
    QString m_theme;
    QString m_fallback;
};

// Whether any pixel of `pixmap` is painted: a blank symbol has none.
inline bool hasInk(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}
