#pragma once

#include "report/model/FrComponent.h"

#include <QImage>
#include <QLatin1String>
#include <QRectF>

namespace fr {

// A scanned blank under a page: kept in page attributes of our own, which the format's writer
// keeps and other engines skip, so it is never printed. The preview and the designer show it;
// the designer stores it (FrDesignBackground::encode).
namespace FrPageBackground {

constexpr QLatin1String ImageAttr("OstrelBackground");   // base64 of a JPEG or PNG file
constexpr QLatin1String LeftAttr("OstrelBackgroundLeft"); // shift of the scan, mm (a scanner seldom feeds a sheet exactly)
constexpr QLatin1String TopAttr("OstrelBackgroundTop");

bool has(const FrComponent *page);
QImage image(const FrComponent *page);
// Where the scan lies on the sheet, units: the whole sheet, shifted.
QRectF rect(const FrComponent *page);

} // namespace FrPageBackground
} // namespace fr
