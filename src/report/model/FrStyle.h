#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QtGlobal>
#include <cmath>

// Plain descriptions of a component's font, frame and fill, read from its attributes.
namespace fr {

struct FrFont {
    enum Style { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
    QString name = QStringLiteral("Arial");
    int height = 13;          // em height in units (pixels at 96 dpi), positive
    int style = 0;            // Style bits
    QColor color = Qt::black;
    int charset = 1;

    // The whole points the font is drawn at, rounded as the format's home platform does
    // (MulDiv(height, 72, 96)): 15 units → 11 pt, 13 → 10, 16 → 12.
    int points() const { return points(height); }
    static int points(double height) { return qMax(1, int(std::floor(height * 72.0 / 96.0 + 0.5))); }
    // Drawn em over the em height: what the layout places at the em height is scaled by it.
    double drawScale() const { return drawScale(height); }
    static double drawScale(double height) { return height > 0 ? points(height) * 96.0 / 72.0 / height : 1; }
    // Font for laying text out in units: the pixel size is the unit height (Qt sizes fonts in whole
    // pixels); the text layout scales what it places to the drawn points.
    QFont toQFont() const;
    bool operator==(const FrFont &o) const
    {
        return name == o.name && height == o.height && style == o.style && color == o.color;
    }
};

enum class FrLineStyle { Solid, Dash, Dot, DashDot, DashDotDot, Double, AltDot, Square };

struct FrFrameLine {
    QColor color = Qt::black;
    FrLineStyle style = FrLineStyle::Solid;
    double width = 1;
};

struct FrFrame {
    enum Side { Left = 1, Right = 2, Top = 4, Bottom = 8 };
    int typ = 0;
    FrFrameLine left, right, top, bottom;  // per-side pen; all equal unless overridden
    bool dropShadow = false;
    double shadowWidth = 4;
    QColor shadowColor = Qt::black;
};

struct FrFill {
    QColor back = Qt::transparent;   // transparent = no fill
    bool gradient = false;
    QColor start = Qt::white, end = Qt::black;
    int gradientStyle = 0;           // 0 horizontal, 1 vertical, other: approximated
    bool isEmpty() const { return !gradient && back.alpha() == 0; }
};

FrLineStyle parseLineStyle(const QString &name);
Qt::PenStyle toPenStyle(FrLineStyle style);

} // namespace fr
