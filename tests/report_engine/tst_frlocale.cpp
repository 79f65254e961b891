// Numbers in written templates and dates in prepared pages, whatever the locale the program runs under.
#include "report/engine/FrReport.h"
#include "report/model/FrComponent.h"
#include "report/model/FrWriter.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTime>
#include <QtTest>

using namespace fr;

namespace {

// The text is escaped before it goes into the attribute, so quotes, angle brackets and ampersands
// in an expression cannot break the XML.
QByteArray memoTemplate(const QString &text)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"
                          "<TfrxReport><TfrxReportPage Name=\"Page1\"><TfrxReportTitle Name=\"T\" Height=\"20\" Width=\"718\">"
                          "<TfrxMemoView Name=\"M\" Width=\"700\" Height=\"20\" Text=\"%1\"/></TfrxReportTitle></TfrxReportPage></TfrxReport>")
        .arg(QString::fromUtf8(FrWriter::escape(text)))
        .toUtf8();
}

// Loads and prepares the template and gives the text of the first item on the first page. The
// result depends on QLocale's default at the time of the call, so a test sets that first. A page
// without items gives an empty string through value(0); a failed step gives a marker that equals
// no expected text.
QString printed(const QString &text)
{
    FrReport report;
    if (!report.loadFromData(memoTemplate(text)) || !report.prepare() || report.preparedPages().isEmpty())
        return QStringLiteral("<failed>");
    return report.preparedPages().first().items.value(0).text;
}

// Every attribute value of the file that is a number with a decimal comma.
QStringList commaNumbers(const QByteArray &file)
{
    // The whole quoted value must be a number: "-2,685E-5" matches, but a lone comma has no digit
    // after it and "%2,2f" begins with a percent sign, so neither is taken. A list with line
    // breaks between its numbers is not matched either, and its written form is checked
    // separately.
    static const QRegularExpression re(QStringLiteral("[A-Za-z.]+=\"-?\\d*,\\d+(E-?\\d+)?\""));
    QStringList found;
    for (auto it = re.globalMatch(QString::fromUtf8(file)); it.hasNext();)
        found << it.next().captured();
    return found;
}

} // namespace

class TestFrLocale : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row. The default locale is global
    // to the process, so without the reset a Russian or German row would reach the tests after it.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void writerWritesPoints();
    void commaLocaleEditsWritePoints();
    void dates_data();
    void dates();
    void timeOfDay();
};

void TestFrLocale::writerWritesPoints()
{
    // As a writer on a Russian system stores numbers; texts and separators that are not numbers stay.
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport ReportOptions.CreateDate=\"44084,8568889468\">\n"
        "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210,5\" LeftMargin=\"10,25\" Columns=\"2\" ColumnPositions.Text=\"0&#13;&#10;95,5\">\n"
        "<TfrxMasterData Name=\"M\" Top=\"-2,685E-5\" Height=\"18,89765\" Width=\"718,1107\">\n"
        "<TfrxMemoView Name=\"A\" Left=\"3,77953\" Width=\"687,87446\" Height=\"18,89765\" Frame.Width=\"0,5\" Frame.LeftLine.Width=\"1,5\""
        " GapX=\"2,5\" DisplayFormat.DecimalSeparator=\",\" DisplayFormat.FormatStr=\"%2,2f\" Text=\"1,5\" TagStr=\"3,25\"/>\n"
        "</TfrxMasterData>\n</TfrxReportPage>\n</TfrxReport>\n";
    FrReport report;
    QVERIFY2(report.loadFromData(xml), qPrintable(report.errorString()));
    // Numbers read as numbers, whichever way the file writes them.
    QCOMPARE(report.findObject(QStringLiteral("A"))->width(), 687.87446);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.fr3"));
    QVERIFY(report.save(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray out = f.readAll();
    // The list is compared whole and in file order, so a number attribute that kept its comma
    // would show up as an extra entry.
    QCOMPARE(commaNumbers(out), (QStringList{"Text=\"1,5\"", "TagStr=\"3,25\""}));
    for (const char *expected : {"ReportOptions.CreateDate=\"44084.8568889468\"", "PaperWidth=\"210.5\"", "LeftMargin=\"10.25\"",
                                 "ColumnPositions.Text=\"0&#13;&#10;95.5\"", "Top=\"-2.685E-5\"", "Width=\"687.87446\"",
                                 "Frame.Width=\"0.5\"", "Frame.LeftLine.Width=\"1.5\"", "GapX=\"2.5\"",
                                 // not numbers of the layout: as written
                                 "DisplayFormat.DecimalSeparator=\",\"", "DisplayFormat.FormatStr=\"%2,2f\"",
                                 "Text=\"1,5\"", "TagStr=\"3,25\""})
        QVERIFY2(out.contains(expected), expected);
}

void TestFrLocale::commaLocaleEditsWritePoints()
{
    // A program under a comma locale: numbers set through the model, and a value an application put in as text.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    FrReport report;
    QVERIFY(report.loadFromData(memoTemplate(QStringLiteral("x"))));
    FrComponent *memo = report.findObject(QStringLiteral("M"));
    // setNumber takes a double and setAttr a ready string, and both must be written with a point:
    // 12.345 must not become 12,345 through the Russian default, and the string 18,9 must come out
    // as 18.9. In Text the same kind of value is content and keeps its comma.
    memo->setNumber(QStringLiteral("Left"), 12.345);
    memo->setNumber(QStringLiteral("Width"), 1e-7);
    memo->setAttr(QStringLiteral("Height"), QStringLiteral("18,9"));
    memo->setAttr(QStringLiteral("Text"), QStringLiteral("2,5"));
    const QByteArray out = FrWriter::write(*report.root());
    QCOMPARE(commaNumbers(out), QStringList{"Text=\"2,5\""});
    QVERIFY(out.contains("Left=\"12.345\""));
    QVERIFY(out.contains("Height=\"18.9\""));
    QVERIFY(out.contains("Text=\"2,5\""));
    QCOMPARE(memo->width(), 1e-7);
}

// The program's locale as QLocale's default: the application sets Russian, ostrel-report keeps the system's.
void TestFrLocale::dates_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale gb(QLocale::English, QLocale::UnitedKingdom);
    // These are expressions for the engine to evaluate, not dates made here, so the expected texts
    // are the same on any day.
    const QString d = QStringLiteral("EncodeDate(2026, 3, 5)");
    const QString t = QStringLiteral("EncodeTime(7, 5, 9, 0)");
    QTest::newRow("ru: DateToStr") << ru << QStringLiteral("[DateToStr(%1)]").arg(d) << "05.03.2026";
    // In a format string the slash stands for the locale's date separator: dd/mm/yyyy gives
    // 05.03.2026 in Russian and German, and 05/03/2026 under C.
    QTest::newRow("ru: slash is the dot") << ru << QStringLiteral("[FormatDateTime('dd/mm/yyyy', %1)]").arg(d) << "05.03.2026";
    QTest::newRow("ru: display format") << ru << QStringLiteral("[%1 #d dd/mm/yy]").arg(d) << "05.03.26";
    QTest::newRow("ru: TimeToStr") << ru << QStringLiteral("[TimeToStr(%1)]").arg(t) << "7:05:09";
    QTest::newRow("C: slash stays a slash") << QLocale::c() << QStringLiteral("[FormatDateTime('dd/mm/yyyy', %1)]").arg(d) << "05/03/2026";
    QTest::newRow("C: DateToStr") << QLocale::c() << QStringLiteral("[DateToStr(%1)]").arg(d) << "3/5/2026";
    QTest::newRow("en_US: DateToStr") << us << QStringLiteral("[DateToStr(%1)]").arg(d) << "3/5/2026";
    QTest::newRow("en_GB: slash") << gb << QStringLiteral("[FormatDateTime('d/m/yyyy', %1)]").arg(d) << "5/3/2026";
    QTest::newRow("de: slash is the dot") << de << QStringLiteral("[FormatDateTime('dd/mm/yyyy', %1)]").arg(d) << "05.03.2026";
    QTest::newRow("de: DateToStr") << de << QStringLiteral("[DateToStr(%1)]").arg(d) << "05.03.2026";
    const QDate today = QDate::currentDate();
    // The expected text comes from a fixed pattern, so it does not depend on the locale handling
    // being tested.
    QTest::newRow("ru: [Date]") << ru << "[Date]" << today.toString(QStringLiteral("dd.MM.yyyy"));
    QTest::newRow("C: [Date]") << QLocale::c() << "[Date]" << today.toString(QStringLiteral("M/d/yyyy"));
}

void TestFrLocale::dates()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QLocale::setDefault(locale);
    QCOMPARE(printed(text), expected);
}

void TestFrLocale::timeOfDay()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The hour runs from 0 to 23 without a leading zero: 7:05:09 and 23:00:00 match, 07:05:09 does
    // not. The time itself is not known beforehand, so only its shape is checked.
    QVERIFY2(QRegularExpression(QStringLiteral("^([1-9]|1\\d|2[0-3]|0):\\d\\d:\\d\\d$")).match(printed(QStringLiteral("[Time]"))).hasMatch(),
             qPrintable(printed(QStringLiteral("[Time]"))));
    QLocale::setDefault(QLocale::c());
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{1,2}:\\d\\d:\\d\\d\\s?[AP]M$")).match(printed(QStringLiteral("[Time]"))).hasMatch(),
             qPrintable(printed(QStringLiteral("[Time]"))));
}

// The class has Q_OBJECT and is declared in this .cpp, so its moc output is included here, after
// the class.
QTEST_MAIN(TestFrLocale)
#include "tst_frlocale.moc"
