#pragma once

#include "report/model/FrPreparedPage.h"

#include <QPointF>
#include <QStringList>
#include <QVector>

class QPagedPaintDevice;
class QPageLayout;

namespace fr {

// Prepared pages to files, without a window.
class FrExport
{
public:
    // Every page at its own paper size, full sheet, no margins; text stays text. title: the
    // document's own title, which PDF viewers show in place of the file name.
    static bool toPdf(const QVector<FrPreparedPage> &pages, const QString &path, QString *error = nullptr,
                      const QString &title = QString());
    // page-001.png, page-002.png … in folder, at dpi dots per inch.
    static bool toPng(const QVector<FrPreparedPage> &pages, const QString &folder, double dpi,
                      QStringList *files = nullptr, QString *error = nullptr);
    // The sheet of a page as a full-page layout without margins (portrait or landscape by its sides).
    static QPageLayout pageLayout(const FrPreparedPage &page);
    // Paints the pages on a paged device (PDF writer or printer) at 100 %, from its paper's corner.
    // first/last are 0-based and inclusive; -1 means to the end. shiftMm moves everything on
    // the sheet (a printer's calibration).
    static bool paintPages(QPagedPaintDevice &device, const QVector<FrPreparedPage> &pages,
                           bool forPrinter, int first = 0, int last = -1, const QPointF &shiftMm = QPointF());
};

} // namespace fr
