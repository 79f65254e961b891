// Preparation: band layout and pagination, the application's interface to a run.
#include "report/engine/FrCallbackDataSet.h"
#include "report/engine/FrReport.h"
#include "report/engine/FrTableDataSet.h"
#include "report/model/FrUnits.h"
#include "report/model/FrValues.h"
#include "report/model/FrWriter.h"

#include "../common/SamplesDir.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

using namespace fr;

namespace {

// A band with one memo as high as the band; heights in millimetres, order by position in the list.
QString band(const QString &cls, const QString &name, double heightMm, const QString &text,
             const QString &attrs = QString())
{
    // Each call gets a Top 100 units below the last one. The counter is never reset, since only
    // the relative order counts. Calls inside a braced list run from left to right, so the order
    // of the list becomes the order on the page.
    static int order = 0;
    ++order;
    const QString h = formatNumber(mmToUnits(heightMm));
    // The memo is named after its band with an "m" added, so scripts can reach the memo of M as
    // Mm. Text is escaped here, but attrs goes in as it stands, so quotes inside an attribute
    // value must already be written as &#34;.
    return QStringLiteral("<%1 Name=\"%2\" Height=\"%3\" Top=\"%4\" Width=\"718\" %5>"
                          "<TfrxMemoView Name=\"%2m\" Width=\"300\" Height=\"%3\" Text=\"%6\"/></%1>")
        .arg(cls, name, h, QString::number(order * 100), attrs, QString::fromUtf8(FrWriter::escape(text)));
}

QByteArray templ(const QStringList &bands, const QString &pageAttrs = QString())
{
    // Without page attributes the page leaves 277 mm between its top and bottom margins, the
    // figure behind the page breaks expected below: a 20 mm page footer, for example, starts at
    // 257.0.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"
                          "<TfrxReport><TfrxReportPage Name=\"Page1\" %1>%2</TfrxReportPage></TfrxReport>")
        .arg(pageAttrs, bands.join(QString()))
        .toUtf8();
}

// "text@page:top" for every text printed, top in mm from the top margin (10 mm).
QString layout(const FrReport &report)
{
    // Items come in the order they were prepared, which is not always from top to bottom. Empty
    // texts are left out, so a field that resolves to nothing does not show up here.
    QStringList out;
    for (int p = 0; p < report.preparedPages().size(); ++p)
        for (const FrPreparedItem &item : report.preparedPages()[p].items)
            if (item.type == FrPreparedItem::Text && !item.text.isEmpty())
                out << QStringLiteral("%1@%2:%3").arg(item.text).arg(p + 1).arg(unitsToMm(item.rect.top()) - 10, 0, 'f', 1);
    return out.join(QLatin1Char(' '));
}

// Rows G (group) and N (number).
FrTableDataSet rows(int count, const QStringList &groups = {})
{
    // N counts from 1. If groups are given there must be at least one for each row, as they are
    // read by index; with none given, G is empty in each row.
    FrTableDataSet ds;
    ds.setFields({QStringLiteral("N"), QStringLiteral("G")});
    for (int i = 1; i <= count; ++i)
        ds.addRow({i, groups.isEmpty() ? QString() : groups.at(i - 1)});
    return ds;
}

const QString kMaster = QStringLiteral("TfrxMasterData");
// The name has to match the one the tests pass to registerDataSet().
const QString kData = QStringLiteral("DataSetName=\"DS\"");

} // namespace

// Most tests build a small template as XML, attach data sets or callbacks, run prepare() and
// compare the prepared pages, often through layout(). Functions ending in _data fill the table for
// the test of the same name, which Qt Test then runs once per row.
class TestFrEngine : public QObject
{
    Q_OBJECT

private slots:
    void bandLayout_data();
    void bandLayout();
    void masterDetail();
    void documentEventsAndAppend();
    void resolutionOrder();
    void callbackErrorStopsTheRun();
    void scriptChangesStayInTheRun();
    void scriptChangesPerRecord_data();
    void scriptChangesPerRecord();
    void aggregatesInFooter();
    void unsupportedScriptStillPrints();
    void highlights();
    void scriptDrivesTheEngine();
    void scriptChangesABandsDataSet_data();
    void scriptChangesABandsDataSet();
    void samplesPrepareAndExport_data();
    void samplesPrepareAndExport();
};

// rowCount and groups describe the data set DS that bandLayout() registers; a row whose template
// does not use DS passes 0. Expected positions are in millimetres below the top margin.
void TestFrEngine::bandLayout_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("expected");

    // The title stands second in the list and so has the larger Top, yet it prints first: its
    // place comes from the kind of band, and Top orders the bands within the data.
    QTest::newRow("title and data on one page")
        << templ({band(kMaster, "M", 10, "M[DS.\"N\"]", kData), band("TfrxReportTitle", "T", 20, "T")})
        << 3 << QStringList() << 1 << "T@1:0.0 M1@1:20.0 M2@1:30.0 M3@1:40.0";
    // Two records take 200 mm; a third would end at 300, beyond the 277 available.
    QTest::newRow("data overflows to the next page")
        << templ({band(kMaster, "M", 100, "M[DS.\"N\"]", kData)}) << 3 << QStringList() << 2
        << "M1@1:0.0 M2@1:100.0 M3@2:0.0";
    // The footer reserves 20 mm, so data must end by 257. After the 10 mm header two records reach
    // 210, and a third would reach 310. The total is not known while pages are being prepared, so
    // the text keeps a macro between \x01 marks.
    QTest::newRow("page header and footer on every page")
        << templ({band("TfrxPageHeader", "H", 10, "H[Page#]"), band(kMaster, "M", 100, "M[DS.\"N\"]", kData),
                  band("TfrxPageFooter", "F", 20, "F[Page#]/[TotalPages#]")})
        << 3 << QStringList() << 2
        << "H1@1:0.0 M1@1:10.0 M2@1:110.0 F1/\x01TotalPages#\x01@1:257.0 H2@2:0.0 M3@2:10.0 F2/\x01TotalPages#\x01@2:257.0";
    // On the first page the header takes no room either: data begins at 0.0 there, and at 10.0 on
    // the second page.
    QTest::newRow("page header not on the first page")
        << templ({band("TfrxPageHeader", "H", 10, "H", "PrintOnFirstPage=\"False\""),
                  band(kMaster, "M", 130, "M[DS.\"N\"]", kData)})
        << 3 << QStringList() << 2 << "M1@1:0.0 M2@1:130.0 H@2:0.0 M3@2:10.0";
    QTest::newRow("title after header when asked")
        << templ({band("TfrxPageHeader", "H", 10, "H"), band("TfrxReportTitle", "T", 20, "T")}, "TitleBeforeHeader=\"False\"")
        << 0 << QStringList() << 1 << "H@1:0.0 T@1:10.0";
    QTest::newRow("header, footer and summary around the data")
        << templ({band("TfrxHeader", "DH", 5, "DH"), band(kMaster, "M", 10, "M[DS.\"N\"]", kData),
                  band("TfrxFooter", "DF", 5, "DF"), band("TfrxReportSummary", "S", 15, "S")})
        << 2 << QStringList() << 1 << "DH@1:0.0 M1@1:5.0 M2@1:15.0 DF@1:25.0 S@1:30.0";
    // The header and footer belong to the data and vanish with it, while the summary still prints,
    // at the very top.
    QTest::newRow("no data: header and footer stay away")
        << templ({band("TfrxHeader", "DH", 5, "DH"), band(kMaster, "M", 10, "M", kData),
                  band("TfrxFooter", "DF", 5, "DF"), band("TfrxReportSummary", "S", 15, "S")})
        << 0 << QStringList() << 1 << "S@1:0.0";
    // Heights are given in units here, not in millimetres: 10 units are about 2.6 mm and 20 about
    // 5.3.
    QTest::newRow("bands ordered by Top, not by file order")
        << QStringLiteral("<?xml version=\"1.0\"?><TfrxReport><TfrxReportPage Name=\"P\">"
                          "<TfrxFooter Name=\"F\" Top=\"300\" Height=\"10\"><TfrxMemoView Name=\"Fm\" Height=\"10\" Width=\"50\" Text=\"F\"/></TfrxFooter>"
                          "<TfrxMasterData Name=\"M\" Top=\"200\" Height=\"10\" DataSetName=\"DS\"><TfrxMemoView Name=\"Mm\" Height=\"10\" Width=\"50\" Text=\"M\"/></TfrxMasterData>"
                          "<TfrxHeader Name=\"H\" Top=\"100\" Height=\"10\"><TfrxMemoView Name=\"Hm\" Height=\"10\" Width=\"50\" Text=\"H\"/></TfrxHeader>"
                          "</TfrxReportPage></TfrxReport>").toUtf8()
        << 1 << QStringList() << 1 << "H@1:0.0 M@1:2.6 F@1:5.3";
    // The footer of a finished group prints before the header of the next one, and the last group
    // is closed when the data ends. Its text must still show the old group: Ea, although the
    // record that revealed the change has G = b.
    QTest::newRow("groups with footers")
        << templ({band("TfrxGroupHeader", "GH", 5, "G[DS.\"G\"]", "Condition=\"DS.&#34;G&#34;\""),
                  band(kMaster, "M", 10, "M[DS.\"N\"]", kData), band("TfrxGroupFooter", "GF", 5, "E[DS.\"G\"]")})
        << 3 << QStringList{"a", "a", "b"} << 1
        << "Ga@1:0.0 M1@1:5.0 M2@1:15.0 Ea@1:25.0 Gb@1:30.0 M3@1:35.0 Eb@1:45.0";
    // The first group stays on page 1; a break before it would leave an empty page in front.
    QTest::newRow("group header starts new pages")
        << templ({band("TfrxGroupHeader", "GH", 5, "G[DS.\"G\"]", "Condition=\"DS.&#34;G&#34;\" StartNewPage=\"True\""),
                  band(kMaster, "M", 10, "M[DS.\"N\"]", kData)})
        << 3 << QStringList{"a", "b", "b"} << 2 << "Ga@1:0.0 M1@1:5.0 Gb@2:0.0 M2@2:5.0 M3@2:15.0";
    QTest::newRow("StartNewPage on data")
        << templ({band(kMaster, "M", 10, "M[DS.\"N\"]", kData + " StartNewPage=\"True\"")})
        << 3 << QStringList() << 3 << "M1@1:0.0 M2@2:0.0 M3@3:0.0";
    // With no data set, RowCount says how many times the band prints and [Line] counts from 1.
    QTest::newRow("RowCount without a data set")
        << templ({band(kMaster, "M", 10, "L[Line]", "RowCount=\"3\"")}) << 0 << QStringList() << 1
        << "L1@1:0.0 L2@1:10.0 L3@1:20.0";
    QTest::newRow("RowCount 0 prints nothing")
        << templ({band(kMaster, "M", 10, "M", "RowCount=\"0\""), band("TfrxReportTitle", "T", 5, "T")})
        << 0 << QStringList() << 1 << "T@1:0.0";
    // The child follows its parent directly, from 5 to 12 mm. The hidden data band takes no room
    // for its two records, so the summary starts at 12.
    QTest::newRow("invisible band and its child")
        << templ({band("TfrxReportTitle", "T", 5, "T", "Child=\"C\""), band("TfrxChild", "C", 7, "C"),
                  band(kMaster, "M", 10, "M", kData + " Visible=\"False\""), band("TfrxReportSummary", "S", 5, "S")})
        << 2 << QStringList() << 1 << "T@1:0.0 C@1:5.0 S@1:12.0";
    // Two records use 260 mm, and 30 more would pass 277.
    QTest::newRow("summary moves to a new page when it does not fit")
        << templ({band(kMaster, "M", 130, "M[DS.\"N\"]", kData), band("TfrxReportSummary", "S", 30, "S")})
        << 2 << QStringList() << 2 << "M1@1:0.0 M2@1:130.0 S@2:0.0";
    // An object placed directly on the page keeps its own position and does not push the bands:
    // the first record still starts at 0.0, overlapping it.
    QTest::newRow("objects on the page print on every page")
        << templ({QStringLiteral("<TfrxMemoView Name=\"Ins\" Left=\"10\" Top=\"%1\" Width=\"100\" Height=\"10\" Text=\"I\"/>")
                      .arg(mmToUnits(3)),
                  band(kMaster, "M", 150, "M[DS.\"N\"]", kData)})
        << 2 << QStringList() << 2 << "I@1:3.0 M1@1:0.0 I@2:3.0 M2@2:0.0";
    QTest::newRow("footer after each record")
        << templ({band(kMaster, "M", 10, "M[DS.\"N\"]", kData + " FooterAfterEach=\"True\""), band("TfrxFooter", "F", 5, "F")})
        << 2 << QStringList() << 1 << "M1@1:0.0 F@1:10.0 M2@1:15.0 F@1:25.0";
}

void TestFrEngine::bandLayout()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, rowCount);
    QFETCH(QStringList, groups);
    QFETCH(int, pages);
    QFETCH(QString, expected);
    FrReport report;
    // The template is loaded before DS is registered; names are matched up when the report is
    // prepared. The data set is passed by address and must live through prepare().
    QVERIFY2(report.loadFromData(xml), qPrintable(report.errorString()));
    FrTableDataSet ds = rows(rowCount, groups);
    report.registerDataSet(QStringLiteral("DS"), &ds);
    QVERIFY2(report.prepare(), qPrintable(report.errors().join('\n')));
    QCOMPARE(layout(report), expected);
    QCOMPARE(report.preparedPageCount(), pages);
}

// The second master record has no details. PrintIfDetailEmpty keeps it on the page, but no detail
// footer follows it: M2 starts at 25 and the next band, MF, at 35. Of the two footers, the first
// closes the detail band and the second the master.
void TestFrEngine::masterDetail()
{
    // Detail rows follow the master record, as an application's callback data set does.
    FrTableDataSet master = rows(2);
    QList<QStringList> details{{"a", "b"}, {}};
    int index = 0;
    FrCallbackDataSet detail;
    detail.declaredFields = {QStringLiteral("D")};
    // The engine has to rewind the detail set for each master record. The callbacks look up the
    // master's position when they are called, so the same index runs over a different list each
    // time.
    detail.onFirst = [&] { index = 0; };
    detail.onNext = [&] { ++index; };
    detail.onEof = [&] { return index >= details[master.position()].size(); };
    detail.onValue = [&](const QString &f, QVariant &v) {
        // The index is valid only while onEof reports false, as at() does not accept a position
        // past the end.
        if (f == QLatin1String("D"))
            v = details[master.position()].at(index);
    };
    FrReport report;
    QVERIFY(report.loadFromData(templ({band(kMaster, "M", 10, "M[DS.\"N\"]", kData + " PrintIfDetailEmpty=\"True\""),
                                       band("TfrxDetailData", "D", 5, "D[Det.\"D\"]", "DataSetName=\"Det\""),
                                       band("TfrxFooter", "DF", 5, "DF"), band("TfrxFooter", "MF", 5, "MF")})));
    report.registerDataSet(QStringLiteral("DS"), &master);
    // Registered in lower case while the template says Det: data set names are matched without
    // regard to case.
    report.registerDataSet(QStringLiteral("det"), &detail);
    QVERIFY(report.prepare());
    QCOMPARE(layout(report), QStringLiteral("M1@1:0.0 Da@1:10.0 Db@1:15.0 DF@1:20.0 M2@1:25.0 MF@1:35.0"));
}

// prepare(true) starts a new set of pages and prepare(false) adds to the existing one. Each run
// fires its own begin and end handler.
void TestFrEngine::documentEventsAndAppend()
{
    FrReport report;
    QVERIFY(report.loadFromData(templ({band("TfrxReportTitle", "Title", 10, "[Page#] [Page] of [TotalPages#]"),
                                       band("TfrxPageFooter", "Foot", 10, "foot")})));
    QStringList events;
    report.setBeginDocHandler([&] {
        events << QStringLiteral("begin");
        // The application switches bands of the loaded template at document start.
        if (FrComponent *f = report.findObject(QStringLiteral("Foot")))
            f->setVisible(events.size() > 1);
    });
    report.setEndDocHandler([&] { events << QStringLiteral("end"); });
    // Records each name the report asks the application for. The expected list contains none, so
    // the page numbers and the total were resolved without it.
    report.setValueCallback([&](const QString &name, QVariant &) { events << name; });
    QVERIFY(report.prepare(true));
    QVERIFY(report.prepare(false));
    QCOMPARE(report.preparedPageCount(), 2);
    QCOMPARE(events, (QStringList{"begin", "end", "begin", "end"}));
    const auto texts = [&](int page) {
        QStringList t;
        // The footer of the first run is absent from the items altogether, not present with empty
        // text. The total's macro is replaced by N to keep the expected strings readable.
        for (const auto &i : report.preparedPages()[page].items)
            if (i.type == FrPreparedItem::Text)
                t << QString(i.text).replace(totalPagesMacro(), QStringLiteral("N"));
        return t;
    };
    QCOMPARE(texts(0), (QStringList{"1 1 of N"}));
    // Page# goes on counting over appended runs, while Page starts again at 1 in each run.
    QCOMPARE(texts(1), (QStringList{"2 1 of N", "foot"}));
    // The switch stays in the loaded template.
    QVERIFY(report.findObject(QStringLiteral("Foot"))->visible());
    // Starting anew replaces the pages.
    QVERIFY(report.prepare(true));
    QCOMPARE(report.preparedPageCount(), 1);
}

// One memo asks for seven names, several of which have more than one possible source, and the
// printed text shows which source won. A data field and Page# come before the callback, the
// callback before a report variable, and a report variable before a value set by the script. An
// unknown name prints as nothing.
void TestFrEngine::resolutionOrder()
{
    FrReport report;
    QVERIFY(report.loadFromData(
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><TfrxReport ScriptText.Text=\"var S: String;&#13;&#10;begin S := 'script'; Own := 'script'; end.\">"
        "<Variables><item Name=\" Cat\"/><item Name=\"Own\" Value=\"'variable'\"/><item Name=\"Asked\" Value=\"'variable'\"/>"
        "<item Name=\"Expr\" Value=\"1+2\"/></Variables>"
        "<TfrxReportPage Name=\"P\"><TfrxReportTitle Name=\"T\" Height=\"20\">"
        "<TfrxMemoView Name=\"A\" Width=\"500\" Height=\"20\" Text=\"[DS.&#34;F&#34;]|[Page#]|[Asked]|[Own]|[Expr]|[S]|[Unknown]\"/>"
        "</TfrxReportTitle></TfrxReportPage></TfrxReport>"));
    FrTableDataSet ds({QStringLiteral("F")}, {{QStringLiteral("field")}});
    report.registerDataSet(QStringLiteral("DS"), &ds);
    QStringList asked;
    // Offers an answer for the field and for Page# as well, so the test would notice if the
    // callback took precedence over them. Where v is left untouched, the search goes on to the
    // next source.
    report.setValueCallback([&](const QString &name, QVariant &v) {
        asked << name;
        if (name == QLatin1String("Asked") || name == QLatin1String("Page#") || name == QLatin1String("DS.\"F\""))
            v = QStringLiteral("callback");
    });
    report.prepare();
    QCOMPARE(report.preparedPageCount(), 1);
    // Expr has the value 1+2 and prints as 3: variables hold expressions, which is why the text
    // constants above are written inside quotes of their own.
    QCOMPARE(report.preparedPages()[0].items[0].text, QStringLiteral("field|1|callback|variable|3|script|"));
    QVERIFY(!asked.contains(QStringLiteral("Page#")));
    QVERIFY(asked.contains(QStringLiteral("Asked")));
    QVERIFY(asked.contains(QStringLiteral("Unknown")));
}

void TestFrEngine::callbackErrorStopsTheRun()
{
    FrReport report;
    QVERIFY(report.loadFromData(templ({band(kMaster, "M", 100, "[Bad]", "RowCount=\"5\"")})));
    int calls = 0;
    report.setValueCallback([&](const QString &name, QVariant &) {
        // Only requests for Bad are counted, because the increment stands after the name test.
        // With two 100 mm records to a page, the fourth request comes while page 2 is being
        // filled.
        if (name == QLatin1String("Bad") && ++calls == 4)
            throw std::runtime_error("Значение «DiscZLW» не является целым числом");
    });
    bool ended = false;
    report.setEndDocHandler([&] { ended = true; });
    QVERIFY(!report.prepare());
    // The text of the exception becomes the report's error unchanged, read as UTF-8.
    QCOMPARE(report.errors(), QStringList{QStringLiteral("Значение «DiscZLW» не является целым числом")});
    // The end handler runs even after a failed run, so an application can rely on it to clean up.
    QVERIFY(ended);
    QCOMPARE(report.preparedPageCount(), 2); // what was prepared before the error stays
}

// A script handler changes the memo while the report is running. The change is visible on the
// prepared pages, but the loaded template gets its old values back, unlike a change made by the
// application's own begin handler, which documentEventsAndAppend() expects to stay.
void TestFrEngine::scriptChangesStayInTheRun()
{
    FrReport report;
    QVERIFY(report.loadFromData(
        "<?xml version=\"1.0\"?><TfrxReport ScriptText.Text=\"procedure MOnBeforePrint(Sender: TfrxComponent);&#13;&#10;"
        "begin&#13;&#10;  Mm.Visible := &#60;Line&#62; &#60;&#62; 2;&#13;&#10;  Mm.Font.Size := 20;&#13;&#10;end;&#13;&#10;begin end.\">"
        "<TfrxReportPage Name=\"P\"><TfrxMasterData Name=\"M\" Height=\"10\" RowCount=\"3\" OnBeforePrint=\"MOnBeforePrint\">"
        "<TfrxMemoView Name=\"Mm\" Width=\"100\" Height=\"10\" Text=\"[Line]\"/></TfrxMasterData></TfrxReportPage></TfrxReport>"));
    QVERIFY2(report.prepare(), qPrintable(report.errors().join('\n')));
    QStringList texts;
    for (const auto &i : report.preparedPages()[0].items) {
        texts << i.text;
        // Font heights are in pixels at 96 dpi: 20 points are 20 * 96 / 72 = 26.7, rounded to 27.
        // The template's 13 is the same conversion for 10 points.
        QCOMPARE(i.style->font.height, 27);
    }
    // The handler hides the memo for record 2 and must show it again for record 3, so visibility
    // has to be read afresh for each record.
    QCOMPARE(texts, (QStringList{"1", "3"}));
    // The loaded template is as it was.
    QVERIFY(report.findObject(QStringLiteral("Mm"))->visible());
    QCOMPARE(report.findObject(QStringLiteral("Mm"))->font().height, 13);
    QVERIFY(report.warnings().isEmpty());
}

void TestFrEngine::scriptChangesPerRecord_data()
{
    // What the preparation reads of an object once (its text and display format, a band's height,
    // visibility, page break, child, the page footer's height that sets the room left) changes
    // when a handler sets it: the next records print it changed.
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("expected");
    QTest::newRow("memo text") << "if <Line> = 2 then Mm.Text := 'два' else Mm.Text := '[Line]';"
                               << "1@1:0.0 два@1:10.0 3@1:20.0 f@1:267.0";
    // Nothing sets the format back, so a change made at record 2 still holds at record 3, which
    // prints 3.00.
    QTest::newRow("display format")
        << "if <Line> = 2 then begin Mm.DisplayFormat.Kind := 'fkNumeric'; Mm.DisplayFormat.FormatStr := '%2.2f'; end;"
        << "1@1:0.0 2.00@1:10.0 3.00@1:20.0 f@1:267.0";
    // The second record is 20 mm high, so the third starts at 30. The handler doubles the height
    // once, not again for the last record.
    QTest::newRow("band height") << "if <Line> = 2 then M.Height := M.Height * 2;" << "1@1:0.0 2@1:10.0 3@1:30.0 f@1:267.0";
    QTest::newRow("band visible") << "M.Visible := <Line> <> 2;" << "1@1:0.0 3@1:10.0 f@1:267.0";
    QTest::newRow("page break") << "M.StartNewPage := <Line> = 3;" << "1@1:0.0 2@1:10.0 f@1:267.0 3@2:0.0 f@2:267.0";
    // The child stays attached after record 2, so it also follows record 3, at 40.
    QTest::newRow("child band") << "if <Line> = 2 then M.Child := 'C';"
                                << "1@1:0.0 2@1:10.0 ch@1:20.0 3@1:30.0 ch@1:40.0 f@1:267.0";
    // The footer grows from 10 to 250 mm, leaving 277 - 250 = 27 mm for data. Record 2 ends at 20
    // and still fits; record 3 would end at 30 and moves to the next page.
    QTest::newRow("page footer height") << "if <Line> = 2 then PF.Height := PF.Height * 25;"
                                        << "1@1:0.0 2@1:10.0 f@1:27.0 3@2:0.0 f@2:27.0";
}

void TestFrEngine::scriptChangesPerRecord()
{
    QFETCH(QString, handler);
    QFETCH(QString, expected);
    const QString script = QStringLiteral("procedure MOnBeforePrint(Sender: TfrxComponent);\r\nbegin\r\n  %1\r\nend;\r\nbegin end.").arg(handler);
    // The three values go in with one arg() call on purpose. With chained calls, the %2 inside the
    // handler's '%2.2f' would be taken for a placeholder and replaced by a band.
    const QString xml = QStringLiteral("<TfrxReport ScriptText.Text=\"%1\"><TfrxReportPage Name=\"P\">%2%3</TfrxReportPage></TfrxReport>")
                            .arg(QString::fromUtf8(FrWriter::escape(script)),
                                 band(kMaster, "M", 10, "[Line]", "RowCount=\"3\" OnBeforePrint=\"MOnBeforePrint\""),
                                 band("TfrxChild", "C", 10, "ch") + band("TfrxPageFooter", "PF", 10, "f"));
    FrReport report;
    QVERIFY(report.loadFromData(xml.toUtf8()));
    QVERIFY2(report.prepare(), qPrintable(report.errors().join('\n')));
    QCOMPARE(layout(report), expected);
    // A script statement that could not be carried out would be reported as a warning, even where
    // the layout happened to match.
    QVERIFY2(report.warnings().isEmpty(), qPrintable(report.warnings().join('\n')));
}

void TestFrEngine::aggregatesInFooter()
{
    FrReport report;
    QVERIFY(report.loadFromData(templ({band(kMaster, "Master1", 5, "[DS.\"N\"]", kData),
                                       band("TfrxFooter", "F", 5, "[SUM(<DS.\"N\">, Master1)] [COUNT(Master1)] [MAX(<DS.\"N\">)]")})));
    FrTableDataSet ds = rows(4);
    report.registerDataSet(QStringLiteral("DS"), &ds);
    QVERIFY(report.prepare());
    // The footer holds one text with three results: 1 + 2 + 3 + 4 = 10, four records, and a
    // maximum of 4. MAX names no band and still covers the records of the data band.
    QCOMPARE(layout(report), QStringLiteral("1@1:0.0 2@1:5.0 3@1:10.0 4@1:15.0 10 4 4@1:20.0"));
}

// A script in a language the engine does not run costs one warning, not the report. The memo
// prints although the script would have hidden it, which shows that no part of it was executed.
void TestFrEngine::unsupportedScriptStillPrints()
{
    FrReport report;
    QVERIFY(report.loadFromData(
        "<TfrxReport ScriptLanguage=\"C++Script\" ScriptText.Text=\"{ Memo1.Visible = false; }\">"
        "<TfrxReportPage Name=\"P\"><TfrxReportTitle Name=\"T\" Height=\"20\"><TfrxMemoView Name=\"Memo1\" Width=\"50\" Height=\"20\" Text=\"x\"/>"
        "</TfrxReportTitle></TfrxReportPage></TfrxReport>"));
    QStringList warnings;
    report.setWarningHandler([&](const QString &w) { warnings << w; });
    QVERIFY(report.prepare());
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.first().contains(QStringLiteral("C++Script")));
    QCOMPARE(report.preparedPages()[0].items.size(), 1);
}

// Two ways of writing a highlight, side by side. Old uses a single condition on the line number,
// where a non-zero result counts as true, so it applies to records 1 and 3. New tests the memo's
// own value and applies to records 2 and 3.
void TestFrEngine::highlights()
{
    FrReport report;
    QVERIFY(report.loadFromData(
        "<TfrxReport><TfrxReportPage Name=\"P\"><TfrxMasterData Name=\"M\" Height=\"10\" RowCount=\"3\">"
        "<TfrxMemoView Name=\"Old\" Width=\"50\" Height=\"10\" Text=\"[Line]\" Highlight.Condition=\"&#60;Line&#62; mod 2\""
        " Highlight.Color=\"255\" Highlight.Font.Style=\"1\"/>"
        "<TfrxMemoView Name=\"New\" Left=\"60\" Width=\"50\" Height=\"10\" Text=\"[Line]\"><Highlights>"
        "<item Condition=\"Value &#62; 1\" Font.Color=\"255\" ApplyFill=\"False\" Fill.BackColor=\"65280\"/></Highlights></TfrxMemoView>"
        "</TfrxMasterData></TfrxReportPage></TfrxReport>"));
    QVERIFY2(report.prepare(), qPrintable(report.errors().join('\n')));
    QStringList seen;
    // Each entry reads text, fill, font style, font colour. For New the fill must stay "-" even
    // when the condition holds, because ApplyFill is False and its BackColor is to be ignored.
    for (const auto &i : report.preparedPages()[0].items)
        seen << QStringLiteral("%1:%2:%3:%4").arg(i.text).arg(i.style->fill.back == QColor(Qt::red) ? "red" : "-")
                    .arg(i.style->font.style).arg(i.style->font.color == QColor(Qt::red) ? "red" : "-");
    QCOMPARE(seen, (QStringList{"1:red:1:-", "1:-:0:-", "2:-:0:-", "2:-:0:red", "3:red:1:-", "3:-:0:red"}));
}

void TestFrEngine::scriptDrivesTheEngine()
{
    // A title's handler leaves room, prints a free child band beside, says how much is used,
    // starts a new page and prints the child again there.
    const QString script = QStringLiteral(
        "procedure TOnAfterPrint(Sender: TfrxComponent);\r\n"
        "begin\r\n"
        "  ShowMessage(IntToStr(Round(Engine.PageHeight - Engine.FreeSpace)) + ' ' + IntToStr(Round(Engine.CurY)));\r\n"
        "  Engine.CurY := Engine.CurY + 20;\r\n"
        "  Engine.CurX := 100;\r\n"
        "  Engine.ShowBand(C);\r\n"
        "  Engine.CurX := 0;\r\n"
        "  Engine.NewPage;\r\n"
        "  Engine.ShowBand(C);\r\n"
        "end;\r\n\r\nbegin\r\nend.");
    const QByteArray xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><TfrxReport ScriptText.Text=\"%1\">"
        "<TfrxReportPage Name=\"Page1\">"
        "<TfrxReportTitle Name=\"T\" Height=\"40\" Width=\"718\" OnAfterPrint=\"TOnAfterPrint\">"
        "<TfrxMemoView Name=\"Tm\" Width=\"100\" Height=\"20\" Text=\"T\"/></TfrxReportTitle>"
        "<TfrxChild Name=\"C\" Top=\"100\" Height=\"10\" Width=\"718\">"
        "<TfrxMemoView Name=\"Cm\" Width=\"100\" Height=\"10\" Text=\"C\"/></TfrxChild>"
        "</TfrxReportPage></TfrxReport>").arg(QString::fromUtf8(FrWriter::escape(script))).toUtf8();
    FrReport report;
    QVERIFY(report.loadFromData(xml));
    QVERIFY2(report.prepare(), qPrintable(report.errors().join('\n')));
    // Script positions are in units, not millimetres. After the 40-unit title both the space used
    // and CurY are 40. With no message handler set, the message is kept as a warning with a
    // prefix.
    QCOMPARE(report.warnings(), QStringList{QStringLiteral("Сообщение сценария: 40 40")});
    QCOMPARE(report.preparedPageCount(), 2);
    const double m = mmToUnits(10);
    QStringList got;
    // Moving CurY from 40 to 60 and CurX to 100 puts the first child at 100,60. NewPage takes CurY
    // back to the top, so the second one, with CurX at 0, lands at 0,0. No band names C as its
    // child, so it prints only when the script asks for it.
    for (int p = 0; p < 2; ++p)
        for (const FrPreparedItem &item : report.preparedPages()[p].items)
            got << QStringLiteral("%1@%2:%3,%4").arg(item.text).arg(p + 1).arg(qRound(item.rect.left() - m)).arg(qRound(item.rect.top() - m));
    QCOMPARE(got, (QStringList{"T@1:0,0", "C@1:100,60", "C@2:0,0"}));

    // With a window, the message goes to it instead.
    QStringList shown;
    report.setMessageHandler([&](const QString &text) { shown << text; });
    QVERIFY(report.prepare());
    QCOMPARE(shown, QStringList{QStringLiteral("40 40")});
    QCOMPARE(report.warnings().size(), 1);   // the first run's, no new one
}

// The assigned text is placed in the script as it stands: Other without quotes means the data set
// object, and with quotes its name. Registered sets have two and five rows, so the number of
// printed rows tells which one the band used.
void TestFrEngine::scriptChangesABandsDataSet_data()
{
    QTest::addColumn<QString>("assigned");
    QTest::addColumn<int>("rowsPrinted");
    QTest::addColumn<bool>("error");
    QTest::newRow("data set") << "Other" << 5 << false;
    QTest::newRow("its name") << "'Other'" << 5 << false;
    QTest::newRow("the same") << "M.DataSet" << 2 << false;
    QTest::newRow("unknown") << "'Nothing'" << 2 << true;
}

void TestFrEngine::scriptChangesABandsDataSet()
{
    // The start of the report reads which data set the band is bound to and binds it to another
    // one by name; a name the report does not know is a script error and the band keeps its own.
    QFETCH(QString, assigned);
    QFETCH(int, rowsPrinted);
    QFETCH(bool, error);
    const QString script = QStringLiteral(
        "begin\r\n"
        "  ShowMessage(M.DataSet.UserName);\r\n"
        "  M.DataSet := %1;\r\n"
        "end.").arg(assigned);
    const QByteArray xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><TfrxReport ScriptText.Text=\"%1\">"
        "<TfrxReportPage Name=\"Page1\"><TfrxMasterData Name=\"M\" Height=\"10\" Width=\"718\" DataSet=\"Report.DS\">"
        "<TfrxMemoView Name=\"Mm\" Width=\"100\" Height=\"10\" Text=\"[N]\"/></TfrxMasterData>"
        "</TfrxReportPage></TfrxReport>").arg(QString::fromUtf8(FrWriter::escape(script))).toUtf8();
    FrTableDataSet two = rows(2), five = rows(5);
    FrReport report;
    report.registerDataSet(QStringLiteral("DS"), &two);
    report.registerDataSet(QStringLiteral("Other"), &five);
    QVERIFY(report.loadFromData(xml));
    // A failed assignment does not fail the run: prepare() still succeeds, and the error is found
    // among the warnings, after the message.
    QVERIFY(report.prepare());
    const QStringList w = report.warnings();
    QCOMPARE(w.value(0), QStringLiteral("Сообщение сценария: DS"));
    QCOMPARE(w.size(), error ? 2 : 1);
    if (error)
        QVERIFY2(w.at(1).contains(QStringLiteral("M.DataSet")), qPrintable(w.at(1)));
    // The band holds one memo and ten-unit rows all fit on the first page, so its items count the
    // records printed.
    QCOMPARE(report.preparedPages()[0].items.size(), rowsPrinted);
}

void TestFrEngine::samplesPrepareAndExport_data()
{
    QTest::addColumn<QString>("path");
    const QStringList samples = SampleFiles();
    // Without samples, one row with an empty path is added so that the test itself runs and can
    // report why it is skipped.
    if (samples.isEmpty())
        QTest::newRow("samples") << QString();
    for (const QString &f : samples)
        QTest::newRow(qPrintable(f.left(2))) << SamplePath(f);
}

void TestFrEngine::samplesPrepareAndExport()
{
    QFETCH(QString, path);
    if (path.isEmpty())
        QSKIP(OSTREL_SAMPLES_ABSENT_REASON);
    QTemporaryDir tmp;
    FrReport report;
    QVERIFY(report.load(path));
    report.prepare();
    // The errors are checked instead of the result of prepare(), so a failure shows their text. No
    // data sets are registered, so each sample has to get through without any data.
    QVERIFY2(report.errors().isEmpty(), qPrintable(report.errors().join('\n')));
    QVERIFY(report.preparedPageCount() >= 1);
    const QString pdf = tmp.filePath(QStringLiteral("out.pdf"));
    QString error;
    QVERIFY2(report.exportPdf(pdf, &error), qPrintable(error));
    // A low bound that catches an empty or cut-off file; it says nothing about what the pages look
    // like.
    QVERIFY(QFileInfo(pdf).size() > 500);
}

QTEST_MAIN(TestFrEngine)
#include "tst_frengine.moc"
