#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// Plain descriptions of a component's font, frame and fill, read from its attributes.
namespace fr {

struct FrFont {
    enum Style { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
    QString name = QStringLiteral("Arial");
    int height = 13;          // em height in units (pixels at 96 dpi), positive
    int style = 0;            // Style bits
    QColor color = Qt::black;
    int charset = 1;

    double pointSize() const { return height * 72.0 / 96.0; }
    // Font for painting in units: the pixel size is the unit height.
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
