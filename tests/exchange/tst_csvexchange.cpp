// Both layouts, reading and writing files, and import and export against journals.
#include "../common/AwkwardValues.h"
#include "../common/GraduateRecords.h"
#include "ExchangeFixture.h"

#include "common/AppPaths.h"
#include "common/LumoError.h"
#include "exchange/CsvExchange.h"
#include "persistence/DataTypesUnit.h"

#include <QtTest>

namespace {

// Иванов Иван Иванович, born 07.03.2005, number 123, Математика 5 and Химия 4.
std::unique_ptr<TStudent> ivanov(const QString &fio = QStringLiteral("Иванов Иван Иванович"))
{
    auto s = std::make_unique<TStudent>();
    s->SetFIO(fio);
    s->Setbirth_date(TDateTime::FromDate(QDate(2005, 3, 7)));
    s->Setdiplom_sn("06924000012345");
    // Two marks in a fixed order; the expected lines and texts below depend on it.
    for (const auto &[name, mark] : {std::pair{"Математика", 5}, std::pair{"Химия", 4}}) {
        auto d = std::make_unique<TDiscipline>();
        d->Setname(QString::fromUtf8(name));
        d->Setball(mark);
        s->disciplines().Append(std::move(d));
    }
    return s;
}

// The line with empty fields added until it has the graduate's own fields of the layout.
QString padded(QString line, TCsvLayout layout)
{
    // The header ends with one discipline and mark pair, which is not part of the graduate's own
    // fields. That leaves 12 for the full name layout and 14 for split names.
    const qsizetype own = CsvHeaderFields(layout).size() - 2;
    // Counts with the real splitter, so a semicolon inside quotes is no field break. In the split
    // layout "Ким;Анна;Ли" has 3 fields and gets 11 separators; a line that is long enough is
    // returned as it was.
    while (TLumoCSVFilter().SplitLine(line).size() < own)
        line += QLatin1Char(';');
    return line;
}

QString lineOf(const TStudent &s, TCsvLayout layout)
{
    const TLumoCSVFilter filter;
    // The fields come out already quoted where they need it, so joining only has to put separators
    // between them.
    return filter.JoinFields(CsvFieldsOfGraduate(filter, s, layout));
}

} // namespace

// Lets the layout be a column of test data and be fetched by type.
Q_DECLARE_METATYPE(TCsvLayout)

class TestCsvExchange : public QObject
{
    Q_OBJECT

private slots:
    void layoutA();
    void layoutB();
    void splitNamesOnExport_data();
    void splitNamesOnExport();
    void graduateFromLine_data();
    void graduateFromLine();
    void shortLayoutBLineStops();
    void decode_data();
    void decode();
    void splitLines_data();
    void splitLines();
    void encode();
    void csvExtension_data();
    void csvExtension();
    void roundTripBetweenJournals_data();
    void roundTripBetweenJournals();
    void checkLine_data();
    void checkLine();
    void badInput_data();
    void badInput();
    void badFileImportsNothing();
    void headerRowWrittenAndSkipped_data();
    void headerRowWrittenAndSkipped();
    void duplicates_data();
    void duplicates();
    void failedInsertLeavesNoHalfGraduate();
    void awkwardValuesReadBackIdentical_data();
    void awkwardValuesReadBackIdentical();
    void replaceFailureKeepsTheOldGraduate();
    void cancelKeepsWhatWasImported();
    void exportToAnUnwritablePlace();
    void importFillsEmptyDativeNames_data();
    void importFillsEmptyDativeNames();

private:
    QTemporaryDir m_dir;
};

void TestCsvExchange::layoutA()
{
    const QString line = lineOf(*ivanov(), TCsvLayout::FullName);
    // A plain split is enough here because none of the sample values holds a separator.
    const QStringList f = line.split(';');
    // The graduate's own 12 fields and two pairs of discipline and mark.
    QCOMPARE(f.size(), 16);
    QCOMPARE(f.mid(0, 3), (QStringList{"Иванов Иван Иванович", "07.03.2005", "06924000012345"}));
    QCOMPARE(f.mid(12), (QStringList{"Математика", "5", "Химия", "4"}));
    // The last mark ends the line, with no separator after it.
    QVERIFY(line.endsWith(QStringLiteral("Химия;4")));
}

void TestCsvExchange::layoutB()
{
    const QStringList f = lineOf(*ivanov(), TCsvLayout::SplitNames).split(';');
    // Two more than in layout A, as the name takes three fields: 14 and two pairs.
    QCOMPARE(f.size(), 18);
    QCOMPARE(f.mid(0, 5), (QStringList{"Иванов", "Иван", "Иванович", "07.03.2005", "06924000012345"}));
    QCOMPARE(f.at(14), QStringLiteral("Математика"));
    QCOMPARE(f.mid(14), (QStringList{"Математика", "5", "Химия", "4"}));
}

void TestCsvExchange::splitNamesOnExport_data()
{
    QTest::addColumn<QString>("fio");
    QTest::addColumn<QStringList>("first");
    QTest::newRow("three words") << "Иванов Иван Иванович" << QStringList{"Иванов", "Иван", "Иванович"};
    QTest::newRow("four words: the rest is the patronymic") << "Алиев Рашид Мамед оглы" << QStringList{"Алиев", "Рашид", "Мамед оглы"};
    QTest::newRow("two words") << "Ким Анна" << QStringList{"Ким", "Анна", ""};
    QTest::newRow("runs of spaces count as one") << "  Ким   Анна  " << QStringList{"Ким", "Анна", ""};
    QTest::newRow("no name") << "" << QStringList{"", "", ""};
    // Words are separated by blanks first and quoted afterwards, so only the surname gets quotes
    // and its semicolon does not make a fourth field.
    QTest::newRow("separator inside a word") << "Д;Артаньян Шарль" << QStringList{"\"Д;Артаньян\"", "Шарль", ""};
}

void TestCsvExchange::splitNamesOnExport()
{
    QFETCH(QString, fio);
    QFETCH(QStringList, first);
    const QStringList f = CsvFieldsOfGraduate(TLumoCSVFilter(), *ivanov(fio), TCsvLayout::SplitNames);
    QCOMPARE(f.mid(0, 3), first);
    // The name takes three fields even when some are empty, so the birth date stays fourth and
    // nothing after it shifts.
    QCOMPARE(f.at(3), QStringLiteral("07.03.2005"));
}

void TestCsvExchange::graduateFromLine_data()
{
    QTest::addColumn<TCsvLayout>("layout");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("fio");
    QTest::addColumn<QString>("sn");
    QTest::addColumn<QString>("disciplines");
    const TCsvLayout A = TCsvLayout::FullName, B = TCsvLayout::SplitNames;
    // The eleven fields that follow the name in both layouts: with one name field they make 12,
    // with three they make 14.
    const QString own = QStringLiteral("07.03.2005;123;;2023;30.06.2023;True;False;М;11 А;25.06.2023;15-у");
    QTest::newRow("layout A") << A << "Иванов Иван Иванович;" + own + ";Математика;5;Химия;4"
                              << "Иванов Иван Иванович" << "123" << "Математика=5,Химия=4";
    QTest::newRow("layout B") << B << "Иванов;Иван;Иванович;" + own + ";Математика;5;Химия;4"
                              << "Иванов Иван Иванович" << "123" << "Математика=5,Химия=4";
    QTest::newRow("layout B without patronymic: no trailing blank")
        << B << "Ким;Анна;;" + own << "Ким Анна" << "123" << "";
    // Turning a line into a graduate asks only for the three name fields here and leaves the rest
    // at their defaults. The demand for 14 fields comes from CheckCsvLine.
    QTest::newRow("layout B, only three fields") << B << "Ким;Анна;Ли" << "Ким Анна Ли" << "" << "";
    // This function does not know a header from a graduate; the import leaves the header out
    // before it gets here. The last pair gives no discipline, because the word for the mark is not
    // a number.
    QTest::newRow("header line is a graduate")
        << A << "ФИО;Дата рождения;Номер;Дательный;Год;Дата выдачи;Отличие;Дубликат;Пол;Класс;Дата приказа;Приказ;Предмет;Оценка"
        << "ФИО" << "Номер" << "";
    QTest::newRow("odd discipline fields: the unpaired name is dropped")
        << A << "Петров;" + own + ";Математика;5;Химия" << "Петров" << "123" << "Математика=5";
    // Only whole numbers up to 29 are taken: 30, -1, 5.0, a word, an empty field and a number too
    // big for an int all lose their discipline. Blanks around a number do no harm, so " 3 " gives
    // 3.
    QTest::newRow("marks that are not mark numbers are skipped")
        << A << "Петров;" + own + ";А;5.0;Б;пять;В;99999999999;Г;30;Д;-1;Е;;Ж; 3 ;З;29"
        << "Петров" << "123" << "Ж=3,З=29";
    // In a quoted field the semicolon is text and a doubled quote stands for one. The second name
    // does not start with a quote, yet its doubled quotes are read as single ones too.
    QTest::newRow("discipline name with separator and quotes")
        << A << "Петров;" + own + ";\"Алгебра; \"\"углублённая\"\"\";5;Курс \"\"Шахматы\"\";4"
        << "Петров" << "123" << "Алгебра; \"углублённая\"=5,Курс \"Шахматы\"=4";
    QTest::newRow("empty line: all defaults") << A << "" << "" << "" << "";
}

void TestCsvExchange::graduateFromLine()
{
    QFETCH(TCsvLayout, layout);
    QFETCH(QString, line);
    QFETCH(QString, fio);
    QFETCH(QString, sn);
    QFETCH(QString, disciplines);
    TStudent s;
    GraduateFromCsvLine(TLumoCSVFilter(), line, layout, s);
    QCOMPARE(s.FIO(), fio);
    QCOMPARE(s.diplom_sn(), sn);
    QCOMPARE(disciplineText(s), disciplines);
    // An empty line must leave the graduate just as it was constructed, so all its SQL values are
    // compared with those of a fresh one.
    if (line.isEmpty()) {
        const TStudent fresh;
        QCOMPARE(s.GetSQLValues(), fresh.GetSQLValues());
    }
}

void TestCsvExchange::shortLayoutBLineStops()
{
    TStudent s;
    // Catches the exception and returns its text. If nothing is thrown the result is empty, and
    // the check below fails.
    const QString error = [&] {
        try {
            GraduateFromCsvLine(TLumoCSVFilter(), "Ким;Анна", TCsvLayout::SplitNames, s);
        } catch (const ELumoError &e) {
            return e.message();
        }
        return QString();
    }();
    QVERIFY2(error.contains(QStringLiteral("трёх полей")), qPrintable(error));
}

void TestCsvExchange::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // The Ё and ё lie outside the unbroken run of Russian letters in Windows-1251, so a decoder
    // that only shifted codes would get them wrong.
    const QString name = QStringLiteral("Ёлкин Пётр;5");
    QTest::newRow("UTF-8 with byte-order mark") << "\xEF\xBB\xBF" + name.toUtf8() << name;
    // Without a mark the bytes are valid UTF-8 and must be taken as such; read as Windows-1251
    // each Russian letter would turn into two characters.
    QTest::newRow("UTF-8 without mark") << name.toUtf8() << name;
    QTest::newRow("Windows-1251") << cp1251(name) << name;
    QTest::newRow("ASCII") << QByteArray("Smith;5") << "Smith;5";
    QTest::newRow("mark alone") << QByteArray("\xEF\xBB\xBF") << "";
    // The three bytes are CC E8 F0. CC opens a two-byte UTF-8 sequence, but E8 cannot continue
    // one, so the text has to be read as Windows-1251.
    QTest::newRow("Windows-1251 that is not UTF-8 by a hair") << cp1251("Мир") << "Мир";
}

void TestCsvExchange::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(DecodeCsvBytes(bytes), text);
}

void TestCsvExchange::splitLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<int>>("numbers"); // where each starts; empty: one a line
    // A break ends a line and does not open a new one, so the break at the end of the text adds no
    // empty line.
    QTest::newRow("CR LF") << "a\r\nb\r\n" << QStringList{"a", "b"} << QList<int>{};
    QTest::newRow("LF") << "a\nb\n" << QStringList{"a", "b"} << QList<int>{};
    QTest::newRow("CR") << "a\rb\r" << QStringList{"a", "b"} << QList<int>{};
    QTest::newRow("mixed") << "a\r\nb\nc\rd" << QStringList{"a", "b", "c", "d"} << QList<int>{};
    QTest::newRow("no break after the last line") << "a\r\nb" << QStringList{"a", "b"} << QList<int>{};
    QTest::newRow("empty line in the middle") << "a\r\n\r\nb\r\n" << QStringList{"a", "", "b"} << QList<int>{};
    QTest::newRow("empty text: no lines") << "" << QStringList{} << QList<int>{};
    QTest::newRow("one break: one empty line") << "\r\n" << QStringList{""} << QList<int>{};
    QTest::newRow("break inside quotes belongs to the value")
        << "\"Ким\r\nАнна\";5\r\nЛи;\"x\ny\nz\"\r\nПак" << QStringList{"\"Ким\r\nАнна\";5", "Ли;\"x\ny\nz\"", "Пак"}
        << QList<int>{1, 3, 6};
    QTest::newRow("doubled quote inside quotes does not close them")
        << "\"a\"\"\nb\";c\nd" << QStringList{"\"a\"\"\nb\";c", "d"} << QList<int>{1, 3};
    // With no closing quote the rest of the file would become one value. The splitter then takes
    // the breaks as line ends, so one stray quote does not swallow the graduates after it.
    QTest::newRow("quote left open: the breaks end lines after all")
        << "\"Петров;Пётр\r\nСидоров\r\nИванов" << QStringList{"\"Петров;Пётр", "Сидоров", "Иванов"} << QList<int>{};
    // Only a quote at the start of a field can protect a break; here it follows other text.
    QTest::newRow("quote inside a field opens nothing") << "Лицей \"Вектор\nДом\"" << QStringList{"Лицей \"Вектор", "Дом\""}
                                                          << QList<int>{};
    QTest::newRow("two quotes at a field's start open nothing") << "\"\"a\nb" << QStringList{"\"\"a", "b"} << QList<int>{};
}

void TestCsvExchange::splitLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, numbers);
    QList<int> found;
    QCOMPARE(SplitCsvLines(text, &found), lines);
    // Rows without numbers of their own expect 1, 2, 3 and so on, one record to a line of the
    // file.
    if (numbers.isEmpty())
        for (int i = 1; i <= lines.size(); ++i)
            numbers << i;
    QCOMPARE(found, numbers);
}

void TestCsvExchange::encode()
{
    // Starts as true, so the check below shows that a clean encoding really sets it to false.
    bool lossy = true;
    // Each line gets its own CR LF, the empty one too, which is why the expected bytes end with
    // two.
    QCOMPARE(EncodeCsvLines({"Ёлкин;5", ""}, &lossy), cp1251("Ёлкин;5") + "\r\n\r\n");
    QVERIFY(!lossy);
    // A letter outside the code page is substituted, and the caller is told.
    const QByteArray bytes = EncodeCsvLines({QStringLiteral("Гайнуллин Әнвәр")}, &lossy);
    QVERIFY(lossy);
    QVERIFY(bytes.endsWith("\r\n"));
}

void TestCsvExchange::csvExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("result");
    QTest::newRow("none") << "/tmp/выпуск" << "/tmp/выпуск.csv";
    QTest::newRow("other") << "/tmp/выпуск.txt" << "/tmp/выпуск.csv";
    QTest::newRow("already") << "/tmp/выпуск.csv" << "/tmp/выпуск.csv";
    // Only the part after the last dot is replaced; the dots before it belong to the name.
    QTest::newRow("dots in the name") << "/tmp/11.А.2026.txt" << "/tmp/11.А.2026.csv";
    // Dots are looked for in the file name only, so the one in the folder does not count as an
    // extension.
    QTest::newRow("dot in the folder") << "/tmp/v.1/выпуск" << "/tmp/v.1/выпуск.csv";
}

void TestCsvExchange::csvExtension()
{
    QFETCH(QString, name);
    QFETCH(QString, result);
    QCOMPARE(WithCsvExtension(name), result);
}

void TestCsvExchange::roundTripBetweenJournals_data()
{
    QTest::addColumn<TCsvLayout>("layout");
    QTest::newRow("full name in one field") << TCsvLayout::FullName;
    QTest::newRow("full name in three fields") << TCsvLayout::SplitNames;
}

void TestCsvExchange::roundTripBetweenJournals()
{
    QFETCH(TCsvLayout, layout);
    QTemporaryDir dir;
    // Both journals are open at once, so they need different names: the name goes to the journal
    // and makes the file's path.
    JournalSession source(dir.path(), "source"), target(dir.path(), "target");
    const TGraduateStore store(source.journal.ConnectionName());
    {
        // This graduate has the remaining fields filled in, with a separator and quotes among the
        // values, so a field that was lost or shifted would show in the comparison.
        auto a = ivanov();
        a->Setdat_FIO("Иванову Ивану Ивановичу");
        a->Setzakonchil_god(2023);
        a->Setvid_date(TDateTime::FromDate(QDate(2023, 6, 30)));
        a->Setdiplom_otl(true);
        a->Setdiplom_dublikat(true);
        a->Setsex("М");
        a->Setklass("11 \"А\"");
        a->Setprikaz_date(TDateTime::FromDate(QDate(2023, 6, 25)));
        a->Setprikaz_num_text("15-у; доп.");
        store.InsertGraduate(*a);
        auto b = ivanov("Ким Анна");
        b->Setbirth_date(TDateTime()); // unset date
        b->Setsex("Ж");
        auto d = std::make_unique<TDiscipline>();
        d->Setname("Курс \"Шахматы\"; факультатив");
        // 29 is the highest mark the import accepts.
        d->Setball(29);
        b->disciplines().Append(std::move(d));
        // Line breaks in a value stay in it, in both layouts.
        auto e = std::make_unique<TDiscipline>();
        e->Setname("Основы\nбезопасности\r\nжизнедеятельности");
        e->Setball(5);
        b->disciplines().Append(std::move(e));
        store.InsertGraduate(*b);
        TStudent c; // all defaults, no disciplines
        c.SetFIO("Ли Юн");
        store.InsertGraduate(c);
    }
    const QString file = dir.filePath("out.csv");
    const TCsvExportResult exported = ExportGraduatesToCsv(source.journal, file, layout);
    QCOMPARE(exported.Graduates, 3);
    // The values all fit the file's code page, so a substitution here would mean a wrong encoding.
    QVERIFY(!exported.Lossy);
    QVERIFY(readFile(file).endsWith("\r\n"));

    const TCsvImportResult imported = ImportGraduatesFromCsv(target.journal.ConnectionName(), file, layout);
    QVERIFY2(imported.Complete(), qPrintable(imported.Message()));
    QCOMPARE(imported.Imported, 3);

    // Both journals are read in key order, and the import adds graduates in the order of the file,
    // so equal indexes mean the same graduate.
    const auto before = source.load(), after = target.load();
    QCOMPARE(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        // Property 0 is not compared; the others must match by value.
        for (int p = 1; p < before[i]->PropertyCount(); ++p)
            QCOMPARE(after[i]->GetProperty(p).Value, before[i]->GetProperty(p).Value);
        QCOMPARE(disciplineText(*after[i]), disciplineText(*before[i]));
    }
    // Counts disciplines whose graduate does not exist, which would be left if the import tied
    // them to a wrong key.
    QCOMPARE(target.count("select count(*) from disciplines where student_id not in (select id from students)"), 0);
}

void TestCsvExchange::checkLine_data()
{
    QTest::addColumn<TCsvLayout>("layout");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("problems"); // "field=value", or the start of the reason
    const TCsvLayout A = TCsvLayout::FullName, B = TCsvLayout::SplitNames;
    // The nine fields from the dative name to the order number. With the name, birth date and
    // blank number before them they fill the 12 fields of layout A, and with a name in three parts
    // the 14 of layout B.
    const QString tail = QStringLiteral("Смирнову Алексею Викторовичу;2027;30.06.2027;False;False;М;11 А;25.06.2027;15-у");
    const QString good = QStringLiteral("Смирнов Алексей Викторович;15.03.2009;06924000012345;") + tail;
    QTest::newRow("whole line") << A << good + ";Химия;5;Физика;29" << QStringList{};
    // Apart from the name, the fields may be empty: the checks apply to a value only when there is
    // one.
    QTest::newRow("unset dates and year, no number") << A << "Ким Анна;;;;;;;;;;;" << QStringList{};
    QTest::newRow("flags in any case") << A << "Ким Анна;;;;;;TRUE;false;;;;" << QStringList{};
    QTest::newRow("split layout: every word after the first two is the patronymic")
        << B << "Гусейнов;Рашид;Эльдар оглы;15.03.2009;06924000012345;" + tail << QStringList{};
    QTest::newRow("month 13") << A << "Смирнов Алексей Викторович;35.13.2008;06924000012345;" + tail
                              << QStringList{"Дата рождения=35.13.2008"};
    QTest::newRow("31 February") << A << "Смирнов Алексей Викторович;31.02.2008;;" + tail
                                 << QStringList{"Дата рождения=31.02.2008"};
    // The day does exist in the calendar, so this is refused for the year being out of range.
    QTest::newRow("year 3200") << A << "Смирнов Алексей Викторович;01.03.3200;;" + tail
                               << QStringList{"Дата рождения=01.03.3200"};
    QTest::newRow("ISO date") << A << "Смирнов Алексей Викторович;2009-03-15;;" + tail
                              << QStringList{"Дата рождения=2009-03-15"};
    QTest::newRow("line cut short") << A << "Смирнов Алексей Викторович;15.03.2009;069240"
                                    << QStringList{"полей 3"};
    QTest::newRow("blank number of six digits") << A << "Смирнов Алексей Викторович;15.03.2009;069240;" + tail
                                                << QStringList{"Номер бланка=069240"};
    // 13 digits where the good line has 14. A spreadsheet that takes the number for a figure drops
    // the zero, so the line is reported and not mended.
    QTest::newRow("blank number without its leading zero")
        << A << "Смирнов Алексей Викторович;15.03.2009;6924000012345;" + tail << QStringList{"Номер бланка=6924000012345"};
    // Twelve fields are too few for the split layout, so the length is the one problem reported
    // and the fields are not checked one by one.
    QTest::newRow("one-field file read as split names") << B << good << QStringList{"полей 12"};
    // The pair brings the line to 14 fields, so now each field is checked in the wrong place: the
    // dative name stands fourth as a birth date, 2027 fifth as a blank number. Fields of free text
    // raise nothing, nor does the date that lands in the field for the sex.
    QTest::newRow("one-field file with disciplines read as split names")
        << B << good + ";Химия;5"
        << QStringList{"Дата рождения=Смирнову Алексею Викторовичу", "Номер бланка=2027", "Год окончания=False",
                       "Дата выдачи=False", "С отличием=М", "Дубликат=11 А", "Дата приказа=Химия"};
    // The other way round the 14 fields are 12 and one pair, so the last two, the order's date and
    // number, are taken for a discipline and its mark.
    QTest::newRow("split file read as one field")
        << A << "Гусейнов;Рашид;Эльдар оглы;15.03.2009;06924000012345;" + tail
        << QStringList{"Дата рождения=Рашид", "Номер бланка=Эльдар оглы", "Год окончания=06924000012345",
                       "Дата выдачи=Смирнову Алексею Викторовичу", "С отличием=2027", "Дубликат=30.06.2027",
                       "Дата приказа=М", "Оценка («25.06.2027»)=15-у"};
    // A name of blanks counts as missing, but the problem quotes the value just as the file has
    // it.
    QTest::newRow("no name") << A << " ;15.03.2009;;;;;;;;;;" << QStringList{"ФИО= "};
    QTest::newRow("no surname") << B << ";Анна;;;;;;;;;;;;" << QStringList{"Фамилия="};
    QTest::newRow("year of finishing 20270") << A << "Ким Анна;;;;20270;;;;;;;" << QStringList{"Год окончания=20270"};
    QTest::newRow("year of finishing in words") << A << "Ким Анна;;;;две тысячи;;;;;;;"
                                                << QStringList{"Год окончания=две тысячи"};
    QTest::newRow("flag да") << A << "Ким Анна;;;;;;да;;;;;" << QStringList{"С отличием=да"};
    // The fourth pair has mark 0 and raises no problem, so the range runs from 0 to 29. Problems
    // about marks carry the discipline in the field's name.
    QTest::newRow("marks out of range or not numbers")
        << A << "Ким Анна;;;;;;;;;;;;Химия;30;Физика;пять;Алгебра;-1;Право;0"
        << QStringList{"Оценка («Химия»)=30", "Оценка («Физика»)=пять", "Оценка («Алгебра»)=-1"};
    // GraduateFromCsvLine drops such a name without a word; the check reports it, so an import
    // does not lose a discipline silently.
    QTest::newRow("unpaired discipline") << A << "Ким Анна;;;;;;;;;;;;Химия;5;Физика" << QStringList{"Предмет=Физика"};
    QTest::newRow("a mark without its discipline") << A << "Ким Анна;;;;;;;;;;;;;5" << QStringList{"Предмет="};
    // Pairs with both parts empty are passed over, as a spreadsheet fills short rows up to the
    // longest one.
    QTest::newRow("spreadsheet padding") << A << "Ким Анна;;;;;;;;;;;;Химия;5;;;;;" << QStringList{};
}

void TestCsvExchange::checkLine()
{
    QFETCH(TCsvLayout, layout);
    QFETCH(QString, line);
    QFETCH(QStringList, problems);
    QStringList found;
    // The 7 is an arbitrary line number that each problem must hand back unchanged.
    for (const TCsvProblem &p : CheckCsvLine(TLumoCSVFilter(), line, 7, layout)) {
        QCOMPARE(p.Line, 7);
        // A problem with the line as a whole names no field, so its reason is compared up to the
        // first comma: "полей 3" and not the full sentence.
        found << (p.Field.isEmpty() ? p.Reason.section(QLatin1Char(','), 0, 0) : p.Field + QLatin1Char('=') + p.Value);
    }
    QCOMPARE(found, problems);
}

void TestCsvExchange::badInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TCsvLayout>("layout");
    QTest::addColumn<int>("imported");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("fio"); // of the last graduate in the journal
    const TCsvLayout A = TCsvLayout::FullName, B = TCsvLayout::SplitNames;
    QByteArray binary;
    // 37 is odd, so the products run through all 256 byte values, 16 times over in 4096 bytes. The
    // first byte is already zero.
    for (int i = 0; i < 4096; ++i)
        binary += char((i * 37) & 0xFF);
    QTest::newRow("binary file") << binary << A << 0 << "не является текстовым файлом CSV" << "Старый";
    // There is no separator at all, so the line is refused for its field count, however long it
    // is.
    QTest::newRow("one 10 MB line") << "Длинный" + QByteArray(10 * 1024 * 1024, 'x') << A << 0
                                    << "Строка 1 — полей 1" << "Старый";
    // 100001 fields, of which all but the first are empty: the pairs hold nothing, and the
    // graduate goes in without disciplines.
    QTest::newRow("100000 separators: empty cells hold no discipline")
        << "Пустой" + QByteArray(100000, ';') << A << 1 << "Импортировано выпускников: 1." << "Пустой";
    QTest::newRow("unclosed quote swallows the next line's fields")
        << cp1251("\"Петров;Пётр;;;;;;;;;;\r\nСидоров;;;;;;;;;;;\r\nИванов") << A << 0 << "Строка 3 — полей 1" << "Старый";
    QTest::newRow("name with a semicolon and quotes")
        << cp1251(padded("\"Д;Артаньян \"\"Шарль\"\"\";01.04.2005", A)) << A << 1 << "Импортировано выпускников: 1."
        << "Д;Артаньян \"Шарль\"";
    QTest::newRow("empty file") << QByteArray() << A << 0 << "Файл пуст" << "Старый";
    QTest::newRow("blank lines hold no graduate")
        << cp1251("\r\n" + padded("Ким;Анна;Ли", B) + "\r\n \r\n\r\n") << B << 1 << "Импортировано выпускников: 1."
        << "Ким Анна Ли";
    // A line counts as blank when its fields hold nothing but blanks, whether or not they are
    // quoted and however few there are, so the length check does not apply to it.
    QTest::newRow("lines of bare separators hold no graduate")
        << cp1251(padded("Ким Анна;01.02.2009", A) + "\r\n;;;;;;;;;;;\r\n;\r\n\"\";\"\";\r\n  ;  ;\r\n") << A << 1
        << "Импортировано выпускников: 1." << "Ким Анна";
    QTest::newRow("a quoted line break: the next line's number counts it")
        << cp1251(padded("\"Ким\r\nАнна\";01.02.2009", A) + "\r\n" + padded("Пак Ольга;35.13.2008", A) + "\r\n") << A << 0
        << "Строка 3, поле «Дата рождения»" << "Старый";
    QTest::newRow("name longer than the journal keeps")
        << cp1251(padded(QString(300, QChar(0x042F)) + ";01.02.2009", A)) << A << 0 << "длиннее 255 знаков (300)"
        << "Старый";
    // 10 * 1024 * 1024 is the 10485760 in the message. A discipline's name has the same limit of
    // 255 characters as the graduate's.
    QTest::newRow("10 MB discipline name")
        << cp1251(padded("Ким Анна;01.02.2009", A)) + ";" + QByteArray(10 * 1024 * 1024, 'x') + ";5" << A << 0
        << "длиннее 255 знаков (10485760)" << "Старый";
    QTest::newRow("layout B line of two fields")
        << cp1251(padded("Ким;Анна;Ли", B) + "\r\n" + padded("Пак;Ольга;Сергеевна", B) + "\r\nОдно;поле\r\n") << B << 0
        << "Строка 3 — полей 2, а нужно не меньше 14" << "Старый";
}

void TestCsvExchange::badInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TCsvLayout, layout);
    QFETCH(int, imported);
    QFETCH(QString, message);
    QFETCH(QString, fio);
    QTemporaryDir dir;
    // One graduate with a discipline is there from the start, so damage to older rows would be
    // seen.
    JournalSession session(dir.path(), "journal",
                           {"insert into students (FIO) values ('Старый')",
                            "insert into disciplines (student_id, name, ball) values (1, 'Химия', 3)"});
    const QString file = dir.filePath("in.csv");
    writeFile(file, bytes);
    const TCsvImportResult r = ImportGraduatesFromCsv(session.journal.ConnectionName(), file, layout);
    QCOMPARE(r.Imported, imported);
    QVERIFY2(r.Message().contains(message), qPrintable(r.Message()));
    // Nothing lost: the graduate that was there stays whole.
    QCOMPARE(session.graduates(), 1 + imported);
    const auto all = session.load();
    QCOMPARE(all.front()->FIO(), QStringLiteral("Старый"));
    QCOMPARE(disciplineText(*all.front()), QStringLiteral("Химия=3"));
    QCOMPARE(all.back()->FIO(), fio);
}

void TestCsvExchange::badFileImportsNothing()
{
    QTemporaryDir dir;
    JournalSession session(dir.path(), "journal", {"insert into students (FIO) values ('Старый')"});
    QStringList lines{padded("Годный Ученик;01.02.2009", TCsvLayout::FullName)};
    for (int i = 0; i < 25; ++i)
        lines << padded(QStringLiteral("Ученик %1;35.13.2008").arg(i), TCsvLayout::FullName);
    lines << padded("Ещё Годный;01.02.2009", TCsvLayout::FullName);
    const QString file = dir.filePath("in.csv");
    writeFile(file, EncodeCsvLines(lines));
    const TCsvImportResult r = ImportGraduatesFromCsv(session.journal.ConnectionName(), file, TCsvLayout::FullName);
    QVERIFY(!r.Complete());
    QCOMPARE(r.Imported, 0);
    // All problems are collected; only the message is cut short.
    QCOMPARE(r.Problems.size(), 25);
    QCOMPARE(session.graduates(), 1);
    const QString text = r.Message();
    QVERIFY2(text.startsWith(QStringLiteral("Файл не импортирован: ошибок 25 в строках: 25.")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Строка 2, поле «Дата рождения»: «35.13.2008» — нет такой даты")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Строка 21,")));
    QVERIFY(!text.contains(QStringLiteral("Строка 22,")));
    QVERIFY2(text.endsWith(QStringLiteral("… и ещё ошибок: 5.")), qPrintable(text));
}

void TestCsvExchange::headerRowWrittenAndSkipped_data()
{
    QTest::addColumn<TCsvLayout>("layout");
    QTest::addColumn<QString>("start");
    QTest::newRow("one field") << TCsvLayout::FullName << "ФИО;Дата рождения;Номер бланка;";
    QTest::newRow("three fields") << TCsvLayout::SplitNames << "Фамилия;Имя;Отчество;Дата рождения;";
}

void TestCsvExchange::headerRowWrittenAndSkipped()
{
    QFETCH(TCsvLayout, layout);
    QFETCH(QString, start);
    QTemporaryDir dir;
    JournalSession source(dir.path(), "source"), target(dir.path(), "target");
    // With a name of four words the split layout must put two of them into the patronymic and join
    // them again on reading.
    TGraduateStore(source.journal.ConnectionName()).InsertGraduate(*ivanov("Гусейнов Рашид Эльдар оглы"));
    const QString file = dir.filePath("out.csv");
    ExportGraduatesToCsv(source.journal, file, layout, true);
    const QStringList lines = SplitCsvLines(DecodeCsvBytes(readFile(file)));
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.first().startsWith(start), qPrintable(lines.first()));
    QVERIFY(lines.first().endsWith(QStringLiteral(";Номер приказа;Предмет;Оценка")));
    // The import is not told about the header; it recognises the row itself and still counts one
    // graduate.
    const TCsvImportResult r = ImportGraduatesFromCsv(target.journal.ConnectionName(), file, layout);
    QVERIFY2(r.Complete(), qPrintable(r.Message()));
    QCOMPARE(r.Imported, 1);
    QCOMPARE(target.load().front()->FIO(), QStringLiteral("Гусейнов Рашид Эльдар оглы"));
    QCOMPARE(disciplineText(*target.load().front()), QStringLiteral("Математика=5,Химия=4"));
}

Q_DECLARE_METATYPE(TCsvDuplicates)

void TestCsvExchange::duplicates_data()
{
    QTest::addColumn<TCsvDuplicates>("policy");
    QTest::addColumn<int>("graduates");
    QTest::addColumn<QString>("firstDisciplines"); // of the Иванов in the journal after the import
    QTest::addColumn<QString>("message");
    // The journal has 2 graduates and the file 2, one of them a duplicate. Skipping and replacing
    // both end with 3, so the disciplines show which record won; adding gives 4.
    QTest::newRow("skip") << TCsvDuplicates::Skip << 3 << "Химия=3"
                          << "Импортировано выпускников: 1.\nПропущено выпускников, которые уже есть в журнале: 1.";
    QTest::newRow("replace") << TCsvDuplicates::Replace << 3 << "Математика=5,Химия=4"
                             << "Импортировано выпускников: 2.\nИз них заменили прежние записи журнала: 1.";
    // The older record has the lower key and is found first, so its single discipline is expected
    // although the new copy is there too.
    QTest::newRow("add anyway") << TCsvDuplicates::Add << 4 << "Химия=3" << "Импортировано выпускников: 2.";
}

void TestCsvExchange::duplicates()
{
    QFETCH(TCsvDuplicates, policy);
    QFETCH(int, graduates);
    QFETCH(QString, firstDisciplines);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // The same name as the file's in other spacing and case, and a namesake born on another day.
    JournalSession session(dir.path(), "journal",
                           {"insert into students (FIO, birth_date, diplom_regnum) values ('иванов  Иван Иванович', '2005-03-07', 31)",
                            "insert into disciplines (student_id, name, ball) values (1, 'Химия', 3)",
                            "insert into students (FIO, birth_date) values ('Ким Анна', '2005-03-08')"});
    const TLumoCSVFilter filter;
    // Takes the birth date 07.03.2005 from the sample, one day before that of the namesake in the
    // journal, so it must count as a new graduate.
    auto kim = ivanov("Ким Анна");
    const QString file = dir.filePath("in.csv");
    writeFile(file, EncodeCsvLines({lineOf(*ivanov(), TCsvLayout::FullName), lineOf(*kim, TCsvLayout::FullName)}));
    // Reading ahead reports the duplicates without writing, so a caller can ask the user before
    // choosing a policy.
    QCOMPARE(ReadCsvForImport(session.journal.ConnectionName(), file, TCsvLayout::FullName).Duplicates, 1);
    const TCsvImportResult r = ImportGraduatesFromCsv(session.journal.ConnectionName(), file, TCsvLayout::FullName, policy);
    QVERIFY2(r.Complete(), qPrintable(r.Message()));
    QCOMPARE(r.Message(), message);
    QCOMPARE(session.graduates(), graduates);
    QStringList ivanovs;
    // Spacing and case are levelled here as well, because the older record keeps its own spelling
    // and would be missed otherwise.
    for (const auto &s : session.load())
        if (s->FIO().simplified().compare(QStringLiteral("Иванов Иван Иванович"), Qt::CaseInsensitive) == 0)
            ivanovs << disciplineText(*s);
    QCOMPARE(ivanovs.first(), firstDisciplines);
    // Replacing must remove or reuse the old discipline rows and leave none without a graduate.
    QCOMPARE(session.count("select count(*) from disciplines where student_id not in (select id from students)"), 0);
    // A register line once given stays with the graduate, replaced or not.
    QCOMPARE(session.count("select count(*) from students where diplom_regnum = 31"), 1);
}

void TestCsvExchange::awkwardValuesReadBackIdentical_data()
{
    // The shared rows must supply a QString column named "value", which the test fetches.
    AddAwkwardValueRows();
}

// The file's text columns go into the journal bound: a value the file carries is read back
// exactly. A file that cannot carry it (a zero byte makes it binary; a line break ends the line
// unless the reader takes quoted breaks) or a value longer than any field of a graduate is
// refused whole, never imported changed.
void TestCsvExchange::awkwardValuesReadBackIdentical()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    JournalSession session(dir.path(), "journal");
    TStudent written;
    written.SetFIO(QStringLiteral("Иванов Иван"));
    written.Setdat_FIO(QStringLiteral("Иванову Ивану"));
    written.Setklass(value);
    written.Setprikaz_num_text(value);
    auto d = std::make_unique<TDiscipline>();
    // A mark without a discipline name is refused as a problem, so the empty value is tried in the
    // two text fields only.
    d->Setname(value.isEmpty() ? QStringLiteral("Химия") : value);
    d->Setball(5);
    written.disciplines().Append(std::move(d));
    const TLumoCSVFilter filter;
    const QString file = dir.filePath("in.csv");
    // The byte-order mark settles the encoding, and UTF-8 can hold letters that Windows-1251
    // cannot.
    writeFile(file, "\xEF\xBB\xBF" + filter.JoinFields(CsvFieldsOfGraduate(filter, written, TCsvLayout::FullName)).toUtf8()
                        + "\r\n");

    const TCsvImportResult r = ImportGraduatesFromCsv(session.journal.ConnectionName(), file, TCsvLayout::FullName);
    const bool carried = !value.contains(QChar(0)) && !value.contains(QLatin1Char('\n'))
        && value.size() <= CsvFieldLimit(QString());
    // A value outside these limits may still be imported, for example when a quoted break is read
    // correctly. The test then goes on and asks for an exact copy; only a refusal ends it here,
    // with an empty journal.
    if (!carried && r.Imported == 0) {
        QVERIFY(!r.Complete());
        QCOMPARE(session.graduates(), 0);
        return;
    }
    QVERIFY2(r.Complete(), qPrintable(r.Message()));
    QCOMPARE(r.Imported, 1);
    const auto back = session.load();
    QCOMPARE(back.size(), size_t(1));
    QCOMPARE(back[0]->klass(), value);
    QCOMPARE(back[0]->prikaz_num_text(), value);
    QCOMPARE(disciplineNames(*back[0]), disciplineNames(written));
    // Text made of digits must be stored as text, too, and not as a number.
    QCOMPARE(session.count("select count(*) from students where typeof(klass) = 'text'"), 1);
}

// Replacing a graduate whose new rows the journal refuses leaves the old graduate in place.
void TestCsvExchange::replaceFailureKeepsTheOldGraduate()
{
    QTemporaryDir dir;
    // The trigger makes the journal fail partway through a graduate: it refuses the discipline
    // with this one name, after other rows were written.
    JournalSession session(dir.path(), "journal",
                           {"create trigger refuse before insert on disciplines when new.name = 'Сбой' "
                            "begin select raise(abort, 'диск переполнен'); end"});
    const TGraduateStore store(session.journal.ConnectionName());
    auto old = ivanov();
    store.InsertGraduate(*old);
    const QString file = dir.filePath("in.csv");
    TStudent changed;
    // The copy keeps name and birth date, so the import finds it as a duplicate. The refused
    // discipline is appended last, so the failure comes when the replacement is well under way.
    changed.Assign(*old);
    auto d = std::make_unique<TDiscipline>();
    d->Setname(QStringLiteral("Сбой"));
    changed.disciplines().Append(std::move(d));
    const TLumoCSVFilter filter;
    writeFile(file, cp1251(filter.JoinFields(CsvFieldsOfGraduate(filter, changed, TCsvLayout::FullName)) + "\r\n"));
    const TCsvImportResult r = ImportGraduatesFromCsv(session.journal.ConnectionName(), file, TCsvLayout::FullName,
                                                      TCsvDuplicates::Replace);
    QCOMPARE(r.StoppedAtLine, 1);
    QCOMPARE(r.Imported, 0);
    const auto back = session.load();
    QCOMPARE(back.size(), size_t(1));
    // The same key shows that the old row itself is still there, and the disciplines show that its
    // own rows came back with it.
    QCOMPARE(back[0]->id(), old->id());
    QCOMPARE(disciplineText(*back[0]), disciplineText(*old));
}

void TestCsvExchange::failedInsertLeavesNoHalfGraduate()
{
    QTemporaryDir dir;
    JournalSession session(dir.path(), "journal",
                           {"create trigger refuse before insert on disciplines when new.name = 'Сбой' "
                            "begin select raise(abort, 'диск переполнен'); end"});
    const QString file = dir.filePath("in.csv");
    // The lines themselves are sound, so the check of the file passes. The second graduate fails
    // at its second discipline, when its own row and the first discipline have been written.
    writeFile(file, cp1251("Первый;;;;;;;;;;;;Химия;5\r\nВторой;;;;;;;;;;;;Физика;4;Сбой;3\r\nТретий;;;;;;;;;;;\r\n"));
    const TCsvImportResult r = ImportGraduatesFromCsv(session.journal.ConnectionName(), file, TCsvLayout::FullName);
    // Bad contents keep the whole file out, but a failure of the journal stops at its line: the
    // first graduate stays, the second is undone and the third is not reached.
    QCOMPARE(r.StoppedAtLine, 2);
    QCOMPARE(r.Imported, 1);
    QVERIFY2(r.Message().contains(QStringLiteral("диск переполнен")), qPrintable(r.Message()));
    QCOMPARE(session.graduates(), 1);
    // One row, from the first graduate. The discipline that the second one had already got is gone
    // with it.
    QCOMPARE(session.count("select count(*) from disciplines"), 1);
    // The transaction is closed: the journal takes the next change.
    TLumoZQuery q(session.journal.ConnectionName());
    q.SetSQL("insert into students (FIO) values ('После')");
    q.ExecSQL();
    QCOMPARE(session.graduates(), 2);
}

void TestCsvExchange::cancelKeepsWhatWasImported()
{
    QTemporaryDir dir;
    JournalSession session(dir.path(), "journal");
    QString text;
    // 60 is more than two steps of 25, so graduates remain when the import is cancelled at the
    // second step.
    for (int i = 1; i <= 60; ++i)
        text += QStringLiteral("Выпускник %1;;;;;;;;;;;;Химия;5\r\n").arg(i);
    const QString file = dir.filePath("in.csv");
    writeFile(file, cp1251(text));
    QList<int> calls;
    const TCsvImportResult r = ImportGraduatesFromCsv(session.journal.ConnectionName(), file, TCsvLayout::FullName, TCsvDuplicates::Add,
                                                      [&](int done, int total) {
                                                          calls << done;
                                                          // True means go on. The call at 25 returns true, the
                                                          // one at 50 false, so ten lines are left unread.
                                                          return total == 60 && done < 50;
                                                      });
    QCOMPARE(calls, (QList<int>{25, 50}));
    QVERIFY(r.Cancelled);
    QCOMPARE(r.Imported, 50);
    QVERIFY2(r.Message().contains(QStringLiteral("прерван")), qPrintable(r.Message()));
    QCOMPARE(session.graduates(), 50);
    // Each of the 50 kept its one discipline, so the cancel fell between graduates and not inside
    // one.
    QCOMPARE(session.count("select count(*) from disciplines"), 50);
}

void TestCsvExchange::exportToAnUnwritablePlace()
{
    QTemporaryDir dir;
    JournalSession session(dir.path(), "journal", {"insert into students (FIO) values ('Ким Анна')"});
    // The folders in the path do not exist and the export does not make them. Returns the text of
    // the error, or nothing if none was thrown, which the check below takes as a failure.
    const QString error = [&] {
        try {
            ExportGraduatesToCsv(session.journal, dir.filePath("нет/такой/папки.csv"), TCsvLayout::FullName);
        } catch (const ELumoError &e) {
            return e.message();
        }
        return QString();
    }();
    QVERIFY2(error.startsWith(QStringLiteral("Не удалось записать файл")), qPrintable(error));
}


void TestCsvExchange::importFillsEmptyDativeNames_data()
{
    QTest::addColumn<TCsvLayout>("layout");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("rules");
    QTest::addColumn<QString>("dative");
    const TCsvLayout A = TCsvLayout::FullName, B = TCsvLayout::SplitNames;
    QTest::newRow("empty: declined") << A << "Иванов Иван Иванович" << true << "Иванову Ивану Ивановичу";
    QTest::newRow("blank: declined") << A << "Иванова Анна;;; " << true << "Ивановой Анне";
    QTest::newRow("given: kept") << A << "Иванов Иван Иванович;;;Иванову И. И." << true << "Иванову И. И.";
    // The sex decides here: this surname stays unchanged for a woman and would take an ending for
    // a man, and the first name fits both. Eight separators put the letter into the ninth field.
    QTest::newRow("sex from the file") << A << "Ковальчук Саша;;;;;;;;Ж" << true << "Ковальчук Саше";
    QTest::newRow("three fields") << B << "Гусейнов;Рашид;Эльдар оглы" << true << "Гусейнову Рашиду Эльдар оглы";
    QTest::newRow("no rules: left empty") << A << "Иванов Иван" << false << "";
}

void TestCsvExchange::importFillsEmptyDativeNames()
{
    QFETCH(TCsvLayout, layout);
    QFETCH(QString, line);
    QFETCH(bool, rules);
    QFETCH(QString, dative);
    QTemporaryDir dir;
    // The folder is a setting of the whole process, so it is kept here to be put back for the
    // tests that follow.
    const QString appFolder = AppPaths::ApplicationFolder();
    // The declension rules are looked for in the application folder. The temporary one has none,
    // and the import must then leave the name empty without failing.
    AppPaths::SetApplicationFolder(rules ? QStringLiteral(OSTREL_APP_DIR) : dir.path());
    JournalSession session(dir.path(), "journal");
    const QString file = dir.filePath("in.csv");
    writeFile(file, cp1251(padded(line, layout) + "\r\n"));
    const TCsvImportResult r = ImportGraduatesFromCsv(session.journal.ConnectionName(), file, layout);
    // Put back before the first check, since a failed check returns from the test at once.
    AppPaths::SetApplicationFolder(appFolder);
    QVERIFY2(r.Complete(), qPrintable(r.Message()));
    QCOMPARE(session.load().back()->dat_FIO(), dative);
}

// The exchange works without widgets, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestCsvExchange)
#include "tst_csvexchange.moc"
