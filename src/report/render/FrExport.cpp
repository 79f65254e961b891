/*
 * Turns prepared pages into one PDF or a folder of numbered PNG files. The PDF path goes through
 * paintPages, which sizes a paged device to each sheet and draws with FrPagePainter::paint; the
 * PNG path rasterises each page with FrPagePainter::render. Both return false on failure and put
 * the reason in error when the caller passed one.
 */
#include "report/render/FrExport.h"

#include "report/model/FrUnits.h"
#include "report/render/FrPagePainter.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace fr {

QPageLayout FrExport::pageLayout(const FrPreparedPage &page)
{
    const QSizeF mm = page.paperMm;
    const bool wide = mm.width() > mm.height();
    // QPageSize holds portrait sizes; a wide sheet is the same paper turned.
    const QPageSize size(wide ? mm.transposed() : mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

bool FrExport::paintPages(QPagedPaintDevice &device, const QVector<FrPreparedPage> &pages, bool forPrinter,
                          int first, int last, const QPointF &shiftMm)
{
    // An empty list makes last -1 here, so the test below returns before pages[first] is read.
    // With five pages, -1 or 9 becomes 4.
    if (last < 0 || last >= pages.size())
        last = pages.size() - 1;
    first = qMax(0, first);
    if (first > last)
        return false;
    // The layout has to precede begin, which opens the first page with it; later sheets get theirs
    // before newPage for the same reason.
    device.setPageLayout(pageLayout(pages[first]));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (int i = first; i <= last; ++i) {
        if (i > first) {
            device.setPageLayout(pageLayout(pages[i]));
            device.newPage();
        }
        painter.save();
        // The painter's origin is the paper's corner once the margins are zero.
        const double dpi = device.logicalDpiX();
        // Scaling comes first so that the shift is in units; at 1200 dpi a unit is 12.5 dots. The
        // save around each page keeps both from adding up.
        FrPagePainter::scaleToUnits(painter, dpi);
        painter.translate(mmToUnits(shiftMm.x()), mmToUnits(shiftMm.y()));
        FrPagePainter::paint(painter, pages[i], pages.size(), forPrinter);
        painter.restore();
    }
    return painter.end();
}

bool FrExport::toPdf(const QVector<FrPreparedPage> &pages, const QString &path, QString *error, const QString &title)
{
    if (pages.isEmpty()) {
        if (error)
            *error = QStringLiteral("Нет подготовленных страниц");
        return false;
    }
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("Острел"));
    writer.setTitle(title);
    // A PDF stands for the printed sheet: what is not printed (a scanned blank) stays out.
    if (!paintPages(writer, pages, true)) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл %1").arg(path);
        return false;
    }
    return true;
}

// Stops at the first page that cannot be saved; images written before it stay on disk and in
// files. Unlike the PDF, they include objects that are not printable.
bool FrExport::toPng(const QVector<FrPreparedPage> &pages, const QString &folder, double dpi,
                     QStringList *files, QString *error)
{
    if (pages.isEmpty()) {
        if (error)
            *error = QStringLiteral("Нет подготовленных страниц");
        return false;
    }
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Не удалось создать папку %1").arg(folder);
        return false;
    }
    for (int i = 0; i < pages.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("page-%1.png").arg(i + 1, 3, 10, QLatin1Char('0')));
        const QImage image = FrPagePainter::render(pages[i], dpi, pages.size());
        if (!image.save(path, "PNG")) {
            if (error)
                *error = QStringLiteral("Не удалось записать файл %1").arg(path);
            return false;
        }
        if (files)
            files->append(path);
    }
    return true;
}

} // namespace fr
