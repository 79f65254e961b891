// Painting: objects land where the template puts them, on PNG and in PDF.
#include "report/engine/FrReport.h"
#include "report/model/FrFonts.h"
#include "report/model/FrStyleReader.h"
#include "report/model/FrUnits.h"
#include "report/model/FrValues.h"
#include "report/model/FrWriter.h"
#include "report/render/FrPagePainter.h"
#include "report/render/FrTextLayout.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QBuffer>
#include <QPainter>
#include <QRawFont>
#include <QtEndian>
#include <QtTest>

using namespace fr;

namespace {

// The text poppler reads out of a PDF; false when pdftotext cannot be run.
bool pdfToText(const QString &pdf, const QStringList &options, QString *out)
{
    QProcess p;
    // The options go before the file name, and "-" in place of an output file sends the text to
    // standard output, where it is read below.
    p.start(QStringLiteral("pdftotext"), options + QStringList{pdf, QStringLiteral("-")});
    if (!p.waitForStarted())
        return false;
    // A run that does not finish leaves the text empty, and the caller's checks fail.
    *out = p.waitForFinished() ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
    return true;
}

// With all margins at zero, an object's Left and Top count from the corner of the sheet, so the
// tests can look for it in the picture at the coordinates they wrote. Both strings go in by one
// arg call, which does not search the inserted text again: a percent sign and digit inside the
// objects stay as they are.
QByteArray pageWith(const QString &objects, const QString &pageAttrs = QString())
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><TfrxReport>"
                          "<TfrxReportPage Name=\"P\" LeftMargin=\"0\" TopMargin=\"0\" RightMargin=\"0\" BottomMargin=\"0\" %1>%2"
                          "</TfrxReportPage></TfrxReport>")
        .arg(pageAttrs, objects).toUtf8();
}

// Takes millimetres for the position and a positive pixel height for the font; the minus sign is
// in the template. Word wrap is off, so the text stays on one line whatever its length. The text
// is the last to be inserted, so a sequence like %4 in it cannot be replaced. Each memo made here
// has the same name, M, even when several share a page.
QString memo(double leftMm, double topMm, const QString &font, int height, int style, const QString &text)
{
    return QStringLiteral("<TfrxMemoView Name=\"M\" Left=\"%1\" Top=\"%2\" Width=\"400\" Height=\"60\" ParentFont=\"False\""
                          " Font.Name=\"%3\" Font.Height=\"-%4\" Font.Style=\"%5\" WordWrap=\"False\" Text=\"%6\"/>")
        .arg(formatNumber(mmToUnits(leftMm)), formatNumber(mmToUnits(topMm)), font).arg(height).arg(style)
        .arg(QString::fromUtf8(FrWriter::escape(text)));
}

// Bounding box of the dark pixels, in millimetres.
QRectF inkMm(const QImage &image, double dpi)
{
    // The bounds start inverted. If no pixel is dark they stay so, and the result has a negative
    // width and height and an origin at the far edge, which fails the position checks of the
    // callers. Lines are read as QRgb, so the image must have 32 bits per pixel.
    int minX = image.width(), minY = image.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qGray(line[x]) < 128) {
                minX = qMin(minX, x); maxX = qMax(maxX, x);
                minY = qMin(minY, y); maxY = qMax(maxY, y);
            }
    }
    // One is added to the maximum because the last dark pixel counts with its full width. At 300
    // dpi a pixel is 0.085 mm, so the left edge of pixel 590 is at 49.95 mm.
    const double mm = 25.4 / dpi;
    return QRectF(minX * mm, minY * mm, (maxX + 1 - minX) * mm, (maxY + 1 - minY) * mm);
}

// Takes millimetres, unlike inkIn, and looks at a single pixel, so the line probed must be several
// pixels thick. At 200 dpi, 20 mm is 157.48 and pixel 157 is read.
bool dark(const QImage &image, double xMm, double yMm, double dpi)
{
    return qGray(image.pixel(int(xMm / 25.4 * dpi), int(yMm / 25.4 * dpi))) < 128;
}

// Dark pixels inside a rectangle given in units.
int inkIn(const QImage &image, const QRectF &units, double dpi)
{
    // A unit is 1/96 inch, so 300 dpi gives 3.125 pixels to a unit. Both ends are cut to whole
    // pixels and the far one is left out: from 118 to 122 units means pixels 368 to 380, 13 in a
    // row. Parts of the rectangle outside the image are clipped, so a strip may be given larger
    // than the sheet.
    const double k = dpi / 96;
    int n = 0;
    for (int y = qMax(0, int(units.top() * k)); y < qMin(image.height(), int(units.bottom() * k)); ++y)
        for (int x = qMax(0, int(units.left() * k)); x < qMin(image.width(), int(units.right() * k)); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++n;
    return n;
}

// A small sheet keeps pictures at 300 dpi quick to paint and to scan.
QString smallSheet()
{
    // In units the sheet is about 567 by 453, and at 300 dpi about 1772 by 1417 pixels. Objects in
    // tests that use it have to stay within that.
    return QStringLiteral("PaperWidth=\"150\" PaperHeight=\"120\"");
}

// Prepares the objects on the small sheet and paints the first page at 300 dpi. Any failed step
// gives a null image, which callers check before counting pixels. A caller that also needs the
// warnings or an export passes its own report, which is left prepared; otherwise a local one is
// used and dropped.
QImage renderOnly(const QString &objects, FrReport *out = nullptr)
{
    FrReport local;
    FrReport &report = out ? *out : local;
    if (!report.loadFromData(pageWith(objects, smallSheet())) || !report.prepare() || report.preparedPages().isEmpty())
        return QImage();
    return FrPagePainter::render(report.preparedPages()[0], 300, 1);
}

// What zbarimg reads from a picture: "TYPE:data" lines; false when zbarimg cannot be run.
bool zbarRead(const QString &png, QString *out)
{
    QProcess p;
    // One symbol gives one line, and trimming takes off its line end so that the result compares
    // directly with the expected "TYPE:data". A second symbol found in the picture would add a
    // line and fail that comparison.
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png});
    if (!p.waitForStarted())
        return false;
    *out = p.waitForFinished() ? QString::fromUtf8(p.readAllStandardOutput()).trimmed() : QString();
    return true;
}

// Picture.PropData / BackPicture.PropData: the graphic's class name, then its file, after its size
// for the classes that write one.
QByteArray pictureHex(const QByteArray &className, const QByteArray &file, bool sized)
{
    // The class name is written with its length in one byte in front: TPngImage gives 9 and then
    // nine letters. The cast to char keeps the length a single byte, so the name has to be short.
    QByteArray payload = char(className.size()) + className;
    QByteArray len(4, '\0');
    if (sized) {
        // The buffer is used twice: here for the size of the file alone, below for the size of the
        // whole payload, which counts the name and this field too. The second write must come
        // after the payload is complete.
        qToLittleEndian<quint32>(file.size(), len.data());
        payload += len;
    }
    payload += file;
    qToLittleEndian<quint32>(payload.size(), len.data());
    // The literal is split because a hex escape takes every hex digit after it: written in one
    // piece, the D and a of "Data" would be read as part of \x04. The length 6 covers the four
    // letters and the byte on each side.
    return (QByteArray("\x04" "Data" "\x0A", 6) + len + payload + '\0').toHex().toUpper();
}

} // namespace

// A test with a _data partner runs once for each row. Tests that read a PDF or a barcode back need
// outside programs; when one cannot be started the test ends in QSKIP, and the checks made before
// that point still count.
class TestFrPainting : public QObject
{
    Q_OBJECT

private slots:
    void textPosition_data();
    void textPosition();
    void framesAndLines();
    void totalPagesWhenPainted();
    void pdfLeavesOutWhatIsNotPrinted();
    void lineBreaksDoNotDependOnTheDevice();
    void barcodesDecodeBack_data();
    void barcodesDecodeBack();
    void barcodeTextAndBadData();
    void matrixCodesKeepSquareModules_data();
    void matrixCodesKeepSquareModules();
    void checkBoxes_data();
    void checkBoxes();
    void roundedCornersKeepTheirSize();
    void htmlTagsArePainted();
    void unsupportedObjectsAreReported();
    void rightToLeftTextStaysInItsBox_data();
    void rightToLeftTextStaysInItsBox();
    void rightToLeftScriptsHaveTheirOwnFaces();
    void pdfLineIsAsWideAsTheFontSays();
    void backPicture_data();
    void backPicture();
    void dotMatrixPagePrints();
};

void TestFrPainting::textPosition_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("style");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<QString>("text");
    // Heights are pixels at 96 dpi and the font takes whole points: 13 pixels are 9.75 pt and
    // become 10, 19 are 14.25 and become 14, 40 are exactly 30.
    QTest::newRow("Arial 10 pt") << "Arial" << 13 << 0 << 50.0 << 30.0 << "HЖ";
    QTest::newRow("Times 14 pt bold") << "Times New Roman" << 19 << 1 << 147.4 << 154.9 << "Аттестат";
    QTest::newRow("Arial 30 pt near the corner") << "Arial" << 40 << 0 << 3.0 << 2.5 << "660118";
}

// Works out from the font alone where the glyph outlines must lie, then compares that with the ink
// of the painted image and with the word position in the exported PDF. The picture and the PDF are
// thus checked against one expectation, not against each other.
void TestFrPainting::textPosition()
{
    QFETCH(QString, font);
    QFETCH(int, height);
    QFETCH(int, style);
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(QString, text);
    FrReport report;
    QVERIFY(report.loadFromData(pageWith(memo(left, top, font, height, style, text))));
    QVERIFY(report.prepare());
    const FrPreparedItem &item = report.preparedPages()[0].items[0];
    QCOMPARE(item.text, text);

    // Where the glyphs must be: the gaps, the whole-pixel ascent, then the glyph outlines at the
    // font's whole points, each letter after the widths of those before it.
    const FrViewStyle &st = *item.style;
    const QFont qfont = st.font.toQFont();
    const double scale = st.font.drawScale();
    QPainterPath path;
    for (int i = 0; i < text.size(); ++i) {
        QPainterPath glyph;
        glyph.addText(0, 0, qfont, text.mid(i, 1));
        // The scale acts on the glyph first and the shift after it, so the shift is in units and
        // is not scaled. For the first letter the measured prefix is empty; for the third it is
        // the width of the first two.
        path.addPath(QTransform().translate(FrTextLayout::measure(text.left(i), st), 0).scale(scale, scale).map(glyph));
    }
    const QFontMetricsF fm(qfont);
    const double originX = mmToUnits(left) + st.gapX;
    // The ascent is rounded before it is added. With a fractional ascent the expected baseline
    // could be up to half a unit, or 0.13 mm, off, which is a large part of the tolerance below.
    const double baseline = mmToUnits(top) + st.gapY + std::round(fm.ascent());
    const QRectF glyphs = path.boundingRect().translated(originX, baseline);
    const QRectF expectedMm(unitsToMm(glyphs.left()), unitsToMm(glyphs.top()), unitsToMm(glyphs.width()), unitsToMm(glyphs.height()));

    const double dpi = 300;
    const QRectF ink = inkMm(FrPagePainter::render(report.preparedPages()[0], dpi, 1), dpi);
    // In millimetres; at 300 dpi this is a little over two pixels, enough for the smoothing at the
    // edges of the letters.
    const double tolerance = 0.2;
    QVERIFY2(std::abs(ink.left() - expectedMm.left()) < tolerance, qPrintable(QStringLiteral("left %1 vs %2").arg(ink.left()).arg(expectedMm.left())));
    QVERIFY2(std::abs(ink.top() - expectedMm.top()) < tolerance, qPrintable(QStringLiteral("top %1 vs %2").arg(ink.top()).arg(expectedMm.top())));
    QVERIFY2(std::abs(ink.right() - expectedMm.right()) < tolerance, qPrintable(QStringLiteral("right %1 vs %2").arg(ink.right()).arg(expectedMm.right())));
    QVERIFY2(std::abs(ink.bottom() - expectedMm.bottom()) < tolerance, qPrintable(QStringLiteral("bottom %1 vs %2").arg(ink.bottom()).arg(expectedMm.bottom())));

    // The PDF's own text positions: the word starts at the text origin, on the same baseline.
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("t.pdf"));
    QVERIFY(report.exportPdf(pdf));
    QString html;
    if (!pdfToText(pdf, {QStringLiteral("-bbox")}, &html))
        QSKIP("pdftotext is not installed");
    // The first four groups are the box and the fifth is the word. Only the first match is used,
    // which is enough because none of the sample texts has a space.
    const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    const auto m = word.match(html);
    QVERIFY2(m.hasMatch(), qPrintable(html));
    QCOMPARE(m.captured(5), text);
    // The box is given in points, 72 to an inch.
    const double ptToMm = 25.4 / 72;
    const double xMin = m.captured(1).toDouble() * ptToMm;
    const double yMin = m.captured(2).toDouble() * ptToMm;
    const double yMax = m.captured(4).toDouble() * ptToMm;
    QVERIFY2(std::abs(xMin - unitsToMm(originX)) < tolerance, qPrintable(QStringLiteral("pdf x %1 vs %2").arg(xMin).arg(unitsToMm(originX))));
    // poppler's box is the font's ascent above and descent below the baseline.
    const double size = st.font.height;
    // The baseline divides the box in the ratio of ascent to descent. With an ascent of 18 and a
    // descent of 4, a box from 30 to 32.2 mm has its baseline at 30 + 2.2 * 18 / 22 = 31.8 mm.
    const double pdfBaseline = yMin + (yMax - yMin) * fm.ascent() / (fm.ascent() + fm.descent());
    Q_UNUSED(size);
    QVERIFY2(std::abs(pdfBaseline - unitsToMm(baseline)) < tolerance,
             qPrintable(QStringLiteral("pdf baseline %1 vs %2").arg(pdfBaseline).arg(unitsToMm(baseline))));
}

void TestFrPainting::framesAndLines()
{
    const QString objects =
        // A box with only its bottom side, 20 mm wide at (10 mm, 10 mm), 10 mm high.
        QStringLiteral("<TfrxMemoView Name=\"Box\" Left=\"%1\" Top=\"%1\" Width=\"%2\" Height=\"%1\" Frame.Typ=\"8\" Frame.Width=\"2\"/>")
            .arg(formatNumber(mmToUnits(10)), formatNumber(mmToUnits(20)))
        // A horizontal line drawn leftwards: negative width.
        + QStringLiteral("<TfrxLineView Name=\"L\" Left=\"%1\" Top=\"%2\" Width=\"%3\" Height=\"0\" Frame.Width=\"2\"/>")
              .arg(formatNumber(mmToUnits(60)), formatNumber(mmToUnits(40)), formatNumber(mmToUnits(-20)))
        // A diagonal line with a negative height.
        + QStringLiteral("<TfrxLineView Name=\"D\" Left=\"%1\" Top=\"%2\" Width=\"%3\" Height=\"%4\" Diagonal=\"True\" Frame.Width=\"2\"/>")
              .arg(formatNumber(mmToUnits(70)), formatNumber(mmToUnits(60)), formatNumber(mmToUnits(20)), formatNumber(mmToUnits(-20)))
        // A filled red rectangle shape.
        + QStringLiteral("<TfrxShapeView Name=\"S\" Left=\"%1\" Top=\"%1\" Width=\"%2\" Height=\"%2\" Color=\"255\"/>")
              .arg(formatNumber(mmToUnits(100)), formatNumber(mmToUnits(10)));
    FrReport report;
    QVERIFY(report.loadFromData(pageWith(objects)));
    QVERIFY(report.prepare());
    // At this resolution a frame 2 units wide is about 4 pixels thick, so a probe of one pixel
    // hits it in spite of the cut to whole pixels.
    const double dpi = 200;
    const QImage image = FrPagePainter::render(report.preparedPages()[0], dpi, 1);
    QVERIFY(dark(image, 20, 20, dpi));    // bottom side
    QVERIFY(!dark(image, 20, 10, dpi));   // no top side
    QVERIFY(!dark(image, 10, 15, dpi));   // no left side
    QVERIFY(dark(image, 45, 40, dpi));    // the line runs from 60 mm to 40 mm
    QVERIFY(!dark(image, 65, 40, dpi));
    // The line starts at (70, 60) and ends at (90, 40), so its middle is (80, 50). If the sign of
    // the height were lost it would run down through (80, 70), the point checked next.
    QVERIFY(dark(image, 80, 50, dpi));    // diagonal up to the right
    QVERIFY(!dark(image, 80, 70, dpi));
    // The middle of the shape, which covers 100 to 110 mm both ways. The colour number 255 must
    // come out as red and not blue: red is its low byte, the reverse of QRgb.
    QCOMPARE(QColor(image.pixel(int(105 / 25.4 * dpi), int(105 / 25.4 * dpi))), QColor(Qt::red));
}

void TestFrPainting::totalPagesWhenPainted()
{
    FrReport report;
    QVERIFY(report.loadFromData(pageWith(
        QStringLiteral("<TfrxMasterData Name=\"B\" Height=\"800\" RowCount=\"3\"><TfrxMemoView Name=\"M\" Width=\"300\" Height=\"30\""
                       " ParentFont=\"False\" Font.Height=\"-20\" Text=\"[Page#] из [TotalPages#]\"/></TfrxMasterData>"))));
    QVERIFY(report.prepare());
    // The band is 800 units high, about 212 mm, so each of the three rows takes a page of its own.
    QCOMPARE(report.preparedPageCount(), 3);
    // Only the start is compared, because the total is not settled while pages can still be added.
    QVERIFY2(report.preparedPages()[1].items[0].text.startsWith(QStringLiteral("2 из ")), qPrintable(report.preparedPages()[1].items[0].text));
    // Appending a run raises the total everywhere.
    QVERIFY(report.prepare(false));
    QCOMPARE(report.preparedPageCount(), 6);
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("t.pdf"));
    QVERIFY(report.exportPdf(pdf));
    QString text;
    if (!pdfToText(pdf, {}, &text))
        QSKIP("pdftotext is not installed");
    // "2 из 6" is on a page of the first run, prepared when there were only three pages, so its
    // total must have been filled in during the export. "6 из 6" shows that page numbers go on
    // through the appended run.
    QVERIFY2(text.contains(QStringLiteral("2 из 6")) && text.contains(QStringLiteral("6 из 6")), qPrintable(text));
}

void TestFrPainting::pdfLeavesOutWhatIsNotPrinted()
{
    // A scan of the blank under the form is shown on screen, but a PDF stands for the printed sheet.
    FrReport report;
    QVERIFY(report.loadFromData(pageWith(
        QStringLiteral("<TfrxReportTitle Name=\"T\" Height=\"100\">"
                       "<TfrxMemoView Name=\"Shown\" Width=\"300\" Height=\"30\" Text=\"Печатается\"/>"
                       "<TfrxMemoView Name=\"Hidden\" Top=\"40\" Width=\"300\" Height=\"30\" Printable=\"False\""
                       " Text=\"Подложка\"/></TfrxReportTitle>"))));
    QVERIFY(report.prepare());
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("p.pdf"));
    QVERIFY(report.exportPdf(pdf));
    QString text;
    if (!pdfToText(pdf, {}, &text))
        QSKIP("pdftotext is not installed");
    // This check has to stand beside the next one: if pdftotext gave no text at all, the absence
    // of the hidden memo would prove nothing.
    QVERIFY2(text.contains(QStringLiteral("Печатается")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("Подложка")), qPrintable(text));
}

void TestFrPainting::lineBreaksDoNotDependOnTheDevice()
{
    FrViewStyle style;
    style.font.height = 13;
    const QString text = QStringLiteral("Аттестат о среднем общем образовании выдан выпускнику школы в том году");
    const FrTextLayout layout(text, style, 200);
    QVERIFY(layout.lineCount() > 1);
    // The same text painted at two resolutions breaks into the same lines: compare the rows of ink.
    const auto rowsOfInk = [&](double dpi) {
        FrPreparedPage page;
        page.paperMm = QSizeF(80, 60);
        FrPreparedItem item;
        // The rectangle is 4 units wider than the 200 given to the layout above; the difference
        // goes to the gaps beside the text.
        item.rect = QRectF(10, 10, 204, 150);
        item.text = text;
        item.style = std::make_shared<FrViewStyle>(style);
        page.items.append(item);
        const QImage image = FrPagePainter::render(page, dpi, 1);
        // Counts the passages from a blank row of pixels to one with ink, so each line of text
        // counts once as long as a blank row separates it from the next. The sample has no letter
        // with a detached mark above it, which could be counted as a line of its own.
        int runs = 0;
        bool inInk = false;
        for (int y = 0; y < image.height(); ++y) {
            bool any = false;
            // The limit is higher than the 128 used elsewhere, so paler strokes count too; at 96
            // dpi thin strokes are partly smoothed into grey.
            for (int x = 0; x < image.width() && !any; ++x)
                any = qGray(image.pixel(x, y)) < 160;
            if (any && !inInk)
                ++runs;
            inInk = any;
        }
        return runs;
    };
    QCOMPARE(rowsOfInk(96), layout.lineCount());
    QCOMPARE(rowsOfInk(600), layout.lineCount());
}

void TestFrPainting::barcodesDecodeBack_data()
{
    QTest::addColumn<QString>("object");   // class and attributes
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("Code 128") << "TfrxBarCodeView BarType=\"bcCode128\"" << "ABC-12345" << "CODE-128:ABC-12345";
    QTest::newRow("Code 128 turned") << "TfrxBarCodeView BarType=\"bcCode128\" Rotation=\"90\"" << "Ostrel 7" << "CODE-128:Ostrel 7";
    // The digits in odd places add up to 24 and those in even places to 31; 24 + 3 * 31 = 117, and
    // 3 is missing to the next ten. The row after this gives the 3 itself and must not get a
    // second check digit.
    QTest::newRow("EAN-13 adds its check digit") << "TfrxBarCodeView BarType=\"bcCodeEAN13\"" << "460123456789" << "EAN-13:4601234567893";
    QTest::newRow("EAN-13 with its check digit") << "TfrxBarCodeView BarType=\"bcCodeEAN13\"" << "4601234567893" << "EAN-13:4601234567893";
    // In EAN-8 the weight 3 falls on the odd places: 3 * (9 + 3 + 5 + 7) + 6 + 8 + 0 = 86, so the
    // check digit is 4.
    QTest::newRow("EAN-8") << "TfrxBarCodeView BarType=\"bcCodeEAN8\"" << "9638507" << "EAN-8:96385074";
    QTest::newRow("Code 39") << "TfrxBarCodeView BarType=\"bcCode39\"" << "CODE39" << "CODE-39:CODE39";
    QTest::newRow("Interleaved 2 of 5") << "TfrxBarCodeView BarType=\"bcCode_2_5_interleaved\"" << "12345678" << "I2/5:12345678";
    QTest::newRow("QR, Cyrillic") << "TfrxBarcode2DView BarType=\"bcCodeQR\"" << "Аттестат 2026" << "QR-Code:Аттестат 2026";
}

void TestFrPainting::barcodesDecodeBack()
{
    QFETCH(QString, object);
    QFETCH(QString, data);
    QFETCH(QString, decoded);
    // Data from an expression, as real templates bind it; a wide quiet zone around the symbol.
    const bool twoD = object.contains(QLatin1String("2DView"));
    const bool turned = object.contains(QLatin1String("Rotation"));
    // A turned symbol runs along the height, so the long side of the object has to be the vertical
    // one.
    const QSizeF size = twoD ? QSizeF(150, 150) : turned ? QSizeF(90, 360) : QSizeF(360, 90);
    // The row's string holds the class name and its attributes, so it goes right after the opening
    // bracket. The expression is <Code>, written with character references because a bare opening
    // bracket is not allowed in an attribute.
    const QString objects = QStringLiteral("<%1 Name=\"B\" Left=\"60\" Top=\"60\" Width=\"%2\" Height=\"%3\" ShowText=\"False\" Expression=\"&#60;Code&#62;\"/>")
                                .arg(object).arg(size.width()).arg(size.height());
    FrReport report;
    QVERIFY(report.loadFromData(pageWith(objects, smallSheet())));
    // The value of a variable is itself an expression, so text needs its own quotes: without them
    // ABC-12345 would be read as a subtraction.
    report.setVariable(QStringLiteral("Code"), QLatin1Char('\'') + data + QLatin1Char('\''));
    QVERIFY(report.prepare());
    QVERIFY2(report.warnings().isEmpty(), qPrintable(report.warnings().join(QLatin1Char('\n'))));
    QCOMPARE(report.preparedPages()[0].items.size(), 1);
    // The item keeps the data as it was given. The added check digit of an EAN belongs to the bars
    // only, so 460123456789 stays twelve digits here.
    QCOMPARE(report.preparedPages()[0].items[0].text, data);
    QTemporaryDir tmp;
    QStringList files;
    QVERIFY(report.exportPng(tmp.path(), 300, &files));
    // The symbol fills the object and nothing else.
    const QImage image(files.first());
    const QRectF box(60, 60, size.width(), size.height());
    QVERIFY(inkIn(image, box, 300) > 0);
    // The strip to the left of the object must be blank, and so must the one to its right, which
    // starts one unit further out to leave room for a pixel on the edge.
    QCOMPARE(inkIn(image, QRectF(0, 0, 60, 400), 300), 0);
    QCOMPARE(inkIn(image, QRectF(box.right() + 1, 0, 100, 500), 300), 0);
    QString read;
    if (!zbarRead(files.first(), &read))
        QSKIP("zbarimg is not installed");
    QCOMPARE(read, decoded);
}

void TestFrPainting::barcodeTextAndBadData()
{
    // The human-readable line under the bars, in the object's font.
    const QString bars = QStringLiteral("<TfrxBarCodeView Name=\"B\" Left=\"60\" Top=\"60\" Width=\"300\" Height=\"90\" BarType=\"bcCode128\" Text=\"12345\" %1/>");
    // The object covers 60 to 150 units vertically, so this strip is its lower end, from 140 to
    // 148, where the text line lies.
    const QRectF textStrip(60, 150 - 10, 300, 8);
    const QImage withText = renderOnly(bars.arg(QString()));
    const QImage without = renderOnly(bars.arg(QStringLiteral("ShowText=\"False\"")));
    QVERIFY(!withText.isNull() && !without.isNull());
    // Bars go down to the bottom without the text, stop above it with it.
    QVERIFY(inkIn(without, QRectF(60, 146, 300, 3), 300) > inkIn(withText, QRectF(60, 146, 300, 3), 300) * 2);
    QVERIFY(inkIn(withText, textStrip, 300) > 0);
    // Letters cannot go into EAN-13: the author is told which object and why, and the page shows it.
    FrReport report;
    QVERIFY(report.loadFromData(pageWith(QStringLiteral("<TfrxBarCodeView Name=\"Bad1\" Width=\"200\" Height=\"60\" BarType=\"bcCodeEAN13\" Text=\"ABC\"/>"
                                                        "<TfrxBarCodeView Name=\"Empty\" Top=\"100\" Width=\"200\" Height=\"60\" BarType=\"bcCodeEAN13\" Text=\"\"/>"))));
    QVERIFY(report.prepare());
    // One warning for two objects: empty data is not treated as bad data, so the second barcode
    // must stay silent.
    QCOMPARE(report.warnings().size(), 1);
    QVERIFY2(report.warnings().first().contains(QStringLiteral("«Bad1»")), qPrintable(report.warnings().first()));
    const QImage image = FrPagePainter::render(report.preparedPages()[0], 300, 1);
    bool red = false;
    for (int y = 0; y < 60 * 300 / 96 && !red; ++y)
        for (int x = 0; x < 200 * 300 / 96 && !red; ++x)
            red = QColor(image.pixel(x, y)).red() > 200 && qGray(image.pixel(x, y)) < 128;
    QVERIFY(red);
}

// zbarimg reads neither Data Matrix nor PDF417: their symbols are checked for shape and place.
void TestFrPainting::matrixCodesKeepSquareModules_data()
{
    QTest::addColumn<QString>("barType");
    QTest::addColumn<bool>("square");
    QTest::newRow("Data Matrix") << "bcCodeDataMatrix" << true;
    QTest::newRow("PDF417") << "bcCodePDF417" << false;
}

void TestFrPainting::matrixCodesKeepSquareModules()
{
    QFETCH(QString, barType);
    QFETCH(bool, square);
    FrReport report;
    const QImage image = renderOnly(QStringLiteral("<TfrxBarcode2DView Name=\"M\" Left=\"60\" Top=\"60\" Width=\"300\" Height=\"150\""
                                                   " BarType=\"%1\" Text=\"Аттестат № 123\"/>").arg(barType), &report);
    QVERIFY(!image.isNull());
    QVERIFY2(report.warnings().isEmpty(), qPrintable(report.warnings().join(QLatin1Char('\n'))));
    const QRectF ink = inkMm(image, 300);
    const QRectF box(unitsToMm(60), unitsToMm(60), unitsToMm(300), unitsToMm(150));
    // In the object's top-left corner, within it, and a square symbol stays square.
    QVERIFY(std::abs(ink.left() - box.left()) < 0.3 && std::abs(ink.top() - box.top()) < 0.3);
    QVERIFY(ink.right() <= box.right() + 0.1 && ink.bottom() <= box.bottom() + 0.1);
    // The object is twice as wide as it is high, so a symbol stretched to fill it would fail here.
    // PDF417 is a wide symbol by nature and only has to be wider than high.
    if (square)
        QVERIFY2(std::abs(ink.width() - ink.height()) < 0.3, qPrintable(QStringLiteral("%1 x %2").arg(ink.width()).arg(ink.height())));
    else
        QVERIFY(ink.width() > ink.height());
}

void TestFrPainting::checkBoxes_data()
{
    QTest::addColumn<QString>("attrs");
    QTest::addColumn<bool>("markInCentre");
    QTest::addColumn<bool>("markOnDiagonal");
    // The two flags tell the marks apart. A cross inks both the centre and the diagonal, a plus or
    // a minus only the centre, and an empty box neither.
    QTest::newRow("checked by default, a cross") << "" << true << true;
    QTest::newRow("unchecked, empty") << "Checked=\"False\"" << false << false;
    QTest::newRow("unchecked by its expression") << "Expression=\"1 = 2\"" << false << false;
    QTest::newRow("checked by its expression, a plus") << "Expression=\"2 > 1\" CheckStyle=\"csPlus\"" << true << false;
    QTest::newRow("unchecked, a minus") << "Checked=\"False\" UncheckStyle=\"usMinus\"" << true << false;
}

void TestFrPainting::checkBoxes()
{
    QFETCH(QString, attrs);
    QFETCH(bool, markInCentre);
    QFETCH(bool, markOnDiagonal);
    // The box covers 100 to 140 units each way, so its centre is at 120 and the point at 110 lies
    // on its diagonal. The frame type is 8, the bottom side alone in framesAndLines, plus 4, 2 and
    // 1 for the other three sides.
    const QImage image = renderOnly(QStringLiteral("<TfrxCheckBoxView Name=\"C\" Left=\"100\" Top=\"100\" Width=\"40\" Height=\"40\" Frame.Typ=\"15\" %1/>").arg(attrs));
    QVERIFY(!image.isNull());
    QCOMPARE(inkIn(image, QRectF(118, 118, 4, 4), 300) > 0, markInCentre);
    QCOMPARE(inkIn(image, QRectF(110, 110, 2, 2), 300) > 0, markOnDiagonal);
    QVERIFY(inkIn(image, QRectF(99, 120, 2, 1), 300) > 0);   // the frame
}

void TestFrPainting::roundedCornersKeepTheirSize()
{
    // Curve 2: corners of a 10-unit radius on a large box, not a radius that grows with it.
    const QImage image = renderOnly(QStringLiteral(
        "<TfrxShapeView Name=\"S\" Left=\"100\" Top=\"100\" Width=\"400\" Height=\"300\" Shape=\"skRoundRectangle\" Frame.Width=\"2\"/>"));
    QVERIFY(!image.isNull());
    QVERIFY(inkIn(image, QRectF(112, 99, 4, 2), 300) > 0);    // the top edge is straight 12 units from the corner
    QVERIFY(inkIn(image, QRectF(99, 112, 2, 4), 300) > 0);    // and so is the left one
    QCOMPARE(inkIn(image, QRectF(99, 99, 2, 2), 300), 0);     // the corner itself is cut
    // The arc has its centre at (110, 110), so it crosses the diagonal about 7.1 units before
    // that, near (102.9, 102.9), which is inside this square. With a much larger radius the arc
    // would pass further in, and this square would be blank.
    QVERIFY(inkIn(image, QRectF(101, 101, 4, 4), 300) > 0);   // by a small arc
}

void TestFrPainting::htmlTagsArePainted()
{
    const QString memo = QStringLiteral(
        "<TfrxMemoView Name=\"M\" Left=\"100\" Top=\"100\" Width=\"400\" Height=\"30\" AllowHTMLTags=\"True\" ParentFont=\"False\""
        " Font.Height=\"-20\" Text=\"&#60;font color=&#34;#ff0000&#34;&#62;Красный&#60;/font&#62; &#60;b&#62;Жирный&#60;/b&#62; H&#60;sub&#62;2&#60;/sub&#62;O\"/>");
    FrReport report;
    const QImage image = renderOnly(memo, &report);
    QVERIFY(!image.isNull());
    int red = 0, black = 0;
    // The area of the memo in pixels, by integer arithmetic: rows 312 to 405 and columns 312 to
    // 1561.
    for (int y = 100 * 300 / 96; y < 130 * 300 / 96; ++y)
        for (int x = 100 * 300 / 96; x < 500 * 300 / 96; ++x) {
            const QColor c(image.pixel(x, y));
            // Red is tested first and black needs a grey below 60, so most of the pale pixels at
            // the edges of the letters count as neither.
            if (c.red() > 180 && c.green() < 80)
                ++red;
            else if (qGray(image.pixel(x, y)) < 60)
                ++black;
        }
    QVERIFY(red > 50);
    QVERIFY(black > 50);
    // Underlined and struck-out words get their rules; the words without tags get none.
    const auto rules = [](const QString &text) {
        const QImage img = renderOnly(QStringLiteral("<TfrxMemoView Name=\"U\" Left=\"100\" Top=\"100\" Width=\"200\" Height=\"30\""
                                                     " AllowHTMLTags=\"True\" ParentFont=\"False\" Font.Height=\"-20\" Text=\"%1\"/>").arg(text));
        // Under the baseline (ascent 18 after the gap) and across the middle of the lowercase letters.
        return qMakePair(inkIn(img, QRectF(102, 120.5, 30, 1.5), 300), inkIn(img, QRectF(102, 113, 30, 1), 300));
    };
    // The plain word is the base for both comparisons. Its letters have no tails below the
    // baseline, but their strokes do cross the middle strip, so the strike-out can only be judged
    // by the increase and not by ink being there.
    const auto plain = rules(QStringLiteral("ииии"));
    const auto underlined = rules(QStringLiteral("&#60;u&#62;ииии&#60;/u&#62;"));
    const auto struck = rules(QStringLiteral("&#60;s&#62;ииии&#60;/s&#62;"));
    QVERIFY2(underlined.first > plain.first + 50, qPrintable(QStringLiteral("%1 %2").arg(underlined.first).arg(plain.first)));
    QVERIFY2(struck.second > plain.second + 50, qPrintable(QStringLiteral("%1 %2").arg(struck.second).arg(plain.second)));
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("h.pdf"));
    QVERIFY(report.exportPdf(pdf));
    QString text;
    if (!pdfToText(pdf, {}, &text))
        QSKIP("pdftotext is not installed");
    // No opening bracket may be left in the PDF text: the tags have to act on the letters and not
    // be printed with them.
    QVERIFY2(text.contains(QStringLiteral("Красный")) && text.contains(QStringLiteral("Жирный")) && !text.contains(QLatin1Char('<')),
             qPrintable(text));
}

void TestFrPainting::unsupportedObjectsAreReported()
{
    const QByteArray xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><TfrxReport>"
        "<TfrxReportPage Name=\"P\"><TfrxReportTitle Name=\"T\" Height=\"300\">"
        "<TfrxChartView Name=\"Chart1\" Width=\"100\" Height=\"50\"/><TfrxChartView Name=\"Chart2\" Top=\"60\" Width=\"100\" Height=\"50\"/>"
        "<TfrxDBCrossView Name=\"Cross1\" Top=\"120\" Width=\"100\" Height=\"50\"/>"
        "<TfrxRichView Name=\"Rich1\" Top=\"180\" Width=\"100\" Height=\"50\"/>"
        "<TfrxTableObject Name=\"Table1\" Top=\"240\" Width=\"100\" Height=\"50\"/>"
        "<TfrxGradientView Name=\"Grad1\" Left=\"200\" Width=\"100\" Height=\"50\"/>"
        "<TfrxChartView Name=\"Hidden\" Visible=\"False\"/>"
        "<TfrxQRCode Name=\"QR1\" Left=\"300\" Width=\"50\" Height=\"50\"/>"
        "</TfrxReportTitle></TfrxReportPage></TfrxReport>").toUtf8();
    FrReport report;
    QVERIFY(report.loadFromData(xml));
    QStringList seen;
    // The handler has to get the same warnings as the stored list, in the same order.
    report.setWarningHandler([&](const QString &w) { seen.append(w); });
    QVERIFY(report.prepare());
    const QStringList w = report.warnings();
    QCOMPARE(seen, w);
    // Five of the nine objects give a warning: Chart2 is of a class already reported for Chart1,
    // the gradient gives none, the chart with Visible off is passed over, and the other five
    // differ in class.
    QCOMPARE(w.size(), 5);
    const QStringList names = {QStringLiteral("«Chart1» (TfrxChartView)"), QStringLiteral("«Cross1» (TfrxDBCrossView)"),
                               QStringLiteral("«Rich1» (TfrxRichView)"), QStringLiteral("«Table1» (TfrxTableObject)"),
                               QStringLiteral("«QR1» (TfrxQRCode)")};
    for (const QString &n : names)
        QVERIFY2(w.filter(n).size() == 1, qPrintable(n + QLatin1String(" in ") + w.join(QLatin1Char('\n'))));
    // Once per report: a second preparation warns again, but only once.
    QVERIFY(report.prepare());
    // A second run adds its warnings to the list instead of replacing it, so the total doubles to
    // 10. Within each run the two charts still give one warning.
    QCOMPARE(report.warnings().size(), 5 + 5);
}

void TestFrPainting::rightToLeftTextStaysInItsBox_data()
{
    QTest::addColumn<QString>("hAlign");
    QTest::newRow("left") << "haLeft";
    QTest::newRow("right") << "haRight";
    QTest::newRow("justified, two lines") << "haBlock";
}

void TestFrPainting::rightToLeftTextStaysInItsBox()
{
    QFETCH(QString, hAlign);
    const QString arabic = QStringLiteral("\u0641\u0627\u062A\u0648\u0631\u0629 \u0636\u0631\u064A\u0628\u064A\u0629 \u0631\u0642\u0645 \u0661\u0662");
    // The box is only 90 units wide, so text that ignored its width or was aligned from the wrong
    // side would put ink outside it. This covers 100 to 190 units across.
    const QImage image = renderOnly(QStringLiteral("<TfrxMemoView Name=\"A\" Left=\"100\" Top=\"100\" Width=\"90\" Height=\"60\" HAlign=\"%1\" Text=\"%2\"/>")
                                        .arg(hAlign, arabic));
    QVERIFY(!image.isNull());
    QVERIFY(inkIn(image, QRectF(100, 100, 90, 60), 300) > 100);
    // Arial's stand-in has no Arabic: the letters come from another font, and a warning says so.
    FrReport report;
    QVERIFY(report.loadFromData(pageWith(QStringLiteral("<TfrxMemoView Name=\"A\" Width=\"90\" Height=\"60\" Text=\"%1\"/>"
                                                        "<TfrxMemoView Name=\"B\" Top=\"60\" Width=\"90\" Height=\"60\" Text=\"%1\"/>").arg(arabic))));
    QVERIFY(report.prepare());
    if (QRawFont::fromFont(FrFont().toQFont()).supportsCharacter(arabic.at(0)))
        QSKIP("the face that stands for Arial has Arabic here");
    // Two memos have the same letters in the same font, and that must give one warning, not one
    // for each memo.
    QCOMPARE(report.warnings().size(), 1);
    QVERIFY2(report.warnings().first().contains(QStringLiteral("«Arial»")), qPrintable(report.warnings().first()));
    // The name of the borrowed face can be checked only where that face is installed; elsewhere
    // the letters may come from another one.
    if (FrFonts::fallbacks(QStringLiteral("Liberation Sans")).contains(QStringLiteral("Noto Sans Arabic")))
        QVERIFY2(report.warnings().first().contains(QStringLiteral("напечатаны шрифтом «Noto Sans Arabic»")),
                 qPrintable(report.warnings().first()));
    // The two strips take the whole height of the small sheet, 453 units, on either side of the
    // box. The right one reaches past the paper and is clipped.
    QCOMPARE(inkIn(image, QRectF(0, 0, 100, 453), 300) + inkIn(image, QRectF(190, 0, 400, 453), 300), 0);
}

void TestFrPainting::rightToLeftScriptsHaveTheirOwnFaces()
{
    // With fewer than two fallback faces the names expected below cannot appear in the PDF, so the
    // test is skipped before anything is prepared.
    if (FrFonts::fallbacks(QStringLiteral("Liberation Serif")).size() < 2)
        QSKIP("no Noto faces for Arabic and Hebrew here (scripts/setup.sh installs them)");
    const QString arabic = QStringLiteral("\u0641\u0627\u062A\u0648\u0631\u0629 \u0636\u0631\u064A\u0628\u064A\u0629");
    const QString hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD");
    // Windows faces of these scripts are not installed: each is drawn in a face that has the
    // script, and named in the warnings like any other missing font. Arial's stand-in has the
    // Hebrew letters itself and borrows only Arabic ones.
    FrReport report;
    QVERIFY(report.loadFromData(pageWith(memo(10, 10, QStringLiteral("Traditional Arabic"), 16, 0, arabic)
                                         + memo(10, 30, QStringLiteral("David"), 16, 0, hebrew)
                                         + memo(10, 50, QStringLiteral("Arial"), 16, 0, arabic)
                                         + memo(10, 70, QStringLiteral("Arial"), 16, 0, hebrew))));
    QVERIFY(report.prepare());
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("rtl.pdf"));
    QVERIFY(report.exportPdf(pdf));
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {pdf});
    if (!p.waitForStarted())
        QSKIP("pdffonts (poppler-utils) is not installed");
    QVERIFY(p.waitForFinished());
    const QString fonts = QString::fromUtf8(p.readAllStandardOutput());
    for (const char *face : {"NotoNaskhArabic", "NotoSerifHebrew", "NotoSansArabic", "LiberationSans"})
        QVERIFY2(fonts.contains(QLatin1String(face)), qPrintable(fonts));
    // A face from outside the expected set would mean that the choice was left to the system's own
    // font fallback.
    QVERIFY2(!fonts.contains(QLatin1String("DejaVu")), qPrintable(fonts));
    QString text;
    // No skip here, unlike in the other tests: pdffonts has just run, and pdftotext comes in the
    // same package.
    QVERIFY(pdfToText(pdf, {}, &text));
    // Both Hebrew memos have to give the word back with its letters in reading order; text stored
    // in the order seen on paper would not match.
    QCOMPARE(text.count(QStringLiteral("\u05E9\u05DC\u05D5\u05DD")), 2);

    const QStringList w = FrFonts::substitutionWarnings({QStringLiteral("Traditional Arabic"), QStringLiteral("David")});
    // The David warning comes first although that name was passed second, so the checks below rely
    // on the order of the result and not on that of the argument.
    QCOMPARE(w.size(), 2);
    QVERIFY2(w.at(0).contains(QStringLiteral("«David» заменён шрифтом «Noto Serif Hebrew»")), qPrintable(w.at(0)));
    QVERIFY2(w.at(1).contains(QStringLiteral("«Traditional Arabic» заменён шрифтом «Noto Naskh Arabic»")), qPrintable(w.at(1)));
    // The Arabic memo in Arial is the report's one letter warning.
    QCOMPARE(report.warnings().size(), 1);
    QVERIFY2(report.warnings().first().contains(QStringLiteral("«Arial»")), qPrintable(report.warnings().first()));

    // Joined letters are measured in their shaped forms: a line as wide as the shaped text fits it.
    FrViewStyle st = *report.preparedPages()[0].items[0].style;
    // The memo was made without word wrap and with its style's own gap. Wrapping has to be on for
    // a second line to appear, and with no gap the width given to the layout can be compared
    // directly with the measured one.
    st.wordWrap = true;
    st.gapX = 0;
    const double shaped = FrTextLayout::measure(arabic, st);
    QVERIFY(shaped > 0);
    QCOMPARE(FrTextLayout(arabic, st, shaped + 0.5).lineCount(), 1);
    // Two units less than the text needs must move the second word down. The sample has a single
    // space, so there can be no third line.
    QCOMPARE(FrTextLayout(arabic, st, shaped - 2).lineCount(), 2);
}

void TestFrPainting::pdfLineIsAsWideAsTheFontSays()
{
    // Font.Height -15 is 11 pt; the line is as wide as the font file's own advances at 11 pt.
    const QString text = QStringLiteral("Основы безопасности и защиты Родины (второй год)");
    FrReport report;
    QVERIFY(report.loadFromData(pageWith(memo(20, 20, QStringLiteral("Times New Roman"), 15, 0, text))));
    QVERIFY(report.prepare());
    const FrViewStyle &st = *report.preparedPages()[0].items[0].style;
    // 15 pixels are 11.25 pt, which becomes 11. The expected width is worked out at that size and
    // not at 15 pixels, which would make the line about 2 % longer.
    QCOMPARE(st.font.points(), 11);
    QRawFont raw = QRawFont::fromFont(st.font.toQFont());
    // 11 pt is 14.67 pixels at 96 dpi, so the advances come out in units. Design metrics are asked
    // for below to get the font's own widths without rounding to whole pixels.
    raw.setPixelSize(11 * 96.0 / 72);
    double advance = 0;
    for (const QPointF &a : raw.advancesForGlyphIndexes(raw.glyphIndexesForString(text), QRawFont::UseDesignMetrics))
        advance += a.x();
    const double expectedMm = unitsToMm(advance);
    QVERIFY2(std::abs(expectedMm - 88.1) < 0.3, qPrintable(QString::number(expectedMm)));
    // Advances come in 1/64 pixel: the measure is the font's within 0.1 %.
    QVERIFY(std::abs(FrTextLayout::measure(text, st) - advance) < advance * 0.001);

    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("w.pdf"));
    QVERIFY(report.exportPdf(pdf));
    QString html;
    if (!pdfToText(pdf, {QStringLiteral("-bbox")}, &html))
        QSKIP("pdftotext is not installed");
    const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\""));
    // The line has several words, so its ends are the smallest xMin and the largest xMax. If no
    // word is found the starting values stay, and the width becomes a huge negative number that
    // fails the check.
    double left = 1e9, right = -1e9;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        left = qMin(left, m.captured(1).toDouble());
        right = qMax(right, m.captured(2).toDouble());
    }
    const double printedMm = (right - left) * 25.4 / 72;
    // Half a percent of 88.1 mm is about 0.44 mm over the whole line.
    QVERIFY2(std::abs(printedMm - expectedMm) <= expectedMm * 0.005,
             qPrintable(QStringLiteral("printed %1 mm, the font says %2 mm").arg(printedMm).arg(expectedMm)));
    QVERIFY2(std::abs(left * 25.4 / 72 - (20 + unitsToMm(st.gapX))) < 0.1, qPrintable(QString::number(left)));
}

void TestFrPainting::backPicture_data()
{
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QByteArray>("format");   // empty: a Windows metafile, which Qt cannot read
    QTest::addColumn<bool>("sized");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<bool>("printed");
    // The third column follows the class: the PNG row has its file straight after the class name,
    // the others have a four-byte size before it.
    QTest::newRow("PNG") << QByteArray("TPngImage") << QByteArray("PNG") << false << QString() << true;
    QTest::newRow("JPEG") << QByteArray("TJPEGImage") << QByteArray("JPEG") << true << QString() << true;
    QTest::newRow("BMP") << QByteArray("TBitmap") << QByteArray("BMP") << true << QString() << true;
    QTest::newRow("shown, not printed") << QByteArray("TPngImage") << QByteArray("PNG") << false
                                        << "BackPicturePrintable=\"False\"" << false;
    QTest::newRow("metafile") << QByteArray("TMetafile") << QByteArray() << true << QString() << false;
}

void TestFrPainting::backPicture()
{
    QFETCH(QByteArray, className);
    QFETCH(QByteArray, format);
    QFETCH(bool, sized);
    QFETCH(QString, flags);
    QFETCH(bool, printed);
    QByteArray file;
    if (format.isEmpty()) {
        // The length is given because the bytes contain zeros: made from the bare literal, the
        // array would end at the first of them.
        file = QByteArray("\x01\x00\x00\x00\x6c\x00\x00\x00", 8) + QByteArray(100, '\0');   // an EMF header
    } else {
        // A plain red picture can be told from the white sheet by one pixel, also after JPEG
        // compression, for which the checks below leave some margin.
        QImage red(40, 30, QImage::Format_RGB32);
        red.fill(Qt::red);
        QBuffer buffer(&file);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(red.save(&buffer, format.constData()));
    }
    const QString attrs = smallSheet() + QStringLiteral(" BackPicture.PropData=\"%1\" %2")
                                              .arg(QString::fromLatin1(pictureHex(className, file, sized)), flags);
    FrReport report;
    QVERIFY(report.loadFromData(pageWith(QStringLiteral("<TfrxMemoView Name=\"M\" Left=\"10\" Top=\"10\" Width=\"100\" Height=\"20\" Text=\"Бланк\"/>"), attrs)));
    QVERIFY(report.prepare());
    const FrPreparedPage &page = report.preparedPages()[0];
    if (format.isEmpty()) {
        // Nothing to draw, and a warning says why.
        QCOMPARE(page.items.size(), 1);
        QVERIFY2(report.warnings().filter(QStringLiteral("фоновый рисунок")).size() == 1, qPrintable(report.warnings().join('\n')));
        return;
    }
    QVERIFY(report.warnings().isEmpty());
    // Under the text, over the whole sheet.
    QCOMPARE(page.items.size(), 2);
    // Items are painted in list order, so the picture has to be first to lie under the memo.
    const FrPreparedItem &back = page.items[0];
    QCOMPARE(back.type, FrPreparedItem::Picture);
    // The rectangle is the sheet and not the picture: 40 by 30 pixels are stretched to 150 by 120
    // mm, about 567 by 453 units.
    QCOMPARE(back.rect, QRectF(0, 0, mmToUnits(150), mmToUnits(120)));
    QCOMPARE(back.printable, printed);
    const QImage shown = FrPagePainter::render(page, 50, 1);
    // The middle of the sheet is far from the memo in the top-left corner. The row that is not
    // printable passes here too, since render shows the page as on screen.
    QVERIFY(qRed(shown.pixel(shown.width() / 2, shown.height() / 2)) > 200
            && qGreen(shown.pixel(shown.width() / 2, shown.height() / 2)) < 60);
    // On paper and in PDF only when printable.
    QImage paper(shown.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    {
        // The block ends the painter before the image is read below.
        QPainter p(&paper);
        // The page is painted in units, so the painter has to be scaled for the image's 50 dpi
        // first; the last argument of paint asks for the printed form, without items that are not
        // printable.
        FrPagePainter::scaleToUnits(p, 50);
        FrPagePainter::paint(p, page, 1, true);
    }
    // White has a green of 255 and the picture almost none, so the green value alone tells whether
    // the picture was painted.
    QCOMPARE(qGreen(paper.pixel(paper.width() / 2, paper.height() / 2)) < 60, printed);
}

void TestFrPainting::dotMatrixPagePrints()
{
    // A dot-matrix page and its objects print like an ordinary page and memos.
    const QByteArray xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><TfrxReport DotMatrixReport=\"True\">"
        "<TfrxDotMatrixReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">"
        "<TfrxReportTitle Name=\"T\" Height=\"40\" Width=\"700\">"
        "<TfrxDMPMemoView Name=\"A\" Width=\"200\" Height=\"20\" Text=\"Накладная\"/>"
        "<TfrxDMPLineView Name=\"L\" Top=\"30\" Width=\"200\" Height=\"0\"/>"
        "<TfrxDMPCommand Name=\"C\" Command=\"#27#69\"/>"
        "</TfrxReportTitle></TfrxDotMatrixReportPage></TfrxReport>").toUtf8();
    FrReport report;
    QVERIFY(report.loadFromData(xml));
    QVERIFY2(report.prepare(), qPrintable(report.errors().join('\n')));
    QCOMPARE(report.preparedPageCount(), 1);
    QVERIFY2(report.warnings().isEmpty(), qPrintable(report.warnings().join('\n')));
    QStringList kinds;
    for (const FrPreparedItem &item : report.preparedPages()[0].items)
        kinds << (item.type == FrPreparedItem::Text ? item.text : QString::number(int(item.type)));
    QCOMPARE(kinds, (QStringList{QStringLiteral("Накладная"), QString::number(int(FrPreparedItem::Line))}));
}

QTEST_MAIN(TestFrPainting)
#include "tst_frpainting.moc"
