#pragma once

#include <QString>
#include <QStringView>

// Scanning expressions and format patterns past their quoted parts. A quoted part is '…' or "…":
// it runs from a quote to the next quote of the same kind, or to the end of the text when that
// quote never comes. A doubled quote inside ('it''s') ends the part and opens the next one at once,
// so nothing between them lies outside.
namespace fr {

inline bool frIsQuote(QChar c) { return c == QLatin1Char('\'') || c == QLatin1Char('"'); }

// The index after the quoted part that opens at i (the text's size when it is never closed);
// i itself when no quote opens there.
inline qsizetype frQuotedEnd(QStringView text, qsizetype i)
{
    if (i >= text.size() || !frIsQuote(text.at(i)))
        return i;
    const qsizetype close = text.indexOf(text.at(i), i + 1);
    return close < 0 ? text.size() : close + 1;
}

// The first index at or after from, outside quoted parts, where match(index) holds; -1 when none.
// Quotes are never matched: they open or close a part.
template<typename Match>
qsizetype frFindUnquoted(QStringView text, qsizetype from, Match match)
{
    for (qsizetype i = qMax<qsizetype>(from, 0); i < text.size();) {
        const qsizetype end = frQuotedEnd(text, i);
        if (end != i) {
            i = end;
            continue;
        }
        if (match(i))
            return i;
        ++i;
    }
    return -1;
}

// The first needle outside quoted parts at or after from; -1 when none.
inline qsizetype frIndexOfUnquoted(QStringView text, QStringView needle, qsizetype from = 0)
{
    if (needle.isEmpty())
        return -1;
    return frFindUnquoted(text, from, [&](qsizetype i) { return text.mid(i).startsWith(needle); });
}

} // namespace fr
