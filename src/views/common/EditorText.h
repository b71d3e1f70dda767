#pragma once

#include <QString>

class QKeyEvent;
class QPlainTextEdit;

// What the editing sheets share about text editors: reading an editor's text without the
// rewrites of toPlainText, and the key that submits a sheet.
namespace EditorText {

// The loaded text with the span the user changed in the editor replaced: line separators and
// no-break spaces kept, every untouched break as loaded (CRLF, LF or CR, mixed or not), and a
// typed break in the style of the breaks around it.
QString textOf(const QPlainTextEdit *editor, const QString &loaded);

// Ctrl+Return (or Ctrl+Enter), which submits an editing sheet, also from a multi-line editor.
bool isSubmitKey(const QKeyEvent *key);

} // namespace EditorText
