/*
 * Tests FrScript, an interpreter for Pascal-like report scripts, against a FakeContext that
 * supplies fields, variables and report objects. Each test builds its own context and script,
 * loads source text with load(), runs the main block with runMain() or a handler with call(), then
 * looks at the globals, the object properties and the collected warnings. The order matters:
 * load() replaces what was there before, and globals hold their main-block values only after
 * runMain(). Table-driven tests keep their scripts in the matching _data slot. The last tests feed
 * in scripts from sample templates and random text, where the point is that every call returns.
 */
#include "FakeContext.h"

#include "report/expression/FrExpressionValue.h"
#include "report/expression/FrTextScanner.h"

#include "../common/SamplesDir.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QtTest>

using namespace fr;

// Qt Test runs the private slots in order of declaration and calls a slot ending in _data first to
// fill the rows for the slot it is named after. A new table-driven test therefore needs both
// slots, with column names equal to the names given to QFETCH.
class TestScript : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. Text made from numbers and dates can follow the default locale,
    // so it is fixed here instead of being left to the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void statements_data();
    void statements();
    void properties_data();
    void properties();
    void events();
    void scriptVariablesInExpressions();
    void stepLimit_data();
    void stepLimit();
    void unsupported_data();
    void unsupported();
    void failingHandlerWarnsOnce();
    void missingHandler();
    void samples_data();
    void samples();
    void garbageNeverCrashes();
};

// A script's main block sets the global X; the row gives X's text afterwards.
void TestScript::statements_data()
{
    // Results are compared as text, so rows whose X is an Integer, a String, an Extended or a
    // Variant can share one column.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("x");
    QTest::newRow("assignment") << "var X: Integer; begin X := 2 + 3; end." << "5";
    // Globals start with the empty value of their type: X is '' and N is 0, so the sum is '' + '0'
    // + 'ok'.
    QTest::newRow("initial values by type") << "var X: String; N: Integer; begin X := X + IntToStr(N) + 'ok'; end." << "0ok";
    QTest::newRow("declared initial value") << "var X: Integer = 7; begin end." << "7";
    QTest::newRow("if then") << "var X: Integer; begin if 1 < 2 then X := 1; end." << "1";
    QTest::newRow("if else") << "var X: String; begin if 1 > 2 then X := 'a' else X := 'b'; end." << "b";
    // The else belongs to the nearest if. Were it bound to the outer one, whose condition is True,
    // X would stay 0.
    QTest::newRow("nested if else binds inner") << "var X: Integer; begin if True then if False then X := 1 else X := 2; end." << "2";
    QTest::newRow("for to") << "var X, I: Integer; begin for I := 1 to 10 do X := X + I; end." << "55";
    QTest::newRow("for downto") << "var X: String; I: Integer; begin for I := 3 downto 1 do X := X + IntToStr(I); end." << "321";
    // The bounds are tested before the first pass, so a loop from 5 to 1 leaves X at its initial
    // 0.
    QTest::newRow("for not entered") << "var X, I: Integer; begin for I := 5 to 1 do X := 99; end." << "0";
    // At I = 4 the break comes before the assignment, so X keeps the 3 of the previous pass.
    QTest::newRow("break") << "var X, I: Integer; begin for I := 1 to 10 do begin if I = 4 then break; X := I; end; end." << "3";
    // Even values are skipped and the loop still advances: 1 + 3 + 5 = 9.
    QTest::newRow("continue") << "var X, I: Integer; begin for I := 1 to 5 do begin if I mod 2 = 0 then continue; X := X + I; end; end." << "9";
    // The condition is tested before doubling: 64 is still below 100, so one more pass gives 128.
    QTest::newRow("while") << "var X: Integer; begin X := 1; while X < 100 do X := X * 2; end." << "128";
    // The condition is tested after the body: 3, 6 and 9 go round again and 12 ends the loop.
    QTest::newRow("repeat until") << "var X: Integer; begin repeat X := X + 3 until X > 10; end." << "12";
    // Both ends of a case range are included, so 8 falls in 7..8.
    QTest::newRow("case") << "var X: String; N: Integer; begin N := 8; case N of 1: X := 'one'; 7..8: X := 'range'; else X := 'other'; end; end." << "range";
    QTest::newRow("case else") << "var X: String; begin case 3 of 1, 2: X := 'low'; else X := 'else'; end; end." << "else";
    // T is created for each call and X is shared: 2 * 2 + 3 * 2 = 10.
    QTest::newRow("procedure with locals") << "var X: Integer; procedure Add(N: Integer); var T: Integer; begin T := N * 2; X := X + T; end; begin Add(2); Add(3); end." << "10";
    QTest::newRow("function Result") << "var X: Integer; function Sq(N: Integer): Integer; begin Result := N * N; end; begin X := Sq(7); end." << "49";
    // The function's own name has two roles: assigned inside the body it sets the result, read in
    // an expression it calls the function, even with no parentheses.
    QTest::newRow("function name as result") << "var X: Integer; function One: Integer; begin One := 1; end; begin X := One + One; end." << "2";
    QTest::newRow("recursion") << "var X: Integer; function F(N: Integer): Integer; begin if N <= 1 then Result := 1 else Result := N * F(N - 1); end; begin X := F(10); end." << "3628800";
    // X ends as 2 only if writes to A and B reach the caller's X and Y. With parameters passed by
    // value it would stay 1.
    QTest::newRow("var parameter") << "var X, Y: Integer; procedure Swap(var A, B: Integer); var T: Integer; begin T := A; A := B; B := T; end; begin X := 1; Y := 2; Swap(X, Y); end." << "2";
    QTest::newRow("exit") << "var X: Integer; procedure P; begin X := 1; exit; X := 2; end; begin P; end." << "1";
    // M[2] is never assigned and reads as an empty string, which leaves two dots next to each
    // other.
    QTest::newRow("arrays") << "var M: array[1..3] of string; X: String; I: Integer; begin M[1] := 'a'; M[3] := 'c'; for I := 1 to 3 do X := X + M[I] + '.'; end." << "a..c.";
    // String indexes start at 1. Replacing character 2 turns 'abc' into 'aXc', then X[1], an 'a',
    // is appended.
    QTest::newRow("string characters") << "var X: String; begin X := 'abc'; X[2] := 'X'; X := X + X[1]; end." << "aXca";
    QTest::newRow("inc and dec") << "var X: Integer; begin Inc(X); Inc(X, 5); Dec(X, 2); end." << "4";
    // Delete takes a position and a count, leaving 'ello'; Insert puts 'J' before position 1.
    QTest::newRow("delete and insert") << "var X: String; begin X := 'Hello'; Delete(X, 1, 1); Insert('J', X, 1); end." << "Jello";
    QTest::newRow("constants") << "const K = 5; var X: Integer; begin X := K * 2; end." << "10";
    QTest::newRow("case-insensitive names") << "var Colnum: Integer; X: Integer; begin colnum := 3; X := COLNUM; end." << "3";
    QTest::newRow("Set and Get") << "var X: Integer; begin Set('V', 5); X := Get('V') + 1; end." << "6";
    // A report variable holds an expression. The tripled quotes store 'abc' with its quotes, and
    // reading the variable evaluates that to plain abc.
    QTest::newRow("Report.Variables write") << "var X: String; begin Report.Variables['V'] := '''abc'''; X := Report.Variables['V']; end." << "abc";
    // The string is evaluated as a report expression. Qty is 4 in the filled context, hence 8.
    QTest::newRow("Report.Calc") << "var X: Integer; begin X := Report.Calc('<DS.\"Qty\"> * 2'); end." << "8";
    // A name that Calc does not know gives a value that compares equal to 0, with no warning,
    // since statements() accepts none.
    QTest::newRow("Report.Calc of an unknown name") << "var X: Variant; begin X := Report.Calc('DIALOG_VISIBLE'); if X = 0 then X := 'empty'; end." << "empty";
    // An error caught by except counts as handled: runMain() still succeeds and nothing is added
    // to the warnings.
    QTest::newRow("try except") << "var X: Integer; begin try X := 1 div 0; except X := -1; end; end." << "-1";
    // The line break inside the literal ends the // comment; without it the closing end. would be
    // part of the comment.
    QTest::newRow("comments") << "var X: Integer; { block } begin (* old *) X := 1; // rest\n end." << "1";
    // Qty is 4 and Price 2.5, so the product is 10 and prints with no decimal part.
    QTest::newRow("reads a field") << "var X: Extended; begin X := <DS.\"Qty\"> * <DS.\"Price\">; end." << "10";
    QTest::newRow("text after end. is ignored") << "var X: Integer; begin X := 1; end.\n{ parent script }\nbegin end." << "1";
}

void TestScript::statements()
{
    QFETCH(QString, script);
    QFETCH(QString, x);
    // The context is declared before the script built on its address, so it is destroyed after it.
    FakeContext ctx;
    FakeContext::fill(ctx);
    FrScript s(&ctx);
    ctx.script = &s;
    QVERIFY2(s.load(script), qPrintable(s.warnings().join(QLatin1Char('\n'))));
    QVERIFY2(s.runMain(), qPrintable(s.warnings().join(QLatin1Char('\n'))));
    // Success alone is not enough: a script that runs through must leave the warning list empty as
    // well.
    QVERIFY(s.warnings().isEmpty());
    QVariant v;
    // The lower-case name has to find the global that the scripts declare as X.
    QVERIFY(s.variable(QStringLiteral("x"), v));
    QCOMPARE(frToText(v), x);
}

// Assignments reach report objects through the context, in the form the file stores.
void TestScript::properties_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("path");
    // A QVariant column lets each row fix the type as well as the value: bool, text or qlonglong.
    QTest::addColumn<QVariant>("value");
    QTest::newRow("Visible") << "Memo1.Visible := False;" << "Memo1" << "Visible" << QVariant(false);
    QTest::newRow("Text") << "Memo1.Text := 'Итого: ' + IntToStr(<DS.\"Qty\">);" << "Memo1" << "Text" << QVariant("Итого: 4");
    QTest::newRow("Memo.Text") << "Memo1.Memo.Text := 'a';" << "Memo1" << "Memo.Text" << QVariant("a");
    // properties() sets Left to 5 beforehand, so reading and then writing gives 15.
    QTest::newRow("geometry") << "Memo1.Left := Memo1.Left + 10;" << "Memo1" << "Left" << QVariant(qlonglong(15));
    QTest::newRow("Font.Size") << "Memo1.Font.Size := 12;" << "Memo1" << "Font.Size" << QVariant(qlonglong(12));
    // A set is stored as a sum of bits: fsBold is 1 and fsItalic is 2, together 3.
    QTest::newRow("Font.Style set") << "Memo1.Font.Style := [fsBold, fsItalic];" << "Memo1" << "Font.Style" << QVariant(qlonglong(3));
    // Delphi colours keep red in the lowest byte, so pure red is 255.
    QTest::newRow("Font.Color") << "Memo1.Font.Color := clRed;" << "Memo1" << "Font.Color" << QVariant(qlonglong(255));
    QTest::newRow("Color") << "Band1.Color := clWhite;" << "Band1" << "Color" << QVariant(qlonglong(0xFFFFFF));
    QTest::newRow("Height of a band") << "Band1.Height := 0;" << "Band1" << "Height" << QVariant(qlonglong(0));
    // Inside with, bare names such as Text and Visible belong to Memo1. Only Text is compared.
    QTest::newRow("with") << "with Memo1 do begin Text := 'w'; Visible := not Visible; end;" << "Memo1" << "Text" << QVariant("w");
    // The cast gives back the object named by Sender, which properties() passes as Memo1. The four
    // frame sides add up to 15.
    QTest::newRow("through Sender") << "TfrxMemoView(Sender).Frame.Typ := ftLeft + ftRight + ftTop + ftBottom;" << "Memo1" << "Frame.Typ" << QVariant(qlonglong(15));
    // An enumeration constant reaches the object as its name in text, not as an ordinal number.
    QTest::newRow("enumeration by name") << "Memo1.HAlign := haCenter;" << "Memo1" << "HAlign" << QVariant("haCenter");
    // Band1 starts visible, so the row passes only if Memo1.Visible reads as true and the
    // assignment is carried out.
    QTest::newRow("condition on a property") << "if Memo1.Visible then Band1.Visible := False;" << "Band1" << "Visible" << QVariant(false);
    QTest::newRow("FindObject") << "Report.FindObject('Band1').Top := 3;" << "Band1" << "Top" << QVariant(qlonglong(3));
}

void TestScript::properties()
{
    QFETCH(QString, script);
    QFETCH(QString, object);
    QFETCH(QString, path);
    QFETCH(QVariant, value);
    FakeContext ctx;
    FakeContext::fill(ctx);
    ctx.objects[QStringLiteral("memo1")].insert(QStringLiteral("Left"), 5);
    // The objects table is keyed by lower-case names, while the scripts and the rows write Memo1
    // and Band1. Band1 gets a property set holding Visible alone.
    ctx.objects.insert(QStringLiteral("band1"), {{QStringLiteral("Visible"), true}});
    FrScript s(&ctx);
    // The row's statements become the body of a handler. Only the handler is called, so none of
    // them may depend on the main block having run.
    QVERIFY(s.load(QStringLiteral("procedure Memo1OnBeforePrint(Sender: TfrxComponent);\nbegin\n  %1\nend;\n\nbegin\nend.").arg(script)));
    QVERIFY2(s.call(QStringLiteral("Memo1OnBeforePrint"), QStringLiteral("Memo1")), qPrintable(s.warnings().join(QLatin1Char('\n'))));
    QVariant actual = ctx.property(object, path);
    // QVariant compares numbers of different types by value, so an int 15 would equal a qlonglong
    // 15. The type is checked separately because it is part of what the row expects.
    QCOMPARE(actual.typeId(), value.typeId());
    QCOMPARE(actual, value);
}

// The globals live as long as the loaded script, across separate calls. TotalSales goes from 100,
// set by the main block, to 0 in Band4's handler, then rises by 4 * 2.5 = 10 on each of three
// Band7 calls to 30.
void TestScript::events()
{
    // Totals kept in a global by band events, as templates do, printed by [TotalSales].
    FakeContext ctx;
    FakeContext::fill(ctx);
    FrScript s(&ctx);
    // The last statement before end needs no semicolon, as in Band4's handler.
    QVERIFY(s.load(QStringLiteral(
        "var\n  TotalSales: Extended;\n  Started: Boolean;\n\n"
        "procedure Report1OnStartReport(Sender: TfrxComponent);\nbegin\n  Started := True;\nend;\n\n"
        "procedure Band4OnBeforePrint(Sender: TfrxComponent);\nbegin\n  TotalSales := 0\nend;\n\n"
        "procedure Band7OnBeforePrint(Sender: TfrxComponent);\nbegin\n  TotalSales := TotalSales + <DS.\"Qty\"> * <DS.\"Price\">;\nend;\n\n"
        "begin\n  TotalSales := 100;\nend.")));
    // Procedures are found without regard to case.
    QVERIFY(s.hasProcedure(QStringLiteral("band7onbeforeprint")));
    QVERIFY(s.runMain());
    // Expressions see the script's globals, and at this point the value is still the one from the
    // main block.
    QCOMPARE(s.evaluate(QStringLiteral("TotalSales")).toDouble(), 100.0);
    QVERIFY(s.call(QStringLiteral("Report1OnStartReport"), QStringLiteral("Report")));
    QVERIFY(s.call(QStringLiteral("Band4OnBeforePrint"), QStringLiteral("Band4")));
    for (int i = 0; i < 3; ++i)
        QVERIFY(s.call(QStringLiteral("Band7OnBeforePrint"), QStringLiteral("Band7")));
    QCOMPARE(s.evaluate(QStringLiteral("TotalSales")).toDouble(), 30.0);
    QCOMPARE(s.evaluate(QStringLiteral("Started")).toBool(), true);
    QVERIFY(s.warnings().isEmpty());

    // Loading again starts from fresh globals.
    QVERIFY(s.load(QStringLiteral("var TotalSales: Extended; begin end.")));
    // The 30 collected above must be gone: a new load() gives TotalSales its initial 0 although
    // the name is the same.
    QCOMPARE(s.evaluate(QStringLiteral("TotalSales")).toDouble(), 0.0);
}

// Script globals and report names meet in two places, memo expressions and script code, and the
// order in which a name is looked up differs between them.
void TestScript::scriptVariablesInExpressions()
{
    FakeContext ctx;
    FakeContext::fill(ctx);
    FrScript s(&ctx);
    QVERIFY(s.load(QStringLiteral(
        "var Months: array[1..12] of string; Month: Integer; Page: Integer;\n"
        "procedure P(Sender: TfrxComponent); begin Page := Page + 1; end;\n"
        "begin Months[1] := 'January'; Months[3] := 'March'; Month := 3; Page := 40; end.")));
    // The array and Month are filled by the main block, so it has to run before the expressions
    // below are evaluated.
    QVERIFY(s.runMain());
    // [Months[Month]] from a memo
    QCOMPARE(s.evaluate(QStringLiteral("Months[Month]")).toString(), QStringLiteral("March"));
    // In a memo the report's Page wins; inside the script its own variable does.
    QCOMPARE(s.evaluate(QStringLiteral("Page")).toInt(), 2);
    // The script's Page goes from 40 to 41. Had the handler read the report's Page, which is 2,
    // the result would have been 3.
    QVERIFY(s.call(QStringLiteral("P"), QStringLiteral("Memo1")));
    QVariant v;
    QVERIFY(s.variable(QStringLiteral("Page"), v));
    QCOMPARE(v.toInt(), 41);
    // An expression error is the expression's, not the script's.
    QString error;
    // The array is declared as 1..12, so 13 is one past its upper bound. setVariable() changes the
    // global from outside, with no script code running.
    s.setVariable(QStringLiteral("Month"), 13);
    // The failure comes back as false plus a text in error, saying that the index is out of
    // bounds. The script stays enabled and its warning list stays empty.
    QVERIFY(!s.evaluate(QStringLiteral("Months[Month]"), v, &error));
    QVERIFY2(error.contains(QStringLiteral("вне границ")), qPrintable(error));
    QVERIFY(s.isEnabled());
    QVERIFY(s.warnings().isEmpty());
}

// Each row would run without end or for far too long. The message column holds only a fragment
// that the warning must contain.
void TestScript::stepLimit_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("message");
    // The number in the message is the limit set in stepLimit(), so the two must change together.
    // The loop body is empty, so the looping itself has to use up steps.
    QTest::newRow("endless while") << "begin\n  while True do ;\nend." << "строка 2: превышен предел в 1000 шагов";
    QTest::newRow("endless repeat") << "var X: Integer;\nbegin\n  repeat\n    X := X + 1\n  until False;\nend." << "превышен предел";
    // This loop would finish in the end, but 100 million passes go far beyond 1000 steps. The
    // limit measures work done, not whether a loop can end.
    QTest::newRow("long for") << "var X, I: Integer;\nbegin\n  for I := 1 to 100000000 do X := I;\nend." << "превышен предел";
    // Unbounded recursion is reported in its own words, not as the step limit being exceeded.
    QTest::newRow("recursion") << "procedure P;\nbegin\n  P;\nend;\nbegin\n  P;\nend." << "рекурсия";
    // The body reads a report variable through the context on each pass, and the limit must hold
    // there too.
    QTest::newRow("loop through a variable read") << "var X: Integer;\nbegin\n  while True do X := <Текст>;\nend." << "превышен предел";
}

void TestScript::stepLimit()
{
    QFETCH(QString, script);
    QFETCH(QString, message);
    FakeContext ctx;
    FakeContext::fill(ctx);
    FrScript s(&ctx);
    ctx.script = &s;
    // The limit is set before load() and runMain(), and kept small so that the rows end quickly.
    s.setStepLimit(1000);
    QStringList reported;
    s.setWarningHandler([&](const QString &w) { reported << w; });
    QVERIFY(s.load(script));
    QVERIFY(!s.runMain());
    // The handler must be told exactly once, even though the stop ends the whole run.
    QCOMPARE(reported.size(), 1);
    QVERIFY2(reported.first().contains(message), qPrintable(reported.first()));
    // Hitting the limit switches the whole script off, unlike an ordinary error in a handler,
    // after which isEnabled() stays true.
    QVERIFY(!s.isEnabled());
}

// A script that cannot be parsed or run: one warning naming the line; it is not run further.
void TestScript::unsupported_data()
{
    QTest::addColumn<QString>("script");
    // This column separates faults found by load() from those that show up only when the statement
    // is executed.
    QTest::addColumn<bool>("parses");
    QTest::addColumn<QString>("message");
    QTest::newRow("syntax error") << "var X: Integer;\nbegin\n  X := ;\nend." << false << "строка 3: ожидалось значение";
    // The parser notices the gap at the next token, so the line named is the third, where Y
    // stands, and not the second, where the semicolon belongs.
    QTest::newRow("missing semicolon") << "begin\n  X := 1\n  Y := 2;\nend." << false << "строка 3: ожидалось «;»";
    // The line named is the one where the comment opens, not the end of the text where the search
    // for its closing brace gives up.
    QTest::newRow("unclosed comment") << "begin\n{ never closed\nend." << false << "строка 2: комментарий не закрыт";
    QTest::newRow("type section") << "type\n  TMy = Integer;\nbegin end." << false << "строка 1:";
    // Object names are resolved at run time, so this parses and fails on execution.
    QTest::newRow("unknown object method") << "begin\n  Chart1.AddSeries(1);\nend." << true << "строка 2: неизвестное имя «Chart1»";
    QTest::newRow("unsupported method of a known object") << "begin\n\n  Memo1.LoadFromFile('x');\nend." << true << "строка 3: метод Memo1.LoadFromFile не поддерживается";
    QTest::newRow("unknown procedure") << "begin\n  PlaySound('x');\nend." << true << "строка 2: неизвестная функция «PlaySound»";
    QTest::newRow("unknown variable") << "begin\n  Y := 1;\nend." << true << "строка 2: неизвестная переменная «Y»";
    QTest::newRow("refused property") << "begin\n  Memo1.Foo.Bar := 1;\nend." << true << "строка 2: свойство Memo1.Foo.Bar нельзя изменить";
    QTest::newRow("finally runs, error stays") << "var X: Integer;\nbegin\n  try\n    X := 1 div 0;\n  finally\n    X := 5;\n  end;\nend." << true << "строка 4: деление на ноль";
}

void TestScript::unsupported()
{
    QFETCH(QString, script);
    QFETCH(bool, parses);
    QFETCH(QString, message);
    FakeContext ctx;
    FakeContext::fill(ctx);
    FrScript s(&ctx);
    QCOMPARE(s.load(script), parses);
    // runMain() also refuses a script that did not load, so rows of both kinds share this check.
    QVERIFY(!s.runMain());
    // One warning in all: after a failed load(), the refused runMain() must not add another.
    QCOMPARE(s.warnings().size(), 1);
    QVERIFY2(s.warnings().first().contains(message), qPrintable(s.warnings().first()));
    // The report goes on: expressions still evaluate.
    QCOMPARE(s.evaluate(QStringLiteral("<DS.\"Qty\"> + 1")).toInt(), 5);
}

// An error inside a handler has a narrower effect than reaching the step limit: the call fails
// each time, while the script as a whole stays usable.
void TestScript::failingHandlerWarnsOnce()
{
    FakeContext ctx;
    FakeContext::fill(ctx);
    FrScript s(&ctx);
    // Loading succeeds because Unknown1 is looked up only when the handler runs.
    QVERIFY(s.load(QStringLiteral("procedure P(Sender: TfrxComponent);\nbegin\n  Unknown1.Visible := False;\nend;\nbegin end.")));
    QVERIFY(s.runMain());
    QVERIFY(!s.call(QStringLiteral("P"), QStringLiteral("Memo1")));
    // The second call fails like the first but must not repeat the warning.
    QVERIFY(!s.call(QStringLiteral("P"), QStringLiteral("Memo1")));
    // Only the handler stops: the script stays, and the fault is told once.
    QVERIFY(s.runMain());
    QVERIFY(s.isEnabled());
    QCOMPARE(s.warnings().size(), 1);
    // The warning carries three things a template's author needs: the line, the unknown name and
    // the handler it happened in.
    QVERIFY(s.warnings().first().contains(QStringLiteral("строка 3")));
    QVERIFY(s.warnings().first().contains(QStringLiteral("«Unknown1»")));
    QVERIFY(s.warnings().first().contains(QStringLiteral("«P»")));
}

// An event may name a procedure that the script does not have. The call returns false, and asking
// for the same name twice gives a single warning.
void TestScript::missingHandler()
{
    FakeContext ctx;
    FrScript s(&ctx);
    QVERIFY(s.load(QStringLiteral("begin end.")));
    QVERIFY(!s.call(QStringLiteral("Memo1OnBeforePrint"), QStringLiteral("Memo1")));
    QVERIFY(!s.call(QStringLiteral("Memo1OnBeforePrint"), QStringLiteral("Memo1")));
    QCOMPARE(s.warnings().size(), 1);
    QVERIFY(s.isEnabled());
    // An empty script is a valid one.
    QVERIFY(s.load(QString()));
    // With no main block at all there is nothing to fail, so runMain() reports success.
    QVERIFY(s.runMain());
}

// ScriptText.Text of a template, decoded as the format writes it.
static QString scriptOf(const QByteArray &bytes)
{
    // Assigning the result to a QString is what performs the decoding, so hasError() is meaningful
    // only after that. Bytes that are not valid UTF-8 are decoded again as windows-1251.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QStringDecoder("windows-1251")(bytes);
    // The attribute is cut out of the raw text without parsing the whole template. The value ends
    // at the first double quote, which works because quotes inside an XML attribute of this form
    // are written as entities.
    QRegularExpression attr(QStringLiteral("ScriptText\\.Text=\"([^\"]*)\""));
    QRegularExpressionMatch m = attr.match(text);
    if (!m.hasMatch())
        return QString();
    // The raw value is wrapped in a one-element document so that the XML reader turns its entities
    // back into characters.
    QXmlStreamReader xml(QStringLiteral("<a v=\"%1\"/>").arg(m.captured(1)));
    xml.readNextStartElement();
    // toString() makes a copy, so the text outlives the local reader.
    return xml.attributes().value(QLatin1String("v")).toString();
}

void TestScript::samples_data()
{
    QTest::addColumn<QString>("path");
    const QStringList files = SampleFiles();
    // With no samples, one row with an empty path is added, and samples() takes that as the sign
    // to skip.
    if (files.isEmpty())
        QTest::newRow("no samples") << QString();
    // A row is named after the first two characters of its file name.
    for (const QString &f : files)
        QTest::newRow(qPrintable(f.left(2))) << SamplePath(f);
}

// Checks how real scripts are handled, not what they compute. Parsing may fail, but then there
// must be one warning that names a line; a script that parses is run, and its warnings must be
// distinct and each name a line.
void TestScript::samples()
{
    QFETCH(QString, path);
    if (path.isEmpty())
        QSKIP(OSTREL_SAMPLES_ABSENT_REASON);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString script = scriptOf(f.readAll());
    FakeContext ctx;
    FakeContext::fill(ctx);
    FrScript s(&ctx);
    // Far higher than in the limit test, to leave room for real work while still ending a script
    // that loops.
    s.setStepLimit(100000);
    bool parsed = s.load(script);
    if (!parsed) {
        // Reported, never fatal.
        qInfo("%s", qPrintable(s.warnings().join(QLatin1Char('\n'))));
        QCOMPARE(s.warnings().size(), 1);
        QVERIFY(s.warnings().first().contains(QStringLiteral("строка")));
        return;
    }
    // The result is not checked, because a real script may use objects that the fake context does
    // not have.
    s.runMain();
    // Every handler with a Sender, as events would call them.
    QRegularExpression proc(QStringLiteral("procedure\\s+(\\w+)\\s*\\(\\s*Sender"), QRegularExpression::CaseInsensitiveOption);
    for (auto it = proc.globalMatch(script); it.hasNext();)
        s.call(it.next().captured(1), QStringLiteral("Memo1"));
    if (!s.warnings().isEmpty())
        qInfo("%s", qPrintable(s.warnings().join(QLatin1Char('\n'))));
    // A failing handler stops alone and tells it once.
    const QStringList told = s.warnings();
    // A set drops repeats, so equal sizes prove that no warning was given twice.
    QCOMPARE(QSet<QString>(told.begin(), told.end()).size(), told.size());
    for (const QString &w : s.warnings())
        QVERIFY2(w.contains(QStringLiteral("строка")), qPrintable(w));
}

// Token soup and damaged real scripts: each is parsed, run or refused, never a crash or a hang.
void TestScript::garbageNeverCrashes()
{
    // Besides whole words the list has pieces that open something without closing it, such as a
    // lone quote, brace or bracket, so that the scanner and parser also run into the end of the
    // text.
    static const char *const vocabulary[] = {
        "begin", "end", "end.", ";", "(", ")", "[", "]", "<", ">", "'", "\"", "#", "x", ":=", "if", "then",
        "else", "while", "do", "for", "1", "2.5", "..", ".", ",", "case", "of", "try", "finally", "except",
        "repeat", "until", "with", "procedure", "function", "var", "{", "}", "//", "\n", "Memo1", "Sender",
        "<DS.\"Qty\">", "IIF", "Copy", "+", "-", "*", "/", "div", "mod", "not", "and", "=", "<>", "SUM",
        "$", "Report", "Variables", "Calc", "Set", "Get", "inc", "exit", "break", "array", "of", "Integer",
        "String", ":", "P", "True", "'a'", "#13", "Page#", "<Page#>", "x[1]", "0"};
    const int words = int(sizeof(vocabulary) / sizeof(vocabulary[0]));
    // A fixed seed gives the same sequence on every run, so a failing round can be reproduced.
    QRandomGenerator random(20261215);
    FakeContext ctx;
    FakeContext::fill(ctx);
    // One script and one context serve all rounds, so a failed load or run must also leave them
    // fit for the next text.
    FrScript s(&ctx);
    ctx.script = &s;
    // Some random texts do parse and loop; the limit keeps each such run short.
    s.setStepLimit(5000);
    FrTextScanner scanner;
    for (int round = 0; round < 3000; ++round) {
        QStringList parts;
        // bounded(40) gives 0 to 39, so a text has 1 to 40 pieces and is never empty.
        const int n = 1 + random.bounded(40);
        for (int i = 0; i < n; ++i)
            parts << QString::fromUtf8(vocabulary[random.bounded(words)]);
        const QString text = parts.join(QLatin1Char(' '));
        QVariant out;
        // The same text is tried in three roles: as a bare expression, as a bracketed expression
        // in memo text, and as script statements. Results are not checked, since returning at all
        // is the test.
        FrExpression::evaluate(text, ctx, out);
        // The callback evaluates against the script as the previous round's load() left it.
        scanner.expand(QLatin1Char('[') + text + QLatin1Char(']'), [&](const QString &e) { return s.evaluate(e); });
        // arg() replaces both %1 marks, so the text is at once the body of P and the main block.
        if (s.load(QStringLiteral("var x: Integer;\nprocedure P(Sender: TfrxComponent);\nbegin\n%1\nend;\nbegin\n%1\nend.").arg(text))) {
            s.runMain();
            s.call(QStringLiteral("P"), QStringLiteral("Memo1"));
        }
    }
    // Real scripts cut short or with a piece missing.
    for (const QString &name : SampleFiles()) {
        QFile f(SamplePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString script = scriptOf(f.readAll());
        // The loop is skipped for an empty script, which has no position to cut at.
        for (int round = 0; round < 20 && !script.isEmpty(); ++round) {
            QString damaged = script;
            const int at = random.bounded(int(damaged.size()));
            // Removes from 0 characters up to the whole rest of the text. With 10 characters and a
            // cut at 4, the length is 0 to 6, so both a gap in the middle and a cut-off end occur.
            damaged.remove(at, random.bounded(1 + int(damaged.size()) - at));
            if (s.load(damaged))
                s.runMain();
        }
    }
}

// The guiless form creates only a core application object, so these tests run without a display.
QTEST_GUILESS_MAIN(TestScript)
#include "tst_script.moc"
