#include "views/common/EditorText.h"

#include "views/common/LineBreakSplice.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace EditorText {

QString textOf(const QPlainTextEdit *editor, const QString &loaded)
{
    // The raw text separates lines by paragraph separators and leaves everything else alone;
    // only the span the user changed is taken from it.
    return LineBreakSplice::spliced(loaded, editor->document()->toRawText());
}

bool isSubmitKey(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier);
}

} // namespace EditorText
