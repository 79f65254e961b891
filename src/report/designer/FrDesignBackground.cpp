#include "report/designer/FrDesignBackground.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

namespace fr {
namespace FrDesignBackground {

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
