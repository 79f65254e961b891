#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>

namespace fr {

// Storing a scanned blank under a page; reading it is the engine's (FrPageBackground).
namespace FrDesignBackground {

// A scan made ready to store: no finer than 200 dots per inch of the sheet, JPEG (PNG when the
// JPEG writer is missing). Empty when the image is null.
QByteArray encode(const QImage &scan, const QSizeF &paperMm);

} // namespace FrDesignBackground
} // namespace fr
