#include "report/designer/FrDesignBackground.h"

#include "report/FrUnits.h"
#include "report/FrValues.h"
#include "report/designer/FrDesignGeometry.h"

#include <QBuffer>
#include <QCache>
#include <QImageWriter>
#include <QPainter>

namespace fr {
namespace FrDesignBackground {

const QString ImageAttr = QStringLiteral("OstrelBackground");
const QString LeftAttr = QStringLiteral("OstrelBackgroundLeft");
const QString TopAttr = QStringLiteral("OstrelBackgroundTop");

bool has(const FrComponent *page)
{
    return page && !page->attr(ImageAttr).isEmpty();
}

QImage image(const FrComponent *page)
{
    const QString data = page ? page->attr(ImageAttr) : QString();
    if (data.isEmpty())
        return {};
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
    const QSizeF paper = FrDesignGeometry::paperUnits(page);
    const double dx = page->number(LeftAttr, 0) * FrDesignGeometry::UserUnitsPerMm;
    const double dy = page->number(TopAttr, 0) * FrDesignGeometry::UserUnitsPerMm;
    return QRectF(QPointF(dx, dy), paper);
}

QByteArray encode(const QImage &scan, const QSizeF &paperMm)
{
    if (scan.isNull())
        return {};
    QImage img = scan;
    const QSize limit(qRound(paperMm.width() / 25.4 * 200), qRound(paperMm.height() / 25.4 * 200));
    if (img.width() > limit.width() || img.height() > limit.height())
        img = img.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (img.hasAlphaChannel()) {
        QImage flat(img.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, img);
        img = flat;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool jpeg = QImageWriter::supportedImageFormats().contains("jpeg");
    img.save(&buffer, jpeg ? "JPEG" : "PNG", jpeg ? 85 : -1);
    return bytes;
}

} // namespace FrDesignBackground
} // namespace fr
