// ostrel-report as template authors run it: exit codes, messages, files written.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "../common/SamplesDir.h"

namespace {

// A run that ends in a crash has code -1, so it can't be mistaken for the tool's own 0 or 1. err
// holds what the tool wrote to standard error.
struct Run {
    int code = -1;
    QString err;
};

// Runs the built tool as a separate process and blocks until it ends, for at most 60 seconds. With
// a locale given, the child sees that one; otherwise it inherits the test's environment.
Run run(const QStringList &args, const QString &locale = QString())
{
    QProcess p;
    if (!locale.isEmpty()) {
        // setProcessEnvironment replaces the child's whole environment, so the change starts from
        // a copy of the system's; otherwise PATH, HOME and the rest would be lost. LC_ALL
        // overrides LANG and the separate LC_ variables.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.insert(QStringLiteral("LANG"), locale);
        p.setProcessEnvironment(env);
    }
    p.start(QStringLiteral(OSTREL_APP_DIR "/ostrel-report"), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardError())};
}

// Gives an empty array when the file can't be opened, so a missing output file fails the caller's
// content check.
QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A template file in the folder: the format's header around the given pages.
QString writeTemplate(const QTemporaryDir &tmp, const QString &name, const QByteArray &page)
{
    // The page text has to be complete XML elements ending in a line break, since it is pasted
    // between the root tags. The file is flushed and closed when f goes out of scope on return,
    // before the caller starts the tool. It lives as long as the caller's temporary folder.
    const QString path = tmp.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<TfrxReport>\n" + page + "</TfrxReport>\n");
    return path;
}

} // namespace

class TestFrTool : public QObject
{
    Q_OBJECT

private slots:
    void renderWritesPdf();
    void pngOnePerPage();
    void resaveIsStable();
    void unreadableFileIsExitOne_data();
    void unreadableFileIsExitOne();
    void warningsGoToStandardError();
    void noPagesFailsAlikeForPngAndPdf();
    void objectsNotPrintedAndFontsAreReported();
    void datesFollowTheSystemLocale_data();
    void datesFollowTheSystemLocale();
};

void TestFrTool::renderWritesPdf()
{
    OSTREL_REQUIRE_SAMPLES();
    QTemporaryDir tmp;
    const QString out = tmp.filePath(QStringLiteral("c39.pdf"));
    const Run r = run({QStringLiteral("render"), SamplePath(QStringLiteral("07-itdgrin_shsmeta__Sources_Reports_c_39.fr3")), out});
    QCOMPARE(r.code, 0);
    // A PDF file starts with this signature, so the check covers both that the file exists and
    // that it is of the right kind.
    QVERIFY(bytes(out).startsWith("%PDF"));
}

void TestFrTool::pngOnePerPage()
{
    OSTREL_REQUIRE_SAMPLES();
    QTemporaryDir tmp;
    // For png the last path is a folder that receives one image per page, where render takes a
    // file name. The low resolution keeps the images small.
    const Run r = run({QStringLiteral("png"), SamplePath(QStringLiteral("14-atlemarkeng_DELPHI-FastReport__Demos_Main_24.FR3")),
                       tmp.path(), QStringLiteral("--dpi"), QStringLiteral("30")});
    QCOMPARE(r.code, 0);
    // Sorted by name, which is page order too because the page numbers are padded with zeros.
    const QStringList files = QDir(tmp.path()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    // The country list goes on below the previous page's end (PrintOnPreviousPage).
    QCOMPARE(files, (QStringList{"page-001.png", "page-002.png"}));
    // Letter paper at 30 dpi: 8.5 x 11 inches.
    QImage image(QDir(tmp.path()).filePath(files.first()));
    // 8.5 x 30 = 255 and 11 x 30 = 330. An image that failed to load would have size 0 x 0 and
    // fail here as well.
    QCOMPARE(image.size(), QSize(255, 330));
}

void TestFrTool::resaveIsStable()
{
    OSTREL_REQUIRE_SAMPLES();
    QTemporaryDir tmp;
    const QString a = tmp.filePath(QStringLiteral("a.fr3")), b = tmp.filePath(QStringLiteral("b.fr3"));
    // The first pass may write the sample differently from how it came, so the sample itself is
    // not compared. What must hold is that saving the tool's own output again changes no byte.
    QCOMPARE(run({QStringLiteral("resave"), SamplePath(QStringLiteral("01-tsvtitan_bis__reports_callcenter_FastReport_CallCenter_Reports_Sergey_Konvert_bez_fona.fr3")), a}).code, 0);
    QCOMPARE(run({QStringLiteral("resave"), a, b}).code, 0);
    QCOMPARE(bytes(b), bytes(a));
    // Two unreadable files would compare equal above as empty arrays; this check rules that out,
    // and shows that Cyrillic text is written as plain UTF-8.
    QVERIFY(bytes(a).contains(QStringLiteral("По умолчанию").toUtf8()));
}

void TestFrTool::unreadableFileIsExitOne_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("render") << "render";
    QTest::newRow("png") << "png";
    QTest::newRow("resave") << "resave";
}

void TestFrTool::unreadableFileIsExitOne()
{
    QFETCH(QString, command);
    QTemporaryDir tmp;
    // First case: a file that doesn't exist, under a non-ASCII name.
    Run r = run({command, tmp.filePath(QStringLiteral("нет.fr3")), tmp.filePath(QStringLiteral("out"))});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("не найден")), qPrintable(r.err));

    const QString broken = tmp.filePath(QStringLiteral("broken.fr3"));
    QFile f(broken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<TfrxReport>\n  <TfrxReportPage Name=\"P\">\n</TfrxReport>\n");
    // Closed before the run, so that the buffered text is on disk when the tool reads it.
    f.close();
    r = run({command, broken, tmp.filePath(QStringLiteral("out"))});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("строка 3")), qPrintable(r.err));
}

void TestFrTool::warningsGoToStandardError()
{
    OSTREL_REQUIRE_SAMPLES();
    QTemporaryDir tmp;
    const Run r = run({QStringLiteral("render"), SamplePath(QStringLiteral("23-MukaDavid_FastReport__RelCadastroSemDB.fr3")),
                       tmp.filePath(QStringLiteral("x.pdf"))});
    // A warning does not make the run fail: the exit code stays 0 and the message about the parent
    // template goes to standard error.
    QCOMPARE(r.code, 0);
    QVERIFY2(r.err.contains(QStringLiteral("Родительский шаблон")), qPrintable(r.err));
}

void TestFrTool::noPagesFailsAlikeForPngAndPdf()
{
    // A report whose only page is hidden prepares no sheet: both commands say so and fail.
    QTemporaryDir tmp;
    const QString path = writeTemplate(tmp, QStringLiteral("empty.fr3"), "  <TfrxReportPage Name=\"P\" Visible=\"False\"/>\n");
    const Run pdf = run({QStringLiteral("render"), path, tmp.filePath(QStringLiteral("x.pdf"))});
    // The same template goes through both commands, and the png run is compared with the pdf run,
    // so the code and the message can't drift apart.
    const Run png = run({QStringLiteral("png"), path, tmp.filePath(QStringLiteral("pages"))});
    QCOMPARE(pdf.code, 1);
    QCOMPARE(png.code, pdf.code);
    QVERIFY2(pdf.err.contains(QStringLiteral("Нет подготовленных страниц")), qPrintable(pdf.err));
    QCOMPARE(png.err, pdf.err);
    // The list is also empty when the folder was never created, so either outcome passes as long
    // as no image is left behind.
    QVERIFY(QDir(tmp.filePath(QStringLiteral("pages"))).entryList(QDir::Files).isEmpty());
}

void TestFrTool::objectsNotPrintedAndFontsAreReported()
{
    // A chart the engine cannot draw and a font without a face of its widths: one line each.
    QTemporaryDir tmp;
    const QString path = writeTemplate(tmp, QStringLiteral("chart.fr3"),
        "  <TfrxReportPage Name=\"P\">\n"
        "    <TfrxChartView Name=\"Sales\" Width=\"100\" Height=\"100\"/>\n"
        "    <TfrxChartView Name=\"Costs\" Top=\"120\" Width=\"100\" Height=\"100\"/>\n"
        "    <TfrxMemoView Name=\"M1\" Top=\"240\" Width=\"100\" Height=\"20\" ParentFont=\"False\" Font.Name=\"Verdana\" Text=\"a\"/>\n"
        "    <TfrxMemoView Name=\"M2\" Top=\"260\" Width=\"100\" Height=\"20\" ParentFont=\"False\" Font.Name=\"Verdana\" Text=\"b\"/>\n"
        "  </TfrxReportPage>\n");
    const Run r = run({QStringLiteral("png"), path, tmp.filePath(QStringLiteral("pages"))});
    QCOMPARE(r.code, 0);
    // Both charts are of one type, so one line stands for them and names the first; «Costs» must
    // not appear.
    QCOMPARE(r.err.count(QStringLiteral("«Sales» (TfrxChartView)")), 1);
    QVERIFY2(!r.err.contains(QStringLiteral("«Costs»")), qPrintable(r.err));
    // Whether the font is reported depends on the machine, so fontconfig is asked whether Verdana
    // is installed. If fc-list can't be run, the font is taken as absent.
    QProcess fc;
    fc.start(QStringLiteral("fc-list"), {QStringLiteral(":family=Verdana")});
    const bool verdanaHere = fc.waitForFinished() && !fc.readAllStandardOutput().trimmed().isEmpty();
    // Two memos use the font, yet one line is expected for both, and none where Verdana is
    // installed.
    QCOMPARE(r.err.count(QStringLiteral("Шрифт «Verdana»")), verdanaHere ? 0 : 1);
}

// Dates in the system's locale; "/" in a format is the locale's date separator, never a space.
void TestFrTool::datesFollowTheSystemLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    // The first date keeps the day-month order of its pattern and takes just the separator from
    // the locale. The second follows the locale's short date entirely, so 5 March is 05/03/2026
    // and then 3/5/2026.
    QTest::newRow("C") << "C" << "05/03/2026 3/5/2026";
    QTest::newRow("C.UTF-8") << "C.UTF-8" << "05/03/2026 3/5/2026";
    QTest::newRow("de_DE") << "de_DE.UTF-8" << "05.03.2026 05.03.2026";
    QTest::newRow("ru_RU") << "ru_RU.UTF-8" << "05.03.2026 05.03.2026";
}

void TestFrTool::datesFollowTheSystemLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("dates.fr3"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Day 5 and month 3 differ, so a swapped order would show in the result.
    f.write("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<TfrxReport>\n"
            "  <TfrxReportPage Name=\"P\">\n    <TfrxReportTitle Name=\"T\" Height=\"20\" Width=\"718\">\n"
            "      <TfrxMemoView Name=\"M\" Width=\"700\" Height=\"20\""
            " Text=\"[FormatDateTime('dd/mm/yyyy', EncodeDate(2026, 3, 5))] [DateToStr(EncodeDate(2026, 3, 5))]\"/>\n"
            "    </TfrxReportTitle>\n  </TfrxReportPage>\n</TfrxReport>\n");
    f.close();
    const QString pdf = tmp.filePath(QStringLiteral("dates.pdf"));
    // The locale is set in the child's environment, so the test process keeps its own.
    const Run r = run({QStringLiteral("render"), path, pdf}, locale);
    QCOMPARE(r.code, 0);
    QProcess text;
    // "-" sends the text to standard output. pdftotext ends a page with a form feed, which
    // trimmed() below removes with the line breaks.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!text.waitForFinished(30000) || text.exitCode() != 0)
        QSKIP("pdftotext (poppler-utils) is not installed");
    QCOMPARE(QString::fromUtf8(text.readAllStandardOutput()).trimmed(), expected);
}

QTEST_GUILESS_MAIN(TestFrTool)
#include "tst_frtool.moc"
