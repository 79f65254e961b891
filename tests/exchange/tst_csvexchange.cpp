// Both layouts, reading and writing files, and import and export against journals.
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
    s->Setdiplom_sn("123");
    for (const auto &[name, mark] : {std::pair{"Математика", 5}, std::pair{"Химия", 4}}) {
        auto d = std::make_unique<TDiscipline>();
        d->Setname(QString::fromUtf8(name));
        d->Setball(mark);
        s->disciplines().Append(std::move(d));
    }
    return s;
}

QString lineOf(const TStudent &s, TCsvLayout layout)
{
    const TLumoCSVFilter filter;
    return filter.JoinFields(CsvFieldsOfGraduate(filter, s, layout));
}

} // namespace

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
    void badInput_data();
    void badInput();
    void failedInsertLeavesNoHalfGraduate();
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
    const QStringList f = line.split(';');
    QCOMPARE(f.size(), 16);
    QCOMPARE(f.mid(0, 3), (QStringList{"Иванов Иван Иванович", "07.03.2005", "123"}));
    QCOMPARE(f.mid(12), (QStringList{"Математика", "5", "Химия", "4"}));
    QVERIFY(line.endsWith(QStringLiteral("Химия;4")));
}

void TestCsvExchange::layoutB()
{
    const QStringList f = lineOf(*ivanov(), TCsvLayout::SplitNames).split(';');
    QCOMPARE(f.size(), 18);
    QCOMPARE(f.mid(0, 5), (QStringList{"Иванов", "Иван", "Иванович", "07.03.2005", "123"}));
    QCOMPARE(f.at(14), QStringLiteral("Математика"));
    QCOMPARE(f.mid(14), (QStringList{"Математика", "5", "Химия", "4"}));
}

void TestCsvExchange::splitNamesOnExport_data()
{
    QTest::addColumn<QString>("fio");
    QTest::addColumn<QStringList>("first");
    QTest::newRow("three words") << "Иванов Иван Иванович" << QStringList{"Иванов", "Иван", "Иванович"};
    QTest::newRow("four words: the fourth is lost") << "Алиев Рашид Мамед оглы" << QStringList{"Алиев", "Рашид", "Мамед"};
    QTest::newRow("two words") << "Ким Анна" << QStringList{"Ким", "Анна", ""};
    QTest::newRow("runs of spaces count as one") << "  Ким   Анна  " << QStringList{"Ким", "Анна", ""};
    QTest::newRow("no name") << "" << QStringList{"", "", ""};
    QTest::newRow("separator inside a word") << "Д;Артаньян Шарль" << QStringList{"\"Д;Артаньян\"", "Шарль", ""};
}

void TestCsvExchange::splitNamesOnExport()
{
    QFETCH(QString, fio);
    QFETCH(QStringList, first);
    const QStringList f = CsvFieldsOfGraduate(TLumoCSVFilter(), *ivanov(fio), TCsvLayout::SplitNames);
    QCOMPARE(f.mid(0, 3), first);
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
    const QString own = QStringLiteral("07.03.2005;123;;2023;30.06.2023;True;False;М;11 А;25.06.2023;15-у");
    QTest::newRow("layout A") << A << "Иванов Иван Иванович;" + own + ";Математика;5;Химия;4"
                              << "Иванов Иван Иванович" << "123" << "Математика=5,Химия=4";
    QTest::newRow("layout B") << B << "Иванов;Иван;Иванович;" + own + ";Математика;5;Химия;4"
                              << "Иванов Иван Иванович" << "123" << "Математика=5,Химия=4";
    QTest::newRow("layout B without patronymic: no trailing blank")
        << B << "Ким;Анна;;" + own << "Ким Анна" << "123" << "";
    QTest::newRow("layout B, only three fields") << B << "Ким;Анна;Ли" << "Ким Анна Ли" << "" << "";
    QTest::newRow("header line is a graduate")
        << A << "ФИО;Дата рождения;Номер;Дательный;Год;Дата выдачи;Отличие;Дубликат;Пол;Класс;Дата приказа;Приказ;Предмет;Оценка"
        << "ФИО" << "Номер" << "";
    QTest::newRow("odd discipline fields: the unpaired name is dropped")
        << A << "Петров;" + own + ";Математика;5;Химия" << "Петров" << "123" << "Математика=5";
    QTest::newRow("marks that are not mark numbers are skipped")
        << A << "Петров;" + own + ";А;5.0;Б;пять;В;99999999999;Г;30;Д;-1;Е;;Ж; 3 ;З;29"
        << "Петров" << "123" << "Ж=3,З=29";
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
    if (line.isEmpty()) {
        const TStudent fresh;
        QCOMPARE(s.GetInsertSQL(), fresh.GetInsertSQL());
    }
}

void TestCsvExchange::shortLayoutBLineStops()
{
    TStudent s;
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
    const QString name = QStringLiteral("Ёлкин Пётр;5");
    QTest::newRow("UTF-8 with byte-order mark") << "\xEF\xBB\xBF" + name.toUtf8() << name;
    QTest::newRow("UTF-8 without mark") << name.toUtf8() << name;
    QTest::newRow("Windows-1251") << cp1251(name) << name;
    QTest::newRow("ASCII") << QByteArray("Smith;5") << "Smith;5";
    QTest::newRow("mark alone") << QByteArray("\xEF\xBB\xBF") << "";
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
    QTest::newRow("CR LF") << "a\r\nb\r\n" << QStringList{"a", "b"};
    QTest::newRow("LF") << "a\nb\n" << QStringList{"a", "b"};
    QTest::newRow("CR") << "a\rb\r" << QStringList{"a", "b"};
    QTest::newRow("mixed") << "a\r\nb\nc\rd" << QStringList{"a", "b", "c", "d"};
    QTest::newRow("no break after the last line") << "a\r\nb" << QStringList{"a", "b"};
    QTest::newRow("empty line in the middle") << "a\r\n\r\nb\r\n" << QStringList{"a", "", "b"};
    QTest::newRow("empty text: no lines") << "" << QStringList{};
    QTest::newRow("one break: one empty line") << "\r\n" << QStringList{""};
}

void TestCsvExchange::splitLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(SplitCsvLines(text), lines);
}

void TestCsvExchange::encode()
{
    bool lossy = true;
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
    QTest::newRow("dots in the name") << "/tmp/11.А.2026.txt" << "/tmp/11.А.2026.csv";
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
    JournalSession source(dir.path(), "source"), target(dir.path(), "target");
    const TGraduateStore store(source.journal.ConnectionName());
    {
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
        d->Setball(29);
        b->disciplines().Append(std::move(d));
        store.InsertGraduate(*b);
        TStudent c; // all defaults, no disciplines
        c.SetFIO("Ли Юн");
        store.InsertGraduate(c);
    }
    const QString file = dir.filePath("out.csv");
    const TCsvExportResult exported = ExportGraduatesToCsv(source.journal, file, layout);
    QCOMPARE(exported.Graduates, 3);
    QVERIFY(!exported.Lossy);
    QVERIFY(readFile(file).endsWith("\r\n"));

    const TCsvImportResult imported = ImportGraduatesFromCsv(target.journal.ConnectionName(), file, layout);
    QVERIFY2(imported.Complete(), qPrintable(imported.Message()));
    QCOMPARE(imported.Imported, 3);

    const auto before = source.load(), after = target.load();
    QCOMPARE(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        for (int p = 1; p < before[i]->PropertyCount(); ++p)
            QCOMPARE(after[i]->GetProperty(p).Value, before[i]->GetProperty(p).Value);
        QCOMPARE(disciplineText(*after[i]), disciplineText(*before[i]));
    }
    QCOMPARE(target.count("select count(*) from disciplines where student_id not in (select id from students)"), 0);
}

void TestCsvExchange::badInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TCsvLayout>("layout");
    QTest::addColumn<int>("imported");
    QTest::addColumn<int>("stoppedAt");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("fio");        // of the last graduate imported
    QTest::addColumn<QString>("disciplines");
    const TCsvLayout A = TCsvLayout::FullName, B = TCsvLayout::SplitNames;
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary += char((i * 37) & 0xFF);
    QTest::newRow("binary file") << binary << A << 0 << 0 << "не является текстовым файлом CSV" << "Старый" << "";
    QTest::newRow("one 10 MB line") << "Длинный" + QByteArray(10 * 1024 * 1024, 'x') << A << 1 << 0
                                    << "Импортировано выпускников: 1." << "" << "";
    QTest::newRow("100000 separators") << "Пустой" + QByteArray(100000, ';') << A << 1 << 0
                                       << "Импортировано выпускников: 1." << "Пустой" << "";
    QTest::newRow("unclosed quote") << cp1251("\"Петров;Пётр\r\nСидоров") << A << 2 << 0
                                    << "Импортировано выпускников: 2." << "Сидоров" << "";
    QTest::newRow("marks 5.0, пять, 99999999999")
        << cp1251("Петров;;;;;;;;;;;;А;5.0;Б;пять;В;99999999999;Г;5") << A << 1 << 0
        << "Импортировано выпускников: 1." << "Петров" << "Г=5";
    QTest::newRow("date 31.02.2005") << cp1251("Петров;31.02.2005") << A << 1 << 0
                                     << "Импортировано выпускников: 1." << "Петров" << "";
    QTest::newRow("name with a semicolon and quotes") << cp1251("\"Д;Артаньян \"\"Шарль\"\"\";01.04.2005") << A << 1 << 0
                                                      << "Импортировано выпускников: 1." << "Д;Артаньян \"Шарль\"" << "";
    QTest::newRow("empty file") << QByteArray() << A << 0 << 0 << "Файл пуст" << "Старый" << "";
    QTest::newRow("layout B line of two fields")
        << cp1251("Ким;Анна;Ли\r\nПак;Ольга;Сергеевна\r\nОдно;поле\r\nЮн;Ли;Ким\r\n") << B << 2 << 3
        << "Импорт остановлен на строке 3" << "Пак Ольга Сергеевна" << "";
    QTest::newRow("layout B empty line") << cp1251("Ким;Анна;Ли\r\n\r\n") << B << 1 << 2
                                         << "Импортировано выпускников до неё: 1." << "Ким Анна Ли" << "";
}

void TestCsvExchange::badInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TCsvLayout, layout);
    QFETCH(int, imported);
    QFETCH(int, stoppedAt);
    QFETCH(QString, message);
    QFETCH(QString, fio);
    QFETCH(QString, disciplines);
    QTemporaryDir dir;
    JournalSession session(dir.path(), "journal",
                           {"insert into students (FIO) values ('Старый')",
                            "insert into disciplines (student_id, name, ball) values (1, 'Химия', 3)"});
    const QString file = dir.filePath("in.csv");
    writeFile(file, bytes);
    const TCsvImportResult r = ImportGraduatesFromCsv(session.journal.ConnectionName(), file, layout);
    QCOMPARE(r.Imported, imported);
    QCOMPARE(r.StoppedAtLine, stoppedAt);
    QVERIFY2(r.Message().contains(message), qPrintable(r.Message()));
    // Nothing lost: the graduate that was there stays whole.
    QCOMPARE(session.graduates(), 1 + imported);
    const auto all = session.load();
    QCOMPARE(all.front()->FIO(), QStringLiteral("Старый"));
    QCOMPARE(disciplineText(*all.front()), QStringLiteral("Химия=3"));
    if (QTest::currentDataTag() != QByteArray("one 10 MB line"))
        QCOMPARE(all.back()->FIO(), fio);
    else
        QCOMPARE(all.back()->FIO().size(), 7 + 10 * 1024 * 1024);
    if (imported > 0)
        QCOMPARE(disciplineText(*all.back()), disciplines);
}

void TestCsvExchange::failedInsertLeavesNoHalfGraduate()
{
    QTemporaryDir dir;
    JournalSession session(dir.path(), "journal",
                           {"create trigger refuse before insert on disciplines when new.name = 'Сбой' "
                            "begin select raise(abort, 'диск переполнен'); end"});
    const QString file = dir.filePath("in.csv");
    writeFile(file, cp1251("Первый;;;;;;;;;;;;Химия;5\r\nВторой;;;;;;;;;;;;Физика;4;Сбой;3\r\nТретий\r\n"));
    const TCsvImportResult r = ImportGraduatesFromCsv(session.journal.ConnectionName(), file, TCsvLayout::FullName);
    QCOMPARE(r.StoppedAtLine, 2);
    QCOMPARE(r.Imported, 1);
    QVERIFY2(r.Message().contains(QStringLiteral("диск переполнен")), qPrintable(r.Message()));
    QCOMPARE(session.graduates(), 1);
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
    for (int i = 1; i <= 60; ++i)
        text += QStringLiteral("Выпускник %1;;;;;;;;;;;;Химия;5\r\n").arg(i);
    const QString file = dir.filePath("in.csv");
    writeFile(file, cp1251(text));
    QList<int> calls;
    const TCsvImportResult r = ImportGraduatesFromCsv(session.journal.ConnectionName(), file, TCsvLayout::FullName,
                                                      [&](int done, int total) {
                                                          calls << done;
                                                          return total == 60 && done < 50;
                                                      });
    QCOMPARE(calls, (QList<int>{25, 50}));
    QVERIFY(r.Cancelled);
    QCOMPARE(r.Imported, 50);
    QVERIFY2(r.Message().contains(QStringLiteral("прерван")), qPrintable(r.Message()));
    QCOMPARE(session.graduates(), 50);
    QCOMPARE(session.count("select count(*) from disciplines"), 50);
}

void TestCsvExchange::exportToAnUnwritablePlace()
{
    QTemporaryDir dir;
    JournalSession session(dir.path(), "journal", {"insert into students (FIO) values ('Ким Анна')"});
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
    const QString appFolder = AppPaths::ApplicationFolder();
    AppPaths::SetApplicationFolder(rules ? QStringLiteral(OSTREL_APP_DIR) : dir.path());
    JournalSession session(dir.path(), "journal");
    const QString file = dir.filePath("in.csv");
    writeFile(file, cp1251(line + "\r\n"));
    const TCsvImportResult r = ImportGraduatesFromCsv(session.journal.ConnectionName(), file, layout);
    AppPaths::SetApplicationFolder(appFolder);
    QVERIFY2(r.Complete(), qPrintable(r.Message()));
    QCOMPARE(session.load().back()->dat_FIO(), dative);
}

QTEST_GUILESS_MAIN(TestCsvExchange)
#include "tst_csvexchange.moc"
