/*
 * Turns font and line descriptions into their Qt counterparts: a laid-out font with its fallback
 * families, and a pen style for each line style.
 */
#include "report/model/FrStyle.h"

#include "report/model/FrFonts.h"

namespace fr {

QFont FrFont::toQFont() const
{
    const QString family = FrFonts::face(name).family;
    QFont f(family);
    f.setFamilies(QStringList{family} + FrFonts::fallbacks(family));
    // Qt accepts only sizes above zero, so a zero or negative height becomes 1.
    f.setPixelSize(qMax(1, height));
    f.setBold(style & Bold);
    f.setItalic(style & Italic);
    f.setUnderline(style & Underline);
    f.setStrikeOut(style & StrikeOut);
    // Linear metrics keep line breaks the same on screen, printer and PDF.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

FrLineStyle parseLineStyle(const QString &name)
{
    // The order must follow FrLineStyle, since the index is cast to it: "fsDot" and "2" both give
    // Dot. Unknown or empty names give Solid.
    static const char *names[] = {"fsSolid", "fsDash", "fsDot", "fsDashDot", "fsDashDotDot", "fsDouble", "fsAltDot", "fsSquare"};
    for (int i = 0; i < 8; ++i)
        if (name == QLatin1String(names[i]) || name == QString::number(i))
            return FrLineStyle(i);
    return FrLineStyle::Solid;
}

Qt::PenStyle toPenStyle(FrLineStyle style)
{
    switch (style) {
    case FrLineStyle::Dash: return Qt::DashLine;
    case FrLineStyle::Dot:
    case FrLineStyle::AltDot:
    case FrLineStyle::Square: return Qt::DotLine;
    case FrLineStyle::DashDot: return Qt::DashDotLine;
    case FrLineStyle::DashDotDot: return Qt::DashDotDotLine;
    // Double ends here too, as Qt has no such pen.
    default: return Qt::SolidLine;
    }
}

} // namespace fr
