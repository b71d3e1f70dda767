#include "views/common/EditorText.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace {

// The line break the text uses throughout; "\n" when it has none or mixes them.
QString lineBreakOf(const QString &text)
{
    qsizetype crlf = 0;
    qsizetype cr = 0;
    qsizetype lf = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        } else if (text[i] == u'\n') {
            ++lf;
        }
    }
    if (crlf > 0 && cr == 0 && lf == 0)
        return QStringLiteral("\r\n");
    if (cr > 0 && crlf == 0 && lf == 0)
        return QStringLiteral("\r");
    return QStringLiteral("\n");
}

} // namespace

namespace EditorText {

QString textOf(const QPlainTextEdit *editor, const QString &loaded)
{
    // The raw text separates lines by paragraph separators and leaves everything else alone.
    QString text = editor->document()->toRawText();
    const QString lineBreak = lineBreakOf(loaded);
    if (lineBreak.size() == 1)
        text.replace(QChar::ParagraphSeparator, lineBreak.front());
    else
        text.replace(QChar::ParagraphSeparator, lineBreak);
    return text;
}

bool isSubmitKey(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier);
}

} // namespace EditorText
