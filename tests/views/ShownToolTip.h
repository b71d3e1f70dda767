#pragma once

#include <QString>
#include <QTextDocument>

// What a tooltip shows once Qt has read it: markup it takes for rich text is rendered, anything
// else is shown as it stands.
inline QString shownToolTip(const QString &toolTip)
{
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}
