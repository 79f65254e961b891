/*
 * Exercises the text scanner that cuts report text into literal and expression segments, puts each
 * expression's value back in its display format, and formats dates by pattern and locale. Except
 * for positions, a test is a pair: the _data slot fills a table and Qt Test runs the slot of the
 * same name once per row, fetching columns by name. describe turns a segment list into one string,
 * so a row can state a whole split as text. Number and month-name expectations in the expand tests
 * rest on the Russian default locale set before the first test runs.
 */
#include "report/expression/FrExpressionValue.h"
#include "report/expression/FrQuoted.h"
#include "report/expression/FrTextScanner.h"

#include <QDate>
#include <QLocale>
#include <QtTest>

using namespace fr;

class TestTextScanner : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot before the others. The default locale is shared by the whole
    // process, so results such as "2,5" or "Март" don't depend on the machine's own settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void split_data();
    void split();
    void expand_data();
    void expand();
    void positions();
    void dateFormats_data();
    void dateFormats();
    void unquoted_data();
    void unquoted();
};

// Segments as "L:text" and "E:expr" (with "#k=format" for a tag), joined by '|'.
static QString describe(const QList<FrTextSegment> &segments)
{
    // The parts are joined without escaping, so a row whose text held '|' could not be told from
    // two segments.
    QStringList parts;
    for (const FrTextSegment &s : segments) {
        QString p = (s.isExpression ? QStringLiteral("E:") : QStringLiteral("L:")) + s.text;
        // The format is inserted last on purpose: it may hold "%2" itself, as "%2.2f" does, and a
        // later arg() would take that for a placeholder.
        if (!s.formatKind.isNull())
            p += QStringLiteral("#%1=%2").arg(s.formatKind).arg(s.format);
        parts << p;
    }
    return parts.join(QLatin1Char('|'));
}

void TestTextScanner::split_data()
{
    QTest::addColumn<QString>("delimiters");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("segments");
    QTest::newRow("plain text") << "[,]" << "Итого" << "L:Итого";
    QTest::newRow("two expressions") << "[,]" << "Page [Page#] of [TotalPages#]" << "L:Page |E:Page#|L: of |E:TotalPages#";
    QTest::newRow("field with quotes") << "[,]" << "[Дисциплины.\"Оценка\"]" << "E:Дисциплины.\"Оценка\"";
    // The inner pair belongs to the expression. Stopping at the first ']' would give
    // "Months[Month" and leave a stray "]" as literal text.
    QTest::newRow("nested brackets") << "[,]" << "[Months[Month]]" << "E:Months[Month]";
    // Quoted brackets neither open nor close a level. The trailing "!" shows that literal text
    // resumes right after the real closing bracket.
    QTest::newRow("bracket inside a string") << "[,]" << "[IIF(<a>=1,']','[')]!" << "E:IIF(<a>=1,']','[')|L:!";
    QTest::newRow("bracket inside double quotes") << "[,]" << "[DS.\"Col]umn\"]" << "E:DS.\"Col]umn\"";
    // The delimiter string is the opening and closing mark parted by a comma. Once they are
    // replaced, square brackets are ordinary text.
    QTest::newRow("custom delimiters") << "<%,%>" << "<%Date%> and [x]" << "E:Date|L: and [x]";
    QTest::newRow("custom delimiters nest") << "<%,%>" << "<%a<%b%>%>" << "E:a<%b%>";
    // An opening mark without its partner goes back into the literal before it, giving one segment
    // and not two.
    QTest::newRow("unterminated") << "[,]" << "Total [SUM(x" << "L:Total [SUM(x";
    QTest::newRow("unterminated after one") << "[,]" << "[a] and [b" << "E:a|L: and [b";
    // The apostrophe starts a quoted string that runs to the end of the text, so the ']' counts as
    // quoted and the bracket is never closed.
    QTest::newRow("unterminated by a quote") << "[,]" << "[It's] ok" << "L:[It's] ok";
    QTest::newRow("empty brackets stay") << "[,]" << "a [] b" << "L:a [] b";
    QTest::newRow("numeric tag") << "[,]" << "[<Value> #n%2.2f]" << "E:<Value>#n=%2.2f";
    // The first letter after '#' is the kind and the rest is the format: "ddd.mm.yyyy" splits into
    // "d" and "dd.mm.yyyy". The next row has a blank after the kind letter, which is dropped, with
    // the same result.
    QTest::newRow("date tag") << "[,]" << "[Date #ddd.mm.yyyy]" << "E:Date#d=dd.mm.yyyy";
    QTest::newRow("date tag with a blank") << "[,]" << "[Date #d dd.mm.yyyy]" << "E:Date#d=dd.mm.yyyy";
    QTest::newRow("boolean tag") << "[,]" << "[<Flag> #bНет,Да]" << "E:<Flag>#b=Нет,Да";
    // No kind letter follows this '#', so it stays part of the name.
    QTest::newRow("hash of a system variable") << "[,]" << "[Page#]" << "E:Page#";
    QTest::newRow("hash inside a string") << "[,]" << "['a #n' + x]" << "E:'a #n' + x";
    QTest::newRow("line breaks kept") << "[,]" << "[A]\r\n[B]" << "E:A|L:\r\n|E:B";
    QTest::newRow("bad delimiters fall back") << "" << "[x]" << "E:x";
}

void TestTextScanner::split()
{
    QFETCH(QString, delimiters);
    QFETCH(QString, text);
    QFETCH(QString, segments);
    QCOMPARE(describe(FrTextScanner(delimiters).split(text)), segments);
}

void TestTextScanner::expand_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value"); // what every expression yields
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("formatStr");
    QTest::addColumn<QString>("decimalSeparator");
    QTest::addColumn<QString>("expected");
    // The expected group separator is a no-break space, named here because it looks just like a
    // blank in the source.
    const QString nbsp = QString(QChar(0x00A0));
    // The kinds are kept as int to match the "kind" column; expand() casts them back to the enum.
    const int text = FrDisplayFormat::Text, numeric = FrDisplayFormat::Numeric,
              date = FrDisplayFormat::DateTime, boolean = FrDisplayFormat::Boolean;
    QTest::newRow("no format") << "Итого: [x]" << QVariant(2.5) << text << "" << "" << "Итого: 2,5";
    // A null value gives an empty string even under a numeric format, not "0,00".
    QTest::newRow("null prints empty") << "[x]" << QVariant() << numeric << "%2.2f" << "" << "";
    QTest::newRow("Format pattern") << "[x]" << QVariant(1234.5) << numeric << "%2.2n" << "" << "1" + nbsp + "234,50";
    QTest::newRow("currency") << "[x]" << QVariant(1234.5) << numeric << "%2.2m" << "" << "1" + nbsp + "234,50 ₽";
    QTest::newRow("FormatFloat pattern") << "[x]" << QVariant(0.5) << numeric << "0.000" << "" << "0,500";
    QTest::newRow("decimal separator override") << "[x]" << QVariant(3.25) << numeric << "%2.2f" << "." << "3.25";
    // Text that reads as a number goes through the numeric format, so "7" becomes "7,0"; the next
    // row's text does not, and is printed unchanged.
    QTest::newRow("numeric text is formatted") << "[x]" << QVariant("7") << numeric << "%2.1f" << "" << "7,0";
    QTest::newRow("other text is left alone") << "[x]" << QVariant("н/д") << numeric << "%2.2f" << "" << "н/д";
    QTest::newRow("month and year") << "ЗА [x]" << QVariant(QDate(2024, 3, 1)) << date << "MMMM yyyy" << "" << "ЗА Март 2024";
    QTest::newRow("ISO date") << "[x]" << QVariant(QDate(2024, 3, 1)) << date << "yyyy-mm-dd" << "" << "2024-03-01";
    QTest::newRow("date text from a query") << "[x]" << QVariant("2012-06-05") << date << "dd.mm.yyyy" << "" << "05.06.2012";
    // The text for false comes first and the one for true second. The next row shows that an
    // integer 0 counts as false.
    QTest::newRow("boolean yes") << "[x]" << QVariant(true) << boolean << "Нет,Да" << "" << "Да";
    QTest::newRow("boolean no") << "[x]" << QVariant(0) << boolean << "Нет,Да" << "" << "Нет";
    // The tag replaces the format passed in, even one of another kind: the date format "dd" is
    // ignored and 2.0 prints as "2,0".
    QTest::newRow("inline tag wins") << "[x #n%2.1f]" << QVariant(2.0) << date << "dd" << "" << "2,0";
    QTest::newRow("inline comma precision") << "[x #n%2,2m]" << QVariant(5) << text << "" << "" << "5,00 ₽";
    // The first "d" is the kind, which leaves "d mmmm": the day has no leading zero and the month
    // is in the nominative.
    QTest::newRow("inline date") << "[x #dd mmmm]" << QVariant(QDate(2012, 6, 5)) << text << "" << "" << "5 Июнь";
    QTest::newRow("inline boolean") << "[x #bNo,Yes]" << QVariant(true) << text << "" << "" << "Yes";
}

void TestTextScanner::expand()
{
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    QFETCH(int, kind);
    QFETCH(QString, formatStr);
    QFETCH(QString, decimalSeparator);
    QFETCH(QString, expected);
    FrDisplayFormat f;
    f.kind = FrDisplayFormat::Kind(kind);
    f.formatStr = formatStr;
    f.decimalSeparator = decimalSeparator;
    // Collects the expression texts handed to the evaluator. The final check proves that it was
    // called exactly once per row, with the brackets and any tag already stripped, and also when
    // the value is null.
    QStringList asked;
    auto evaluate = [&](const QString &e) {
        asked << e;
        return value;
    };
    QCOMPARE(FrTextScanner().expand(text, evaluate, {f}), expected);
    QCOMPARE(asked, QStringList{QStringLiteral("x")});
}

void TestTextScanner::positions()
{
    // One format per expression; the last one serves the rest.
    FrDisplayFormat money;
    money.kind = FrDisplayFormat::Numeric;
    money.formatStr = QStringLiteral("%2.2f");
    FrDisplayFormat plain;
    auto evaluate = [](const QString &e) { return QVariant(e == QLatin1String("a") ? 1.5 : 2.0); };
    // With two formats for three expressions, [a] takes money and gives "1,50", the first [b]
    // takes plain and gives "2", and the second [b] reuses plain. Starting over at money would
    // print "2,00" there.
    QCOMPARE(FrTextScanner().expand(QStringLiteral("[a] [b] [b]"), evaluate, {money, plain}),
             QStringLiteral("1,50 2 2"));
    // A kind may be given by name or by number, and an empty string means Text.
    QCOMPARE(FrDisplayFormat::kindFromString(QStringLiteral("fkNumeric")), FrDisplayFormat::Numeric);
    QCOMPARE(FrDisplayFormat::kindFromString(QStringLiteral("2")), FrDisplayFormat::DateTime);
    QCOMPARE(FrDisplayFormat::kindFromString(QStringLiteral("fkBoolean")), FrDisplayFormat::Boolean);
    QCOMPARE(FrDisplayFormat::kindFromString(QStringLiteral("")), FrDisplayFormat::Text);
}

void TestTextScanner::dateFormats_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    // Five d's stand for the locale's short date and six for the long one, while three and four
    // give the short and full day name.
    QTest::newRow("ru short date") << "ru_RU" << "ddddd" << "05.06.2012";
    QTest::newRow("ru long date") << "ru_RU" << "dddddd" << "5 Июнь 2012 г.";
    QTest::newRow("ru time") << "ru_RU" << "tt" << "21:07:09";
    QTest::newRow("ru day names") << "ru_RU" << "ddd dddd" << "Вт вторник";
    QTest::newRow("12-hour clock") << "ru_RU" << "h:nn am/pm" << "9:07 pm";
    QTest::newRow("milliseconds") << "ru_RU" << "ss.zzz" << "09.004";
    // "/" stands for the locale's date separator, so it prints as "." here and stays "/" in the
    // en_US row.
    QTest::newRow("separators") << "ru_RU" << "dd/mm/yy" << "05.06.12";
    QTest::newRow("c with time") << "ru_RU" << "c" << "05.06.2012 21:07:09";
    QTest::newRow("en month") << "en_US" << "mmmm d" << "June 5";
    QTest::newRow("en separators") << "en_US" << "mm/dd/yyyy" << "06/05/2012";
}

void TestTextScanner::dateFormats()
{
    QFETCH(QString, locale);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    FrFormatSettings fs = FrFormatSettings::fromLocale(QLocale(locale));
    // Single-digit day, month, minute, second and millisecond values reveal missing zero padding,
    // and an hour after noon tests the 12-hour clock.
    QDateTime t(QDate(2012, 6, 5), QTime(21, 7, 9, 4));
    QCOMPARE(frFormatDateTime(pattern, t, fs), expected);
}

// The slots defined below are reached through the class declaration, so main may stand before
// them.
QTEST_GUILESS_MAIN(TestTextScanner)
void TestTextScanner::unquoted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("index");
    QTest::newRow("empty text") << "" << ";" << 0 << -1;
    QTest::newRow("plain") << "a;b" << ";" << 0 << 1;
    // The search starts at "from", but the result counts from the start of the text: the second
    // ';' is at 3, not at 1.
    QTest::newRow("from past the first") << "a;b;c" << ";" << 2 << 3;
    QTest::newRow("at the start") << ";a" << ";" << 0 << 0;
    QTest::newRow("inside single quotes") << "'a;b';c" << ";" << 0 << 5;
    QTest::newRow("inside double quotes") << "\"a;b\";c" << ";" << 0 << 5;
    // The doubled quote does not end the quoted part, so the ';' at 6 is skipped and the one at 9
    // is found.
    QTest::newRow("doubled quote") << "'it''s;x';y" << ";" << 0 << 9;
    QTest::newRow("empty quotes") << "'';x" << ";" << 0 << 2;
    // Inside one kind of quote the other kind is plain text, so the ';' at 4 is still quoted and
    // the answer is 6.
    QTest::newRow("double quote inside single") << "'a\"b;';c" << ";" << 0 << 6;
    QTest::newRow("single quote inside double") << "\"it's;\";x" << ";" << 0 << 7;
    // An open quote hides the rest of the text. A match before it still counts, as the next row
    // shows.
    QTest::newRow("unterminated quote") << "'a;b" << ";" << 0 << -1;
    QTest::newRow("unterminated after a match") << "a;'b" << ";" << 0 << 1;
    QTest::newRow("only inside quotes") << "x '%>' y" << "%>" << 0 << -1;
    QTest::newRow("two-character delimiter") << "'%>'%>" << "%>" << 0 << 4;
    QTest::newRow("a quote is never found") << "a'b'" << "'" << 0 << -1;
}

void TestTextScanner::unquoted()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(int, from);
    QFETCH(int, index);
    QCOMPARE(frIndexOfUnquoted(text, needle, from), qsizetype(index));
}

#include "tst_textscanner.moc"
