#pragma once

#include <QRectF>
#include <QString>

class QPainter;

namespace fr {

struct FrViewStyle;

// Bar codes of the format's bar code objects, drawn with libzint.
class FrBarcode
{
public:
    // Empty when the data can be encoded in the object's symbology, else why not.
    static QString check(const QString &barType, const QString &data, bool calcCheckSum);
    // Fills rect (units) with the symbol at the style's rotation; the human-readable line under
    // one-dimensional codes when the style asks for it. Data that cannot be encoded is drawn as
    // the error text.
    static void paint(QPainter &painter, const QRectF &rect, const QString &data, const FrViewStyle &style);
};

} // namespace fr
