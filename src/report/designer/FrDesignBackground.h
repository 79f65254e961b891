#pragma once

#include "report/FrComponent.h"

#include <QImage>
#include <QRectF>
#include <memory>

namespace fr {

// A scanned blank under a page: kept in page attributes of our own, which the format's writer
// keeps and other engines skip, so it is never printed. Shown in the designer and its preview.
namespace FrDesignBackground {

extern const QString ImageAttr;   // base64 of a JPEG or PNG file
extern const QString LeftAttr;    // shift of the scan, mm (a scanner seldom feeds a sheet exactly)
extern const QString TopAttr;

bool has(const FrComponent *page);
QImage image(const FrComponent *page);
// Where the scan lies on the sheet, units: the whole sheet, shifted.
QRectF rect(const FrComponent *page);
// A scan made ready to store: no finer than 200 dots per inch of the sheet, JPEG (PNG when the
// JPEG writer is missing). Empty when the image is null.
QByteArray encode(const QImage &scan, const QSizeF &paperMm);

} // namespace FrDesignBackground
} // namespace fr
