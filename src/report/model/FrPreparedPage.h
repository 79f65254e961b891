#pragma once

#include "report/model/FrStyle.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <memory>

namespace fr {

// How an object draws, shared by every copy of it on the prepared pages.
struct FrViewStyle {
    enum HAlign { Left, Right, Center, Block };
    enum VAlign { Top, Bottom, VCenter };
    enum ShapeKind { Rectangle, RoundRectangle, Ellipse, Triangle, Diamond, Diagonal1, Diagonal2 };

    FrFont font;
    FrFrame frame;
    FrFill fill;
    HAlign hAlign = Left;
    VAlign vAlign = Top;
    bool wordWrap = true;
    bool clipped = true;
    bool underlines = false;
    bool htmlTags = false;
    double gapX = 2, gapY = 1, lineSpacing = 2, charSpacing = 0, paragraphGap = 0;
    int rotation = 0;
    // Lines
    bool arrowStart = false, arrowEnd = false;
    double arrowLength = 20, arrowWidth = 5;
    // Shapes
    ShapeKind shape = Rectangle;
    double curve = 2;
    // Pictures
    bool stretched = true, keepAspect = true, center = false;
    // Bar codes
    QString barType;
    bool showText = true, calcCheckSum = false;
    QColor barColor = Qt::black;
    // Check boxes: the mark when checked (cross, check, line cross, plus) and when not (empty, cross, line, minus)
    enum CheckMark { Cross, Check, LineCross, Plus };
    enum UncheckMark { Empty, UncheckCross, Line, Minus };
    CheckMark checkMark = Cross;
    UncheckMark uncheckMark = Empty;
    QColor checkColor = Qt::black;
};

struct FrPreparedItem {
    enum Type { Text, Frame, Line, Shape, Picture, BarCode, CheckBox };
    Type type = Text;
    QRectF rect;          // units from the sheet's top-left corner; a line runs from topLeft to bottomRight
    QString text;         // laid out when painted; may hold the total-pages macro. A bar code's data;
                          // a check box's state: "1" checked, empty not
    QImage image;
    std::shared_ptr<const FrViewStyle> style;
    bool printable = true;
    QString name;         // the object's, for telling which text did not fit and where a line went
};

// One sheet: its size in millimetres (already oriented) and what is drawn on it.
struct FrPreparedPage {
    QSizeF paperMm{210, 297};
    bool landscape = false;   // a printer hint only
    QVector<FrPreparedItem> items;
};

// Placeholder the preparation leaves for [TotalPages#]; painting puts the number of prepared pages in.
inline QString totalPagesMacro() { return QStringLiteral("\x01TotalPages#\x01"); }

} // namespace fr
