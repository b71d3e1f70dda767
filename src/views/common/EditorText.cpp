#include "views/common/EditorText.h"

#include "views/common/LineBreakSplice.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace EditorText {

QString shownText(const QPlainTextEdit *editor)
{
    // The raw text separates lines by paragraph separators and leaves everything else alone,
    // where the plain text also turns line separators and no-break spaces into others.
    return editor->document()->toRawText();
}

bool holds(const QString &loaded, const QString &shown)
{
    return LineBreakSplice::holds(loaded, shown);
}

QString textOf(const QPlainTextEdit *editor, const QString &loaded, const QString &shown)
{
    return LineBreakSplice::spliced(loaded, shown, shownText(editor)).value_or(loaded);
}

bool isSubmitKey(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier);
}

QString notHeldNote()
{
    return QStringLiteral("This text holds characters the editor cannot show as stored: shown read-only so its "
                          "bytes stay as stored. Change it from a query tab.");
}

} // namespace EditorText
