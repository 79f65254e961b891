// The template model and its files: tolerant reading, the writer, lossless round trips.
#include "report/engine/FrReport.h"
#include "report/model/FrComponent.h"
#include "report/model/FrGzip.h"
#include "report/model/FrPropData.h"
#include "report/model/FrReader.h"
#include "report/model/FrUnits.h"
#include "report/model/FrValues.h"
#include "report/model/FrWriter.h"

#include "../common/SamplesDir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtEndian>
#include <QRandomGenerator>
#include <QtTest>
#include <cmath>
#include <cstring>

using namespace fr;

namespace {

// A file that can't be opened reads as an empty array, so two failed reads would compare equal; a
// caller that compares two files also needs a check on the content.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives the 8-bit bytes an older template would hold for Cyrillic text, one byte per character, so
// a test can splice them into XML that otherwise declares UTF-8.
QByteArray cp1251(const QString &s)
{
    QStringEncoder enc("windows-1251");
    return enc.encode(s);
}

// Length-prefixed string: one byte for the size, then the bytes, so "Left" becomes 04 4C 65 66 74.
// The single size byte limits the input to 255 bytes; longer values go through longString().
QByteArray shortString(const QByteArray &s)
{
    return char(s.size()) + s;
}

// The long form: tag byte 0x0C, a 32-bit little-endian length, then the bytes. A 20-byte fragment
// starts with 0C 14 00 00 00.
QByteArray longString(const QByteArray &s)
{
    QByteArray len(4, '\0');
    qToLittleEndian<qint32>(s.size(), len.data());
    return '\x0C' + len + s;
}

// Root PropData as the older writers store data sets and variables: lists of attribute fragments.
QByteArray propData(const QList<QByteArray> &datasets, const QList<QByteArray> &variables)
{
    // The entry "Left" goes first so that rootPropDataBecomesCollections() has something besides
    // the two lists to find afterwards. The explicit length 2 makes the value exactly these two
    // bytes.
    QByteArray d = shortString("Left") + QByteArray("\x02\x24", 2);
    // Each list is its name, a 0x01 marker, the items and a closing zero. Each item has its own
    // 0x01 in front and its own zero behind, so an empty list is just the name, 0x01 and 0x00.
    auto list = [&](const QByteArray &name, const QList<QByteArray> &items) {
        d += shortString(name) + '\x01';
        for (const QByteArray &i : items)
            d += '\x01' + longString(i) + '\0';
        d += '\0';
    };
    list("Datasets", datasets);
    list("Variables", variables);
    // This last zero closes the whole property list, after the zeros that closed the two lists
    // inside it. The result is then turned into upper-case hex, because it travels as the text of
    // an XML attribute.
    d += '\0';
    return d.toHex().toUpper();
}

// Output of the writer must begin with exactly these bytes, the line feed included. Inputs of the
// older form are built with a header that lacks standalone="no". It is a plain pointer, so wrap it
// in QByteArray before adding a string literal to it.
const char *kHeader = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n";

} // namespace

// Qt Test runs the private slots in the order of declaration and calls each X_data() first to fill
// the table whose rows X() then fetches one by one. The tests share no state: each builds its own
// report, and those that need files of their own put them in a QTemporaryDir that is deleted when
// the test returns.
class TestFrFiles : public QObject
{
    Q_OBJECT

private slots:
    void samplesRoundTrip_data();
    void samplesRoundTrip();
    void tolerantReading_data();
    void tolerantReading();
    void oldHeaderMixesCodePages();
    void codePageOfTheFonts_data();
    void codePageOfTheFonts();
    void namesWithoutRegardToCase();
    void rootPropDataBecomesCollections();
    void gzipFile();
    void brokenFileIsErrorWithPosition_data();
    void brokenFileIsErrorWithPosition();
    void damagedSamplesFailCleanly();
    void missingFileIsFalseWithoutError();
    void writerEscapesOnlyWhatItMust();
    void editChangesOnlyEditedAttribute();
    void millimetrePositionsSurviveTheFile();
    void numbersReadAsWritten_data();
    void numbersReadAsWritten();
    void plainNumbersBitForBit();
    void variablesAndCategories();
    void embeddedPicture();
    void fontAndFrameAccessors();
    void modelEditing();
    void inheritedTemplateWithoutParent();
    void inheritedTemplateMergesParent();
};

void TestFrFiles::samplesRoundTrip_data()
{
    // Rows come from two places: the blanks in the source tree, named by their whole file name,
    // and the sample files, named by the first two characters, so a sample called "07-..." is row
    // "07".
    QTest::addColumn<QString>("path");
    const QDir blanks(QStringLiteral(OSTREL_SOURCE_DIR "/data/Blanks"));
    for (const QString &f : blanks.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(f)) << blanks.filePath(f);
    const QStringList samples = SampleFiles();
    // Without samples one row with an empty path is added, and samplesRoundTrip() turns it into a
    // visible skip. When samples are there, at least 24 are required, so a partly copied set fails
    // instead of quietly testing less.
    if (samples.isEmpty())
        QTest::newRow("samples") << QString();
    else
        QVERIFY(samples.size() >= 24);
    for (const QString &f : samples)
        QTest::newRow(qPrintable(f.left(2))) << SamplePath(f);
}

// Loads a file, saves it, loads the result and saves again. The first save is compared with the
// source only as a model, since the source may be in an older form; bytes are compared only
// between the two files we wrote.
void TestFrFiles::samplesRoundTrip()
{
    QFETCH(QString, path);
    if (path.isEmpty())
        QSKIP(OSTREL_SAMPLES_ABSENT_REASON);
    QTemporaryDir tmp;
    FrReport first;
    QVERIFY2(first.load(path), qPrintable(first.errorString()));
    QVERIFY(first.root()->childCount() > 0);
    const QString saved = tmp.filePath(QStringLiteral("a.fr3"));
    QVERIFY(first.save(saved));

    FrReport second;
    QVERIFY2(second.load(saved), qPrintable(second.errorString()));
    QVERIFY2(first.root()->sameAs(*second.root()), "the model changed through save and load");

    // Our own output, saved unchanged, reproduces its bytes.
    const QString again = tmp.filePath(QStringLiteral("b.fr3"));
    QVERIFY(second.save(again));
    QCOMPARE(readFile(again), readFile(saved));
    // Also rules out that both reads above failed: readFile() gives empty arrays then, and those
    // would have compared equal.
    QVERIFY(readFile(saved).startsWith(kHeader));
}

void TestFrFiles::tolerantReading_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<double>("expected");

    // One memo on a band on a page, with %1 standing for the attributes under test. Neither the
    // page nor the band sets a font, so a memo that inherits its font ends up with the default
    // one.
    const QByteArray memo = "<TfrxReport><TfrxReportPage Name=\"Page1\"><TfrxMasterData Name=\"B\">"
                            "<TfrxMemoView Name=\"M\" %1/></TfrxMasterData></TfrxReportPage></TfrxReport>";
    auto row = [&](const char *name, const QByteArray &attrs, const char *attr, double v) {
        QByteArray xml = memo;
        xml.replace("%1", attrs);
        QTest::newRow(name) << QByteArray(kHeader + xml) << QString::fromLatin1(attr) << v;
    };
    row("decimal comma", "Left=\"22,74799\"", "Left", 22.74799);
    row("decimal point", "Left=\"22.74799\"", "Left", 22.74799);
    // The value is tiny, yet still far larger than the 1e-9 tolerance of the comparison, so
    // reading it as 0 would fail.
    row("exponent with comma", "Top=\"-2,685E-5\"", "Top", -2.685e-5);
    row("spaces in number", "Width=\"1 024,5\"", "Width", 1024.5);
    // The file holds the pixel height as a negative number, while font().height is positive. The
    // next row reaches the same 16 from points: 12 * 96 / 72 = 16.
    row("font height", "ParentFont=\"False\" Font.Height=\"-16\"", "font.height", 16);
    row("font size in points", "ParentFont=\"False\" Font.Size=\"12\"", "font.height", 16);
    row("style as bits", "ParentFont=\"False\" Font.Style=\"5\"", "font.style", 5);
    // Names and bits must lead to the same mask: bold is 1 and italic is 2, hence 3. In the same
    // way ftLeft and ftBottom below give 1 + 8 = 9.
    row("style as names", "ParentFont=\"False\" Font.Style=\"[fsBold,fsItalic]\"", "font.style", 3);
    row("frame as bits", "Frame.Typ=\"10\"", "frame.typ", 10);
    row("frame as names", "Frame.Typ=\"[ftLeft,ftBottom]\"", "frame.typ", 9);
    // As 32-bit values the two system colours are 0x80000008 and 0xFF000008: the same low byte
    // under a different top byte. Both must come out as black, not as the plain colour 8, which
    // would be a very dark red.
    row("system colour D7", "ParentFont=\"False\" Font.Color=\"-2147483640\"", "font.color", 0);
    row("system colour XE", "ParentFont=\"False\" Font.Color=\"-16777208\"", "font.color", 0);
    // Red sits in the low byte of the stored number, so 255 is pure red and becomes 0xFF0000 once
    // the channels are in RGB order.
    row("BGR colour", "ParentFont=\"False\" Font.Color=\"255\"", "font.color", 0xFF0000);
    // ParentFont is not "False" here, so the memo's own height of 40 must be ignored and the
    // default of 13 must show through.
    row("parent font", "Font.Height=\"-40\"", "font.height", 13);
}

void TestFrFiles::tolerantReading()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, attribute);
    QFETCH(double, expected);
    FrReport report;
    QVERIFY2(report.loadFromData(xml), qPrintable(report.errorString()));
    const FrComponent *m = report.findObject(QStringLiteral("M"));
    QVERIFY(m);
    double actual = 0;
    // The lower-case names in the table select a typed accessor; any other name is read as a plain
    // numeric attribute. For the colour the mask drops the alpha byte that rgb() puts on top,
    // otherwise opaque black would read as 0xFF000000 instead of 0.
    if (attribute == QLatin1String("font.height")) actual = m->font().height;
    else if (attribute == QLatin1String("font.style")) actual = m->font().style;
    else if (attribute == QLatin1String("frame.typ")) actual = m->frame().typ;
    else if (attribute == QLatin1String("font.color")) actual = m->font().color.rgb() & 0xFFFFFF;
    else actual = m->number(attribute);
    QVERIFY2(std::abs(actual - expected) < 1e-9, qPrintable(QStringLiteral("%1 != %2").arg(actual).arg(expected)));
}

void TestFrFiles::oldHeaderMixesCodePages()
{
    // The older header: attributes in cp1251, memo texts in UTF-8, the 2003 "Memo.Text".
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                     "<TBisFastReport PrintOptions.Printer=\"" + cp1251(QStringLiteral("По умолчанию")) + "\">\r\n"
                     "  <TfrxReportPage Name=\"Page1\">\r\n"
                     "    <TfrxMemoView Name=\"A\" Text=\"" + QStringLiteral("Привет &#38; «мир»").toUtf8() + "\"/>\r\n"
                     "    <TfrxMemoView Name=\"B\" Memo.Text=\"one&#13;&#10;two &amp; &#x41;&lt;\"/>\r\n"
                     "  </TfrxReportPage>\r\n"
                     "</TBisFastReport>\r\n";
    FrReport report;
    QVERIFY2(report.loadFromData(xml), qPrintable(report.errorString()));
    // The unusual root class is kept as read, and pages are still found beneath it.
    QCOMPARE(report.root()->className(), QStringLiteral("TBisFastReport"));
    QCOMPARE(report.root()->attr(QStringLiteral("PrintOptions.Printer")), QStringLiteral("По умолчанию"));
    QCOMPARE(report.findObject(QStringLiteral("A"))->text(), QStringLiteral("Привет & «мир»"));
    QCOMPARE(report.findObject(QStringLiteral("B"))->text(), QStringLiteral("one\r\ntwo & A<"));
    QCOMPARE(report.pages().size(), 1);
    // Written back in the current form: UTF-8, Text.
    const QByteArray out = report.saveToData();
    QVERIFY(out.startsWith(kHeader));
    QVERIFY(out.contains(QStringLiteral("По умолчанию").toUtf8()));
    // Character references are resolved on reading and only the necessary ones are produced again:
    // &#x41; returns as a plain A, while &amp; and &lt; come back in the decimal form &#38; and
    // &#60;.
    QVERIFY(out.contains("Text=\"one&#13;&#10;two &#38; A&#60;\""));
    QVERIFY(!out.contains("Memo.Text"));

    // Sample 01 holds the same mixture.
    OSTREL_REQUIRE_SAMPLES();
    // Placed after the checks on inline XML, so those run whether or not the samples are present.
    FrReport sample;
    QVERIFY(sample.load(SamplePath(QStringLiteral("01-tsvtitan_bis__reports_callcenter_FastReport_CallCenter_Reports_Sergey_Konvert_bez_fona.fr3"))));
    QCOMPARE(sample.root()->attr(QStringLiteral("PrintOptions.Printer")), QStringLiteral("По умолчанию"));
    QVERIFY(sample.scriptText().contains(QStringLiteral("Адрес")) || sample.scriptText().contains(QStringLiteral("адрес")));
}

void TestFrFiles::codePageOfTheFonts_data()
{
    QTest::addColumn<QString>("charset");   // Font.Charset of the page and the memo; empty: none given
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QString>("fontName");
    QTest::addColumn<QString>("text");
    // In GBK each of these characters takes two bytes, so decoding with a single-byte code page
    // would double the length of the text as well as garble it.
    QTest::newRow("GBK (134)") << "134" << QByteArray("GBK") << QStringLiteral("宋体") << QStringLiteral("合计金额");
    // The dash in this text is byte 0x96 in windows-1252 but a control code in Latin-1, so the row
    // also tells those two apart.
    QTest::newRow("Western (0)") << "0" << QByteArray("windows-1252") << QStringLiteral("Arial")
                                 << QStringLiteral("Fim do relatório – Insc.Estadual/RG:");
    // The letter ř is byte 0xF8 here, which windows-1252 would show as ø.
    QTest::newRow("Central European (238)") << "238" << QByteArray("windows-1250") << QStringLiteral("Arial")
                                            << QStringLiteral("Příjemce platby");
    QTest::newRow("Cyrillic (204)") << "204" << QByteArray("windows-1251") << QStringLiteral("Arial")
                                    << QStringLiteral("Итого к оплате");
    // With no Font.Charset anywhere the reader has no hint and must fall back to windows-1251.
    QTest::newRow("none given: 1251") << QString() << QByteArray("windows-1251") << QStringLiteral("Arial")
                                      << QStringLiteral("Итого к оплате");
}

void TestFrFiles::codePageOfTheFonts()
{
    QFETCH(QString, charset);
    QFETCH(QByteArray, codec);
    QFETCH(QString, fontName);
    QFETCH(QString, text);
    QStringEncoder encode(codec.constData());
    // Qt may be built without a given codec; stop here with a clear failure instead of going on
    // with badly encoded input.
    QVERIFY(encode.isValid());
    // The trailing space separates this attribute from the one glued on behind it. The same
    // charset goes on both the page and the memo, and when none is given the attribute is left out
    // altogether.
    const QByteArray cs = charset.isEmpty() ? QByteArray() : "Font.Charset=\"" + charset.toLatin1() + "\" ";
    // The older header, 8-bit attributes in the code page of the system the template was made on.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TfrxReport>"
                           "<TfrxReportPage Name=\"Page1\" " + cs + "Font.Name=\"" + QByteArray(encode.encode(fontName)) + "\">"
                           "<TfrxReportTitle Name=\"T\" Height=\"40\">"
                           "<TfrxMemoView Name=\"A\" Width=\"300\" Height=\"20\" " + cs + "Text=\"" + QByteArray(encode.encode(text)) + "\"/>"
                           "</TfrxReportTitle></TfrxReportPage></TfrxReport>";
    FrReport report;
    QVERIFY2(report.loadFromData(xml), qPrintable(report.errorString()));
    // The font's own name is in the same 8-bit code page as the text, so the charset has to be
    // applied to it as well.
    QCOMPARE(report.pages().first()->attr(QStringLiteral("Font.Name")), fontName);
    QCOMPARE(report.findObject(QStringLiteral("A"))->text(), text);
    // Written back as Unicode, and read back the same.
    const QByteArray out = report.saveToData();
    QVERIFY(out.contains(text.toUtf8()));
    FrReport again;
    QVERIFY(again.loadFromData(out));
    QCOMPARE(again.pages().first()->attr(QStringLiteral("Font.Name")), fontName);
    QCOMPARE(again.findObject(QStringLiteral("A"))->text(), text);
}

void TestFrFiles::namesWithoutRegardToCase()
{
    // The oldest writer: Memo.text and ScriptText.text in lower case, as the format's reader accepts.
    const QByteArray xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport ScriptLanguage=\"PascalScript\" "
        "ScriptText.text=\"procedure BOnBeforePrint(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;  B.Text := 'из сценария';&#13;&#10;end;&#13;&#10;&#13;&#10;begin&#13;&#10;end.\">"
        "<TfrxReportPage Name=\"Page1\"><TfrxReportTitle Name=\"T\" height=\"40\">"
        "<TfrxMemoView Name=\"A\" left=\"10\" width=\"200\" height=\"20\" Memo.text=\"Привет\"/>"
        "<TfrxMemoView Name=\"B\" Top=\"20\" Width=\"200\" Height=\"20\" onbeforeprint=\"BOnBeforePrint\"/>"
        "</TfrxReportTitle></TfrxReportPage></TfrxReport>").toUtf8();
    FrReport report;
    QVERIFY2(report.loadFromData(xml), qPrintable(report.errorString()));
    const FrComponent *a = report.findObject(QStringLiteral("A"));
    QCOMPARE(a->text(), QStringLiteral("Привет"));
    QCOMPARE(a->left(), 10.0);
    QCOMPARE(a->width(), 200.0);
    QVERIFY(report.scriptText().contains(QStringLiteral("из сценария")));
    // Goes beyond reading: the report is prepared, so the handler name given in the lower-case
    // attribute has to be found and its script run.
    QVERIFY2(report.prepare(), qPrintable(report.errors().join(QLatin1Char('\n'))));
    QStringList texts;
    for (const FrPreparedItem &item : report.preparedPages().first().items)
        texts << item.text;
    // Memo B has no text in the file, so the second string can only come from its handler. A comes
    // first, as in the file, where B also lies 20 units lower.
    QCOMPARE(texts, (QStringList{QStringLiteral("Привет"), QStringLiteral("из сценария")}));
}

// Feeds a root PropData in the older binary form and checks that its lists turn into ordinary
// child components, reachable through dataSetNames() and variables().
void TestFrFiles::rootPropDataBecomesCollections()
{
    // An entry whose name begins with a space is a category heading, and the variables after it
    // belong to it. That is why two entries give only one variable below, with the category name
    // stripped of its space.
    const QByteArray hex = propData({" DataSet=\"ReportData.CustomersDS\" DataSetName=\"Customers\""},
                                    {" Name=\"" + cp1251(QStringLiteral(" Параметры")) + "\"",
                                     " Name=\"Path\" Value=\"'..\\demo.mdb'\""});
    const QByteArray xml = QByteArray(kHeader) + "<TfrxReport PropData=\"" + hex + "\"><TfrxReportPage Name=\"Page1\"/></TfrxReport>";
    FrReport report;
    QVERIFY2(report.loadFromData(xml), qPrintable(report.errorString()));
    QCOMPARE(report.dataSetNames(), QStringList{QStringLiteral("Customers")});
    const QList<FrReport::Variable> vars = report.variables();
    QCOMPARE(vars.size(), 1);
    QCOMPARE(vars[0].name, QStringLiteral("Path"));
    QCOMPARE(vars[0].value, QStringLiteral("'..\\demo.mdb'"));
    QCOMPARE(vars[0].category, QStringLiteral("Параметры"));
    // What the engine does not use (the designer's window position) stays in PropData.
    FrPropData rest;
    // Parses what is left in the attribute after loading: both lists must be gone from it and only
    // "Left" may remain, or the next save would store the collections twice.
    QVERIFY(rest.parse(report.root()->attr(QStringLiteral("PropData")).toLatin1()));
    QCOMPARE(rest.entries().size(), 1);
    QCOMPARE(rest.entries()[0].name, QByteArray("Left"));
    // The current form nests the collections before the pages.
    QCOMPARE(report.root()->child(0)->className(), QStringLiteral("Datasets"));
    QCOMPARE(report.root()->child(1)->className(), QStringLiteral("Variables"));
}

void TestFrFiles::gzipFile()
{
    QTemporaryDir tmp;
    const QByteArray xml = QByteArray(kHeader)
        + "<TfrxReport ReportOptions.Compressed=\"True\"><TfrxReportPage Name=\"Page1\"><TfrxMemoView Name=\"M\" Text=\"x\"/></TfrxReportPage></TfrxReport>\n";
    const QString path = tmp.filePath(QStringLiteral("z.fr3"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(gzip(xml));
    // Closing flushes the buffered bytes to disk; load() opens the file by its path and could
    // otherwise see an incomplete stream.
    f.close();
    FrReport report;
    QVERIFY2(report.load(path), qPrintable(report.errorString()));
    QCOMPARE(report.findObject(QStringLiteral("M"))->text(), QStringLiteral("x"));
    // A compressed report is written compressed again.
    const QByteArray out = report.saveToData();
    // The input was both gzipped and marked ReportOptions.Compressed="True", so this shows that
    // the pair leads to compressed output, not which of the two decides it.
    QVERIFY(isGzip(out));
    bool ok = false;
    QVERIFY(gunzip(out, &ok).contains("TfrxMemoView"));
    QVERIFY(ok);
    // A truncated stream is an error, not a crash.
    FrReport broken;
    // Twenty bytes go beyond the 10-byte fixed gzip header, so the data is still recognisable as
    // gzip and the failure has to be noticed inside the compressed body.
    QVERIFY(!broken.loadFromData(gzip(xml).left(20)));
    QVERIFY(!broken.errorString().isEmpty());
}

// Lines and columns count from 1. A mismatched end tag is reported at its "<", a bad value at its
// first character, and input that ends too early at the position just after its last character.
void TestFrFiles::brokenFileIsErrorWithPosition_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::newRow("mismatched end") << QByteArray("<TfrxReport>\n  <TfrxReportPage>\n  </TfrxReport>") << 3 << 3;
    // In " <A Left=5/>" the space is column 1, "<" is 2, "=" is 9, and the 5 that should have been
    // a quote is 10.
    QTest::newRow("unquoted value") << QByteArray("<TfrxReport>\n <A Left=5/>\n</TfrxReport>") << 2 << 10;
    QTest::newRow("unterminated") << QByteArray("<TfrxReport>\n <A Left=\"5\">\n") << 3 << 1;
    QTest::newRow("no root") << QByteArray("<?xml version=\"1.0\"?>\n") << 2 << 1;
}

void TestFrFiles::brokenFileIsErrorWithPosition()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, line);
    QFETCH(int, column);
    FrReport report;
    // A good report is loaded first, so that anything left over from it after the failed load
    // would show in the last two checks.
    QVERIFY(report.loadFromData(QByteArray(kHeader) + "<TfrxReport><TfrxReportPage Name=\"P\"/></TfrxReport>"));
    QCOMPARE(report.pages().size(), 1);
    QVERIFY(!report.loadFromData(xml));
    QCOMPARE(report.errorLine(), line);
    QCOMPARE(report.errorColumn(), column);
    QVERIFY(report.errorString().contains(QString::number(line)));
    // The report is empty after a failed load.
    QCOMPARE(report.pages().size(), 0);
    QCOMPARE(report.root()->childCount(), 0);
}

void TestFrFiles::damagedSamplesFailCleanly()
{
    // Cut and scrambled copies of real files: an error with a position or a loaded report, never a crash.
    OSTREL_REQUIRE_SAMPLES();
    const QDir dir(SamplesDir());
    int failures = 0;
    for (const QString &f : SampleFiles()) {
        const QByteArray data = readFile(dir.filePath(f));
        // Fifteen cuts per file, from 1/16 to 15/16 of its length. With 24 samples that makes 360
        // loads, nearly all of which have to fail to pass the limit of 300 at the end.
        for (int i = 1; i < 16; ++i) {
            QByteArray cut = data.left(data.size() * i / 16);
            FrReport report;
            if (!report.loadFromData(cut)) {
                ++failures;
                // A position is required even for a cut in the middle of a tag, and the root must
                // still exist, though empty, after the failure.
                QVERIFY(report.errorLine() > 0);
                QCOMPARE(report.root()->childCount(), 0);
            }
            QByteArray scrambled = data;
            // Overwrites eight bytes with characters that matter to an XML parser, plus a control
            // character. The places follow from k and i alone, so a crash repeats on the next run.
            // The remainder needs a file that is not empty.
            for (int k = 0; k < 8; ++k)
                scrambled[(k * 7919 + i * 104729) % scrambled.size()] = "<>\"=&/ \x01"[k];
            FrReport other;
            // Scrambled data may still parse, so neither outcome is checked. If it does load, the
            // odd model must also get through the writer.
            if (other.loadFromData(scrambled))
                other.saveToData();
        }
    }
    QVERIFY(failures > 300);
}

// A missing file differs from a broken one: load() returns false, but errorString() stays empty,
// so a caller can tell the two apart. The report loaded before is dropped in both cases.
void TestFrFiles::missingFileIsFalseWithoutError()
{
    QTemporaryDir tmp;
    FrReport report;
    QVERIFY(report.loadFromData(QByteArray(kHeader) + "<TfrxReport><TfrxReportPage Name=\"P\"/></TfrxReport>"));
    QVERIFY(!report.load(tmp.filePath(QStringLiteral("нет такого.fr3"))));
    QVERIFY(report.errorString().isEmpty());
    QCOMPARE(report.pages().size(), 0);
}

void TestFrFiles::writerEscapesOnlyWhatItMust()
{
    FrComponent root(QStringLiteral("TfrxReport"));
    auto page = std::make_unique<FrComponent>(QStringLiteral("TfrxReportPage"));
    page->setName(QStringLiteral("Page1"));
    auto memo = std::make_unique<FrComponent>(QStringLiteral("TfrxMemoView"));
    memo->setName(QStringLiteral("M"));
    // Mixes characters that must become references (quote, ampersand, angle brackets, CR, LF, tab)
    // with ones that must pass through as they are: apostrophes, the ® sign and Cyrillic letters.
    memo->setText(QStringLiteral("[DS.\"F\"] & <b>'®'\r\nЁж\t"));
    // Ownership moves into the tree: the page takes the memo, then the root takes the page. Both
    // local pointers are null afterwards.
    page->appendChild(std::move(memo));
    root.appendChild(std::move(page));
    const QByteArray out = FrWriter::write(root);
    const QByteArray expected = QByteArray(kHeader)
        + "<TfrxReport>\n"
          "  <TfrxReportPage Name=\"Page1\">\n"
          "    <TfrxMemoView Name=\"M\" Text=\"[DS.&#34;F&#34;] &#38; &#60;b&#62;'®'&#13;&#10;Ёж&#9;\"/>\n"
          "  </TfrxReportPage>\n"
          "</TfrxReport>\n";
    // Compares the full bytes, so it also fixes the layout: two spaces per level, one element to a
    // line, and a self-closing tag for an element without children.
    QCOMPARE(out, expected);
    FrReader reader;
    auto back = reader.read(out);
    QVERIFY(back);
    QVERIFY(back->sameAs(root));
}

void TestFrFiles::editChangesOnlyEditedAttribute()
{
    QTemporaryDir tmp;
    OSTREL_REQUIRE_SAMPLES();
    FrReport report;
    QVERIFY(report.load(SamplePath(QStringLiteral("07-itdgrin_shsmeta__Sources_Reports_c_39.fr3"))));
    const QByteArray before = report.saveToData();
    const QList<FrComponent *> objects = report.objects();
    QVERIFY(objects.size() > 10);
    FrComponent *target = objects.at(5);
    target->setLeft(target->left() + mmToUnits(5));
    const QByteArray after = report.saveToData();
    // Splitting at line feeds gives one element per line, because line breaks inside texts are
    // written as references. Equal counts are checked first, since the loop indexes both lists
    // together.
    const QList<QByteArray> a = before.split('\n'), b = after.split('\n');
    QCOMPARE(a.size(), b.size());
    int changedLines = 0;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        ++changedLines;
        // Only the Left value differs on that line.
        QByteArray x = a[i], y = b[i];
        // The leading space keeps names that merely end in "Left" from matching. As it is removed
        // along with the attribute, the comparison also holds if Left was absent before the edit
        // and was added by it.
        const QRegularExpression left(QStringLiteral(" Left=\"[^\"]*\""));
        QCOMPARE(QString::fromUtf8(x).remove(left), QString::fromUtf8(y).remove(left));
    }
    // Exactly one line: moving an object must not rewrite the stored positions of its neighbours
    // or children.
    QCOMPARE(changedLines, 1);
}

void TestFrFiles::millimetrePositionsSurviveTheFile()
{
    // The corrector writes n mm as n * 3.7795 units and reads back by truncating; every n must survive.
    FrReport report;
    QVERIFY(report.loadFromData(QByteArray(kHeader) + "<TfrxReport><TfrxReportPage Name=\"P\"><TfrxMemoView Name=\"MainMemo\"/></TfrxReportPage></TfrxReport>"));
    FrComponent *memo = report.findObject(QStringLiteral("MainMemo"));
    // Truncation makes this delicate: 39 mm is 147.4005 units, and if the division came out a hair
    // under 39 the result would be 38. So the units may differ by 1e-9, but the whole millimetres
    // must match exactly.
    for (int n = -500; n <= 2000; ++n) {
        memo->setLeft(n * AppUnitsPerMm);
        FrReport back;
        QVERIFY(back.loadFromData(report.saveToData()));
        const double units = back.findObject(QStringLiteral("MainMemo"))->left();
        QVERIFY2(std::abs(units - n * AppUnitsPerMm) < 1e-9, qPrintable(QString::number(n)));
        QVERIFY2(unitsToWholeMm(units) == n, qPrintable(QString::number(n)));
    }
    // 147.9 / 3.7795 is about 39.13, so 39. The negative value is cut towards zero and gives -39,
    // where rounding down would give -40. The last value is 39 mm at the slightly larger factor
    // 3.77953.
    memo->setLeft(147.9);
    QCOMPARE(unitsToWholeMm(memo->left()), 39);
    QCOMPARE(unitsToWholeMm(-147.9), -39);
    QCOMPARE(unitsToWholeMm(147.40167), 39);
}

void TestFrFiles::numbersReadAsWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("ok");
    QTest::newRow("whole") << "19" << 19.0 << true;
    QTest::newRow("point") << "1046.92919" << 1046.92919 << true;
    QTest::newRow("negative") << "-3.7795" << -3.7795 << true;
    QTest::newRow("comma") << "0,5" << 0.5 << true;
    // Spaces are dropped wherever they stand, around the number as well as between the groups of
    // digits.
    QTest::newRow("blanks") << " 1 234,5 " << 1234.5 << true;
    QTest::newRow("exponent") << "1E3" << 1000.0 << true;
    // From here on the text is not a number: the result must be 0 and the flag false.
    QTest::newRow("word") << "abc" << 0.0 << false;
    QTest::newRow("empty") << "" << 0.0 << false;
    QTest::newRow("minus alone") << "-" << 0.0 << false;
    QTest::newRow("two points") << "1.2.3" << 0.0 << false;
}

void TestFrFiles::numbersReadAsWritten()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(bool, ok);
    // Starts as the opposite of what is expected, so the check fails if parseNumber() leaves the
    // flag untouched, on success as well as on failure.
    bool good = !ok;
    QCOMPARE(parseNumber(text, &good), value);
    QCOMPARE(good, ok);
}

void TestFrFiles::plainNumbersBitForBit()
{
    // Sizes and positions are read on a short path of their own: it must give every bit Qt's
    // reading gives, or a layout moves.
    QRandomGenerator rng(20);
    for (int i = 0; i < 20000; ++i) {
        QString text = rng.bounded(4) == 0 ? QStringLiteral("-") : QString();
        // Odd rounds go up to eight digits before the point, even ones stay below 3000, in the
        // range of ordinary sizes.
        text += QString::number(rng.bounded(i % 2 ? 100000000 : 3000));
        if (rng.bounded(3) != 0) {
            text += QLatin1Char('.');
            // Usually 1 to 9 decimals, but up to 22 in every fifth round. Together with the whole
            // part that is more digits than a double can hold exactly, where a simple "digits
            // divided by a power of ten" would round differently from Qt.
            for (int d = 1 + rng.bounded(i % 5 == 0 ? 22 : 9); d > 0; --d)
                text += QChar(u'0' + rng.bounded(10));
        }
        bool expectedOk = false, ok = false;
        const double expected = QStringView(text).toDouble(&expectedOk), got = parseNumber(text, &ok);
        // Compares the bytes, not the values: "-0" can turn up here, and == would accept 0.0 in
        // place of -0.0.
        QVERIFY2(expectedOk && ok && std::memcmp(&expected, &got, sizeof got) == 0, qPrintable(text));
    }
}

void TestFrFiles::variablesAndCategories()
{
    OSTREL_REQUIRE_SAMPLES();
    FrReport report;
    QVERIFY(report.load(SamplePath(QStringLiteral("04-bogdanpolak_fastreport-vcl-demo__reports_04-WordDocument.fr3"))));
    const QList<FrReport::Variable> vars = report.variables();
    QVERIFY(!vars.isEmpty());
    QSet<QString> categories;
    for (const auto &v : vars)
        categories.insert(v.category);
    QVERIFY(categories.contains(QStringLiteral("Employee")));
    QVERIFY(categories.contains(QStringLiteral("Document")));

    // The first call adds a variable to an existing category; the second, without a category,
    // changes the value of one that is already there.
    report.setVariable(QStringLiteral("Новая"), QStringLiteral("'значение'"), QStringLiteral("Employee"));
    report.setVariable(vars.first().name, QStringLiteral("42"));
    FrReport back;
    QVERIFY(back.loadFromData(report.saveToData()));
    // The lookup ignores case, for Cyrillic letters too: the variable was stored with a capital
    // letter.
    QCOMPARE(back.variable(QStringLiteral("новая")), QStringLiteral("'значение'"));
    QCOMPARE(back.variable(vars.first().name), QStringLiteral("42"));
    for (const auto &v : back.variables())
        if (v.name == QLatin1String("Новая"))
            QCOMPARE(v.category, QStringLiteral("Employee"));
    // One more than before, so the second setVariable() replaced the value and did not add a
    // duplicate.
    QCOMPARE(back.variables().size(), vars.size() + 1);
}

void TestFrFiles::embeddedPicture()
{
    OSTREL_REQUIRE_SAMPLES();
    FrReport report;
    QVERIFY(report.load(SamplePath(QStringLiteral("22-MukaDavid_FastReport__RelBase.fr3"))));
    const FrComponent *picture = nullptr;
    // The loop does not stop at the first match, so it is the last picture with embedded data that
    // gets checked.
    for (const FrComponent *c : report.objects())
        if (c->kind() == FrKind::Picture && c->hasAttr(QStringLiteral("Picture.PropData")))
            picture = c;
    QVERIFY(picture);
    QImage image;
    // The attribute is hex text around an image stream. pictureBytes() returns the stream alone,
    // and QImage recognises its format from the content.
    QVERIFY(image.loadFromData(FrPropData::pictureBytes(picture->attr(QStringLiteral("Picture.PropData")).toLatin1())));
    QCOMPARE(image.size(), QSize(407, 142));
}

void TestFrFiles::fontAndFrameAccessors()
{
    const QByteArray xml = QByteArray(kHeader)
        + "<TfrxReport><TfrxReportPage Name=\"P\" Font.Name=\"Times New Roman\" Font.Height=\"-16\">"
          "<TfrxMasterData Name=\"B\"><TfrxMemoView Name=\"Inherits\"/>"
          "<TfrxMemoView Name=\"Own\" ParentFont=\"False\" Font.Name=\"Arial\" Font.Height=\"-13\" Font.Style=\"1\""
          " Frame.Typ=\"15\" Frame.Width=\"0,5\" Frame.Style=\"fsDash\" Frame.LeftLine.Width=\"3\" Color=\"16777215\"/>"
          "</TfrxMasterData></TfrxReportPage></TfrxReport>";
    FrReport report;
    QVERIFY(report.loadFromData(xml));
    FrComponent *inherits = report.findObject(QStringLiteral("Inherits"));
    QCOMPARE(inherits->font().name, QStringLiteral("Times New Roman"));
    // Inherited from the page: 16 px * 72 / 96 = 12 pt.
    QCOMPARE(inherits->fontSize(), 12.0);
    FrComponent *own = report.findObject(QStringLiteral("Own"));
    QCOMPARE(own->fontSize(), 10.0); // 13 px = 9.75 pt, shown rounded as the Windows engine does
    QCOMPARE(own->font().style, int(FrFont::Bold));
    const FrFrame frame = own->frame();
    QCOMPARE(frame.typ, 15);
    // Frame.Width sets all four sides, and Frame.LeftLine.Width then overrides the left one only,
    // hence 0.5 at the top and 3 on the left.
    QCOMPARE(frame.top.width, 0.5);
    QCOMPARE(frame.left.width, 3.0);
    QCOMPARE(frame.top.style, FrLineStyle::Dash);
    QCOMPARE(own->fill().back, QColor(Qt::white));

    // Setting a size writes the pixel height the format stores, and takes the font out of inheritance.
    inherits->setFontSize(14);
    // 14 pt * 96 / 72 = 18.67, stored as -19. Reading back gives 14.25, which rounds to 14 again.
    // Since the memo no longer follows its parent, the inherited font name has to be carried over
    // with the size.
    QCOMPARE(inherits->attr(QStringLiteral("Font.Height")), QStringLiteral("-19"));
    QCOMPARE(inherits->attr(QStringLiteral("ParentFont")), QStringLiteral("False"));
    QCOMPARE(inherits->font().name, QStringLiteral("Times New Roman"));
    QCOMPARE(inherits->fontSize(), 14.0);
}

void TestFrFiles::modelEditing()
{
    FrReport report;
    QVERIFY(report.loadFromData(QByteArray(kHeader)
        + "<TfrxReport><TfrxReportPage Name=\"P\"><TfrxMasterData Name=\"B\"/></TfrxReportPage></TfrxReport>"));
    FrComponent *band = report.findObject(QStringLiteral("B"));
    auto memo = std::make_unique<FrComponent>(QStringLiteral("TfrxMemoView"));
    memo->setName(QStringLiteral("New"));
    memo->setLeft(10);
    // The tree owns the memo from here on; the returned pointer is only a view of it, valid as
    // long as the object lives.
    FrComponent *added = band->appendChild(std::move(memo));
    QCOMPARE(report.findObject(QStringLiteral("New")), added);
    QCOMPARE(added->band(), band);
    QCOMPARE(added->page(), report.firstPage());
    // Moving to the page itself, then a copy back on the band.
    auto taken = band->takeChild(band->indexOf(added));
    QVERIFY(!report.findObject(QStringLiteral("New")));
    FrComponent *onPage = report.firstPage()->appendChild(std::move(taken));
    QCOMPARE(onPage->band(), report.firstPage());
    auto copy = onPage->clone();
    QVERIFY(copy->sameAs(*onPage));
    copy->setName(QStringLiteral("Copy"));
    band->insertChild(0, std::move(copy));
    // Only the two memos count: objects() does not list the band.
    QCOMPARE(report.objects().size(), 2);
    // Report order: the band (with the copy) comes before the object placed later on the page.
    QCOMPARE(report.objects().first()->name(), QStringLiteral("Copy"));
    // Attributes keep their order; removing and re-adding appends.
    onPage->setAttr(QStringLiteral("Left"), QStringLiteral("5"));
    // Name was set first and Left second, so Left holds index 1. Giving it a new value must not
    // move it, or an edit would reorder attributes in the saved file.
    QCOMPARE(onPage->attributes().at(1).first, QStringLiteral("Left"));
    onPage->removeAttr(QStringLiteral("Left"));
    QCOMPARE(onPage->left(), 0.0);
}

void TestFrFiles::inheritedTemplateWithoutParent()
{
    // The child's own objects load; the missing parent is one warning.
    QTemporaryDir tmp;
    QFile child(tmp.filePath(QStringLiteral("Child.fr3")));
    QVERIFY(child.open(QIODevice::WriteOnly));
    child.write(QByteArray(kHeader)
                + "<inherited ParentReport=\"C:\\somewhere\\Base.fr3\"><inherited Name=\"Page1\">"
                  "<inherited Name=\"Master\" Visible=\"False\"/>"
                  "<TfrxReportSummary Name=\"Sum\" Height=\"10\"><TfrxMemoView Name=\"memCodigo\" Text=\"1234\"/>"
                  "</TfrxReportSummary></inherited></inherited>");
    child.close();
    // Collects warnings through the handler, which must be set before load(). The list is declared
    // ahead of the report, so it outlives the handler that refers to it. The load has to succeed,
    // with exactly one warning and the child's own memo present.
    auto loadsWithOneWarning = [](const QString &path) {
        QStringList warnings;
        FrReport report;
        report.setWarningHandler([&](const QString &w) { warnings << w; });
        return report.load(path) && warnings.size() == 1 && report.findObject(QStringLiteral("memCodigo"));
    };
    QVERIFY(loadsWithOneWarning(child.fileName()));
    OSTREL_REQUIRE_SAMPLES();
    QVERIFY(loadsWithOneWarning(SamplePath(QStringLiteral("23-MukaDavid_FastReport__RelCadastroSemDB.fr3"))));
}

void TestFrFiles::inheritedTemplateMergesParent()
{
    QTemporaryDir tmp;
    QFile parent(tmp.filePath(QStringLiteral("Base.fr3")));
    QVERIFY(parent.open(QIODevice::WriteOnly));
    parent.write(QByteArray(kHeader)
                 + "<TfrxReport><TfrxReportPage Name=\"Page1\"><TfrxReportTitle Name=\"Title\" Height=\"20\">"
                   "<TfrxMemoView Name=\"T\" Text=\"base\"/></TfrxReportTitle>"
                   "<TfrxMasterData Name=\"Master\" Height=\"20\"/></TfrxReportPage></TfrxReport>");
    parent.close();
    // The stored parent path points to a folder of another machine, yet Base.fr3 lies next to the
    // child and has to be found there. So the child is written to disk and loaded by path instead
    // of from memory.
    const QByteArray child = QByteArray(kHeader)
        + "<inherited ParentReport=\"C:\\somewhere\\Base.fr3\">"
          "<inherited Name=\"Page1\"><inherited Name=\"Title\"><inherited Name=\"T\" Text=\"child\"/></inherited>"
          "<inherited Name=\"Master\" Visible=\"False\"/>"
          "<TfrxReportSummary Name=\"Sum\" Height=\"10\"/></inherited></inherited>";
    QFile childFile(tmp.filePath(QStringLiteral("Child.fr3")));
    QVERIFY(childFile.open(QIODevice::WriteOnly));
    childFile.write(child);
    childFile.close();
    FrReport report;
    QVERIFY(report.load(childFile.fileName()));
    // The merged root takes the parent's class in place of "inherited". Below it, elements are
    // matched by name: the child's text and visibility win, and its new summary band is added to
    // the parent's page.
    QCOMPARE(report.root()->className(), QStringLiteral("TfrxReport"));
    QCOMPARE(report.findObject(QStringLiteral("T"))->text(), QStringLiteral("child"));
    QVERIFY(!report.findObject(QStringLiteral("Master"))->visible());
    QVERIFY(report.findObject(QStringLiteral("Sum")));
    // The counterpart of the test before: once the parent is found there is nothing to warn about.
    QVERIFY(report.warnings().isEmpty());
}

// Supplies main() with a QCoreApplication, so the tests need no display. The moc file is included
// after it because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestFrFiles)
#include "tst_frfiles.moc"
