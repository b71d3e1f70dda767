/*
 * Makes text literal for Qt by escaping markup or doubling ampersands, and picks theme icons.
 */
#include "views/structure/PlainTexts.h"

namespace PlainTexts {

QString toolTip(const QString &text)
{
    // An empty text stays empty, as Qt shows no tooltip for it; wrapped in tags it would no longer
    // count as empty.
    if (text.isEmpty())
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString buttonText(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return doubled;
}

} // namespace PlainTexts

QIcon symbolIcon(const QString &freedesktopName)
{
    const QIcon symbolic = QIcon::fromTheme(freedesktopName + QStringLiteral("-symbolic"));
    return symbolic.isNull() ? QIcon::fromTheme(freedesktopName) : symbolic;
}
