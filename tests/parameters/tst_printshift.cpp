/*
 * Measures how far printed content moves when a printer shift is set. One prepared page is printed
 * to PDF without and with the shift, pdftotext reports where its first word lies, and the
 * difference is compared with the shift; a direct PDF export must stay at the unshifted place. The
 * shift source is shared by the whole FrPreviewWindow class, so it is cleared after each test. The
 * calibration sheet is checked from its prepared items, without printing.
 */
#include "parameters/CalibrationSheet.h"
#include "report/engine/FrReport.h"
#include "report/model/FrUnits.h"
#include "report/preview/FrPreviewWindow.h"
#include "report/render/FrExport.h"

#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Printer calibration: pages sent to a printer move by the shift; PDF export does not.
namespace {

// Left and top of the first word of a PDF in millimetres; false when pdftotext cannot run.
bool firstWord(const QString &pdf, QPointF *topLeftMm, QString *text)
{
    // Word boxes go to standard output because of the final dash. False means only that the tool
    // did not start or finish within 30 seconds.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForStarted() || !p.waitForFinished(30000))
        return false;
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    const auto m = word.match(QString::fromUtf8(p.readAllStandardOutput()));
    // The tool ran but found no word. The outputs stay as they were, so the caller's text
    // comparison fails instead of the test being skipped.
    if (!m.hasMatch())
        return true;
    // The boxes are in points, 72 to the inch of 25.4 mm.
    const double ptToMm = 25.4 / 72;
    *topLeftMm = QPointF(m.captured(1).toDouble() * ptToMm, m.captured(2).toDouble() * ptToMm);
    *text = m.captured(3);
    return true;
}

// The memo lies about 40 mm from the left and 60 mm from the top on a page without margins, which
// leaves room for the shifts to the left and up.
QVector<fr::FrPreparedPage> onePage()
{
    fr::FrReport report;
    report.loadFromData(QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage Name=\"P\" LeftMargin=\"0\" TopMargin=\"0\""
        " RightMargin=\"0\" BottomMargin=\"0\"><TfrxMemoView Name=\"M\" Left=\"151.18\" Top=\"226.77\" Width=\"300\""
        " Height=\"40\" Text=\"Калибровка\"/></TfrxReportPage></TfrxReport>"));
    // The pages exist only after prepare has run, so it has to come before preparedPages.
    report.prepare();
    return report.preparedPages();
}

// Output goes through QPrinter and printPages, the path a real printer takes, with a PDF file in
// place of paper.
QString printed(const QTemporaryDir &dir, const QString &name, const QVector<fr::FrPreparedPage> &pages)
{
    const QString path = dir.filePath(name);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Puts the origin at the corner of the paper instead of the printable area.
    printer.setFullPage(true);
    fr::FrPreviewWindow::printPages(printer, pages, 0, 0);
    return path;
}

} // namespace

class TestPrintShift : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    // Qt Test calls this after each data row too, so the next row's plain page is printed without
    // a shift left over from the last one.
    void cleanup() { fr::FrPreviewWindow::setPrintShiftSource({}); }

    void printerPageMovesByTheShift_data()
    {
        QTest::addColumn<QPointF>("shift");
        QTest::newRow("2,5 mm right") << QPointF(2.5, 0);
        QTest::newRow("2,5 mm down") << QPointF(0, 2.5);
        QTest::newRow("left and up") << QPointF(-1.2, -3.4);
    }
    void printerPageMovesByTheShift()
    {
        QFETCH(QPointF, shift);
        QTemporaryDir dir;
        const QVector<fr::FrPreparedPage> pages = onePage();
        QCOMPARE(pages.size(), 1);
        // Has to be printed before the shift source is set, as it is the reference for both
        // comparisons.
        const QString plain = printed(dir, QStringLiteral("plain.pdf"), pages);
        fr::FrPreviewWindow::setPrintShiftSource([shift] { return shift; });
        QCOMPARE(fr::FrPreviewWindow::printShift(), shift);
        const QString moved = printed(dir, QStringLiteral("moved.pdf"), pages);

        QPointF a, b;
        QString ta, tb;
        if (!firstWord(plain, &a, &ta) || !firstWord(moved, &b, &tb))
            QSKIP("pdftotext is not installed");
        QCOMPARE(ta, QStringLiteral("Калибровка"));
        QCOMPARE(tb, ta);
        // Subtracting the two positions cancels the word's own offset inside the memo, so only the
        // shift is left, give or take 0.1 mm.
        const QPointF d = b - a;
        QVERIFY2(std::abs(d.x() - shift.x()) < 0.1 && std::abs(d.y() - shift.y()) < 0.1,
                 qPrintable(QStringLiteral("moved by %1, %2 mm").arg(d.x()).arg(d.y())));

        // A PDF export stands for the document, not for a printer: it never moves.
        const QString exported = dir.filePath(QStringLiteral("export.pdf"));
        // The shift source is still set at this point, so an export that used it would differ from
        // the plain page by more than the 0.05 mm allowed.
        QVERIFY(fr::FrExport::toPdf(pages, exported));
        QPointF c;
        QString tc;
        QVERIFY(firstWord(exported, &c, &tc));
        QVERIFY(std::abs(c.x() - a.x()) < 0.05 && std::abs(c.y() - a.y()) < 0.05);
    }

    void calibrationSheetCrosses()
    {
        // The two coordinates differ in size and sign, so a sheet that swapped them would not
        // contain the text looked for below.
        const fr::FrPreparedPage page = CalibrationSheet::Make(QPointF(-1.5, 0.5));
        QCOMPARE(page.paperMm, QSizeF(210, 297));
        // Every cross is a horizontal and a vertical stroke through its centre.
        for (const QPointF &c : CalibrationSheet::CrossCentres()) {
            int strokes = 0;
            for (const fr::FrPreparedItem &item : page.items) {
                if (item.type != fr::FrPreparedItem::Line)
                    continue;
                // The centres are in millimetres and the items in report units, so the middle of
                // each line is converted first. The small tolerance covers rounding in that
                // conversion.
                const QPointF mid = (item.rect.topLeft() + item.rect.bottomRight()) / 2;
                if (std::abs(fr::unitsToMm(mid.x()) - c.x()) < 1e-6 && std::abs(fr::unitsToMm(mid.y()) - c.y()) < 1e-6)
                    ++strokes;
            }
            // Exactly two, so a missing stroke and a doubled one both fail.
            QCOMPARE(strokes, 2);
        }
        bool namesShift = false;
        for (const fr::FrPreparedItem &item : page.items)
            namesShift = namesShift || item.text.contains(QStringLiteral("-1,5 мм"));
        QVERIFY(namesShift);
    }
};

// Printing and text layout need a GUI application, unlike the two tests of plain values.
QTEST_MAIN(TestPrintShift)
#include "tst_printshift.moc"
