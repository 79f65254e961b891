// Layout features of the format: keeping bands together, suppressed repeats, details that must
// not be empty, pages that go on, page and band columns, overlays, endless pages.
#include "report/engine/FrReport.h"
#include "report/engine/FrTableDataSet.h"
#include "report/model/FrUnits.h"
#include "report/model/FrValues.h"
#include "report/model/FrWriter.h"

#include <QtTest>
#include <cmath>

using namespace fr;

namespace {

// A band with one memo as high as the band; heights in millimetres, ordered by their place in the list.
QString band(const QString &cls, const QString &name, double heightMm, const QString &text,
             const QString &attrs = QString(), const QString &memoAttrs = QString())
{
    // The counter is shared by the whole run and never reset, so a band built later gets a larger
    // Top. Braced lists are evaluated left to right, which is what makes the place in a list
    // decide the order; a band built earlier and stored in a variable keeps its lower Top wherever
    // it is listed.
    static int order = 0;
    ++order;
    const QString h = formatNumber(mmToUnits(heightMm));
    // The seven strings go into one arg() call, so they are filled in a single pass and a percent
    // sign in one of them is not taken for a place marker. The memo is named after its band with
    // an "m" added. Text is escaped here, but attrs and memoAttrs go in raw, so quotes inside an
    // attribute value must be written as &#34; by the caller.
    return QStringLiteral("<%1 Name=\"%2\" Height=\"%3\" Top=\"%4\" Width=\"340\" %5>"
                          "<TfrxMemoView Name=\"%2m\" Width=\"300\" Height=\"%3\" Text=\"%6\" %7/></%1>")
        .arg(cls, name, h, QString::number(order * 100), attrs, QString::fromUtf8(FrWriter::escape(text)), memoAttrs);
}

// Attributes go in raw. A template with several pages must pass a name of its own for the second
// one, since the default is the same for each call.
QString page(const QStringList &bands, const QString &attrs = QString(), const QString &name = QStringLiteral("Page1"))
{
    return QStringLiteral("<TfrxReportPage Name=\"%1\" %2>%3</TfrxReportPage>").arg(name, attrs, bands.join(QString()));
}

// rootAttrs lands on the root element; the overlay rows use it to carry ScriptText.Text.
QByteArray templ(const QStringList &pages, const QString &rootAttrs = QString())
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><TfrxReport %1>%2</TfrxReport>")
        .arg(rootAttrs, pages.join(QString()))
        .toUtf8();
}

QByteArray onePage(const QStringList &bands, const QString &pageAttrs = QString())
{
    return templ({page(bands, pageAttrs)});
}

// "text@page:top" for every text printed, top in mm from the top margin (10 mm); with x, "text@page:left,top".
QString layout(const FrReport &report, bool withX)
{
    // Empty texts are left out below, so a suppressed memo or a header with no text leaves no
    // entry, though its band still pushes the following ones down.
    QStringList out;
    for (int p = 0; p < report.preparedPages().size(); ++p)
        for (const FrPreparedItem &item : report.preparedPages()[p].items)
            if (item.type == FrPreparedItem::Text && !item.text.isEmpty()) {
                // Rounded to tenths, and never "-0.0".
                const auto mm = [](double units) { return QString::number(std::round((unitsToMm(units) - 10) * 10) / 10 + 0.0, 'f', 1); };
                // The lambda takes 10 mm off both left and top, so the result is right only for
                // pages with 10 mm margins. alignInBand sets its margins to 0 and reads the
                // rectangles directly instead.
                const QString top = mm(item.rect.top());
                // The arg() calls are chained and each one scans the result of the one before, so
                // a text under test must not contain something like %2. Pages are counted from 1
                // here.
                out << (withX ? QStringLiteral("%1@%2:%3,%4").arg(item.text).arg(p + 1).arg(mm(item.rect.left()), top)
                              : QStringLiteral("%1@%2:%3").arg(item.text).arg(p + 1).arg(top));
            }
    return out.join(QLatin1Char(' '));
}

const QString kMaster = QStringLiteral("TfrxMasterData");
// A ready-made attribute string; rows append further attributes to it, each beginning with a
// space.
const QString kData = QStringLiteral("DataSetName=\"DS\"");
// Prints M1, M2 and so on from field N. The plain quotes are fine here because band() escapes its
// text.
const QString kRow = QStringLiteral("M[DS.\"N\"]");

void columns()
{
    // The order of these columns is the order in which every row streams its values, and the names
    // and types must match the QFETCH lines in check().
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("expected");
}

// Prepares with DS (rows N and G), Det (two rows) and Empty (none); compares the layout.
void check(bool withX = false)
{
    QFETCH(QByteArray, xml);
    QFETCH(int, rowCount);
    QFETCH(QStringList, groups);
    QFETCH(int, pages);
    QFETCH(QString, expected);
    // The data sets are declared before the report, which is handed their addresses, so they are
    // destroyed after it.
    FrTableDataSet ds;
    ds.setFields({QStringLiteral("N"), QStringLiteral("G")});
    // N counts from 1. value() gives an empty string past the end of the list, so rows that don't
    // care about G can pass an empty QStringList.
    for (int i = 1; i <= rowCount; ++i)
        ds.addRow({i, groups.value(i - 1)});
    FrTableDataSet det({QStringLiteral("D")}, {{QStringLiteral("x")}, {QStringLiteral("y")}});
    FrTableDataSet empty({QStringLiteral("D")}, {});
    FrReport report;
    // On failure the QVERIFY2 and QCOMPARE macros return from check() itself, not from the slot.
    // The slots do nothing after calling it, so that is enough to end the row.
    QVERIFY2(report.loadFromData(xml), qPrintable(report.errorString()));
    report.registerDataSet(QStringLiteral("DS"), &ds);
    report.registerDataSet(QStringLiteral("Det"), &det);
    report.registerDataSet(QStringLiteral("Empty"), &empty);
    QVERIFY2(report.prepare(), qPrintable(report.errors().join('\n')));
    // Compared before the page count, so that a wrong layout is reported with its full text rather
    // than just as two differing numbers.
    QCOMPARE(layout(report, withX), expected);
    QCOMPARE(report.preparedPageCount(), pages);
    // A warning fails the row even when the layout matches, so templates in the tables must load
    // and prepare without any.
    QVERIFY2(report.warnings().isEmpty(), qPrintable(report.warnings().join('\n')));
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data: that one fills the table,
// then the slot runs once per row. The table-driven slots hand over to check(); endlessHeight and
// alignInBand have no table and build their own report.
class TestFrLayoutFeatures : public QObject
{
    Q_OBJECT

private slots:
    void keepTogether_data();
    void keepTogether() { check(); }
    void keepChild_data();
    void keepChild() { check(); }
    void keepHeaderAndFooter_data();
    void keepHeaderAndFooter() { check(); }
    void suppressRepeated_data();
    void suppressRepeated() { check(); }
    void printIfDetailEmpty_data();
    void printIfDetailEmpty() { check(); }
    void printOnPreviousPage_data();
    void printOnPreviousPage() { check(); }
    void pageColumns_data();
    // The column tests pass true because left positions tell one column from the next.
    void pageColumns() { check(true); }
    void bandColumns_data();
    void bandColumns() { check(true); }
    void overlayVisible_data();
    void overlayVisible() { check(); }
    void endlessHeight();
    void alignInBand();
};

// The printable height is 277 mm; a tall title leaves little room below it.
void TestFrLayoutFeatures::keepTogether_data()
{
    columns();
    const QStringList abc{"a", "a", "a", "b"};
    // Header at 250 and two records end at 275; a third would end at 285, past 277, so the group
    // breaks there.
    QTest::newRow("a group splits without it")
        << onePage({band("TfrxReportTitle", "T", 250, "T"), band("TfrxGroupHeader", "GH", 5, "G[DS.\"G\"]", "Condition=\"DS.&#34;G&#34;\""),
                    band(kMaster, "M", 10, kRow, kData)})
        << 4 << abc << 2 << "T@1:0.0 Ga@1:250.0 M1@1:255.0 M2@1:265.0 M3@2:0.0 Gb@2:10.0 M4@2:15.0";
    // Group a needs 5 + 3 × 10 = 35 mm but has 27 left, so it moves as a whole, header included.
    // Group b then follows it directly at 35.
    QTest::newRow("a group kept together starts on the next page")
        << onePage({band("TfrxReportTitle", "T", 250, "T"),
                    band("TfrxGroupHeader", "GH", 5, "G[DS.\"G\"]", "Condition=\"DS.&#34;G&#34;\" KeepTogether=\"True\""),
                    band(kMaster, "M", 10, kRow, kData)})
        << 4 << abc << 2 << "T@1:0.0 Ga@2:0.0 M1@2:5.0 M2@2:15.0 M3@2:25.0 Gb@2:35.0 M4@2:40.0";
    // From 200 the same 35 mm end at 235, so keeping together must not cause a page break.
    QTest::newRow("a group that fits stays")
        << onePage({band("TfrxReportTitle", "T", 200, "T"),
                    band("TfrxGroupHeader", "GH", 5, "G[DS.\"G\"]", "Condition=\"DS.&#34;G&#34;\" KeepTogether=\"True\""),
                    band(kMaster, "M", 10, kRow, kData)})
        << 4 << abc << 1 << "T@1:0.0 Ga@1:200.0 M1@1:205.0 M2@1:215.0 M3@1:225.0 Gb@1:235.0 M4@1:240.0";
    // A master and its two details need 30 mm, more than the 27 left under the title. M2 follows
    // on the same page because its 30 mm fit below the first record.
    QTest::newRow("a record kept with its details")
        << onePage({band("TfrxReportTitle", "T", 250, "T"), band(kMaster, "M", 10, kRow, kData + " KeepTogether=\"True\""),
                    band("TfrxDetailData", "D", 10, "D[Det.\"D\"]", "DataSetName=\"Det\"")})
        << 2 << QStringList() << 2 << "T@1:0.0 M1@2:0.0 Dx@2:10.0 Dy@2:20.0 M2@2:30.0 Dx@2:40.0 Dy@2:50.0";
    // M1 and Dx end at 270; Dy would end at 280 and goes over alone.
    QTest::newRow("details split without it")
        << onePage({band("TfrxReportTitle", "T", 250, "T"), band(kMaster, "M", 10, kRow, kData),
                    band("TfrxDetailData", "D", 10, "D[Det.\"D\"]", "DataSetName=\"Det\"")})
        << 1 << QStringList() << 2 << "T@1:0.0 M1@1:250.0 Dx@1:260.0 Dy@2:0.0";
    // The group is 305 mm high and fits no page. It leaves the title's page once, then breaks
    // normally: M2 ends at 205 and M3 would end at 305. Moving it again at every page start would
    // never end. The header is not repeated on page 3.
    QTest::newRow("taller than a page: moved once, then split")
        << onePage({band("TfrxReportTitle", "T", 100, "T"),
                    band("TfrxGroupHeader", "GH", 5, "G[DS.\"G\"]", "Condition=\"DS.&#34;G&#34;\" KeepTogether=\"True\""),
                    band(kMaster, "M", 100, kRow, kData)})
        << 3 << QStringList{"a", "a", "a"} << 3 << "T@1:0.0 Ga@2:0.0 M1@2:5.0 M2@2:105.0 M3@3:0.0";
}

void TestFrLayoutFeatures::keepChild_data()
{
    columns();
    // The master ends at 270, and the child would end at 280.
    QTest::newRow("the child goes alone without it")
        << onePage({band("TfrxReportTitle", "T", 260, "T"), band(kMaster, "M", 10, kRow, kData + " Child=\"C\""),
                    band("TfrxChild", "C", 10, "C")})
        << 1 << QStringList() << 2 << "T@1:0.0 M1@1:260.0 C@2:0.0";
    // Master and child are weighed as one 20 mm block against the 17 mm left.
    QTest::newRow("KeepChild takes the band along")
        << onePage({band("TfrxReportTitle", "T", 260, "T"), band(kMaster, "M", 10, kRow, kData + " Child=\"C\" KeepChild=\"True\""),
                    band("TfrxChild", "C", 10, "C")})
        << 1 << QStringList() << 2 << "T@1:0.0 M1@2:0.0 C@2:10.0";
}

void TestFrLayoutFeatures::keepHeaderAndFooter_data()
{
    columns();
    // The header ends at 270 and still fits; the first record would end at 280, leaving the header
    // with nothing under it.
    QTest::newRow("header alone at the bottom without KeepHeader")
        << onePage({band("TfrxReportTitle", "T", 265, "T"), band("TfrxHeader", "H", 5, "H"), band(kMaster, "M", 10, kRow, kData)})
        << 2 << QStringList() << 2 << "T@1:0.0 H@1:265.0 M1@2:0.0 M2@2:10.0";
    // Header and first record need 15 mm and have 12, so both move. The second record is not part
    // of the block.
    QTest::newRow("KeepHeader moves it with the first record")
        << onePage({band("TfrxReportTitle", "T", 265, "T"), band("TfrxHeader", "H", 5, "H"),
                    band(kMaster, "M", 10, kRow, kData + " KeepHeader=\"True\"")})
        << 2 << QStringList() << 2 << "T@1:0.0 H@2:0.0 M1@2:5.0 M2@2:15.0";
    // The records end at 270 and the footer would end at 280.
    QTest::newRow("footer alone on the next page without KeepFooter")
        << onePage({band("TfrxReportTitle", "T", 250, "T"), band(kMaster, "M", 10, kRow, kData), band("TfrxFooter", "F", 10, "F")})
        << 2 << QStringList() << 2 << "T@1:0.0 M1@1:250.0 M2@1:260.0 F@2:0.0";
    // From 260, the last record and the footer need 20 mm and have 17. M1 stays on page 1: the
    // footer holds on to the last record, not to the whole run of data.
    QTest::newRow("KeepFooter takes the last record along")
        << onePage({band("TfrxReportTitle", "T", 250, "T"), band(kMaster, "M", 10, kRow, kData + " KeepFooter=\"True\""),
                    band("TfrxFooter", "F", 10, "F")})
        << 2 << QStringList() << 2 << "T@1:0.0 M1@1:250.0 M2@2:0.0 F@2:10.0";
}

void TestFrLayoutFeatures::suppressRepeated_data()
{
    columns();
    const QString suppress = QStringLiteral("SuppressRepeated=\"True\"");
    // Repeated rows still take their 10 mm, so b appears at 20 and not at 10. The last a prints
    // again because the comparison is with the row just before, not with values seen earlier.
    QTest::newRow("a repeated value shows once")
        << onePage({band(kMaster, "M", 10, "[DS.\"G\"]", kData, suppress)}) << 5 << QStringList{"a", "a", "b", "b", "a"} << 1
        << "a@1:0.0 b@1:20.0 a@1:40.0";
    QTest::newRow("without it every value shows")
        << onePage({band(kMaster, "M", 10, "[DS.\"G\"]", kData)}) << 3 << QStringList{"a", "a", "b"} << 1
        << "a@1:0.0 a@1:10.0 b@1:20.0";
    // Two 100 mm rows fit a page. The second is blank, while the third shows its value at the top
    // of page 2 although it is unchanged.
    QTest::newRow("a new page shows it again")
        << onePage({band(kMaster, "M", 100, "[DS.\"G\"]", kData, suppress)}) << 3 << QStringList{"a", "a", "a"} << 2
        << "a@1:0.0 a@2:0.0";
    // N div 3 gives 0, 0, 1, 1 for the four rows, so the group changes at the third. Each header
    // takes 5 mm but has no text: the rows start at 5 and 15, the second header at 25 and its
    // first row at 30.
    QTest::newRow("a new group shows it again")
        << onePage({band("TfrxGroupHeader", "GH", 5, "", "Condition=\"DS.&#34;N&#34; div 3\""), band(kMaster, "M", 10, "[DS.\"G\"]", kData, suppress)})
        << 4 << QStringList{"a", "a", "a", "a"} << 1 << "a@1:5.0 a@1:30.0";
}

void TestFrLayoutFeatures::printIfDetailEmpty_data()
{
    columns();
    // The summary at 0.0 shows that the omitted masters take up no room either.
    QTest::newRow("an empty detail leaves its master out")
        << onePage({band(kMaster, "M", 10, kRow, kData), band("TfrxDetailData", "D", 5, "D", "DataSetName=\"Empty\""),
                    band("TfrxReportSummary", "S", 5, "S")})
        << 2 << QStringList() << 1 << "S@1:0.0";
    // The second master follows at 10, so the empty detail adds no height.
    QTest::newRow("PrintIfDetailEmpty prints it")
        << onePage({band(kMaster, "M", 10, kRow, kData + " PrintIfDetailEmpty=\"True\""), band("TfrxDetailData", "D", 5, "D", "DataSetName=\"Empty\"")})
        << 2 << QStringList() << 1 << "M1@1:0.0 M2@1:10.0";
    QTest::newRow("a detail with rows prints")
        << onePage({band(kMaster, "M", 10, kRow, kData), band("TfrxDetailData", "D", 5, "D[Det.\"D\"]", "DataSetName=\"Det\"")})
        << 1 << QStringList() << 1 << "M1@1:0.0 Dx@1:10.0 Dy@1:15.0";
    // Being left out depends on having a detail band that is empty; a master with no detail band
    // at all must print.
    QTest::newRow("a master without details prints")
        << onePage({band(kMaster, "M", 10, kRow, kData)}) << 1 << QStringList() << 1 << "M1@1:0.0";
}

void TestFrLayoutFeatures::printOnPreviousPage_data()
{
    columns();
    // Shared by the first two rows: title and two records end at 40 mm.
    const QString first = page({band("TfrxReportTitle", "T1", 20, "T1"), band(kMaster, "M", 10, kRow, kData)});
    QTest::newRow("a report page starts a sheet of its own")
        << templ({first, page({band("TfrxReportTitle", "T2", 20, "T2")}, QString(), QStringLiteral("Page2"))})
        << 2 << QStringList() << 2 << "T1@1:0.0 M1@1:20.0 M2@1:30.0 T2@2:0.0";
    // The second page's title takes 40 to 60 and R1 60 to 260. R2 would end at 460 and starts a
    // fresh sheet at the top. The band has no data set: RowCount drives it and Line numbers its
    // rows.
    QTest::newRow("PrintOnPreviousPage goes on below")
        << templ({first, page({band("TfrxReportTitle", "T2", 20, "T2"), band("TfrxMasterData", "R", 200, "R[Line]", "RowCount=\"2\"")},
                              "PrintOnPreviousPage=\"True\"", QStringLiteral("Page2"))})
        << 2 << QStringList() << 2 << "T1@1:0.0 M1@1:20.0 M2@1:30.0 T2@1:40.0 R1@1:60.0 R2@2:0.0";
    // With no sheet before it, the attribute must still lead to one page starting at 0.0.
    QTest::newRow("the first page has nothing to go on")
        << templ({page({band("TfrxReportTitle", "T3", 20, "T3")}, "PrintOnPreviousPage=\"True\"")}) << 0 << QStringList() << 1 << "T3@1:0.0";
}

// Columns 95 mm wide; bands are as wide as a column.
void TestFrLayoutFeatures::pageColumns_data()
{
    columns();
    // The page header prints once per page, the column header and footer once per column. The
    // second column therefore starts at 10, below the page header, and not at 0.
    const QStringList bands{band("TfrxPageHeader", "PH", 10, "PH"), band("TfrxColumnHeader", "CH", 5, "CH"),
                            band(kMaster, "M", 100, kRow, kData), band("TfrxColumnFooter", "CF", 5, "CF")};
    // In each column the header ends at 15 and two records at 215; a third would end at 315. The
    // footer sits right under the last record, so in the half-filled column on page 2 it is at 115
    // and not at the bottom. ColumnWidth on a page is in millimetres.
    QTest::newRow("records fill a column, then the next, then a new page")
        << onePage(bands, "Columns=\"2\" ColumnWidth=\"95\"") << 5 << QStringList() << 2
        << "PH@1:0.0,0.0 CH@1:0.0,10.0 M1@1:0.0,15.0 M2@1:0.0,115.0 CF@1:0.0,215.0 CH@1:95.0,10.0 M3@1:95.0,15.0 "
           "M4@1:95.0,115.0 CF@1:95.0,215.0 PH@2:0.0,0.0 CH@2:0.0,10.0 M5@2:0.0,15.0 CF@2:0.0,115.0";
    // The lines of ColumnPositions.Text are left offsets in millimetres. The second column starts
    // at 100 although the width of 80 would put it elsewhere.
    QTest::newRow("ColumnPositions place them")
        << onePage({band(kMaster, "M", 150, kRow, kData)}, "Columns=\"2\" ColumnWidth=\"80\" ColumnPositions.Text=\"5&#13;&#10;100\"")
        << 3 << QStringList() << 2 << "M1@1:5.0,0.0 M2@1:100.0,0.0 M3@2:5.0,0.0";
    // Group b needs 205 mm and the first column has 277 − 105 = 172 left. The next column is tried
    // before a new page, so everything stays on page 1.
    QTest::newRow("a group kept together moves to the next column")
        << onePage({band("TfrxGroupHeader", "GH", 5, "G[DS.\"G\"]", "Condition=\"DS.&#34;G&#34;\" KeepTogether=\"True\""),
                    band(kMaster, "M", 100, kRow, kData)},
                   "Columns=\"2\" ColumnWidth=\"95\"")
        << 3 << QStringList{"a", "b", "b"} << 1
        << "Ga@1:0.0,0.0 M1@1:0.0,5.0 Gb@1:95.0,0.0 M2@1:95.0,5.0 M3@1:95.0,105.0";
    // With Columns at 1 the second record, which no longer fits, goes to a new page at the left
    // edge.
    QTest::newRow("one column is no columns")
        << onePage({band(kMaster, "M", 150, kRow, kData)}, "Columns=\"1\" ColumnWidth=\"210\" ColumnPositions.Text=\"0\"")
        << 2 << QStringList() << 2 << "M1@1:0.0,0.0 M2@2:0.0,0.0";
}

void TestFrLayoutFeatures::bandColumns_data()
{
    columns();
    // Unlike a page's ColumnWidth, the ColumnWidth and ColumnGap of a band are in report units,
    // hence the conversion.
    const QString w = formatNumber(mmToUnits(60));
    const QString g = formatNumber(mmToUnits(5));
    // Width and gap put the columns 65 mm apart, at 0, 65 and 130. Seven records make three rows,
    // the last holding one record, and the footer comes below that whole row at 30.
    QTest::newRow("records across, then down")
        << onePage({band(kMaster, "M", 10, kRow, kData + QStringLiteral(" Columns=\"3\" ColumnWidth=\"%1\" ColumnGap=\"%2\"").arg(w, g)),
                    band("TfrxFooter", "F", 5, "F")})
        << 7 << QStringList() << 1
        << "M1@1:0.0,0.0 M2@1:65.0,0.0 M3@1:130.0,0.0 M4@1:0.0,10.0 M5@1:65.0,10.0 M6@1:130.0,10.0 M7@1:0.0,20.0 F@1:0.0,30.0";
    // Without a gap the columns are 60 mm apart. Two rows of 100 mm fit; a third would end at 300,
    // so M5 and M6 go over together.
    QTest::newRow("rows break to the next page")
        << onePage({band(kMaster, "M", 100, kRow, kData + QStringLiteral(" Columns=\"2\" ColumnWidth=\"%1\"").arg(w))})
        << 6 << QStringList() << 2
        << "M1@1:0.0,0.0 M2@1:60.0,0.0 M3@1:0.0,100.0 M4@1:60.0,100.0 M5@2:0.0,0.0 M6@2:60.0,0.0";
}

void TestFrLayoutFeatures::overlayVisible_data()
{
    columns();
    // Built once and used by every row, so its Top is lower than that of the overlays listed in
    // front of it.
    const QString data = band(kMaster, "M", 150, kRow, kData);
    // The overlay takes no room: the data starts at 0.0, the same height as the overlay itself.
    QTest::newRow("on every page")
        << onePage({band("TfrxOverlay", "O", 20, "O"), data}) << 2 << QStringList() << 2 << "O@1:0.0 M1@1:0.0 O@2:0.0 M2@2:0.0";
    QTest::newRow("Visible False in the file")
        << onePage({band("TfrxOverlay", "O", 20, "O", "Visible=\"False\""), data}) << 2 << QStringList() << 2 << "M1@1:0.0 M2@2:0.0";
    // Visible is set in the script's main block, not in a handler, and has to hold for both pages.
    QTest::newRow("hidden by the script")
        << templ({page({band("TfrxOverlay", "O", 20, "O"), data})}, "ScriptText.Text=\"begin O.Visible := False; end.\"")
        << 2 << QStringList() << 2 << "M1@1:0.0 M2@2:0.0";
    // The handler sets Visible again for each page: Page# = 1 is true on the first and false on
    // the second. The new value must already count for the print it was called for, or the overlay
    // would still show on page 2. Angle brackets and line breaks are written as character
    // references because the script sits in an attribute.
    QTest::newRow("hidden from the second page on by its own handler")
        << templ({page({band("TfrxOverlay", "O", 20, "O", "OnBeforePrint=\"OOnBeforePrint\""), data})},
                 "ScriptText.Text=\"procedure OOnBeforePrint(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;  O.Visible := &#60;Page#&#62; = 1;&#13;&#10;end;&#13;&#10;begin end.\"")
        << 2 << QStringList() << 2 << "O@1:0.0 M1@1:0.0 M2@2:0.0";
}

void TestFrLayoutFeatures::endlessHeight()
{
    // One sheet as long as what it holds, the page footer right below the data.
    FrTableDataSet ds({QStringLiteral("N")}, {{1}, {2}, {3}, {4}, {5}});
    FrReport report;
    // The five records alone are 500 mm high, so on a page of fixed height they would break.
    QVERIFY(report.loadFromData(onePage({band("TfrxPageHeader", "H", 10, "H"), band(kMaster, "M", 100, kRow, kData),
                                         band("TfrxColumnFooter", "C", 5, "C"), band("TfrxPageFooter", "F", 20, "F[Page#]")},
                                        "EndlessHeight=\"True\"")));
    report.registerDataSet(QStringLiteral("DS"), &ds);
    QVERIFY(report.prepare());
    QCOMPARE(report.preparedPageCount(), 1);
    QCOMPARE(layout(report, false), QStringLiteral("H@1:0.0 M1@1:10.0 M2@1:110.0 M3@1:210.0 M4@1:310.0 M5@1:410.0 C@1:510.0 F1@1:515.0"));
    // The bands add up to 10 + 500 + 5 + 20 = 535 mm, and the paper adds a 10 mm margin above and
    // below. The tolerance absorbs rounding from the unit conversion; the width is to stay as it
    // was.
    QVERIFY(qAbs(report.preparedPages().first().paperMm.height() - (10 + 535 + 10)) < 0.01);
    QCOMPARE(report.preparedPages().first().paperMm.width(), 210.0);
}

void TestFrLayoutFeatures::alignInBand()
{
    // Align in a band 400 wide and 100 high, in creation order: baLeft and baRight stack from the
    // sides, baWidth takes what is left between them, baBottom sits on the bottom, baClient takes
    // the room left, baCenter is centred on the band.
    const auto obj = [](const QString &name, const QString &align, int left, int top, int width, int height) {
        // The memo's text is its own name, so a prepared item can be traced back to its object
        // through item.text.
        return QStringLiteral("<TfrxMemoView Name=\"%1\" Align=\"%2\" Left=\"%3\" Top=\"%4\" Width=\"%5\" Height=\"%6\" Text=\"%1\"/>")
            .arg(name, align).arg(left).arg(top).arg(width).arg(height);
    };
    // The local variable hides the band() helper in this function. The Left and Top values given
    // are mostly ones that alignment must override, such as A's 300.
    const QString band = QStringLiteral("<TfrxReportTitle Name=\"T\" Width=\"400\" Height=\"100\">%1</TfrxReportTitle>")
        .arg(obj("A", "baLeft", 300, 0, 50, 20) + obj("B", "baLeft", 0, 30, 60, 20) + obj("C", "baRight", 0, 0, 40, 20)
             + obj("D", "baWidth", 0, 60, 10, 20) + obj("E", "baCenter", 0, 0, 20, 20) + obj("F", "baRight", 0, 0, 30, 20)
             + obj("G", "baNone", 7, 8, 9, 10));
    // Zero margins make the prepared rectangles equal the coordinates inside the band, with no
    // offset to take off.
    const QByteArray xml = onePage({band}, "LeftMargin=\"0\" TopMargin=\"0\"");
    FrReport report;
    QVERIFY(report.loadFromData(xml));
    QVERIFY(report.prepare());
    QStringList got;
    for (const FrPreparedItem &item : report.preparedPages()[0].items)
        got << QStringLiteral("%1:%2,%3,%4").arg(item.text).arg(item.rect.left()).arg(item.rect.top()).arg(item.rect.width());
    // A and B fill 0 to 110 from the left, C and F 330 to 400 from the right. D gets 330 − 110 =
    // 220, so F counts although it is created after D. E is at (400 − 20) / 2 = 190 whatever else
    // is there, and G keeps its own position. Items come in creation order, and a further item in
    // the band would break the match.
    QCOMPARE(got, (QStringList{"A:0,0,50", "B:50,30,60", "C:360,0,40", "D:110,60,220", "E:190,0,20", "F:330,0,30", "G:7,8,9"}));

    const QString bottom = QStringLiteral("<TfrxReportTitle Name=\"T\" Width=\"400\" Height=\"100\">%1</TfrxReportTitle>")
        .arg(obj("A", "baBottom", 0, 0, 50, 20) + obj("B", "baLeft", 0, 0, 60, 20) + obj("C", "baClient", 0, 0, 10, 10));
    // The same report is loaded a second time; expecting exactly three rectangles also checks that
    // nothing of the first template remains.
    QVERIFY(report.loadFromData(onePage({bottom}, "LeftMargin=\"0\" TopMargin=\"0\"")));
    QVERIFY(report.prepare());
    QList<QRectF> rects;
    for (const FrPreparedItem &item : report.preparedPages()[0].items)
        rects << item.rect;
    // A drops to 100 − 20 = 80 and keeps its width of 50. C takes what the other two leave: from
    // 60 to 400 across and from 0 to 80 down, so its own size of 10 by 10 is ignored.
    QCOMPARE(rects, (QList<QRectF>{QRectF(0, 80, 50, 20), QRectF(0, 0, 60, 20), QRectF(60, 0, 340, 80)}));
}

// Supplies main(). The .moc file is included after it because the Q_OBJECT class is declared in
// this source file and not in a header.
QTEST_MAIN(TestFrLayoutFeatures)
#include "tst_frlayoutfeatures.moc"
