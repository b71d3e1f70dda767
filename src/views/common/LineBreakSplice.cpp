#include "views/common/LineBreakSplice.h"

#include <QList>

#include <algorithm>

namespace {

constexpr char16_t separator = 0x2029;

// The original's breaks, each one separator, with where each shown character starts in the
// original (one entry past the end for the end of the text).
struct Shown {
    QString text;
    QList<qsizetype> at;
};

Shown shownWithPositions(const QString &original)
{
    Shown shown;
    shown.text.reserve(original.size());
    shown.at.reserve(original.size() + 1);
    for (qsizetype i = 0; i < original.size(); ++i) {
        shown.at.append(i);
        const QChar c = original.at(i);
        if (c == u'\r') {
            shown.text.append(QChar(separator));
            if (i + 1 < original.size() && original.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n') {
            shown.text.append(QChar(separator));
        } else {
            shown.text.append(c);
        }
    }
    shown.at.append(original.size());
    return shown;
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
    return shownWithPositions(original).text;
}

QString spliced(const QString &original, const QString &edited)
{
    const Shown shown = shownWithPositions(original);
    const QString &before = shown.text;
    if (before == edited)
        return original;
    const qsizetype shorter = std::min(before.size(), edited.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before.at(prefix) == edited.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix
           && before.at(before.size() - 1 - suffix) == edited.at(edited.size() - 1 - suffix))
        ++suffix;

    const qsizetype from = shown.at.at(prefix);
    const qsizetype to = shown.at.at(before.size() - suffix);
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

} // namespace LineBreakSplice
