#pragma once

#include "report/model/FrPreparedPage.h"

#include <QRectF>
#include <QString>

namespace fr {

// Whether a text fits its object, by the lines the layout makes of it: what painting would clip
// at the bottom or at the side, or split inside a word.
struct FrTextFit {
    int linesNeeded = 0;     // lines the text takes at the object's width
    int linesFit = 0;        // lines the object's height holds
    bool cutAtSide = false;  // a line is wider than the object
    bool wordSplit = false;  // a word too long for the line was broken inside
    bool fits() const { return linesNeeded <= linesFit && !cutAtSide && !wordSplit; }
};

FrTextFit frTextFit(const QRectF &rect, const QString &text, const FrViewStyle &style);

// The lines a text is broken into at the width of rect (between its side gaps), as if the
// object wrapped words: for laying a long value out over several one-line objects.
QStringList frWrappedLines(const QString &text, const FrViewStyle &style, double objectWidth);

} // namespace fr
