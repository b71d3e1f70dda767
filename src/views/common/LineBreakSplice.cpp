#include "views/common/LineBreakSplice.h"

#include <QList>

#include <algorithm>
#include <optional>

namespace {

constexpr char16_t separator = 0x2029;

// Where each character the editor shows starts in the original (one entry past the end for
// the end of the text).
using Places = QList<qsizetype>;

bool isDocumentMark(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

// The places of `shown`'s characters in `original`, when every one has one: a CRLF shown as one
// separator takes two characters of the original, any other character one.
std::optional<Places> placesOf(const QString &original, const QString &shown)
{
    Places at;
    at.reserve(shown.size() + 1);
    qsizetype i = 0;
    for (qsizetype j = 0; j < shown.size(); ++j) {
        if (i >= original.size())
            return std::nullopt;
        at.append(i);
        const bool crlf = original.at(i) == u'\r' && i + 1 < original.size() && original.at(i + 1) == u'\n';
        i += crlf && shown.at(j) == QChar(separator) ? 2 : 1;
    }
    if (i != original.size())
        return std::nullopt;
    at.append(original.size());
    return at;
}

// The break at `position` of the original, when one starts there.
QString breakAt(const QString &original, qsizetype position)
{
    if (original.at(position) == u'\r')
        return position + 1 < original.size() && original.at(position + 1) == u'\n' ? QStringLiteral("\r\n")
                                                                                    : QStringLiteral("\r");
    if (original.at(position) == u'\n')
        return QStringLiteral("\n");
    return QString();
}

// The style of a break typed where the original's text from `from` on was replaced.
QString breakAround(const QString &original, qsizetype from)
{
    for (qsizetype i = from - 1; i >= 0; --i) {
        if (original.at(i) == u'\n' || original.at(i) == u'\r') {
            // The LF of a CRLF: the break starts one before.
            if (original.at(i) == u'\n' && i > 0 && original.at(i - 1) == u'\r')
                --i;
            return breakAt(original, i);
        }
    }
    for (qsizetype i = from; i < original.size(); ++i) {
        if (original.at(i) == u'\n' || original.at(i) == u'\r')
            return breakAt(original, i);
    }
    return QStringLiteral("\n");
}

} // namespace

namespace LineBreakSplice {

QString shownForm(const QString &original)
{
    QString shown;
    shown.reserve(original.size());
    for (qsizetype i = 0; i < original.size(); ++i) {
        const QChar c = original.at(i);
        if (!isDocumentMark(c)) {
            shown.append(c);
            continue;
        }
        shown.append(QChar(separator));
        if (c == u'\r' && i + 1 < original.size() && original.at(i + 1) == u'\n')
            ++i;
    }
    return shown;
}

bool holds(const QString &original, const QString &shown)
{
    return placesOf(original, shown).has_value();
}

std::optional<QString> spliced(const QString &original, const QString &before, const QString &edited)
{
    if (before == edited)
        return original;
    const std::optional<Places> at = placesOf(original, before);
    if (!at)
        return std::nullopt;
    const qsizetype shorter = std::min(before.size(), edited.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before.at(prefix) == edited.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix
           && before.at(before.size() - 1 - suffix) == edited.at(edited.size() - 1 - suffix))
        ++suffix;

    const qsizetype from = at->at(prefix);
    const qsizetype to = at->at(before.size() - suffix);
    const QString typed = edited.mid(prefix, edited.size() - prefix - suffix);
    QString replacement;
    if (typed.contains(QChar(separator))) {
        const QString lineBreak = breakAround(original, from);
        replacement.reserve(typed.size() + typed.size() / 8);
        for (const QChar c : typed) {
            if (c == separator)
                replacement.append(lineBreak);
            else
                replacement.append(c);
        }
    } else {
        replacement = typed;
    }
    QString result;
    result.reserve(original.size() - (to - from) + replacement.size());
    result.append(QStringView(original).left(from));
    result.append(replacement);
    result.append(QStringView(original).mid(to));
    return result;
}

QString spliced(const QString &original, const QString &edited)
{
    return *spliced(original, shownForm(original), edited);
}

} // namespace LineBreakSplice
