/*
 * Checks what the report callbacks answer when a template asks for a variable, reads a data set or
 * starts a document. Variable and cursor tests use Bare, where a graduate in memory is the current
 * one; tests that depend on the list position use PrintFixture, whose journal query decides which
 * graduate is read. Two kinds of empty answer are kept apart throughout: a valid empty text for a
 * known name with nothing to print, and an invalid QVariant for a name the callbacks do not
 * answer.
 */
#include "PrintFixture.h"

#include "../common/ErrorOf.h"

#include "persistence/DataTypesUnit.h"
#include "report/model/FrComponent.h"

#include <QtTest>

namespace {

TDiscipline *addDiscipline(TStudent &s, const QString &name, int ball, int ege = 0)
{
    // AppendNew puts the new entry into the student's own list, so the returned pointer is only
    // for filling it in. An ege of 0 stands for no such mark.
    auto *d = static_cast<TDiscipline *>(s.disciplines().AppendNew());
    d->Setname(name);
    d->Setball(ball);
    d->Setege_ball(ege);
    return d;
}

// Callbacks over a graduate held in memory, with no journal behind them.
struct Bare
{
    // The four data members stand before callbacks, because the lambda that initialises callbacks
    // hands out their addresses.
    TStudent current;
    TStudent journalTemplate;
    TSettings properties, settings;
    // The lambda is called on the spot, while the marks list is still empty. That is enough, as
    // only pointers are passed and the constructor body fills the list afterwards.
    TReportCallbacks callbacks{[this] {
        TPrintSources s;
        s.current = &current;
        s.properties = &properties;
        s.settings = &settings;
        s.marks = &journalTemplate.markslist();
        return s;
    }()};
    Bare()
    {
        for (const auto &mark : BuiltInMarks())
            journalTemplate.markslist().AddMark(mark.first, mark.second);
    }
    QVariant value(const QString &name)
    {
        // Starts invalid and stays so when the callbacks do not know the name, which is how the
        // tests tell an unanswered name from an empty text.
        QVariant v;
        callbacks.frxReport1GetValue(name, v);
        return v;
    }
};

} // namespace

class TestReportCallbacks : public QObject
{
    Q_OBJECT

private slots:
    void variables_data();
    void variables();
    void unreadableMeasure_data();
    void unreadableMeasure();
    void disciplineVariables();
    void rememberedRecord();
    void listDataSets();
    void disciplineAndNoteCursors();
    void bandSwitches_data();
    void bandSwitches();
};

void TestReportCallbacks::variables_data()
{
    QTest::addColumn<QString>("fio");
    QTest::addColumn<QString>("datFio");
    QTest::addColumn<QDate>("vid");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("setting");   // "key=value", empty for none
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");
    const QString fio = QStringLiteral("Иванова Анна Петровна");
    const QString dat = QStringLiteral("Ивановой Анне Петровне");
    const QDate june5(2012, 6, 5);
    // Literals passed as expected become QString variants, while 0, 2.5 and true keep their own
    // types; variables() compares the types too.
    auto row = [&](const char *tag, const QString &f, const QString &d, QDate vid, int year, const QString &setting,
                   const QString &name, const QVariant &expected) {
        QTest::newRow(tag) << f << d << vid << year << setting << name << expected;
    };
    row("issue date", fio, dat, june5, 2012, "", "Дата_выдачи", "05 июня 2012");
    row("issue day", fio, dat, june5, 2012, "", "Дата_выдачи_день", "05");
    row("issue month", fio, dat, june5, 2012, "", "Дата_выдачи_месяц", "июня");
    row("issue year", fio, dat, june5, 2012, "", "Дата_выдачи_год", "2012");
    row("issue year short", fio, dat, june5, 2012, "", "Дата_выдачи_год_кратко", "12");
    row("short year 2005", fio, dat, QDate(2005, 1, 9), 2005, "", "Дата_выдачи_год_кратко", "05");
    row("december", fio, dat, QDate(1999, 12, 31), 1999, "", "Дата_выдачи", "31 декабря 1999");
    // A zero date has to give an empty text and not some date from the start of the calendar.
    row("unset issue date prints nothing", fio, dat, TDateTime::ZeroDate(), 2012, "", "Дата_выдачи", "");
    row("unset issue day", fio, dat, TDateTime::ZeroDate(), 2012, "", "Дата_выдачи_день", "");
    row("year", fio, dat, june5, 2009, "", "Год_окончания", "2009");
    row("year short", fio, dat, june5, 2009, "", "Год_окончания_кратко", "09");
    // Year 0 means unset and prints nothing.
    row("unset year", fio, dat, june5, 0, "", "Год_окончания", "");
    row("surname", fio, dat, june5, 2012, "", "Фамилия_Именительный", "Иванова");
    row("name", fio, dat, june5, 2012, "", "Имя_Именительный", "Анна");
    row("patronymic", fio, dat, june5, 2012, "", "Отчество_Именительный", "Петровна");
    row("dative surname", fio, dat, june5, 2012, "", "Фамилия", "Ивановой");
    row("dative patronymic", fio, dat, june5, 2012, "", "Отчество", "Петровне");
    // Two spaces in a row part the words like one; otherwise the name would come out empty.
    row("double space", "Иванова  Анна Петровна", dat, june5, 2012, "", "Имя_Именительный", "Анна");
    row("two words: name", "Иванова Анна", dat, june5, 2012, "", "Имя_Именительный", "Анна");
    row("two words: no patronymic", "Иванова Анна", dat, june5, 2012, "", "Отчество_Именительный", "");
    // A single word is taken as the name, so the surname is the empty part.
    row("one word: no surname", fio, "Анне", june5, 2012, "", "Фамилия", "");
    row("one word: the name", fio, "Анне", june5, 2012, "", "Имя", "Анне");
    // The patronymic is everything after the second word, not just the third one.
    row("four words", "Гусейнов Рашид Эльдар оглы", dat, june5, 2012, "", "Отчество_Именительный", "Эльдар оглы");
    // Spaces at the front are not skipped: the surname is the text before the first space, which
    // here is nothing.
    row("leading space", " Иванова Анна", dat, june5, 2012, "", "Фамилия_Именительный", "");
    // The split comes before the underscores are replaced. Иванова_Анна is thus one word, counts
    // as the name, and only then becomes two words in print.
    row("underscores become spaces", "Иванова_Анна", dat, june5, 2012, "", "Имя_Именительный", "Иванова Анна");
    // A missing measure gives the integer 0 and not an empty text, so a script can calculate with
    // it.
    row("measure absent reads 0", fio, dat, june5, 2012, "", "DiscZLW", 0);
    row("whole measure", fio, dat, june5, 2012, "DiscZLW=100", "DiscZLW", 100);
    // Comma and point are both taken as the decimal separator, whatever the locale of the machine.
    row("measure with comma", fio, dat, june5, 2012, "DopZT=2,5", "DopZT", 2.5);
    row("measure with point", fio, dat, june5, 2012, "DiscZRL=-3.5", "DiscZRL", -3.5);
    row("left switch on", fio, dat, june5, 2012, "DiscZLeft=1", "DiscZLeft", true);
    row("left switch 0", fio, dat, june5, 2012, "DiscZLeft=0", "DiscZLeft", false);
    row("right switch absent", fio, dat, june5, 2012, "", "DiscZRight", false);
    row("notes switch absent", fio, dat, june5, 2012, "", "DopsvZ", false);
    row("notes switch on", fio, dat, june5, 2012, "DopsvZ=1", "DopsvZ", true);
    // The setting is stored, yet the name stays unanswered: having a value in the settings does
    // not make a name a variable.
    row("line Z is not answered", fio, dat, june5, 2012, "DiscLineZ=1", "DiscLineZ", QVariant());
    row("unknown name", fio, dat, june5, 2012, "", "Неизвестная", QVariant());
    row("case matters", fio, dat, june5, 2012, "", "класс", QVariant());
    row("class", fio, dat, june5, 2012, "", "Класс", "11 А");
    row("school", fio, dat, june5, 2012, "", "Учебное_заведение", "Школа № 5");
    row("school, old name", fio, dat, june5, 2012, "", "vuz_full_name", "Школа № 5");
    // Known name, nothing stored: a valid empty text, unlike the unknown names above.
    row("english name is not stored", fio, dat, june5, 2012, "", "vuz_full_name_english", "");
    row("place is not stored", fio, dat, june5, 2012, "", "местоположение_уз", "");
    row("head", fio, dat, june5, 2012, "", "ФИО_директора", "Соколова И. В.");
    // The property is handed over as the text it was stored as, not as a number.
    row("first number", fio, dat, june5, 2012, "", "Номер_первой_записи", "27");
}

void TestReportCallbacks::variables()
{
    QFETCH(QString, fio);
    QFETCH(QString, datFio);
    QFETCH(QDate, vid);
    QFETCH(int, year);
    QFETCH(QString, setting);
    QFETCH(QString, name);
    QFETCH(QVariant, expected);
    Bare b;
    b.current.SetFIO(fio);
    b.current.Setdat_FIO(datFio);
    b.current.Setvid_date(TDateTime::FromDate(vid));
    b.current.Setzakonchil_god(year);
    b.current.Setklass(QStringLiteral("11 А"));
    // Stored with underscores and expected with spaces, so the school rows also cover that
    // replacement.
    b.properties.SetValue(QStringLiteral("uz_name"), QStringLiteral("Школа_№_5"));
    b.properties.SetValue(QStringLiteral("fio_dir"), QStringLiteral("Соколова И. В."));
    b.properties.SetValue(QStringLiteral("first_number"), QStringLiteral("27"));
    // Splits at the first equals sign only; a further one would stay in the value.
    if (!setting.isEmpty())
        b.settings.SetValue(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    const QVariant actual = b.value(name);
    // Validity is compared first, because an invalid expected value means that the name must not
    // be answered at all.
    QCOMPARE(actual.isValid(), expected.isValid());
    if (expected.isValid()) {
        // QVariant treats equal numbers of different types as equal, so 0 would pass for false
        // without this check.
        QCOMPARE(actual.typeId(), expected.typeId());
        QCOMPARE(actual, expected);
    }
}

void TestReportCallbacks::unreadableMeasure_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::newRow("letters") << "DiscZLW" << "abc";
    QTest::newRow("two separators") << "DopZH" << "1,2,3";
    // the switches go through the measure rule first
    QTest::newRow("switch") << "DiscZLeft" << "да";
}

void TestReportCallbacks::unreadableMeasure()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    Bare b;
    b.settings.SetValue(key, stored);
    const QString error = errorOf([&] { b.value(key); });
    // The message must name both the setting and the text found in it, so that the user can find
    // what to correct.
    QVERIFY2(error.contains(stored) && error.contains(key), qPrintable(error));
}

void TestReportCallbacks::disciplineVariables()
{
    Bare b;
    // No disciplines still give a valid text; an invalid value would mean that the name is
    // unknown.
    QCOMPARE(b.value(QStringLiteral("Список_дисциплин")), QVariant(QString()));
    addDiscipline(b.current, QStringLiteral("Алгебра"), 5);
    addDiscipline(b.current, QStringLiteral("История"), 4);
    // Each entry ends with a semicolon and a space, the last one too, and carries the figure and
    // not the wording of the mark.
    QCOMPARE(b.value(QStringLiteral("Список_дисциплин")).toString(), QStringLiteral("Алгебра 5; История 4; "));
    QCOMPARE(b.value(QStringLiteral("Дисциплина_назв_1")).toString(), QStringLiteral("Алгебра"));
    // Mark 5 is put into words through the marks list that Bare filled from the built-in marks.
    QCOMPARE(b.value(QStringLiteral("Дисциплина_оценка_1")).toString(), QStringLiteral("отлично"));
    QCOMPARE(b.value(QStringLiteral("Дисциплина_оценка_2")).toString(), QStringLiteral("хорошо"));
    // past the last discipline: an empty text, so an unused line prints nothing
    QCOMPARE(b.value(QStringLiteral("Дисциплина_назв_3")), QVariant(QString()));
    // Disciplines count from 1, so 0 and a suffix that is no number are not names of this family
    // and stay unanswered, unlike 3, which is merely past the end.
    QVERIFY(!b.value(QStringLiteral("Дисциплина_назв_0")).isValid());
    QVERIFY(!b.value(QStringLiteral("Дисциплина_назв_x")).isValid());
    // the template's wording wins over the built-in one
    b.journalTemplate.markslist().Clear();
    // Only mark 5 has a wording now. Mark 4 then gives an empty text and does not fall back to the
    // built-in wording.
    b.journalTemplate.markslist().AddMark(5, QStringLiteral("пять"));
    QCOMPARE(b.value(QStringLiteral("Дисциплина_оценка_1")).toString(), QStringLiteral("пять"));
    QCOMPARE(b.value(QStringLiteral("Дисциплина_оценка_2")).toString(), QString());
}

void TestReportCallbacks::rememberedRecord()
{
    PrintFixture f({graduateRow(1, QStringLiteral("Алексеева Анна Ивановна")),
                    graduateRow(2, QStringLiteral("Борисов Борис Борисович")),
                    graduateRow(3, QStringLiteral("Волков Виктор Викторович")),
                    disciplineRow(2, QStringLiteral("Химия"), 4),
                    QStringLiteral("update students set diplom_regnum = 41 where id = 2"),
                    QStringLiteral("update students set diplom_regnum = 7 where id = 3")});
    // Set so that a number worked out from the list position would show: record 2 would give 28
    // and not its own 41.
    f.properties.SetValue(QStringLiteral("first_number"), QStringLiteral("27"));
    TLumoZQuery &list = f.journal.ListQuery();
    // The callbacks follow this query's cursor; moving it is all it takes to change the graduate
    // they answer for.
    list.SetRecNo(2);
    QCOMPARE(f.value(QStringLiteral("Фамилия_Именительный")).toString(), QStringLiteral("Борисов"));
    QCOMPARE(f.value(QStringLiteral("Дисциплина_назв_1")).toString(), QStringLiteral("Химия"));
    QCOMPARE(f.loads, QList<int>{2});   // once per record, however many names are asked
    // the graduate's own number, not the list position
    QCOMPARE(f.value(QStringLiteral("Регистрационный_номер")).toString(), QStringLiteral("41"));
    list.SetRecNo(3);
    QCOMPARE(f.value(QStringLiteral("Имя_Именительный")).toString(), QStringLiteral("Виктор"));
    QCOMPARE(f.value(QStringLiteral("Регистрационный_номер")).toString(), QStringLiteral("7"));
    // Moving to another record loads exactly once more, at the first name asked.
    QCOMPARE(f.loads, (QList<int>{2, 3}));
    // a document start forgets the record, so the first name asked loads afresh
    f.callbacks->frxReport1BeginDoc(f.report);
    // -1 matches no record number, so the next question cannot be answered from the old graduate
    // even though the cursor has not moved.
    QCOMPARE(f.callbacks->RememberedRecNo(), -1);
    f.value(QStringLiteral("Класс"));
    // Record 3 appears twice in a row: the cursor stood still, and the document start alone caused
    // the second load.
    QCOMPARE(f.loads, (QList<int>{2, 3, 3}));
}

void TestReportCallbacks::listDataSets()
{
    PrintFixture f({graduateRow(1, QStringLiteral("Алексеева Анна Ивановна")),
                    graduateRow(2, QStringLiteral("Борисов Борис Борисович")),
                    QStringLiteral("update students set prikaz_num = 77, diplom_otl = 1")});
    fr::FrDataSet *student = f.report.dataSet(QStringLiteral("Student"));
    fr::FrDataSet *pupil = f.report.dataSet(QStringLiteral("Учащийся"));
    fr::FrDataSet *all = f.report.dataSet(QStringLiteral("Student_list"));
    QVERIFY(student && pupil && all);
    // The single-graduate views read the record the list query stands on, here Борисов.
    f.journal.ListQuery().SetRecNo(2);
    // the two order numbers swap their names between the views
    QCOMPARE(pupil->value(QStringLiteral("Номер_приказа_отчисл")).toInt(), 77);
    // The field name that gives 77 in the other view gives the second order number here. A
    // template made for one view therefore prints a different number when bound to the other.
    QCOMPARE(student->value(QStringLiteral("Номер_приказа_отчисл")).toString(), QStringLiteral("15-у"));
    QCOMPARE(student->value(QStringLiteral("Номер_приказа_отчисл_1")).toInt(), 77);
    QCOMPARE(all->value(QStringLiteral("Номер_приказа_отчисл_1")).toString(), QStringLiteral("15-у"));
    // The list view knows the order numbers only under their other names, so this one is invalid
    // and not empty.
    QVERIFY(!all->value(QStringLiteral("Номер_приказа_отчисл")).isValid());
    // hidden and unlisted columns are not exposed
    QVERIFY(!pupil->value(QStringLiteral("Диплом_с_отличием")).isValid());
    QCOMPARE(student->value(QStringLiteral("Диплом_с_отличием")).toBool(), true);
    QCOMPARE(pupil->value(QStringLiteral("Пол")).toString(), QStringLiteral("Ж"));
    QVERIFY(!student->value(QStringLiteral("Пол")).isValid());
    QVERIFY(!student->value(QStringLiteral("id")).isValid());
    // listed, but the journal has no such column
    QCOMPARE(student->value(QStringLiteral("Входные_испытания")), QVariant(QString()));
    QCOMPARE(student->value(QStringLiteral("ФИО")).toString(), QStringLiteral("Борисов Борис Борисович"));
    QCOMPARE(pupil->value(QStringLiteral("Дата_выдачи")).toDate(), QDate(2026, 6, 30));
    QVERIFY(pupil->fields().contains(QStringLiteral("Пол")));
    QVERIFY(!pupil->fields().contains(QStringLiteral("ГАК")));

    // one row for a graduate's own views, every row in list order for the list
    for (fr::FrDataSet *single : {student, pupil}) {
        // The rows are counted by walking the view as a report band would.
        int rows = 0;
        for (single->first(); !single->eof(); single->next())
            ++rows;
        QCOMPARE(rows, 1);
        // The walk must not move the shared list cursor, or the rest of the page would print
        // another graduate.
        QCOMPARE(f.journal.ListQuery().RecNo(), 2);
    }
    QStringList names;
    // Starts from the first record although the cursor stood on the second.
    for (all->first(); !all->eof(); all->next())
        names << all->value(QStringLiteral("ФИО")).toString();
    QCOMPARE(names, (QStringList{QStringLiteral("Алексеева Анна Ивановна"), QStringLiteral("Борисов Борис Борисович")}));
}

void TestReportCallbacks::disciplineAndNoteCursors()
{
    Bare b;
    fr::FrReport report;
    // Registers the data sets with the report; before this call dataSet() would have nothing to
    // find under these names.
    b.callbacks.Attach(report);
    fr::FrDataSet *disc = report.dataSet(QStringLiteral("Дисциплины"));
    fr::FrDataSet *notes = report.dataSet(QStringLiteral("Примечания"));
    QVERIFY(disc && notes);
    disc->first();
    QVERIFY(disc->eof());   // no rows: the band prints none
    // Reading without a current row raises an error and does not return an empty value.
    QVERIFY(!errorOf([&] { disc->value(QStringLiteral("Оценка")); }).isEmpty());

    addDiscipline(b.current, QStringLiteral("Алгебра"), 5);
    addDiscipline(b.current, QStringLiteral("Химия"), 4, 5);
    addDiscipline(b.current, QStringLiteral("Физика"), 3);
    // The cursor goes 0, 1, 2 and back to 1, which is Химия.
    disc->first();
    disc->next();
    disc->next();
    disc->prior();
    QCOMPARE(disc->value(QStringLiteral("Название_дисциплины")).toString(), QStringLiteral("Химия"));
    QCOMPARE(disc->value(QStringLiteral("Оценка_ЕГЭ")).toString(), QStringLiteral("отлично"));
    disc->first();
    // Stepping back from the first row stays on it and does not go to row -1.
    disc->prior();
    QCOMPARE(disc->value(QStringLiteral("Название_дисциплины")).toString(), QStringLiteral("Алгебра"));
    QCOMPARE(disc->value(QStringLiteral("Оценка")).toString(), QStringLiteral("отлично"));
    QCOMPARE(disc->value(QStringLiteral("Оценка_ЕГЭ")).toString(), QString());   // no entry 0
    QVERIFY(!disc->value(QStringLiteral("Часов_всего")).isValid());
    QVERIFY(disc->fields().contains(QStringLiteral("Часов_аудиторных")));
    // The field list is not the full set of names answered: Оценка_ЕГЭ gives a value above but is
    // not listed, while Часов_аудиторных is listed.
    QVERIFY(!disc->fields().contains(QStringLiteral("Оценка_ЕГЭ")));
    // Three steps from row 0 end on index 3, one past the last of three rows.
    for (int i = 0; i < 3; ++i)
        disc->next();
    QVERIFY(disc->eof());
    const QString error = errorOf([&] { disc->value(QStringLiteral("Оценка")); });
    // The message carries the index that was asked for, 3.
    QVERIFY2(error.contains(QLatin1String("3")), qPrintable(error));

    auto *note = static_cast<TNote *>(b.current.notes().AppendNew());
    note->Setnote(QStringLiteral("Проект: отлично"));
    notes->first();
    QVERIFY(!notes->eof());
    QCOMPARE(notes->value(QStringLiteral("Наименование")).toString(), QStringLiteral("Проект: отлично"));
    QVERIFY(!notes->value(QStringLiteral("Всего")).isValid());
    notes->next();
    QVERIFY(notes->eof());
}

void TestReportCallbacks::bandSwitches_data()
{
    QTest::addColumn<QString>("kurs");
    QTest::addColumn<bool>("shown");
    QTest::newRow("on shows bands saved hidden") << "1" << true;
    QTest::newRow("0 hides") << "0" << false;
    QTest::newRow("absent hides") << "" << false;
    // The stored text is compared with 1 as it stands and is not read as a number, so 01 counts as
    // off.
    QTest::newRow("only exactly 1 is on") << "01" << false;
}

void TestReportCallbacks::bandSwitches()
{
    QFETCH(QString, kurs);
    QFETCH(bool, shown);
    Bare b;
    fr::FrReport report;
    b.callbacks.Attach(report);
    // Two bands are saved hidden and one visible, so the switches have to work in both directions.
    // The course work header and its data band share one switch.
    const QString bands = QStringLiteral(
        "    <TfrxMasterData Name=\"bndCourseWorks\" Top=\"100\" Width=\"700\" Height=\"20\" Visible=\"False\" RowCount=\"1\"/>\n"
        "    <TfrxHeader Name=\"bndHeaderCourseWorks\" Top=\"80\" Width=\"700\" Height=\"20\" Visible=\"False\"/>\n"
        "    <TfrxHeader Name=\"bndHeaderPractics\" Top=\"200\" Width=\"700\" Height=\"20\"/>\n");
    QVERIFY(report.loadFromData(memoTemplate({}, QStringLiteral("begin end."), bands).toUtf8()));
    b.settings.SetValue(QStringLiteral("KursOborot"), kurs);
    // A switch that is on for bands the template lacks must pass quietly.
    b.settings.SetValue(QStringLiteral("GosOborot"), QStringLiteral("1"));   // its bands are absent
    b.callbacks.frxReport1BeginDoc(report);
    QCOMPARE(report.findObject(QStringLiteral("bndCourseWorks"))->visible(), shown);
    QCOMPARE(report.findObject(QStringLiteral("bndHeaderCourseWorks"))->visible(), shown);
    // a header without its data band still follows its switch
    QCOMPARE(report.findObject(QStringLiteral("bndHeaderPractics"))->visible(), false);
    // The missing band has not been created by its switch either.
    QVERIFY(!report.findObject(QStringLiteral("bndExaminations")));

    // a template without any of the bands is left as it was
    QVERIFY(report.loadFromData(memoTemplate({QStringLiteral("x")}).toUtf8()));
    // The saved bytes are compared whole, so even an added Visible attribute would show.
    const QByteArray before = report.saveToData();
    b.callbacks.frxReport1BeginDoc(report);
    QCOMPARE(report.saveToData(), before);
}

// Only a core application is started, so a test added here cannot use widgets or fonts.
QTEST_GUILESS_MAIN(TestReportCallbacks)
#include "tst_reportcallbacks.moc"
