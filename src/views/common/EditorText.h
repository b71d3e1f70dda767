#pragma once

#include <QString>

class QKeyEvent;
class QPlainTextEdit;

// What the editing sheets share about text editors: reading an editor's text without the
// rewrites of its document, and the key that submits a sheet.
namespace EditorText {

// The editor's text as its document holds it, read right after a value was put in: what later
// edits are compared with, so the characters the document rewrote on loading (breaks, its own
// frame marks) count as untouched.
QString shownText(const QPlainTextEdit *editor);

// Whether `shown` (shownText right after loading) keeps a place for every character of
// `loaded`; an editor that does not cannot change the text without rewriting what it lost.
bool holds(const QString &loaded, const QString &shown);

// The loaded text with the span the user changed in the editor since it read `shown` replaced:
// every character outside it as loaded (line separators, no-break spaces, U+FDD0 and U+FDD1,
// every untouched break as CRLF, LF or CR), and a typed break in the style of the breaks around
// it. The loaded text itself when the editor does not hold it.
QString textOf(const QPlainTextEdit *editor, const QString &loaded, const QString &shown);

// Ctrl+Return (or Ctrl+Enter), which submits an editing sheet, also from a multi-line editor.
bool isSubmitKey(const QKeyEvent *key);

// Why a field of text the editor does not hold is shown read-only.
QString notHeldNote();

} // namespace EditorText
