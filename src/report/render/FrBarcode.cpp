/*
 * Encodes barcode data with zint and paints the resulting shapes in an object's rectangle. check
 * and paint share encode, so data that check refuses is the data for which paint shows an error
 * text instead of bars. encode picks the symbology from the type name, prepares the text for it
 * and has zint build a list of rectangles, hexagons and circles, which paint scales to the object.
 */
#include "report/render/FrBarcode.h"

#include "report/model/FrPreparedPage.h"
#include "report/render/FrTextLayout.h"

#include <QPainter>
#include <memory>
#include <zint.h>

namespace fr {

namespace {

struct Symbology {
    int zint = BARCODE_CODE128;
    bool twoD = false;
    int checkDigits = 0;       // EAN/UPC digits without the check digit; the rest of a longer text is dropped
};

// The format's BarType names (bcCode128, bcCodeEAN13, bcCode_2_5_interleaved, bcCodeQR …).
Symbology symbology(const QString &barType)
{
    const QString t = barType.toLower();
    // Names are matched by substring and the first hit wins, so the longer names must stay ahead
    // of those they contain: "39extended" before "39", and "ean128" before "128".
    const auto has = [&](const char *s) { return t.contains(QLatin1String(s)); };
    if (has("qr")) return {BARCODE_QRCODE, true};
    if (has("datamatrix")) return {BARCODE_DATAMATRIX, true};
    if (has("pdf417")) return {BARCODE_PDF417, true};
    if (has("aztec")) return {BARCODE_AZTEC, true};
    if (has("maxicode")) return {BARCODE_MAXICODE, true};
    if (has("2_5_interleaved")) return {BARCODE_C25INTER};
    if (has("2_5_industrial")) return {BARCODE_C25IND};
    if (has("2_5_matrix")) return {BARCODE_C25STANDARD};
    if (has("itf14")) return {BARCODE_ITF14};
    if (has("39extended")) return {BARCODE_EXCODE39};
    if (has("39")) return {BARCODE_CODE39};
    if (has("93")) return {BARCODE_CODE93};
    if (has("ean128") || has("gs1")) return {BARCODE_GS1_128};
    if (has("128")) return {BARCODE_CODE128};
    if (has("ean8")) return {BARCODE_EANX, false, 7};
    if (has("ean13")) return {BARCODE_EANX, false, 12};
    if (has("upc_a")) return {BARCODE_UPCA, false, 11};
    if (has("upc_e")) return {BARCODE_UPCE, false, 7};
    if (has("codabar")) return {BARCODE_CODABAR};
    if (has("msi")) return {BARCODE_MSI_PLESSEY};
    if (has("postnet")) return {BARCODE_POSTNET};
    if (barType.isEmpty()) return {BARCODE_CODE39};   // the format's default
    // An unknown type name is drawn as Code 128 instead of being refused.
    return {BARCODE_CODE128};
}

// Lets unique_ptr release the symbol through zint, along with the shapes it holds, on the early
// returns of encode too.
struct SymbolDeleter {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

// Returns null on failure, with the reason in error unless that pointer is null. On success the
// symbol carries its vector shapes, ready for painting.
Symbol encode(const QString &barType, const QString &data, bool calcCheckSum, QString *error)
{
    const Symbology sym = symbology(barType);
    Symbol s(ZBarcode_Create());
    s->symbology = sym.zint;
    s->show_hrt = 0;            // the object's own font draws the text
    QString text = data;
    if (sym.checkDigits > 0) {
        // EAN/UPC carry a check digit of their own: zint adds it to the digits before it.
        const QString digits = text.trimmed();
        // A full 13-digit EAN-13 is cut to 12 digits and zint computes the last one, so a wrong
        // check digit in the data is replaced. Other lengths go to zint unchanged.
        if (digits.size() == sym.checkDigits + 1)
            text = digits.left(sym.checkDigits);
    } else if (calcCheckSum && (sym.zint == BARCODE_CODE39 || sym.zint == BARCODE_EXCODE39
                                || sym.zint == BARCODE_C25INTER || sym.zint == BARCODE_C25IND
                                || sym.zint == BARCODE_C25STANDARD)) {
        // Asks zint to add the check digit, which is optional in these symbologies.
        s->option_2 = 1;
    }
    // Keeps zint from choosing one of the rectangular Data Matrix shapes.
    if (sym.zint == BARCODE_DATAMATRIX)
        s->option_3 = DM_SQUARE;
    if (sym.twoD) {
        s->input_mode = UNICODE_MODE;
        // Text within Latin-1 needs no marker. One character beyond it, such as a Cyrillic letter,
        // makes the symbol declare its encoding so that a scanner can decode it.
        bool latin1 = true;
        for (QChar c : text)
            latin1 = latin1 && c.unicode() < 256;
        if (!latin1 && sym.zint != BARCODE_MAXICODE)
            s->eci = 26;        // UTF-8
    }
    // Must agree with input_mode: UNICODE_MODE expects UTF-8, while linear codes get one byte per
    // character.
    const QByteArray bytes = sym.twoD ? text.toUtf8() : text.toLatin1();
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("нет данных");
        return nullptr;
    }
    const int rc = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size());
    // Codes below ZINT_ERROR are warnings, and the symbol is still usable.
    if (rc >= ZINT_ERROR) {
        if (error)
            *error = QString::fromLatin1(s->errtxt);
        return nullptr;
    }
    // The angle passed is 0 because paint turns the painter instead.
    if (ZBarcode_Buffer_Vector(s.get(), 0) >= ZINT_ERROR || !s->vector) {
        if (error)
            *error = QString::fromLatin1(s->errtxt);
        return nullptr;
    }
    return s;
}

} // namespace

// Encodes the whole symbol and throws it away; an empty result means the data can be drawn.
QString FrBarcode::check(const QString &barType, const QString &data, bool calcCheckSum)
{
    QString error;
    if (!encode(barType, data, calcCheckSum, &error))
        return error;
    return QString();
}

void FrBarcode::paint(QPainter &painter, const QRectF &rect, const QString &data, const FrViewStyle &style)
{
    if (data.isEmpty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    // Brings the angle into 0 to 270 in quarter turns, rounding down: -90 becomes 270, 450 becomes
    // 90 and 135 becomes 90.
    const int rotation = ((style.rotation % 360) + 360) % 360 / 90 * 90;
    const bool sideways = rotation == 90 || rotation == 270;
    // The box is laid out before the turn, so a 100 by 40 object at 90 degrees uses a 40 by 100
    // box, centred on the origin, which covers the object again once rotated.
    const QSizeF size = sideways ? rect.size().transposed() : rect.size();
    const QRectF box(QPointF(-size.width() / 2, -size.height() / 2), size);
    painter.save();
    painter.translate(rect.center());
    // Qt turns clockwise for positive angles, so the minus makes the style's angle run
    // counter-clockwise.
    painter.rotate(-rotation);

    QString error;
    const Symbol s = encode(style.barType, data, style.calcCheckSum, &error);
    if (!s) {
        // Shown, not dropped: the author sees why the code is missing.
        FrViewStyle st = style;
        // The painter is already turned, so a rotation left in the style would be applied twice.
        st.rotation = 0;
        st.font.color = Qt::red;
        st.hAlign = FrViewStyle::Center;
        st.vAlign = FrViewStyle::VCenter;
        FrTextLayout::draw(painter, box, error, st);
        painter.restore();
        return;
    }
    const bool twoD = symbology(style.barType).twoD;
    QRectF bars = box;
    if (!twoD && style.showText) {
        FrViewStyle st = style;
        st.rotation = 0;
        st.gapX = st.gapY = 0;
        st.hAlign = FrViewStyle::Center;
        st.vAlign = FrViewStyle::Bottom;
        st.wordWrap = false;
        // One line of text, measured on a sample digit with no gaps, is taken off the bottom of
        // the bars.
        const double textHeight = FrTextLayout::objectHeight(QStringLiteral("0"), st, box.width());
        bars.setBottom(box.bottom() - textHeight);
        // The data as given; EAN and UPC codes show the check digit they gained.
        const QString hrt = symbology(style.barType).checkDigits > 0
            ? QString::fromUtf8(reinterpret_cast<const char *>(s->text)) : data;
        // If zint supplied no readable text, the data itself is printed.
        FrTextLayout::draw(painter, QRectF(box.left(), bars.bottom(), box.width(), textHeight),
                           hrt.isEmpty() ? data : hrt, st);
    }
    const zint_vector *v = s->vector;
    // Linear codes stretch on both axes independently to fill the area: a symbol 200 wide in a
    // 100-unit box gets sx = 0.5.
    double sx = v->width > 0 ? bars.width() / v->width : 1;
    double sy = v->height > 0 ? bars.height() / v->height : 1;
    QPointF origin = bars.topLeft();
    if (twoD) {
        // Square modules, the symbol in the object's top-left corner as the designer shows it.
        sx = sy = qMin(sx, sy);
    }
    painter.setPen(Qt::NoPen);
    // Smoothing would blend bar edges into grey and blur the widths a scanner measures.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor ink = style.barColor;
    for (const zint_vector_rect *r = v->rectangles; r; r = r->next) {
        if (r->colour == 8)   // white
            continue;
        painter.fillRect(QRectF(origin.x() + r->x * sx, origin.y() + r->y * sy, r->width * sx, r->height * sy), ink);
    }
    // Hexagonal modules are drawn as discs of the same diameter.
    for (const zint_vector_hexagon *h = v->hexagons; h; h = h->next) {
        const double d = h->diameter * sx;
        painter.setBrush(ink);
        painter.drawEllipse(QPointF(origin.x() + h->x * sx, origin.y() + h->y * sy), d / 2, d / 2);
    }
    for (const zint_vector_circle *c = v->circles; c; c = c->next) {
        const double d = c->diameter * sx;
        painter.setPen(QPen(ink, c->width > 0 ? c->width * sx : 0));
        // A circle with a line width is a ring and stays unfilled; one without is a disc, white
        // when its colour is set and ink otherwise.
        painter.setBrush(c->width > 0 ? QBrush(Qt::NoBrush) : QBrush(c->colour ? Qt::white : ink));
        painter.drawEllipse(QPointF(origin.x() + c->x * sx, origin.y() + c->y * sy), d / 2, d / 2);
    }
    painter.restore();
}

} // namespace fr
