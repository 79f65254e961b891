// The preview window: paging, zoom, keyboard, PDF export.
#include "report/engine/FrReport.h"
#include "report/preview/FrPreviewWindow.h"
#include "report/render/FrExport.h"

#include <QComboBox>
#include <QPageLayout>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace fr;

namespace {

// Only the paper size is set, in millimetres, width first; the other fields keep their defaults.
// That is enough for tests of zoom, export and layout, which need no prepared report.
FrPreparedPage sheet(double w, double h)
{
    FrPreparedPage p;
    p.paperMm = QSizeF(w, h);
    return p;
}

} // namespace

class TestFrPreview : public QObject
{
    Q_OBJECT

private slots:
    void titleAndPaging();
    void zoomModes();
    void exportsPdf();
    void pageLayoutIsTheWholeSheet_data();
    void pageLayoutIsTheWholeSheet();
    void showsWhatWasNotPrinted();
};

void TestFrPreview::titleAndPaging()
{
    FrReport report;
    // One band of height 900 printed for 4 rows gives 4 pages, so the page indices below run from
    // 0 to 3.
    QVERIFY(report.loadFromData("<TfrxReport><TfrxReportPage Name=\"P\"><TfrxMasterData Name=\"B\" Height=\"900\" RowCount=\"4\"/>"
                                "</TfrxReportPage></TfrxReport>"));
    report.setReportName(QStringLiteral("Предварительный просмотр - Иванов Иван Иванович"));
    QVERIFY(report.prepare());
    FrPreviewWindow w(report.preparedPages(), report.reportName());
    QCOMPARE(w.windowTitle(), QStringLiteral("Предварительный просмотр - Иванов Иван Иванович"));
    QVERIFY(w.isModal());
    w.resize(800, 600);
    w.show();
    // Keys and layout are tested on a window that is really on screen, so nothing below may run
    // before it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.pageCount(), 4);
    QCOMPARE(w.currentPage(), 0);
    QTest::keyClick(&w, Qt::Key_PageDown);
    QCOMPARE(w.currentPage(), 1);
    QTest::keyClick(&w, Qt::Key_End);
    QCOMPARE(w.currentPage(), 3);
    // End has already reached index 3, the last of 4 pages; another PageDown must stay there,
    // neither wrapping to 0 nor running on to 4.
    QTest::keyClick(&w, Qt::Key_PageDown);
    QCOMPARE(w.currentPage(), 3);
    QTest::keyClick(&w, Qt::Key_PageUp);
    QCOMPARE(w.currentPage(), 2);
    QTest::keyClick(&w, Qt::Key_Home);
    QCOMPARE(w.currentPage(), 0);
    auto *spin = w.findChild<QSpinBox *>();
    QVERIFY(spin);
    // The spin box counts pages from 1 while currentPage() counts from 0, so 3 selects index 2.
    spin->setValue(3);
    QCOMPARE(w.currentPage(), 2);

    // With no pages and no name the window still opens, under the bare title. A given name is
    // shown unchanged, as the first window proves.
    FrPreviewWindow empty({}, QString());
    QCOMPARE(empty.windowTitle(), QStringLiteral("Предварительный просмотр"));
}

void TestFrPreview::zoomModes()
{
    FrPreviewWindow w({sheet(210, 297)}, QString());
    w.resize(700, 900);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setZoom(FrPreviewWindow::Percent, 100);
    QCOMPARE(qRound(w.zoomPercent()), 100);
    w.setZoom(FrPreviewWindow::PageWidth);
    const double width = w.zoomPercent();
    w.setZoom(FrPreviewWindow::WholePage);
    QVERIFY(w.zoomPercent() < width); // a tall sheet: the whole page is smaller than its width
    // The key works from the fitted mode set just before. Only a positive zoom is required; the
    // size of the step is left open.
    QTest::keyClick(&w, Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(w.zoomPercent() > 0);
    // findChild returns the first match in the window's object tree, so another combo box placed
    // ahead of the zoom list would break this check.
    auto *box = w.findChild<QComboBox *>();
    QVERIFY(box);
    QCOMPARE(box->itemText(0), QStringLiteral("По ширине"));
}

void TestFrPreview::exportsPdf()
{
    // Declared first and so destroyed last: the directory is removed after the QFile below has
    // closed the PDF.
    QTemporaryDir tmp;
    // The window's title is the document's own: PDF viewers show it instead of the file name.
    const QString title = QStringLiteral("Аттестат — 2 выпускника");
    FrPreviewWindow w({sheet(210, 297), sheet(210, 148)}, title);
    const QString path = tmp.filePath(QStringLiteral("out.pdf"));
    QVERIFY(w.exportPdfTo(path));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    // Without pdfinfo only the title check is skipped, with a warning; the checks of the file's
    // bytes still run.
    if (info.waitForStarted()) {
        QVERIFY(info.waitForFinished());
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        // The spaces repeat pdfinfo's column padding exactly, so the match depends on that tool's
        // output format.
        QVERIFY2(out.contains(QStringLiteral("Title:           ") + title), qPrintable(out));
    } else {
        qWarning("pdfinfo (poppler-utils) is not installed: the PDF's title is not checked");
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    QVERIFY(pdf.startsWith("%PDF"));
    // Counts page objects in the raw bytes. The character after /Page matters: a plain search for
    // "/Type /Page" would also match the "/Type /Pages" tree node and give more than 2.
    QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 2);
}

void TestFrPreview::pageLayoutIsTheWholeSheet_data()
{
    QTest::addColumn<QSizeF>("paper");
    QTest::addColumn<int>("orientation");
    QTest::newRow("A4") << QSizeF(210, 297) << int(QPageLayout::Portrait);
    // The sheet carries nothing but its size, so the orientation has to follow from it: 210 is
    // wider than 148, hence landscape, and the sides must not be swapped again.
    QTest::newRow("A5 landscape, already turned") << QSizeF(210, 148) << int(QPageLayout::Landscape);
    QTest::newRow("envelope 186 x 105.7") << QSizeF(186, 105.7) << int(QPageLayout::Landscape);
}

void TestFrPreview::pageLayoutIsTheWholeSheet()
{
    QFETCH(QSizeF, paper);
    QFETCH(int, orientation);
    const QPageLayout layout = FrExport::pageLayout(sheet(paper.width(), paper.height()));
    QCOMPARE(int(layout.orientation()), orientation);
    const QRectF full = layout.fullRect(QPageLayout::Millimeter);
    // Compared within 0.01 mm, since a size such as 105.7 has no exact binary form.
    QVERIFY(std::abs(full.width() - paper.width()) < 0.01);
    QVERIFY(std::abs(full.height() - paper.height()) < 0.01);
    // With zero margins the printable area equals the full sheet.
    QCOMPARE(layout.margins(), QMarginsF(0, 0, 0, 0));
}

void TestFrPreview::showsWhatWasNotPrinted()
{
    // The preparation's warnings (a chart it cannot draw) stand above the pages, by name.
    FrReport report;
    QVERIFY(report.loadFromData("<TfrxReport><TfrxReportPage Name=\"P\"><TfrxReportTitle Name=\"T\" Height=\"100\">"
                                "<TfrxChartView Name=\"Sales\" Width=\"100\" Height=\"50\"/></TfrxReportTitle>"
                                "</TfrxReportPage></TfrxReport>"));
    // An undrawable chart does not fail the preparation; it only leaves a warning in the report.
    QVERIFY(report.prepare());
    FrPreviewWindow w(report.preparedPages(), QString());
    // The constructor takes pages and a name, no warnings, so the text stays empty until
    // setWarnings() is called.
    QVERIFY(w.warningText().isEmpty());
    w.setWarnings(report.warnings());
    QVERIFY2(w.warningText().contains(QStringLiteral("«Sales» (TfrxChartView)")), qPrintable(w.warningText()));
    // An empty list must clear the earlier text, not keep it.
    w.setWarnings({});
    QVERIFY(w.warningText().isEmpty());
}

// QTEST_MAIN creates the QApplication that widgets need. The moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestFrPreview)
#include "tst_frpreview.moc"
