// Painting: objects land where the template puts them, on PNG and in PDF.
#include "report/FrPagePainter.h"
#include "report/FrReport.h"
#include "report/FrStyleReader.h"
#include "report/FrTextLayout.h"
#include "report/FrUnits.h"
#include "report/FrValues.h"
#include "report/FrWriter.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace fr;

namespace {

// The text poppler reads out of a PDF; false when pdftotext cannot be run.
bool pdfToText(const QString &pdf, const QStringList &options, QString *out)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), options + QStringList{pdf, QStringLiteral("-")});
    if (!p.waitForStarted())
        return false;
    // A run that does not finish leaves the text empty, and the caller's checks fail.
    *out = p.waitForFinished() ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
    return true;
}

QByteArray pageWith(const QString &objects, const QString &pageAttrs = QString())
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><TfrxReport>"
                          "<TfrxReportPage Name=\"P\" LeftMargin=\"0\" TopMargin=\"0\" RightMargin=\"0\" BottomMargin=\"0\" %1>%2"
                          "</TfrxReportPage></TfrxReport>")
        .arg(pageAttrs, objects).toUtf8();
}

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
    int minX = image.width(), minY = image.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qGray(line[x]) < 128) {
                minX = qMin(minX, x); maxX = qMax(maxX, x);
                minY = qMin(minY, y); maxY = qMax(maxY, y);
            }
    }
    const double mm = 25.4 / dpi;
    return QRectF(minX * mm, minY * mm, (maxX + 1 - minX) * mm, (maxY + 1 - minY) * mm);
}

bool dark(const QImage &image, double xMm, double yMm, double dpi)
{
    return qGray(image.pixel(int(xMm / 25.4 * dpi), int(yMm / 25.4 * dpi))) < 128;
}

} // namespace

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
};

void TestFrPainting::textPosition_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("style");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<QString>("text");
    QTest::newRow("Arial 10 pt") << "Arial" << 13 << 0 << 50.0 << 30.0 << "HЖ";
    QTest::newRow("Times 14 pt bold") << "Times New Roman" << 19 << 1 << 147.4 << 154.9 << "Аттестат";
    QTest::newRow("Arial 30 pt near the corner") << "Arial" << 40 << 0 << 3.0 << 2.5 << "660118";
}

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

    // Where the glyphs must be: the gaps, the whole-pixel ascent, then the glyph outlines.
    const FrViewStyle &st = *item.style;
    const QFont qfont = st.font.toQFont();
    QPainterPath path;
    path.addText(0, 0, qfont, text);
    const QFontMetricsF fm(qfont);
    const double originX = mmToUnits(left) + st.gapX;
    const double baseline = mmToUnits(top) + st.gapY + std::round(fm.ascent());
    const QRectF glyphs = path.boundingRect().translated(originX, baseline);
    const QRectF expectedMm(unitsToMm(glyphs.left()), unitsToMm(glyphs.top()), unitsToMm(glyphs.width()), unitsToMm(glyphs.height()));

    const double dpi = 300;
    const QRectF ink = inkMm(FrPagePainter::render(report.preparedPages()[0], dpi, 1), dpi);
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
    const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    const auto m = word.match(html);
    QVERIFY2(m.hasMatch(), qPrintable(html));
    QCOMPARE(m.captured(5), text);
    const double ptToMm = 25.4 / 72;
    const double xMin = m.captured(1).toDouble() * ptToMm;
    const double yMin = m.captured(2).toDouble() * ptToMm;
    const double yMax = m.captured(4).toDouble() * ptToMm;
    QVERIFY2(std::abs(xMin - unitsToMm(originX)) < tolerance, qPrintable(QStringLiteral("pdf x %1 vs %2").arg(xMin).arg(unitsToMm(originX))));
    // poppler's box is the font's ascent above and descent below the baseline.
    const double size = st.font.height;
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
    const double dpi = 200;
    const QImage image = FrPagePainter::render(report.preparedPages()[0], dpi, 1);
    QVERIFY(dark(image, 20, 20, dpi));    // bottom side
    QVERIFY(!dark(image, 20, 10, dpi));   // no top side
    QVERIFY(!dark(image, 10, 15, dpi));   // no left side
    QVERIFY(dark(image, 45, 40, dpi));    // the line runs from 60 mm to 40 mm
    QVERIFY(!dark(image, 65, 40, dpi));
    QVERIFY(dark(image, 80, 50, dpi));    // diagonal up to the right
    QVERIFY(!dark(image, 80, 70, dpi));
    QCOMPARE(QColor(image.pixel(int(105 / 25.4 * dpi), int(105 / 25.4 * dpi))), QColor(Qt::red));
}

void TestFrPainting::totalPagesWhenPainted()
{
    FrReport report;
    QVERIFY(report.loadFromData(pageWith(
        QStringLiteral("<TfrxMasterData Name=\"B\" Height=\"800\" RowCount=\"3\"><TfrxMemoView Name=\"M\" Width=\"300\" Height=\"30\""
                       " ParentFont=\"False\" Font.Height=\"-20\" Text=\"[Page#] из [TotalPages#]\"/></TfrxMasterData>"))));
    QVERIFY(report.prepare());
    QCOMPARE(report.preparedPageCount(), 3);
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
        item.rect = QRectF(10, 10, 204, 150);
        item.text = text;
        item.style = std::make_shared<FrViewStyle>(style);
        page.items.append(item);
        const QImage image = FrPagePainter::render(page, dpi, 1);
        int runs = 0;
        bool inInk = false;
        for (int y = 0; y < image.height(); ++y) {
            bool any = false;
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

QTEST_MAIN(TestFrPainting)
#include "tst_frpainting.moc"
