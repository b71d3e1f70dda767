#pragma once

#include <QString>

class QKeyEvent;
class QPlainTextEdit;

// What the editing sheets share about text editors: reading an editor's text without the
// rewrites of toPlainText, and the key that submits a sheet.
namespace EditorText {

// The editor's text with line separators and no-break spaces kept, and the breaks between its
// lines written as the loaded text wrote them throughout (CRLF, CR), else as line feeds.
QString textOf(const QPlainTextEdit *editor, const QString &loaded);

// Ctrl+Return (or Ctrl+Enter), which submits an editing sheet, also from a multi-line editor.
bool isSubmitKey(const QKeyEvent *key);

} // namespace EditorText
