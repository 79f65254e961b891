// The line format alone: quoting, splitting and the walk over a record's declared properties.
#include "exchange/LumoCSVUnit.h"
#include "persistence/DataTypesUnit.h"

#include <QtTest>

class TestLumoCSVFilter : public QObject
{
    Q_OBJECT

private slots:
    void quoteField_data();
    void quoteField();
    void safeFormulas_data();
    void safeFormulas();
    void splitLine_data();
    void splitLine();
    void quotedValuesReadBack_data();
    void quotedValuesReadBack();
    void recordToFields();
    void fieldsToRecord_data();
    void fieldsToRecord();
    void fieldsBeyondAndShortOfTheRecord();
    void parseInteger_data();
    void parseInteger();
};

void TestLumoCSVFilter::quoteField_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "Иванов Иван" << "Иванов Иван";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("separator: enclosed") << "Алгебра; геометрия" << "\"Алгебра; геометрия\"";
    QTest::newRow("quote without separator: doubled, not enclosed") << "Лицей \"Вектор\"" << "Лицей \"\"Вектор\"\"";
    QTest::newRow("quote and separator") << "\"А\";Б" << "\"\"\"А\"\";Б\"";
    QTest::newRow("only a separator") << ";" << "\";\"";
    QTest::newRow("line break: enclosed") << "Основы\r\nбезопасности" << "\"Основы\r\nбезопасности\"";
    QTest::newRow("formula kept as it is by default") << "=1+2" << "=1+2";
}

void TestLumoCSVFilter::safeFormulas_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");
    QTest::newRow("=") << "=HYPERLINK(\"http://x\")" << "'=HYPERLINK(\"\"http://x\"\")";
    QTest::newRow("+") << "+79001234567" << "'+79001234567";
    QTest::newRow("-") << "-1" << "'-1";
    QTest::newRow("@") << "@SUM(A1)" << "'@SUM(A1)";
    QTest::newRow("with the separator: the apostrophe inside the quotes") << "=A1;B1" << "\"'=A1;B1\"";
    QTest::newRow("inside the value: nothing") << "Иванов-Петров" << "Иванов-Петров";
    QTest::newRow("empty") << "" << "";
}

void TestLumoCSVFilter::safeFormulas()
{
    QFETCH(QString, value);
    QFETCH(QString, field);
    TLumoCSVFilter filter;
    filter.SetSafeFormulas(true);
    QCOMPARE(filter.QuoteField(value), field);
}

void TestLumoCSVFilter::quoteField()
{
    QFETCH(QString, value);
    QFETCH(QString, field);
    QCOMPARE(TLumoCSVFilter().QuoteField(value), field);
}

void TestLumoCSVFilter::splitLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("plain fields") << "a;b;c" << QStringList{"a", "b", "c"};
    QTest::newRow("empty line: one empty field") << "" << QStringList{""};
    QTest::newRow("separator at the end: an empty last field") << "a;b;" << QStringList{"a", "b", ""};
    QTest::newRow("only separators") << ";;" << QStringList{"", "", ""};
    QTest::newRow("enclosed field holds the separator") << "\"a;b\";c" << QStringList{"a;b", "c"};
    QTest::newRow("doubled quotes inside an enclosed field") << "\"x \"\"y\"\";z\";w" << QStringList{"x \"y\";z", "w"};
    QTest::newRow("odd quotes at the start: enclosed") << "\"\"\"a\"\";b\";c" << QStringList{"\"a\";b", "c"};
    QTest::newRow("even quotes at the start: plain") << "\"\"a\"\";b" << QStringList{"\"a\"", "b"};
    QTest::newRow("plain field, doubled quote inside") << "Лицей \"\"Вектор\"\";5" << QStringList{"Лицей \"Вектор\"", "5"};
    QTest::newRow("plain field, single quote stays") << "a\"b;c" << QStringList{"a\"b", "c"};
    QTest::newRow("unclosed quote runs to the end") << "a;\"b;c;d" << QStringList{"a", "b;c;d"};
    QTest::newRow("text after the closing quote is dropped") << "\"a\"x;b" << QStringList{"a", "b"};
    QTest::newRow("enclosed last field") << "a;\"b;c\"" << QStringList{"a", "b;c"};
    QTest::newRow("two quotes alone: even, so one quote") << "\"\";x" << QStringList{"\"", "x"};
}

void TestLumoCSVFilter::splitLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QCOMPARE(TLumoCSVFilter().SplitLine(line), fields);
}

void TestLumoCSVFilter::quotedValuesReadBack_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::newRow("names") << QStringList{"Иванов Иван Иванович", "Математика", "5"};
    QTest::newRow("semicolons and quotes") << QStringList{"Алгебра; геометрия", "Лицей \"Вектор\"", "\";\"", "\""};
    QTest::newRow("empty fields") << QStringList{"", "", ""};
    QTest::newRow("quotes at both ends") << QStringList{"\"Вектор\"", "\"\"", "x\""};
}

void TestLumoCSVFilter::quotedValuesReadBack()
{
    QFETCH(QStringList, values);
    const TLumoCSVFilter filter;
    QStringList fields;
    for (const QString &v : values)
        fields << filter.QuoteField(v);
    QCOMPARE(filter.SplitLine(filter.JoinFields(fields)), values);
}

void TestLumoCSVFilter::recordToFields()
{
    TStudent s;
    s.SetFIO("Иванов Иван Иванович");
    s.Setbirth_date(TDateTime::FromDate(QDate(2005, 3, 7)));
    s.Setdiplom_sn("123");
    s.Setdat_FIO("Иванову; Ивану");
    s.Setzakonchil_god(2023);
    s.Setdiplom_otl(true);
    s.Setsex("М");
    s.Setklass("11 \"А\"");
    // prikaz_date stays at date zero: an unset date is an empty field.
    const QStringList fields = TLumoCSVFilter().RecordToFields(s);
    QCOMPARE(fields, (QStringList{"Иванов Иван Иванович", "07.03.2005", "123", "\"Иванову; Ивану\"", "2023",
                                  "01.01.1980", "True", "False", "М", "11 \"\"А\"\"", "", ""}));
}

void TestLumoCSVFilter::fieldsToRecord_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");
    const QVariant defaultBirth = QVariant::fromValue(TDateTime::FromDate(QDate(1980, 1, 1)));
    QTest::newRow("text as it stands") << "FIO" << " Петров  Пётр " << QVariant(" Петров  Пётр ");
    QTest::newRow("date") << "birth_date" << "07.03.2005" << QVariant::fromValue(TDateTime::FromDate(QDate(2005, 3, 7)));
    QTest::newRow("date with one-digit day and month") << "birth_date" << "7.3.2005" << QVariant::fromValue(TDateTime::FromDate(QDate(2005, 3, 7)));
    QTest::newRow("empty date: date zero") << "birth_date" << "" << QVariant::fromValue(TDateTime());
    QTest::newRow("31.02.2005: default") << "birth_date" << "31.02.2005" << defaultBirth;
    QTest::newRow("ISO date: default") << "birth_date" << "2005-03-07" << defaultBirth;
    QTest::newRow("two-digit year: default") << "birth_date" << "07.03.05" << defaultBirth;
    QTest::newRow("integer") << "zakonchil_god" << "2023" << QVariant(2023);
    QTest::newRow("letters in a number: default") << "zakonchil_god" << "2023г" << QVariant(0);
    QTest::newRow("fraction: default") << "zakonchil_god" << "2023.5" << QVariant(0);
    QTest::newRow("flag in any case") << "diplom_otl" << "tRUE" << QVariant(true);
    QTest::newRow("flag as a digit: default") << "diplom_otl" << "1" << QVariant(false);
}

void TestLumoCSVFilter::fieldsToRecord()
{
    QFETCH(QString, property);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    TStudent s;
    const int index = s.IndexOfProperty(property);
    QStringList fields(12);
    fields[index - 1] = field; // id takes no field
    TLumoCSVFilter().FieldsToRecord(s, fields);
    QCOMPARE(s.GetProperty(index).Value, expected);
}

void TestLumoCSVFilter::fieldsBeyondAndShortOfTheRecord()
{
    // Three fields set three properties; the rest keep their defaults, id is never touched.
    TStudent s;
    s.Setid(7);
    TLumoCSVFilter().FieldsToRecord(s, {"Иванов", "07.03.2005", "123"});
    QCOMPARE(s.id(), 7);
    QCOMPARE(s.FIO(), QStringLiteral("Иванов"));
    QCOMPARE(s.diplom_sn(), QStringLiteral("123"));
    QCOMPARE(s.vid_date(), TDateTime::FromDate(QDate(1980, 1, 1)));
    // Fields past the twelfth are the caller's.
    TStudent t;
    QStringList many(16, QStringLiteral("x"));
    many[4] = "2020";
    TLumoCSVFilter().FieldsToRecord(t, many);
    QCOMPARE(t.zakonchil_god(), 2020);
    QCOMPARE(t.prikaz_num_text(), QStringLiteral("x"));
    QCOMPARE(t.disciplines().Count(), 0);
}

void TestLumoCSVFilter::parseInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("5") << "5" << true << 5;
    QTest::newRow("spaces around") << " 4 " << true << 4;
    QTest::newRow("negative") << "-1" << true << -1;
    QTest::newRow("5.0") << "5.0" << false << 0;
    QTest::newRow("пять") << "пять" << false << 0;
    QTest::newRow("99999999999") << "99999999999" << false << 0;
    QTest::newRow("int max") << "2147483647" << true << 2147483647;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("sign alone") << "-" << false << 0;
    QTest::newRow("Arabic-Indic digit") << QString(QChar(0x0665)) << false << 0;
}

void TestLumoCSVFilter::parseInteger()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    int parsed = 0;
    QCOMPARE(TLumoCSVFilter::ParseInteger(text, parsed), ok);
    if (ok)
        QCOMPARE(parsed, value);
}

QTEST_GUILESS_MAIN(TestLumoCSVFilter)
#include "tst_lumocsvfilter.moc"
