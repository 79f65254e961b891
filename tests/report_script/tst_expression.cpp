/*
 * Checks the expression evaluator from source text to typed result: literals, operators,
 * functions, references, aggregates and error messages. Most cases are table rows: a _data slot
 * lists them, and the slot of the same name runs once per row with a freshly filled FakeContext,
 * so no row sees another's state. Results are compared both as displayed text and as type, under a
 * Russian default locale set before the first test. The remaining tests look at the traffic with
 * the context: which questions are asked and in what order, and whether a failure is cleared
 * afterwards.
 */
#include "FakeContext.h"

#include "report/expression/FrExpressionValue.h"

#include <QLocale>
#include <QtTest>

using namespace fr;

class TestExpression : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot before all others. Decimal commas, digit grouping and month names in
    // the expected texts then do not depend on the machine's own locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void values_data();
    void values();
    void errors_data();
    void errors();
    void resolutionOrder_data();
    void resolutionOrder();
    void aggregates();
    void currentDate();
    void failureIsReportedOnce();
};

// Tells apart results that display alike: 42 is qlonglong as a number but QString from IntToStr.
// An empty result has no useful type name and is reported as "null".
static QString typeOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("null");
    return QString::fromLatin1(v.metaType().name());
}

void TestExpression::values_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("type");
    // The digit group separator in the expected Russian texts. It looks like an ordinary space, so
    // it is spelled out by its code.
    const QString nbsp = QString(QChar(0x00A0));

    // literals
    QTest::newRow("string with doubled quote") << "'it''s'" << "it's" << "QString";
    // Character codes and quoted parts standing side by side form one string, with no plus between
    // them.
    QTest::newRow("char codes") << "'a'#13#10'b'" << "a\r\nb" << "QString";
    QTest::newRow("hex char code") << "#$41" << "A" << "QString";
    QTest::newRow("integer") << "42" << "42" << "qlonglong";
    QTest::newRow("float") << "3.5" << "3,5" << "double";
    // An exponent makes the literal a double even when its value is whole.
    QTest::newRow("exponent") << "1e3" << "1000" << "double";
    QTest::newRow("hex integer") << "$FF" << "255" << "qlonglong";
    QTest::newRow("true") << "True" << "True" << "bool";
    QTest::newRow("nil") << "nil" << "" << "null";
    // arithmetic
    QTest::newRow("precedence") << "2+3*4" << "14" << "qlonglong";
    QTest::newRow("parentheses") << "(2+3)*4" << "20" << "qlonglong";
    // The slash gives a double; only div yields an integer.
    QTest::newRow("slash is float") << "7/2" << "3,5" << "double";
    QTest::newRow("div") << "7 div 2" << "3" << "qlonglong";
    // -7 = 3 * -2 - 1, so the remainder is -1; a floored remainder would be 2.
    QTest::newRow("mod keeps the dividend's sign") << "-7 mod 3" << "-1" << "qlonglong";
    QTest::newRow("unary minus") << "-(3)" << "-3" << "qlonglong";
    QTest::newRow("int minus float") << "10 - 2.5" << "7,5" << "double";
    // The left operand is the largest 64-bit integer. The sum does not fit, so it becomes a
    // double, shown with 15 significant digits, instead of wrapping to a negative number.
    QTest::newRow("overflow goes to float") << "9223372036854775807 + 1" << "9,22337203685478E18" << "double";
    QTest::newRow("shl") << "1 shl 4" << "16" << "qlonglong";
    // strings
    QTest::newRow("concatenation") << "'a'+'b'" << "ab" << "QString";
    QTest::newRow("text plus number") << "'Итого: '+5" << "Итого: 5" << "QString";
    // Plus adds when the text reads as a number and joins when it does not: '5'+3 is 8, while
    // 'Итого: '+5 above stays text.
    QTest::newRow("numeric text plus number") << "'5'+3" << "8" << "qlonglong";
    // String positions count from 1, so [2] is "b".
    QTest::newRow("char of string") << "'abc'[2]" << "b" << "QString";
    // comparison
    QTest::newRow("less") << "1 < 2" << "True" << "bool";
    QTest::newRow("greater strings") << "'b' > 'a'" << "True" << "bool";
    QTest::newRow("less or equal") << "2 <= 2" << "True" << "bool";
    QTest::newRow("greater or equal") << "3 >= 4" << "False" << "bool";
    QTest::newRow("not equal") << "1 <> 1" << "False" << "bool";
    QTest::newRow("equal strings") << "'abc' = 'abc'" << "True" << "bool";
    QTest::newRow("strings are case-sensitive") << "'abc' = 'ABC'" << "False" << "bool";
    // The text is converted to a number for the comparison.
    QTest::newRow("numeric text equals number") << "'10' = 10" << "True" << "bool";
    QTest::newRow("dates compare") << "EncodeDate(2020,1,2) > EncodeDate(2020,1,1)" << "True" << "bool";
    QTest::newRow("in set") << "3 in [1, 3, 5]" << "True" << "bool";
    // logic
    QTest::newRow("not") << "not True" << "False" << "bool";
    QTest::newRow("and") << "True and False" << "False" << "bool";
    QTest::newRow("or") << "False or True" << "True" << "bool";
    QTest::newRow("xor") << "True xor True" << "False" << "bool";
    QTest::newRow("comparisons joined") << "(1=1) and (2<>3)" << "True" << "bool";
    // Between integers these words work on bits: 110 and 011 is 010, that is 2; in the next row
    // 101 or 010 is 111, that is 7.
    QTest::newRow("bitwise and") << "6 and 3" << "2" << "qlonglong";
    QTest::newRow("bitwise or") << "5 or 2" << "7" << "qlonglong";
    // The right side would fail with a division by zero, so a result at all proves that it was not
    // evaluated. The next row does the same for "or".
    QTest::newRow("and stops early") << "False and (1 div 0 = 1)" << "False" << "bool";
    QTest::newRow("or stops early") << "True or (1 div 0 = 1)" << "True" << "bool";
    // empty values behave as '' and 0
    QTest::newRow("empty field plus one") << "<Empty.\"F\"> + 1" << "1" << "qlonglong";
    QTest::newRow("empty field equals ''") << "<Empty.\"F\"> = ''" << "True" << "bool";
    // A name nobody knows gives an empty value, not an error; an unknown function, by contrast, is
    // an error.
    QTest::newRow("unknown name is empty") << "NoSuchName" << "" << "null";
    QTest::newRow("unknown object property is empty") << "Edit9.Text" << "" << "null";
    // functions
    QTest::newRow("IIF is lazy") << "IIF(1>0, 'yes', 1 div 0)" << "yes" << "QString";
    QTest::newRow("iif any case") << "iif(False, 1, 2)" << "2" << "qlonglong";
    // Arguments are start, counted from 1, and length: characters 2 to 4.
    QTest::newRow("Copy") << "Copy('Привет', 2, 3)" << "рив" << "QString";
    QTest::newRow("Copy past the end") << "Copy('abc', 5, 1)" << "" << "QString";
    // A start below 1 is moved to 1 and the length stays 2; cutting the length as well would give
    // "a".
    QTest::newRow("Copy from zero") << "Copy('abc', 0, 2)" << "ab" << "QString";
    QTest::newRow("Trim") << "Trim('  x  ')" << "x" << "QString";
    QTest::newRow("UpperCase Cyrillic") << "UpperCase('ёжик')" << "ЁЖИК" << "QString";
    QTest::newRow("LowerCase") << "LowerCase('ABC')" << "abc" << "QString";
    // Counts characters, not bytes: these three letters take six bytes in UTF-8.
    QTest::newRow("Length") << "Length('абв')" << "3" << "qlonglong";
    QTest::newRow("Pos") << "Pos('b', 'abc')" << "2" << "qlonglong";
    QTest::newRow("Pos absent") << "Pos('z', 'abc')" << "0" << "qlonglong";
    QTest::newRow("IntToStr") << "IntToStr(42)" << "42" << "QString";
    QTest::newRow("IntToStr of a field") << "IntToStr(<DS.\"Qty\">) + ' шт.'" << "4 шт." << "QString";
    QTest::newRow("FloatToStr") << "FloatToStr(2.5)" << "2,5" << "QString";
    // Blanks around the number are ignored.
    QTest::newRow("StrToInt") << "StrToInt(' 17 ') + 1" << "18" << "qlonglong";
    QTest::newRow("DateToStr") << "DateToStr(EncodeDate(2012, 6, 5))" << "05.06.2012" << "QString";
    // The full month name is capitalised and in the nominative, while the short name in the next
    // row is lower case.
    QTest::newRow("FormatDateTime months") << "FormatDateTime('dd mmmm yyyy', EncodeDate(2012, 6, 5))" << "05 Июнь 2012" << "QString";
    QTest::newRow("FormatDateTime short names") << "FormatDateTime('d mmm yy, dddd', EncodeDate(2012, 6, 5))" << "5 июн 12, вторник" << "QString";
    // mm normally means the month, but right after hh it means minutes: 07 here, not 06 for June.
    // The date and the time are joined by adding them.
    QTest::newRow("FormatDateTime minutes after hours") << "FormatDateTime('hh:mm', EncodeDate(2012, 6, 5) + EncodeTime(9, 7, 0, 0))" << "09:07" << "QString";
    QTest::newRow("FormatDateTime literal") << "FormatDateTime('yyyy \"г.\"', EncodeDate(2012, 6, 5))" << "2012 г." << "QString";
    // The context's Date, 5 June 2012, wins over the built-in function that returns today.
    QTest::newRow("FormatDateTime of <Date>") << "FormatDateTime('dd', <Date>)" << "05" << "QString";
    QTest::newRow("FormatFloat groups") << "FormatFloat('#,##0.00', 1234.5)" << "1" + nbsp + "234,50" << "QString";
    // 2.675 is stored in binary slightly below its written value, so rounding the stored value
    // directly would give 2,67. The expected 2,68 follows the decimal digits.
    QTest::newRow("FormatFloat half away from zero") << "FormatFloat('0.00', 2.675)" << "2,68" << "QString";
    // # prints a digit only when needed: 2,5 where 0.00 would give 2,50.
    QTest::newRow("FormatFloat optional digits") << "FormatFloat('0.##', 2.5)" << "2,5" << "QString";
    // Sections are separated by semicolons: positive, negative, zero. The negative one writes its
    // own brackets, so no minus sign is added.
    QTest::newRow("FormatFloat negative section") << "FormatFloat('0.00;(0.00);zero', -5)" << "(5,00)" << "QString";
    QTest::newRow("FormatFloat zero section") << "FormatFloat('0.00;(0.00);zero', 0)" << "zero" << "QString";
    QTest::newRow("FormatFloat literal text") << "FormatFloat('0 \"руб.\"', 12)" << "12 руб." << "QString";
    QTest::newRow("FormatFloat exponent") << "FormatFloat('0.00E+00', 12345)" << "1,23E+04" << "QString";
    // 9.999 rounds to 10.00, which is no valid mantissa, so it becomes 1,00 and the exponent goes
    // up by one.
    QTest::newRow("FormatFloat exponent carries") << "FormatFloat('0.00E+00', 9.999)" << "1,00E+01" << "QString";
    // The sign is dropped once the rounded digits are all zero; "-0,00" must not appear.
    QTest::newRow("FormatFloat rounds to zero") << "FormatFloat('0.00', -0.001)" << "0,00" << "QString";
    QTest::newRow("Format fixed") << "Format('%2.2f', [3.14159])" << "3,14" << "QString";
    // For an integer the precision is the least number of digits, filled with zeros on the left.
    QTest::newRow("Format zero-padded") << "Format('%.3d', [7])" << "007" << "QString";
    QTest::newRow("Format several") << "Format('%s-%d', ['a', 5])" << "a-5" << "QString";
    // Width pads on the left; with a minus it pads on the right.
    QTest::newRow("Format width") << "Format('%5s|%-5s|', ['ab', 'cd'])" << "   ab|cd   |" << "QString";
    QTest::newRow("Format thousands") << "Format('%n', [1234567.891])" << "1" + nbsp + "234" + nbsp + "567,89" << "QString";
    QTest::newRow("Format currency") << "Format('%m', [5])" << "5,00 ₽" << "QString";
    // A half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. FormatFloat above rounds
    // halves away from zero instead.
    QTest::newRow("Round half to even") << "Round(2.5)" << "2" << "qlonglong";
    QTest::newRow("Round up") << "Round(3.5)" << "4" << "qlonglong";
    QTest::newRow("Round negative") << "Round(-2.6)" << "-3" << "qlonglong";
    // Drops the fraction but stays a double, unlike Round.
    QTest::newRow("Int") << "Int(3.7)" << "3" << "double";
    QTest::newRow("Frac") << "Frac(3.75)" << "0,75" << "double";
    QTest::newRow("EncodeDate") << "EncodeDate(2019, 06, 12)" << "12.06.2019" << "QDate";
    // Date plus number gives a QDateTime, even for whole days; at midnight the text shows the date
    // alone.
    QTest::newRow("date plus days") << "EncodeDate(2019, 12, 31) + 1" << "01.01.2020" << "QDateTime";
    // 2020 is a leap year, so February has 29 days. The difference is a double, as it may hold
    // part of a day.
    QTest::newRow("days between dates") << "EncodeDate(2020, 3, 1) - EncodeDate(2020, 2, 1)" << "29" << "double";
    QTest::newRow("Get reads a variable") << "Get('Текст')" << "Текст" << "QString";
    // Days count from Sunday as 1, so Tuesday is 3.
    QTest::newRow("DayOfWeek") << "DayOfWeek(EncodeDate(2012, 6, 5))" << "3" << "qlonglong";
    QTest::newRow("QuotedStr") << "QuotedStr('it''s')" << "'it''s'" << "QString";
    // references
    QTest::newRow("field in angle brackets") << "<DS.\"Qty\">" << "4" << "int";
    // A field keeps the type the context returned, int here; arithmetic would turn it into
    // qlonglong.
    QTest::newRow("bare field") << "DS.\"Qty\"" << "4" << "int";
    QTest::newRow("field without quotes") << "<DS.Qty>" << "4" << "int";
    QTest::newRow("field name with a space") << "<DS.\"Name with space\">" << "x" << "QString";
    QTest::newRow("Russian data set") << "<Дисциплины.\"Оценка\">" << "отлично" << "QString";
    QTest::newRow("field arithmetic") << "<DS.\"Qty\">*<DS.\"Price\">" << "10" << "double";
    // The > closes the reference and = is the comparison. Reading the two characters as one >=
    // would leave the reference unclosed.
    QTest::newRow("comparison after reference") << "<DS.\"Qty\">=4" << "True" << "bool";
    QTest::newRow("system variable") << "<Page#>" << "3" << "int";
    // # also starts a character code, yet directly after a name it belongs to the name.
    QTest::newRow("bare system variable") << "Page#" << "3" << "int";
    QTest::newRow("Line# mod 2") << "<Line#> mod 2" << "1" << "qlonglong";
    QTest::newRow("application value bare") << "Дата_выдачи" << "05 июня 2012" << "QString";
    QTest::newRow("report variable is an expression") << "<Текст>" << "Текст" << "QString";
    QTest::newRow("report variable with a date") << "<DocDate>" << "12.06.2019" << "QDate";
    QTest::newRow("object property") << "Edit1.Text" << "Привет" << "QString";
    QTest::newRow("Report.Variables") << "Report.Variables['Текст']" << "Текст" << "QString";
    QTest::newRow("Report.Calc") << "Report.Calc('2+2')" << "4" << "qlonglong";
    // 500 additions must pass; errors_data() has 5000, which are refused as too long.
    QTest::newRow("long sum") << "0" + QString(" + 1").repeated(500) << "500" << "qlonglong";
    // A cast returns its argument, so .Text applies to Edit1 itself.
    QTest::newRow("typecast keeps the value") << "String('a') + TfrxMemoView(Edit1).Text" << "aПривет" << "QString";
    QTest::newRow("variable name with a space") << "My Var" << "spaced" << "QString";
    // The text is trimmed and looked up as one name before it is parsed; otherwise this would be A
    // minus B.
    QTest::newRow("whole text is a name first") << " A-B " << "dashed" << "QString";
    // The // comment ends at the line break, so the 2 is still read: 1 + 2.
    QTest::newRow("comments are skipped") << "1 { one } + // rest\n 2" << "3" << "qlonglong";
    // a number far beyond the dates' range is no date (its whole days overflowed)
    QTest::newRow("date beyond the year 9999") << "DateToStr(4.4e57)" << "00.00.0000" << "QString";
    QTest::newRow("date before the year 1") << "DateToStr(-1e300)" << "00.00.0000" << "QString";
}

void TestExpression::values()
{
    QFETCH(QString, expression);
    QFETCH(QString, text);
    QFETCH(QString, type);
    FakeContext ctx;
    FakeContext::fill(ctx);
    QVariant out;
    QString error;
    QVERIFY2(FrExpression::evaluate(expression, ctx, out, &error), qPrintable(error));
    // Success must also leave the error text empty.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(frToText(out), text);
    QCOMPARE(typeOf(out), type);
}

// Each message is only a part of the expected error, so position or context may surround it.
void TestExpression::errors_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("message");
    QTest::newRow("division by zero") << "1 div 0" << "деление на ноль";
    QTest::newRow("float division by zero") << "1 / 0" << "деление на ноль";
    // Unlike '5', this text cannot be read as a number, and times has no meaning for text.
    QTest::newRow("text times number") << "'abc' * 2" << "«abc» не является числом";
    QTest::newRow("unknown function") << "Foo(1)" << "неизвестная функция «Foo»";
    QTest::newRow("too few arguments") << "Copy('a')" << "«Copy» ожидает аргументов: 2–3, передано: 1";
    // The text has 4 characters; position 5 is just past its end, counted from 1.
    QTest::newRow("unclosed parenthesis") << "(1+2" << "позиция 5: ожидалось «)», а встретилось конец текста";
    QTest::newRow("unclosed string") << "'abc" << "не закрыта строка";
    QTest::newRow("unclosed reference") << "<DS.\"F\"" << "не закрыта знаком «>»";
    QTest::newRow("missing operand") << "1 +" << "ожидалось значение";
    // A is already a complete value, so B is left over. "My Var" works only because the context
    // knows the whole text as a name.
    QTest::newRow("two values") << "A B" << "лишний текст «B»";
    QTest::newRow("bad integer") << "StrToInt('x')" << "«x» не является целым числом";
    QTest::newRow("invalid date") << "EncodeDate(2019, 2, 30)" << "неверная дата";
    // The context itself refuses this value through fail(), and its message becomes the
    // evaluation's error.
    QTest::newRow("application refuses") << "DiscZLW + 1" << "«» не является целым числом";
    QTest::newRow("broken report variable") << "<Broken>" << "ожидалось значение";
    // Each variable refers to the other; the nesting limit turns endless recursion into an error.
    QTest::newRow("cyclic report variables") << "<Cyc1>" << "вложенность";
    QTest::newRow("bad format") << "Format('%d', ['x'])" << "не подходит к формату";
    QTest::newRow("aggregate without expression") << "SUM()" << "SUM без выражения";
    // A leading T is not enough to make a call a typecast.
    QTest::newRow("unknown T-function is no typecast") << "Transform(1)" << "неизвестная функция «Transform»";
    QTest::newRow("too long a chain") << "0" + QString(" + 1").repeated(5000) << "выражение слишком длинное";
    // Depth has its own limit, apart from the length of a chain.
    QTest::newRow("deep nesting") << QString(300, QLatin1Char('(')) + "1" + QString(300, QLatin1Char(')')) << "слишком глубокая вложенность";
}

void TestExpression::errors()
{
    QFETCH(QString, expression);
    QFETCH(QString, message);
    FakeContext ctx;
    FakeContext::fill(ctx);
    // Starts with a value, so the final check proves that a failed evaluation clears the result.
    QVariant out = 1;
    QString error;
    QVERIFY(!FrExpression::evaluate(expression, ctx, out, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY(out.isNull());
}

// Field first (for DS."F" forms), then the context's names (system, application, report
// variables), then script variables.
void TestExpression::resolutionOrder_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    // The exact questions the context must receive, in order; one too many fails the row as surely
    // as one too few.
    QTest::addColumn<QStringList>("asked");
    QTest::newRow("field") << "DS.\"Order\"" << "from field" << QStringList{"field DS.Order"};
    QTest::newRow("unknown data set falls to the name") << "<XX.\"F\">" << ""
                                                       << QStringList{"field XX.F", "name XX.\"F\""};
    // One question only: the choice between system and application is made inside the context, not
    // by the evaluator.
    QTest::newRow("system before application") << "Page" << "2" << QStringList{"name Page"};
    QTest::newRow("application before variables") << "Clash" << "from application" << QStringList{"name Clash"};
    // The context is asked first and does not know Total, so the script's 7 is used.
    QTest::newRow("script variable last") << "Total" << "7" << QStringList{"name Total"};
    // The whole text is first offered as a name. Only when that fails is it computed: 4 + 1.
    QTest::newRow("whole text before computing") << "<DS.\"Qty\"> + 1" << "5"
                                                 << QStringList{"name <DS.\"Qty\"> + 1", "field DS.Qty"};
    QTest::newRow("context before script variable") << "<Clash>" << "from application" << QStringList{"name Clash"};
}

void TestExpression::resolutionOrder()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    QFETCH(QStringList, asked);
    FakeContext ctx;
    FakeContext::fill(ctx);
    FrScript script(&ctx);
    // Clash is declared here as well, to show that the context's value hides the script's. Loading
    // must ask the context nothing, since the log is compared whole.
    QVERIFY(script.load(QStringLiteral("var Total: Integer = 7; Clash: String = 'script'; begin end.")));
    QVariant out;
    QString error;
    QVERIFY2(script.evaluate(expression, out, &error), qPrintable(error));
    QCOMPARE(frToText(out), expected);
    QCOMPARE(ctx.log, asked);
}

void TestExpression::aggregates()
{
    FakeContext ctx;
    FakeContext::fill(ctx);
    // The calls can be listed after parsing alone, in the order of the text, with nothing
    // evaluated. A sole argument of COUNT is the band, while the first argument of SUM or MAX is
    // the expression.
    FrExpression e = FrExpression::parse(QStringLiteral(
        "SUM(<DS.\"Qty\"> * 2, MasterData1) + COUNT(MasterData1) + sum(<DS.\"Qty\">) + MAX(<DS.\"Qty\">, Band2, 3)"));
    QVERIFY(e.isValid());
    const QList<FrAggregateCall> calls = e.aggregates();
    QCOMPARE(calls.size(), 4);
    QCOMPARE(calls[0].function, QStringLiteral("SUM"));
    // The expression is kept as its source text, spaces and brackets included.
    QCOMPARE(calls[0].expression, QStringLiteral("<DS.\"Qty\"> * 2"));
    QCOMPARE(calls[0].band, QStringLiteral("MasterData1"));
    QCOMPARE(calls[1].function, QStringLiteral("COUNT"));
    QVERIFY(calls[1].expression.isEmpty());
    QCOMPARE(calls[1].band, QStringLiteral("MasterData1"));
    // No band was given, so it stays empty; the parser fills in no default.
    QCOMPARE(calls[2].band, QString());
    QCOMPARE(calls[3].flags, 3);
    QCOMPARE(calls[3].band, QStringLiteral("Band2"));

    // The context accumulates; what it does not know counts as 0 for SUM and COUNT.
    ctx.aggregates.insert(calls[0], 10);
    ctx.aggregates.insert(calls[1], 3);
    // calls[2], the SUM without a band, is left out so that its default is tested.
    ctx.aggregates.insert(calls[3], 4);
    QVariant out;
    QString error;
    QVERIFY2(e.evaluate(ctx, out, &error), qPrintable(error));
    // 10 + 3 + 0 + 4, the 0 being the unknown SUM.
    QCOMPARE(out.toLongLong(), 17);
    QCOMPARE(ctx.aggregateRequests.size(), 4);
    // For AVG an unknown value is null, not 0, and the evaluation still succeeds.
    QVERIFY(FrExpression::evaluate(QStringLiteral("AVG(<DS.\"Qty\">)"), ctx, out));
    QVERIFY(out.isNull());
}

void TestExpression::currentDate()
{
    FrExprContext bare; // no system variables: the functions answer
    QVariant out;
    QVERIFY(FrExpression::evaluate(QStringLiteral("Date"), bare, out));
    QCOMPARE(out.toDate(), QDate::currentDate());
    // The bracketed form also falls back to the function when the context has no such name.
    QVERIFY(FrExpression::evaluate(QStringLiteral("<Date>"), bare, out));
    QCOMPARE(out.toDate(), QDate::currentDate());
    QVERIFY(FrExpression::evaluate(QStringLiteral("Now"), bare, out));
    // Only the type is checked, as the moment itself changes between two calls.
    QCOMPARE(out.typeId(), QMetaType::QDateTime);
}

void TestExpression::failureIsReportedOnce()
{
    // A refused value stops this evaluation only; the next one starts clean.
    FakeContext ctx;
    FakeContext::fill(ctx);
    QVariant out;
    QString error;
    QVERIFY(!FrExpression::evaluate(QStringLiteral("DiscZLW"), ctx, out, &error));
    // The failure has been handed over in the result and is cleared from the context; left set, it
    // would spoil the next evaluation with the same context.
    QVERIFY(!ctx.failed());
    QVERIFY2(FrExpression::evaluate(QStringLiteral("<Page#>"), ctx, out, &error), qPrintable(error));
    QCOMPARE(out.toInt(), 3);
}

// Nothing here needs a window, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestExpression)
#include "tst_expression.moc"
