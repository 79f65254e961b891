// Script functions and statements real templates use, run alone or through a whole preparation.
#include "FakeContext.h"

#include "report/engine/FrReport.h"
#include "report/engine/FrTableDataSet.h"
#include "report/expression/FrExpressionValue.h"
#include "report/model/FrValues.h"
#include "report/model/FrWriter.h"

#include <QLocale>
#include <QtTest>

using namespace fr;

namespace {

// A report whose script is `script` and whose page holds `bands` (XML); memos print what they say.
QByteArray report(const QString &script, const QString &bands, const QString &rootAttrs = QString())
{
    // The three texts go in through a single arg() call, which leaves percent signs inside the
    // inserted texts alone; chained calls could replace a %1 found in a script. The script is
    // escaped because it becomes an attribute value, while bands and rootAttrs are inserted as
    // ready XML.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"
                          "<TfrxReport ScriptText.Text=\"%1\" %2><TfrxReportPage Name=\"Page1\">%3</TfrxReportPage></TfrxReport>")
        .arg(QString::fromUtf8(FrWriter::escape(script)), rootAttrs, bands)
        .toUtf8();
}

QString memo(const QString &name, const QString &text, const QString &attrs = QString())
{
    // The text is escaped but attrs goes in as written. A memo is 300 wide and has no Left of its
    // own, so tests that put several in a band pass a Left to set them side by side.
    return QStringLiteral("<TfrxMemoView Name=\"%1\" Width=\"300\" Height=\"20\" Text=\"%2\" %3/>")
        .arg(name, QString::fromUtf8(FrWriter::escape(text)), attrs);
}

// Texts of every page, pages separated by " | ".
QString printed(const FrReport &r)
{
    // Flattens prepared pages into one comparable line: items are joined by a space and line
    // breaks become a slash. A memo with lines a1 and b followed by one with 1 reads "a1/b 1".
    QStringList pages;
    for (const FrPreparedPage &p : r.preparedPages()) {
        QStringList texts;
        // The replacement works on a copy of the text, as the prepared item is const. Items that
        // are not text are left out.
        for (const FrPreparedItem &i : p.items)
            if (i.type == FrPreparedItem::Text)
                texts << QString(i.text).replace(QStringLiteral("\r\n"), QStringLiteral("/"));
        pages << texts.join(QLatin1Char(' '));
    }
    return pages.join(QStringLiteral(" | "));
}

// Runs a script's main block against the fake report and gives the global X's text.
QString runX(const QString &script, FakeContext &ctx, QStringList *warnings = nullptr)
{
    FrScript s(&ctx);
    ctx.script = &s;
    // runMain() is reached only if load() succeeded.
    if (!s.load(script) || !s.runMain()) {
        if (warnings)
            *warnings = s.warnings();
        // A failure is returned as text, so the QCOMPARE in the caller fails and shows the
        // warnings. They are taken here because the script ends with this function.
        return QStringLiteral("<failed: %1>").arg(s.warnings().join(QLatin1Char(' ')));
    }
    QVariant v;
    s.variable(QStringLiteral("X"), v);
    return frToText(v);
}

} // namespace

class TestScriptFunctions : public QObject
{
    Q_OBJECT

private slots:
    // Expected texts here depend on the Russian locale, for example the comma in 2,5 and the dots
    // in 05.03.2026.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void setStoresAnExpression();
    void decodeAndEncodeDates();
    void formatMaskText_data();
    void formatMaskText();
    void colourConstants_data();
    void colourConstants();
    void defaultParameterValues();
    void withBlocks();
    void memoLines();
    void aggregatesAndReferencesInCode();
    void totalPagesIsANumberInTwoPasses();
    void unknownNameStopsOnlyItsHandler();
};

// V, N and E show the three cases: a quoted text, a plain number, and an expression evaluated only
// when the memo prints. E holds <Line#> + 1, so it gives 2 on the first record and 3 on the
// second, although Set ran just once in the main block.
void TestScriptFunctions::setStoresAnExpression()
{
    // As report variables are expressions, Set('V', '''Текст''') prints Текст.
    FrReport r;
    QVERIFY(r.loadFromData(report(QStringLiteral("begin\n  Set('V', '''Текст''');\n  Set('N', 2.5);\n  Set('E', '<Line#> + 1');\nend."),
                                  QStringLiteral("<TfrxMasterData Name=\"M\" Height=\"20\" RowCount=\"2\">%1</TfrxMasterData>")
                                      .arg(memo(QStringLiteral("A"), QStringLiteral("[V]|[N]|[Get('V')]|[E]"))))));
    // Preparation runs the script's main block before the bands print, which is why the memo finds
    // the variables already set.
    QVERIFY2(r.prepare(), qPrintable(r.errors().join('\n')));
    QCOMPARE(printed(r), QStringLiteral("Текст|2,5|Текст|2 Текст|2,5|Текст|3"));
    QCOMPARE(r.warnings(), QStringList());
}

// Encoding and then decoding must give back the same parts, which arrive through var parameters. M
// + 1 turns March into April for the second date. For the date field the parts are packed into one
// number: 2019 * 10000 + 6 * 100 + 12 = 20190612.
void TestScriptFunctions::decodeAndEncodeDates()
{
    FakeContext ctx;
    FakeContext::fill(ctx);
    QCOMPARE(runX(QStringLiteral("var X: String; Y, M, D, H, N, S, MS: Integer;\n"
                                 "begin\n  DecodeDate(EncodeDate(2026, 3, 5), Y, M, D);\n"
                                 "  DecodeTime(EncodeTime(7, 5, 9, 10), H, N, S, MS);\n"
                                 "  X := Format('%d-%d-%d %d:%d:%d.%d ', [Y, M, D, H, N, S, MS]) + DateToStr(EncodeDate(Y, M + 1, D));\nend."),
                  ctx),
             QStringLiteral("2026-3-5 7:5:9.10 05.04.2026"));
    // A date field and Now decode as well; the parts must go to variables.
    QCOMPARE(runX(QStringLiteral("var X: String; Y, M, D: Integer; begin DecodeDate(<DocDate>, Y, M, D); X := IntToStr(Y * 10000 + M * 100 + D); end."), ctx),
             QStringLiteral("20190612"));
    QStringList warnings;
    // Literals cannot receive the decoded parts, so the call on the script's third line fails.
    // Only the warnings matter here, and the returned text is dropped.
    runX(QStringLiteral("var X: Integer;\nbegin\n  DecodeDate(Date, 1, 2, 3);\nend."), ctx, &warnings);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(QStringLiteral("строка 3")), qPrintable(warnings.first()));
}

// A mask has up to three parts separated by semicolons: the pattern, a flag telling whether the
// value already contains the literals (1) or not (0), and the character shown for unfilled places.
void TestScriptFunctions::formatMaskText_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // The digits are dealt out from the left, three, three, three and two, and the pattern's dots
    // and dash are put between them.
    QTest::newRow("literals added") << "000.000.000-00;0;_" << "12345678901" << "123.456.789-01";
    // With flag 1 the dots, slash and dash in the value match those of the pattern and are not
    // doubled. The backslash makes the slash a plain character.
    QTest::newRow("literals kept in the value") << "00.000.000\\/0000-00;1;_" << "12.345.678/0001-95" << "12.345.678/0001-95";
    // Two digits fill the first two places; the other four show the blank character and the dash
    // keeps its position.
    QTest::newRow("short value shows blanks") << "000-000;0;_" << "12" << "12_-___";
    QTest::newRow("upper case") << ">LL-0000;0;_" << "ab1234" << "AB-1234";
    // The escaped brackets are literals, and the blank character is a space. Ten digits fill all
    // ten places.
    QTest::newRow("phone") << "!\\(999\\) 000-0000;0; " << "4951234567" << "(495) 123-4567";
    // An unescaped slash stands for the locale's date separator, a dot in Russian.
    QTest::newRow("slash is the date separator") << "!99/99/0000;0;_" << "05032026" << "05.03.2026";
    // Without the extra parts the value is taken to contain its literals, so the dash is not added
    // a second time.
    QTest::newRow("mask without fields") << "00-00" << "12-34" << "12-34";
}

void TestScriptFunctions::formatMaskText()
{
    QFETCH(QString, mask);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    FakeContext ctx;
    QVariant out;
    QString error;
    QString m = mask;
    // Single quotes are doubled because the mask becomes a Pascal string literal. replace()
    // changes its string in place, so it works on the copy m. This goes straight through the
    // expression evaluator, with no script loaded.
    QVERIFY2(FrExpression::evaluate(QStringLiteral("FormatMaskText('%1', '%2')").arg(m.replace('\'', "''"), value), ctx, out, &error),
             qPrintable(error));
    QCOMPARE(out.toString(), expected);
}

// Names such as clWindow and clBtnFace stand for desktop colours. The rows expect fixed values, so
// a report looks the same whatever theme the machine uses.
void TestScriptFunctions::colourConstants_data()
{
    QTest::addColumn<QString>("constant");
    QTest::addColumn<QColor>("color");
    QTest::newRow("clWindow") << "clWindow" << QColor(255, 255, 255);
    QTest::newRow("clBtnFace") << "clBtnFace" << QColor(240, 240, 240);
    QTest::newRow("clMenu") << "clMenu" << QColor(240, 240, 240);
    QTest::newRow("clWindowText") << "clWindowText" << QColor(0, 0, 0);
    QTest::newRow("clInfoBk") << "clInfoBk" << QColor(255, 255, 225);
    QTest::newRow("clHighlight") << "clHighlight" << QColor(51, 153, 255);
    QTest::newRow("clMoneyGreen") << "clMoneyGreen" << QColor(192, 220, 192);
}

void TestScriptFunctions::colourConstants()
{
    // Assigned as templates do; the value is what the file stores and reads back as that colour.
    QFETCH(QString, constant);
    QFETCH(QColor, color);
    FakeContext ctx;
    FakeContext::fill(ctx);
    FrScript s(&ctx);
    QVERIFY(s.load(QStringLiteral("begin\n  Memo1.Color := %1;\nend.").arg(constant)));
    QVERIFY2(s.runMain(), qPrintable(s.warnings().join('\n')));
    // The stored number is converted back by the model's own colour function, so the row checks
    // the visible colour and does not depend on how the number is laid out.
    QCOMPARE(colorFromDelphi(frToInteger(ctx.property(QStringLiteral("Memo1"), QStringLiteral("Color")))), color);
}

// Parameters left out at the end take their defaults. The three calls of P add ab3; then ax3; then
// ax9; and F gives 2 * 10 = 20 without arguments and 4 * 10 = 40 with one, joined as 2040.
void TestScriptFunctions::defaultParameterValues()
{
    FakeContext ctx;
    FakeContext::fill(ctx);
    QCOMPARE(runX(QStringLiteral("var X: String;\n"
                                 "procedure P(A: String; B: String = 'b'; C: Integer = 3);\nbegin\n  X := X + A + B + IntToStr(C) + ';';\nend;\n"
                                 "function F(N: Integer = 2): Integer;\nbegin\n  Result := N * 10;\nend;\n"
                                 "begin\n  P('a');\n  P('a', 'x');\n  P('a', 'x', 9);\n  X := X + IntToStr(F) + IntToStr(F(4));\nend."),
                  ctx),
             QStringLiteral("ab3;ax3;ax9;2040"));

    // A handler called by the engine with its defaulted parameters left out (found by the fuzzer:
    // the default was evaluated with no frame at all).
    FrScript s(&ctx);
    // The unknown name in M's default does no harm to load() or runMain(). It is met only when H
    // is called with Sender alone and the default is needed.
    QVERIFY(s.load(QStringLiteral("var G, X: Integer;\n"
                                  "procedure H(Sender: TfrxComponent; N: Integer = G + 1; M: Integer = Unknown);\n"
                                  "begin\n  X := N;\nend;\n"
                                  "begin\n  G := 41;\nend.")));
    QVERIFY(s.runMain());
    QVERIFY(!s.call(QStringLiteral("H"), QStringLiteral("Memo1")));
    QVERIFY2(s.warnings().join('\n').contains(QStringLiteral("Unknown")), qPrintable(s.warnings().join('\n')));
    // Loading again replaces the script, this time without the failing parameter.
    QVERIFY(s.load(QStringLiteral("var G, X: Integer;\n"
                                  "procedure H(Sender: TfrxComponent; N: Integer = G + 1);\nbegin\n  X := N;\nend;\n"
                                  "begin\n  G := 41;\nend.")));
    QVERIFY(s.runMain());
    QVERIFY2(s.call(QStringLiteral("H"), QStringLiteral("Memo1")), qPrintable(s.warnings().join('\n')));
    QVariant x;
    QVERIFY(s.variable(QStringLiteral("X"), x));
    // The default G + 1 is worked out at the time of the call, after the main block has set G to
    // 41. Worked out at load time, when G was still 0, it would give 1.
    QCOMPARE(x.toInt(), 42);
}

// Changes made in a band's own OnBeforePrint must show in the memos of that same band.
void TestScriptFunctions::withBlocks()
{
    FrReport r;
    // The second with takes a property of an object, Memo2.Font, so the bare name Style means
    // Memo2.Font.Style.
    QVERIFY(r.loadFromData(report(
        QStringLiteral("procedure TOnBeforePrint(Sender: TfrxComponent);\nbegin\n"
                       "  with Memo1 do\n  begin\n    Text := 'w' + Text;\n    Font.Height := -20;\n  end;\n"
                       "  with Memo2.Font do\n    Style := fsBold;\nend;\n\nbegin\nend."),
        QStringLiteral("<TfrxReportTitle Name=\"T\" Height=\"20\" OnBeforePrint=\"TOnBeforePrint\">%1%2</TfrxReportTitle>")
            .arg(memo(QStringLiteral("Memo1"), QStringLiteral("x")), memo(QStringLiteral("Memo2"), QStringLiteral("y"), QStringLiteral("Left=\"400\""))))));
    QVERIFY2(r.prepare(), qPrintable(r.errors().join('\n')));
    QVERIFY2(r.warnings().isEmpty(), qPrintable(r.warnings().join('\n')));
    const auto &items = r.preparedPages().first().items;
    QCOMPARE(items.size(), 2);
    // Inside with, Text is both read and written on Memo1: 'w' + 'x'.
    QCOMPARE(items[0].text, QStringLiteral("wx"));
    // A negative Font.Height of -20 comes out as a font height of 20.
    QCOMPARE(items[0].style->font.height, 20);
    // A single constant assigned to Style, without set brackets, has the same effect as a set of
    // one: fsBold is bit 1.
    QCOMPARE(items[1].style->font.style, 1);
}

// Lines and Memo are two names for the same list of lines. Clear drops the template's old text,
// and the lines that follow are built again for each record.
void TestScriptFunctions::memoLines()
{
    FrReport r;
    QVERIFY(r.loadFromData(report(
        QStringLiteral("procedure MOnBeforePrint(Sender: TfrxComponent);\nbegin\n"
                       "  Memo1.Lines.Clear;\n  Memo1.Lines.Add('a' + IntToStr(<Line>));\n  Memo1.Memo.Add('b');\n"
                       "  Memo2.Memo.Clear;\n  Memo2.Lines.Add('[Line]');\nend;\n\nbegin\nend."),
        QStringLiteral("<TfrxMasterData Name=\"M\" Height=\"40\" RowCount=\"2\" OnBeforePrint=\"MOnBeforePrint\">%1%2</TfrxMasterData>")
            .arg(memo(QStringLiteral("Memo1"), QStringLiteral("old")), memo(QStringLiteral("Memo2"), QStringLiteral("old"), QStringLiteral("Left=\"400\""))))));
    QVERIFY2(r.prepare(), qPrintable(r.errors().join('\n')));
    QCOMPARE(r.warnings(), QStringList());
    // Lines added print as lines; brackets added are expressions like any memo text.
    QCOMPARE(printed(r), QStringLiteral("a1/b 1 a2/b 2"));
}

// The footer's handler runs after the last of the four records. SUM is 1 + 2 + 3 + 4 = 10, COUNT
// is 4, Big is 2 because only 3 and 4 exceed 2, and <Line#> still reads 4.
void TestScriptFunctions::aggregatesAndReferencesInCode()
{
    // The data set is declared before the report that is given its address, so it outlives the
    // report.
    FrTableDataSet ds({QStringLiteral("N")}, {{1}, {2}, {3}, {4}});
    FrReport r;
    QVERIFY(r.loadFromData(report(
        QStringLiteral("var Big: Integer;\n"
                       "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\nbegin\n  if <DS.\"N\"> > 2 then Big := Big + 1;\nend;\n"
                       "procedure FOnBeforePrint(Sender: TfrxComponent);\nbegin\n"
                       "  FMemo.Text := FormatFloat('0', SUM(<DS.\"N\">, MasterData1)) + '/' + IntToStr(COUNT(MasterData1)) + '/' + IntToStr(Big) + '/' + IntToStr(<Line#>);\nend;\n"
                       "begin\nend."),
        QStringLiteral("<TfrxMasterData Name=\"MasterData1\" Top=\"100\" Height=\"20\" DataSetName=\"DS\" OnBeforePrint=\"MasterData1OnBeforePrint\">%1</TfrxMasterData>"
                       "<TfrxFooter Name=\"F\" Top=\"200\" Height=\"20\" OnBeforePrint=\"FOnBeforePrint\">%2</TfrxFooter>")
            .arg(memo(QStringLiteral("Mm"), QStringLiteral("[DS.\"N\"]")), memo(QStringLiteral("FMemo"), QString())))));
    // The name must match the band's DataSetName, and registration has to come before prepare(),
    // which reads the records.
    r.registerDataSet(QStringLiteral("DS"), &ds);
    QVERIFY2(r.prepare(), qPrintable(r.errors().join('\n')));
    QCOMPARE(r.warnings(), QStringList());
    QCOMPARE(printed(r), QStringLiteral("1 2 3 4 10/4/2/4"));
}

// StartNewPage puts each of the three records on its own page, so the total is 3. Page 1 prints
// "1/3 more" and a footer of 3 - 1 = 2; page 3 prints "last" and "end".
void TestScriptFunctions::totalPagesIsANumberInTwoPasses()
{
    // The last page's footer says so, as templates do with <Page#> = <TotalPages#>.
    const QString bands =
        QStringLiteral("<TfrxMasterData Name=\"M\" Top=\"100\" Height=\"20\" RowCount=\"3\" StartNewPage=\"True\">%1</TfrxMasterData>"
                       "<TfrxPageFooter Name=\"F\" Top=\"300\" Height=\"20\" OnBeforePrint=\"FOnBeforePrint\">%2</TfrxPageFooter>")
            .arg(memo(QStringLiteral("A"), QStringLiteral("[Page#]/[TotalPages#] [IIF(<Page#> = <TotalPages#>, 'last', 'more')]")),
                 memo(QStringLiteral("B"), QString(), QStringLiteral("Left=\"400\"")));
    // The comparison and the subtraction need a real number for the total, which is known only
    // once a first pass has counted the pages.
    const QString script = QStringLiteral("procedure FOnBeforePrint(Sender: TfrxComponent);\nbegin\n"
                                          "  if <Page#> = <TotalPages#> then B.Text := 'end' else B.Text := IntToStr(<TotalPages#> - <Page#>);\nend;\n\nbegin\nend.");
    FrReport r;
    // The attribute on the root element switches the second pass on; the report below leaves it
    // out.
    QVERIFY(r.loadFromData(report(script, bands, QStringLiteral("EngineOptions.DoublePass=\"True\""))));
    QVERIFY2(r.prepare(), qPrintable(r.errors().join('\n')));
    QCOMPARE(printed(r), QStringLiteral("1/3 more 2 | 2/3 more 1 | 3/3 last end"));
    QCOMPARE(r.warnings(), QStringList());
    // In one pass it stays the macro that painting fills in.
    FrReport single;
    QVERIFY(single.loadFromData(report(QStringLiteral("begin end."), memo(QStringLiteral("A"), QStringLiteral("[TotalPages#]")))));
    QVERIFY(single.prepare());
    // With no count at hand, the prepared text must be the macro itself and not a number.
    QCOMPARE(single.preparedPages().first().items.first().text, totalPagesMacro());
}

// Assignments made before the failing statement stay in effect, so A prints "before" and B prints
// "b1" and "b2". C prints what the main block stored.
void TestScriptFunctions::unknownNameStopsOnlyItsHandler()
{
    // Line 4 calls a function nobody has; the rest of that handler is skipped on each record, the
    // other handler and the main block still run, and the warning is given once.
    FrReport r;
    QVERIFY(r.loadFromData(report(
        QStringLiteral("procedure AOnBeforePrint(Sender: TfrxComponent);\nbegin\n  A.Text := 'before';\n  A.Text := ShowFancyDialog(1);\n  A.Text := 'after';\nend;\n"
                       "procedure BOnBeforePrint(Sender: TfrxComponent);\nbegin\n  B.Text := 'b' + IntToStr(<Line>);\n  B.Text := B.Text + UnknownThing;\nend;\n"
                       "begin\n  Set('Main', '''ran''');\nend."),
        QStringLiteral("<TfrxMasterData Name=\"M\" Height=\"20\" RowCount=\"2\">%1%2%3</TfrxMasterData>")
            .arg(memo(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("OnBeforePrint=\"AOnBeforePrint\"")),
                 memo(QStringLiteral("B"), QStringLiteral("y"), QStringLiteral("Left=\"300\" OnBeforePrint=\"BOnBeforePrint\"")),
                 memo(QStringLiteral("C"), QStringLiteral("[Main]"), QStringLiteral("Left=\"600\""))))));
    QStringList warnings;
    // The handler is set before prepare(), since the warnings are given while the bands are being
    // built.
    r.setWarningHandler([&](const QString &w) { warnings << w; });
    QVERIFY2(r.prepare(), qPrintable(r.errors().join('\n')));
    QCOMPARE(printed(r), QStringLiteral("before b1 ran before b2 ran"));
    // Two records and two failing handlers make four failed calls, but each handler reports only
    // its first.
    QCOMPARE(warnings.size(), 2);
    QVERIFY2(warnings[0].contains(QStringLiteral("строка 4")) && warnings[0].contains(QStringLiteral("«ShowFancyDialog»"))
                 && warnings[0].contains(QStringLiteral("«AOnBeforePrint»")),
             qPrintable(warnings[0]));
    QVERIFY2(warnings[1].contains(QStringLiteral("строка 10")) && warnings[1].contains(QStringLiteral("«UnknownThing»")), qPrintable(warnings[1]));
}

// Creates a GUI application object, which Qt's font classes need, instead of the core one used by
// the script tests.
QTEST_MAIN(TestScriptFunctions)
#include "tst_scriptfunctions.moc"
