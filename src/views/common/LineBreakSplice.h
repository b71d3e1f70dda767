#pragma once

#include <QString>

// A multi-line editor shows every line break of a text (CRLF, LF or a lone CR) as one paragraph
// separator and hands back only separators. The text the user saved is the text they opened
// with the one span they changed replaced, so every break they did not touch keeps its bytes,
// whatever mix of styles the text uses.
namespace LineBreakSplice {

// The text as the editor holds it: each CRLF, LF and lone CR one paragraph separator (U+2029).
QString shownForm(const QString &original);

// `original` with the span in which `edited` (the editor's text, in shownForm) differs from
// shownForm(original) replaced by the edited span. A separator inside that span is a break the
// user typed: it takes the style of the nearest break before the span in the original, else the
// first one from the span on (a replaced break included), else LF.
QString spliced(const QString &original, const QString &edited);

} // namespace LineBreakSplice
