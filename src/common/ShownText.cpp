#include "common/ShownText.h"

QString ShownText(const QString &text, int limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype n = qMax(limit, 0);
    // Never half of a surrogate pair.
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n) + QChar(0x2026);
}
