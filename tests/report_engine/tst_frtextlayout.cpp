// Text layout: lines break where the template's author saw them break.
#include "report/engine/FrReport.h"
#include "report/model/FrFonts.h"
#include "report/model/FrStyleReader.h"
#include "report/render/FrTextLayout.h"

#include "../common/SamplesDir.h"

#include <QFontInfo>
#include <QRawFont>
#include <QtTest>

using namespace fr;

class TestFrTextLayout : public QObject
{
    Q_OBJECT

private slots:
    void sampleCaptions_data();
    void sampleCaptions();
    void breaking_data();
    void breaking();
    void captionsThatFitByTheFont_data();
    void captionsThatFitByTheFont();
    void pointSizes_data();
    void pointSizes();
    void widthsAreTheFontsOwnAdvances();
    void tagsChangeTheFontNotTheText();
    void autoWidthGrowsToItsText();
    void standInFonts_data();
    void standInFonts();
    void substitutionWarnings();
};

// Captions of real templates whose line count their layout shows: a cell one line high holds its
// caption on one line, a header cell sized for several lines is filled by them.
void TestFrTextLayout::sampleCaptions_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<int>("lines");
    // A table header one line high whose caption (116.6 units at 10 pt) is wider than the space
    // between its gaps (113.2) but not than the box (117.2).
    QTest::newRow("08 Адрес проживания") << "08-Maria307Sto_poliklinika__Untitled.fr3" << "Memo8" << 1;
    // A postal code in a cell just wide enough for it at 9 pt.
    QTest::newRow("01 postal code") << "01-tsvtitan_bis__reports_callcenter_FastReport_CallCenter_Reports_Sergey_Konvert_bez_fona.fr3" << "Memo9" << 1;
    QTest::newRow("01 town line") << "01-tsvtitan_bis__reports_callcenter_FastReport_CallCenter_Reports_Sergey_Konvert_bez_fona.fr3" << "Memo6" << 1;
    QTest::newRow("21 bold heading") << "21-SLC-Delphi_AlgunsReatoriosFastReport_Delphi__Relatorios_OutrosRelatorios_RECIBO_PAG_C_ATIVOS.fr3" << "Memo8" << 1;
    QTest::newRow("20 small caption") << "20-frones_ACBr__Exemplos_ACBrBoleto_Delphi_Report_BoletoCarneA5.fr3" << "Memo138" << 1;
    // Header cells three and four lines high, broken between words.
    QTest::newRow("06 three-line header") << "06-itdgrin_shsmeta__Sources_Reports_rst_foreman.fr3" << "Memo8" << 3;
    QTest::newRow("07 four-line header") << "07-itdgrin_shsmeta__Sources_Reports_c_39.fr3" << "Memo10" << 4;
    // A signature line of dots and its caption under it.
    QTest::newRow("04 signature") << "04-bogdanpolak_fastreport-vcl-demo__reports_04-WordDocument.fr3" << "Memo3" << 2;
    // Long paragraphs in boxes high enough for exactly their lines.
    QTest::newRow("05 instructions") << "05-bogdanpolak_fastreport-vcl-demo__reports_05-DrukDoWplatomatu.fr3" << "Memo8" << 4;
    QTest::newRow("16 press release") << "16-atlemarkeng_DELPHI-FastReport__Demos_Main_32.fr3" << "Memo1" << 8;
}

void TestFrTextLayout::sampleCaptions()
{
    QFETCH(QString, file);
    QFETCH(QString, memo);
    QFETCH(int, lines);
    OSTREL_REQUIRE_SAMPLES();
    FrReport report;
    QVERIFY2(report.load(SamplePath(file)), qPrintable(report.errorString()));
    const FrComponent *c = report.findObject(memo);
    QVERIFY(c);
    const FrViewStyle style = readViewStyle(*c);
    const FrTextLayout layout(c->text(), style, c->width() - 2 * style.gapX);
    QVERIFY2(layout.lineCount() == lines, qPrintable(layout.lines().join(QStringLiteral(" | "))));
    // The box's height holds the lines the author saw.
    QVERIFY(FrTextLayout::objectHeight(c->text(), style, c->width()) <= c->height() + 1);
}

// The font's own advances of the default font (Arial, 10 pt), in units.
static double arial10(const QString &text)
{
    QRawFont raw = QRawFont::fromFont(FrFont().toQFont());
    raw.setPixelSize(10 * 96.0 / 72);
    double w = 0;
    for (const QPointF &a : raw.advancesForGlyphIndexes(raw.glyphIndexesForString(text), QRawFont::UseDesignMetrics))
        w += a.x();
    return w;
}

void TestFrTextLayout::breaking_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");   // of the object, gaps included
    QTest::addColumn<QStringList>("lines");
    const double both = arial10(QStringLiteral("Аттестат о"));
    QTest::newRow("one line that fits in the object, gaps included")
        << "Аттестат о" << both + 0.2 << QStringList{QStringLiteral("Аттестат о")};
    QTest::newRow("a word that does not fit moves down whole")
        << "Аттестат о" << both - 0.4 << QStringList{QStringLiteral("Аттестат"), QStringLiteral("о")};
    // Of several lines, each may run into the far gap only.
    const double two = arial10(QStringLiteral("Аттестат о б"));
    QTest::newRow("a line of several runs into the far gap")
        << "Аттестат о б в" << two + 2.2 << QStringList{QStringLiteral("Аттестат о б"), QStringLiteral("в")};
    QTest::newRow("but not into the near one")
        << "Аттестат о б в" << two + 1.8 << QStringList{QStringLiteral("Аттестат о"), QStringLiteral("б в")};
    QTest::newRow("a word wider than the line is cut")
        << "Аттестат" << 32.0 << QStringList{QStringLiteral("Атте"), QStringLiteral("стат")};
    QTest::newRow("cut only when alone")
        << "о Аттестат" << 40.0 << QStringList{QStringLiteral("о"), QStringLiteral("Аттес"), QStringLiteral("тат")};
    QTest::newRow("a long word breaks after its hyphen")
        << "Регистра-ционный" << arial10(QStringLiteral("Регистра-ци")) + 4
        << QStringList{QStringLiteral("Регистра-"), QStringLiteral("ционный")};
    QTest::newRow("a word that does not fit breaks after its hyphen")
        << "о Регистра-ционный" << arial10(QStringLiteral("о Регистра-ц")) + 4
        << QStringList{QStringLiteral("о Регистра-"), QStringLiteral("ционный")};
    QTest::newRow("line breaks kept, empty lines too")
        << "а\r\n\r\nб" << 100.0 << QStringList{QStringLiteral("а"), QString(), QStringLiteral("б")};
    QTest::newRow("spaces at the end take no line")
        << "Аттестат   " << 60.0 << QStringList{QStringLiteral("Аттестат")};
}

void TestFrTextLayout::breaking()
{
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(QStringList, lines);
    FrViewStyle style;
    const FrTextLayout layout(text, style, width - 2 * style.gapX);
    QCOMPARE(layout.lines(), lines);
}

// Captions of real templates that fit their box by the font's own metrics but not by whole-pixel
// widths: their authors saw them on one line. Just narrower boxes take two.
void TestFrTextLayout::captionsThatFitByTheFont_data()
{
    QTest::addColumn<int>("height");     // Arial, Font.Height
    QTest::addColumn<double>("width");   // of the object
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    const QString rule(65, QLatin1Char('='));
    QTest::newRow("a row of 65 = (505.8 units at 10 pt)") << 13 << 506.0 << rule << 1;
    QTest::newRow("a row of 65 = in a box too narrow") << 13 << 505.0 << rule << 2;
    QTest::newRow("Fim do relatório (74.0 at 8 pt)") << 11 << 75.0 << QStringLiteral("Fim do relatório") << 1;
    QTest::newRow("Insc.Estadual/RG: (85.8 at 8 pt)") << 11 << 86.0 << QStringLiteral("Insc.Estadual/RG:") << 1;
    QTest::newRow("Insc.Estadual/RG: in a box too narrow") << 11 << 85.0 << QStringLiteral("Insc.Estadual/RG:") << 2;
}

void TestFrTextLayout::captionsThatFitByTheFont()
{
    QFETCH(int, height);
    QFETCH(double, width);
    QFETCH(QString, text);
    QFETCH(int, lines);
    FrViewStyle style;
    style.font.height = height;
    const FrTextLayout layout(text, style, width - 2 * style.gapX);
    QVERIFY2(layout.lineCount() == lines, qPrintable(layout.lines().join(QStringLiteral(" | "))));
}

void TestFrTextLayout::pointSizes_data()
{
    QTest::addColumn<int>("height");   // Font.Height, pixels at 96 dpi
    QTest::addColumn<int>("points");   // as the format's home platform rounds: MulDiv(height, 72, 96)
    QTest::newRow("-15: 11 pt, not 11.25") << 15 << 11;
    QTest::newRow("-13: 10 pt, not 9.75") << 13 << 10;
    QTest::newRow("-16: 12 pt") << 16 << 12;
    QTest::newRow("-14: 10.5 rounds up") << 14 << 11;
    QTest::newRow("-11: 8 pt") << 11 << 8;
    QTest::newRow("-19: 14 pt") << 19 << 14;
    QTest::newRow("-1: never 0") << 1 << 1;
}

void TestFrTextLayout::pointSizes()
{
    QFETCH(int, height);
    QFETCH(int, points);
    FrFont f;
    f.height = height;
    QCOMPARE(f.points(), points);
    // The designer shows that size and writes it back as the same height.
    FrComponent memo(QStringLiteral("TfrxMemoView"));
    memo.setAttr(QStringLiteral("ParentFont"), QStringLiteral("False"));
    memo.setAttr(QStringLiteral("Font.Height"), QString::number(-height));
    QCOMPARE(memo.fontSize(), double(points));
    memo.setFontSize(points);
    QCOMPARE(FrFont::points(memo.font().height), points);
    // Glyphs are drawn at that size (a 1-pixel font is all rounding).
    if (points < 6)
        return;
    const QString text = QStringLiteral("Аттестат");
    FrViewStyle style;
    style.font.height = height;
    QRawFont raw = QRawFont::fromFont(style.font.toQFont());
    raw.setPixelSize(points * 96.0 / 72);
    double w = 0;
    for (const QPointF &a : raw.advancesForGlyphIndexes(raw.glyphIndexesForString(text), QRawFont::UseDesignMetrics))
        w += a.x();
    // Advances come in 1/64 pixel of the size they are taken at: within 0.25 %.
    QVERIFY2(std::abs(FrTextLayout::measure(text, style) - w) < w * 0.0025, qPrintable(QString::number(FrTextLayout::measure(text, style))));
}

void TestFrTextLayout::widthsAreTheFontsOwnAdvances()
{
    // Unrounded: Arial's digits are 1139/2048 em, 7.42 units at 10 pt, not 7 or 8 each.
    FrViewStyle style;
    // (Advances come in 1/64 pixel: within 0.25 %.)
    const auto near = [](double a, double b) { return std::abs(a - b) < b * 0.0025; };
    QVERIFY(near(FrTextLayout::measure(QStringLiteral("0000000000"), style), 10 * 1139.0 / 2048 * 40 / 3));
    QVERIFY(near(FrTextLayout::measure(QStringLiteral("0000000000"), style), arial10(QStringLiteral("0000000000"))));
    // Letter spacing adds its units to every character.
    const double plain = FrTextLayout::measure(QStringLiteral("660118"), style);
    style.charSpacing = 1;
    QCOMPARE(FrTextLayout::measure(QStringLiteral("660118"), style), plain + 6);
    // AutoWidth: the widest paragraph and both gaps.
    style.charSpacing = 0;
    QCOMPARE(FrTextLayout::objectWidth(QStringLiteral("66\r\n660118"), style), plain + 4);
}

void TestFrTextLayout::tagsChangeTheFontNotTheText()
{
    FrViewStyle style;
    style.htmlTags = true;
    const QString tagged = QStringLiteral("<b>Итого</b> <font color=\"#ff0000\">к оплате</font>");
    QCOMPARE(FrTextLayout::stripTags(tagged), QStringLiteral("Итого к оплате"));
    FrViewStyle plain;
    // Bold letters are wider, so the measure follows the tags.
    QVERIFY(FrTextLayout::measure(tagged, style) > FrTextLayout::measure(QStringLiteral("Итого к оплате"), plain));
    style.htmlTags = false;
    QCOMPARE(FrTextLayout::measure(QStringLiteral("<b>"), style), FrTextLayout::measure(QStringLiteral("<b>"), plain));
}

void TestFrTextLayout::autoWidthGrowsToItsText()
{
    // Width 0 in the file; printed as wide as "Аттестат" and both gaps, also when aligned right.
    const QByteArray xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><TfrxReport><TfrxReportPage Name=\"P\" LeftMargin=\"0\" TopMargin=\"0\">"
        "<TfrxReportTitle Name=\"T\" Width=\"700\" Height=\"100\">"
        "<TfrxMemoView Name=\"A\" Left=\"10\" Width=\"0\" Height=\"20\" AutoWidth=\"True\" WordWrap=\"False\" Text=\"[Word]\"/>"
        "<TfrxMemoView Name=\"B\" Top=\"30\" Width=\"0\" Height=\"20\" AutoWidth=\"True\" Align=\"baRight\" Text=\"Аттестат&#13;&#10;о\"/>"
        "<TfrxMemoView Name=\"C\" Top=\"60\" Width=\"30\" Height=\"20\" Text=\"Аттестат\"/>"
        "</TfrxReportTitle></TfrxReportPage></TfrxReport>").toUtf8();
    FrReport report;
    QVERIFY(report.loadFromData(xml));
    report.setVariable(QStringLiteral("Word"), QStringLiteral("'Аттестат'"));
    QVERIFY(report.prepare());
    const auto &items = report.preparedPages()[0].items;
    QCOMPARE(items.size(), 3);
    const double w = FrTextLayout::measure(QStringLiteral("Аттестат"), FrViewStyle()) + 4;
    QCOMPARE(items[0].rect, QRectF(10, 0, w, 20));
    QCOMPARE(items[1].rect, QRectF(700 - w, 30, w, 20));
    QCOMPARE(items[2].rect.width(), 30.0);   // without AutoWidth the width stays
}

void TestFrTextLayout::standInFonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("face");
    QTest::addColumn<bool>("sameMetrics");
    QTest::newRow("Arial") << "Arial" << "Liberation Sans" << true;
    QTest::newRow("Times New Roman") << "Times New Roman" << "Liberation Serif" << true;
    QTest::newRow("Courier New") << "Courier New" << "Liberation Mono" << true;
    QTest::newRow("Arial Narrow") << "Arial Narrow" << "Liberation Sans Narrow" << true;
    QTest::newRow("MS Sans Serif") << "MS Sans Serif" << "Liberation Sans" << false;
    QTest::newRow("Microsoft Sans Serif") << "Microsoft Sans Serif" << "Liberation Sans" << false;
    QTest::newRow("Verdana") << "Verdana" << "DejaVu Sans" << false;
}

void TestFrTextLayout::standInFonts()
{
    QFETCH(QString, name);
    QFETCH(QString, face);
    QFETCH(bool, sameMetrics);
    const FrFonts::Face f = FrFonts::face(name);
    if (f.family == name)
        QSKIP("the Windows font itself is installed here");
    QCOMPARE(f.family, face);
    QCOMPARE(f.sameMetrics, sameMetrics);
    QCOMPARE(QFontInfo(FrFont{name}.toQFont()).family(), face);
}

void TestFrTextLayout::substitutionWarnings()
{
    if (FrFonts::face(QStringLiteral("Verdana")).family == QLatin1String("Verdana"))
        QSKIP("Verdana itself is installed here");
    const QStringList w = FrFonts::substitutionWarnings({QStringLiteral("Arial"), QStringLiteral("Verdana"),
                                                         QStringLiteral("Нет такого шрифта")});
    QCOMPARE(w.size(), 2);
    QVERIFY2(w.at(0).contains(QStringLiteral("«Verdana»")) && w.at(0).contains(QStringLiteral("«DejaVu Sans»")), qPrintable(w.at(0)));
    QVERIFY2(w.at(1).contains(QStringLiteral("«Нет такого шрифта» не установлен")), qPrintable(w.at(1)));
}

QTEST_MAIN(TestFrTextLayout)
#include "tst_frtextlayout.moc"
