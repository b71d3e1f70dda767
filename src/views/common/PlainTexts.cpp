/*
 * Keeps text literal by the means each place needs: a plain-text format for labels, escaping for
 * tooltips, a doubled '&' for buttons.
 */
#include "views/common/PlainTexts.h"

#include <QLabel>
#include <QWidget>

namespace PlainTexts {

QLabel *label(const QString &text, QWidget *parent)
{
    auto *shown = new QLabel(text, parent);
    // By default a QLabel guesses whether its text is markup.
    shown->setTextFormat(Qt::PlainText);
    return shown;
}

QString toolTip(const QString &text)
{
    // Wrapping an empty text would make it non-empty, and Qt would no longer see "no tooltip".
    if (text.isEmpty())
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void setToolTip(QWidget *widget, const QString &text)
{
    widget->setToolTip(toolTip(text));
    // Only a new text is told to a screen reader.
    if (widget->accessibleDescription() != text)
        widget->setAccessibleDescription(text);
}

QString buttonText(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return doubled;
}

} // namespace PlainTexts
