#include "report/render/FrTextFit.h"

#include "report/render/FrTextLayout.h"

#include <QRegularExpression>
#include <cmath>

namespace fr {

namespace {

// Words, with a hyphen ending a word, so a line break after a hyphen is no split.
int wordCount(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("[^\\s-]+-?|-"));
    int n = 0;
    for (auto it = word.globalMatch(text); it.hasNext(); it.next())
        ++n;
    return n;
}

} // namespace

FrTextFit frTextFit(const QRectF &rect, const QString &text, const FrViewStyle &style)
{
    FrTextFit fit;
    const int rotation = ((style.rotation % 360) + 360) % 360;
    if (text.trimmed().isEmpty() || rotation != 0)
        return fit;
    const QString plain = style.htmlTags ? FrTextLayout::stripTags(text) : text;
    const double innerWidth = rect.width() - 2 * style.gapX;
    const double innerHeight = rect.height() - 2 * style.gapY;
    const FrTextLayout layout(plain, style, innerWidth);
    fit.linesNeeded = layout.lineCount();
    // Painting lets text run into one gap, never out of the object (FrTextLayout::draw).
    const double room = innerHeight + style.gapY + 0.01;
    if (fit.linesNeeded > 0) {
        const double step = (layout.textHeight() + style.lineSpacing) / fit.linesNeeded;
        fit.linesFit = std::max(0, int(std::floor((room + style.lineSpacing) / step)));
    }
    fit.cutAtSide = layout.textWidth() > innerWidth + style.gapX + 0.01;
    if (style.wordWrap && fit.linesNeeded > 1)
        fit.wordSplit = wordCount(layout.lines().join(QLatin1Char(' '))) > wordCount(plain);
    return fit;
}

QStringList frWrappedLines(const QString &text, const FrViewStyle &style, double objectWidth)
{
    FrViewStyle wrapping = style;
    wrapping.wordWrap = true;
    return FrTextLayout(text, wrapping, objectWidth - 2 * style.gapX).lines();
}

} // namespace fr
