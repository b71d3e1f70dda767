#pragma once

#include <QString>

#include <optional>

// A multi-line editor shows every line break of a text (CRLF, LF or a lone CR) as one paragraph
// separator and hands back only separators; its document also takes U+FDD0 and U+FDD1 for its
// own frame marks and turns each into a separator. The text the user saved is the text they
// opened with the one span they changed replaced, so every character they did not touch keeps
// its bytes, whatever mix of break styles or marks the text holds.
namespace LineBreakSplice {

// The text as the editor holds it: each CRLF, LF, lone CR, U+FDD0 and U+FDD1 one paragraph
// separator (U+2029); every other character as it is.
QString shownForm(const QString &original);

// Whether `shown`, what an editor read back right after `original` was put in, keeps a place
// for every character of it: the same length but for a CRLF shown as one separator, each
// position one character of the original, a CRLF's separator its CR. An editor whose text does
// not (it dropped or added characters) cannot be spliced into the original faithfully.
bool holds(const QString &original, const QString &shown);

// `original` with the span in which `edited` (the editor's text now) differs from `shown` (its
// text right after loading `original`) replaced by the edited span. A separator inside that span
// is a break the user typed: it takes the style of the nearest break before the span in the
// original, else the first one from the span on (a replaced break included), else LF. None when
// `shown` does not hold `original`.
std::optional<QString> spliced(const QString &original, const QString &shown, const QString &edited);

// The same against shownForm(original).
QString spliced(const QString &original, const QString &edited);

} // namespace LineBreakSplice
