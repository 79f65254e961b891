#include "report/render/FrPageBackground.h"

#include "report/model/FrUnits.h"

#include <QCache>

namespace fr {
namespace FrPageBackground {

bool has(const FrComponent *page)
{
    return page && !page->attr(ImageAttr).isEmpty();
}

QImage image(const FrComponent *page)
{
    const QString data = page ? page->attr(ImageAttr) : QString();
    if (data.isEmpty())
        return {};
    // Every prepared page and every repaint of the designer asks again; decoding a scan is slow.
    static QCache<size_t, QImage> cache(8);
    const size_t key = qHash(data);
    if (QImage *cached = cache.object(key))
        return *cached;
    QImage img;
    img.loadFromData(QByteArray::fromBase64(data.toLatin1()));
    cache.insert(key, new QImage(img));
    return img;
}

QRectF rect(const FrComponent *page)
{
    const QSizeF paper(mmToUnits(page->paperWidth()), mmToUnits(page->paperHeight()));
    const double dx = page->number(LeftAttr, 0) * AppUnitsPerMm;
    const double dy = page->number(TopAttr, 0) * AppUnitsPerMm;
    return QRectF(QPointF(dx, dy), paper);
}

} // namespace FrPageBackground
} // namespace fr
