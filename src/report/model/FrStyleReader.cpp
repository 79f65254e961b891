/*
 * Collects a component's drawing attributes into one FrViewStyle. Font, frame and fill come ready
 * from the component; the rest is read attribute by attribute, with a default for whatever is
 * absent. Settings of bar codes, check boxes and gradients are read just for those kinds, so other
 * components keep the values FrViewStyle starts with.
 */
#include "report/model/FrStyleReader.h"

#include "report/model/FrValues.h"

namespace fr {

// The colour passes through a double, which holds whole numbers up to 2^53 exactly, so no colour
// bits are lost.
static QColor colorFromDelphiAttr(const FrComponent &c, const QString &name, qint64 def)
{
    return colorFromDelphi(qint64(c.number(name, double(def))));
}

FrViewStyle readViewStyle(const FrComponent &c)
{
    FrViewStyle s;
    s.font = c.font();
    s.frame = c.frame();
    s.fill = c.fill();
    // Enumerations may be written by name or by number, so "haCenter" and "2" mean the same. A
    // missing or unknown value leaves the struct's default, here Left.
    const QString h = c.attr(QStringLiteral("HAlign"));
    if (h == QLatin1String("haRight") || h == QLatin1String("1")) s.hAlign = FrViewStyle::Right;
    else if (h == QLatin1String("haCenter") || h == QLatin1String("2")) s.hAlign = FrViewStyle::Center;
    else if (h == QLatin1String("haBlock") || h == QLatin1String("3")) s.hAlign = FrViewStyle::Block;
    const QString v = c.attr(QStringLiteral("VAlign"));
    if (v == QLatin1String("vaBottom") || v == QLatin1String("1")) s.vAlign = FrViewStyle::Bottom;
    else if (v == QLatin1String("vaCenter") || v == QLatin1String("2")) s.vAlign = FrViewStyle::VCenter;
    // The defaults from here on repeat the initialisers of FrViewStyle; change both together, or a
    // component without the attribute will differ from a fresh style.
    s.wordWrap = c.flag(QStringLiteral("WordWrap"), true);
    s.clipped = c.flag(QStringLiteral("Clipped"), true);
    s.underlines = c.flag(QStringLiteral("Underlines"), false);
    s.htmlTags = c.flag(QStringLiteral("AllowHTMLTags"), false);
    s.gapX = c.number(QStringLiteral("GapX"), 2);
    s.gapY = c.number(QStringLiteral("GapY"), 1);
    s.lineSpacing = c.number(QStringLiteral("LineSpacing"), 2);
    s.charSpacing = c.number(QStringLiteral("CharSpacing"), 0);
    s.paragraphGap = c.number(QStringLiteral("ParagraphGap"), 0);
    s.rotation = c.integer(QStringLiteral("Rotation"), 0);
    s.arrowStart = c.flag(QStringLiteral("ArrowStart"), false);
    s.arrowEnd = c.flag(QStringLiteral("ArrowEnd"), false);
    s.arrowLength = c.number(QStringLiteral("ArrowLength"), 20);
    s.arrowWidth = c.number(QStringLiteral("ArrowWidth"), 5);
    // Listed in the order of ShapeKind, because the index is cast to it: "skEllipse" or "2" gives
    // Ellipse. An unmatched value leaves Rectangle.
    static const char *shapes[] = {"skRectangle", "skRoundRectangle", "skEllipse", "skTriangle",
                                   "skDiamond", "skDiagonal1", "skDiagonal2"};
    const QString shape = c.attr(QStringLiteral("Shape"));
    for (int i = 0; i < 7; ++i)
        if (shape == QLatin1String(shapes[i]) || shape == QString::number(i))
            s.shape = FrViewStyle::ShapeKind(i);
    s.curve = c.number(QStringLiteral("Curve"), 2);
    s.stretched = c.flag(QStringLiteral("Stretched"), true);
    s.keepAspect = c.flag(QStringLiteral("KeepAspectRatio"), true);
    s.center = c.flag(QStringLiteral("Center"), false);
    if (c.kind() == FrKind::BarCode) {
        // The default type depends on the class: a two-dimensional code without BarType becomes a
        // QR code, any other Code 39.
        s.barType = c.attr(QStringLiteral("BarType"), c.className() == QLatin1String("TfrxBarcode2DView")
                                                          ? QStringLiteral("bcCodeQR") : QStringLiteral("bcCode39"));
        s.showText = c.flag(QStringLiteral("ShowText"), true);
        s.calcCheckSum = c.flag(QStringLiteral("CalcCheckSum"), false);
        s.barColor = colorFromDelphiAttr(c, QStringLiteral("ColorBar"), 0);
    }
    if (c.kind() == FrKind::CheckBox) {
        static const char *checks[] = {"csCross", "csCheck", "csLineCross", "csPlus"};
        static const char *unchecks[] = {"usEmpty", "usCross", "usLine", "usMinus"};
        const QString check = c.attr(QStringLiteral("CheckStyle"));
        const QString uncheck = c.attr(QStringLiteral("UncheckStyle"));
        for (int i = 0; i < 4; ++i) {
            if (check == QLatin1String(checks[i]) || check == QString::number(i))
                s.checkMark = FrViewStyle::CheckMark(i);
            if (uncheck == QLatin1String(unchecks[i]) || uncheck == QString::number(i))
                s.uncheckMark = FrViewStyle::UncheckMark(i);
        }
        s.checkColor = colorFromDelphiAttr(c, QStringLiteral("CheckColor"), 0);
    }
    // Runs after the general fill was read and overrides its gradient part, leaving the back
    // colour as it was. The default start 16777215 is 0xFFFFFF, white, and the end is black.
    if (c.kind() == FrKind::OtherView && c.className() == QLatin1String("TfrxGradientView")) {
        s.fill.gradient = true;
        s.fill.start = colorFromDelphiAttr(c, QStringLiteral("BeginColor"), 16777215);
        s.fill.end = colorFromDelphiAttr(c, QStringLiteral("EndColor"), 0);
        // Anything but "gsVertical", a missing Style included, gives the horizontal gradient.
        s.fill.gradientStyle = c.attr(QStringLiteral("Style")) == QLatin1String("gsVertical") ? 1 : 0;
    }
    return s;
}

} // namespace fr
