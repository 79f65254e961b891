#pragma once

#include <QRectF>
#include <QVector>

namespace fr {

// One object of a band as fitting sees it.
struct FrFitObject {
    QRectF rect;            // band-relative, as designed and aligned; a line may have a negative height
    double growth = 0;      // how much its content makes it taller (negative: shorter)
    bool maxHeight = false; // reaches down to the band's bottom
};

struct FrFitResult {
    QVector<QRectF> rects;  // in the order of the objects given
    double height = 0;      // the band's height
};

// Fits a band around its objects' contents: an object moves down by the growth of every object
// that ends above its top, grows by its own growth (never below zero height); a stretched band
// ends at its lowest object; MaxHeight objects then reach down to the band's bottom.
FrFitResult frFitBand(const QVector<FrFitObject> &objects, double designHeight, bool stretched);

} // namespace fr
