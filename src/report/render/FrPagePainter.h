#pragma once

#include "report/model/FrPreparedPage.h"

#include <QImage>

class QPainter;

namespace fr {

// The one routine that draws a prepared page: screen, printer, PDF and PNG all go through it.
class FrPagePainter
{
public:
    // The painter's coordinates must be units (1/96 inch) from the sheet's top-left corner.
    // forPrinter leaves out objects that are not printable (a scanned blank under the form).
    static void paint(QPainter &painter, const FrPreparedPage &page, int totalPages, bool forPrinter = false);
    // The whole sheet on a white image at the given resolution.
    static QImage render(const FrPreparedPage &page, double dpi, int totalPages);
    // Scales a painter whose device has `dpi` dots per inch to units.
    static void scaleToUnits(QPainter &painter, double dpi);

private:
    static void paintItem(QPainter &painter, const FrPreparedItem &item, int totalPages);
    static void paintFrame(QPainter &painter, const QRectF &rect, const FrViewStyle &style);
    static void paintLine(QPainter &painter, const FrPreparedItem &item);
    static void paintShape(QPainter &painter, const FrPreparedItem &item);
    static void paintPicture(QPainter &painter, const FrPreparedItem &item);
    static void paintCheckBox(QPainter &painter, const FrPreparedItem &item);
};

} // namespace fr
