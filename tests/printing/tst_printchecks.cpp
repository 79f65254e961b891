/*
 * Runs the data checks on small journals without any window and compares the findings by text,
 * severity and order. The table test starts each time from one sound graduate, applies SQL changes
 * and lists what must be found. The other tests cover numbers shared between graduates and the
 * choice of documents that need checks at all.
 */
#include "PrintFixture.h"

#include "printing/DocumentCatalogue.h"
#include "printing/PrintChecks.h"

#include <QtTest>

namespace {

// What the checks found, as "E:text" and "W:text", in order.
QStringList described(const QList<TPrintFinding> &findings)
{
    // With the severity in the string, one list comparison also catches an error that has turned
    // into a warning.
    QStringList out;
    for (const TPrintFinding &f : findings)
        out << (f.severity == TPrintFinding::Warning ? QStringLiteral("W:") : QStringLiteral("E:")) + f.text;
    return out;
}

// A graduate the checks pass: 3 words in the name, 14 digits, issued at 18, two marks.
QStringList soundGraduate(int id, const QString &fio, const QString &sn)
{
    // Marks 5 and 4 have words in the journal's mark list, so neither discipline raises a finding.
    return {graduateRow(id, fio, sn), disciplineRow(id, QStringLiteral("Математика"), 5),
            disciplineRow(id, QStringLiteral("Химия"), 4)};
}

// The assignments go into the SQL as they are, so the caller writes the quotes:
// update("zakonchil_god = 0") gives "update students set zakonchil_god = 0 where id = 1".
QString update(const QString &assignments, int id = 1)
{
    return QStringLiteral("update students set %1 where id = %2").arg(assignments).arg(id);
}

} // namespace

class TestPrintChecks : public QObject
{
    Q_OBJECT

private slots:
    void graduate_data();
    void graduate();
    void duplicateNumbers();
    void onlyBlanksAreChecked();
};

// Unless a row changes them, the graduate was born on 07.03.2008, finished in 2026 and got the
// document on 30.06.2026. The ages and years below are worked out from these values.
void TestPrintChecks::graduate_data()
{
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QStringList>("found");
    const QString young = QStringLiteral("Дата рождения %1: на дату выдачи 30.06.2026 выпускнику меньше 14 лет");

    QTest::newRow("sound") << QStringList{} << QStringList{};
    // A name made only of spaces counts as empty, and no warning about the patronymic is added.
    QTest::newRow("empty name") << QStringList{update("FIO = '  '")}
                                << QStringList{"E:Не заполнены фамилия, имя и отчество"};
    QTest::newRow("empty dative name") << QStringList{update("dat_FIO = ''")}
                                       << QStringList{"E:Не заполнено ФИО в дательном падеже"};
    // The double space must not count as an extra word: there are still two, so the warning
    // appears.
    QTest::newRow("no patronymic") << QStringList{update("FIO = 'Иванова  Анна'")} << QStringList{"W:В ФИО нет отчества: если у выпускника его нет, так и должно быть"};
    QTest::newRow("four-part name has one")
        << QStringList{update("FIO = 'Гусейнов Рашид Эльдар оглы'")} << QStringList{};
    // From 1980 to 2026 is 46 years, an acceptable age, so this default has to be recognised by
    // its value or it would pass unnoticed.
    QTest::newRow("birth date at its default") << QStringList{update("birth_date = '1980-01-01'")}
                                               << QStringList{"E:Не указана дата рождения"};
    QTest::newRow("birth date zero") << QStringList{update("birth_date = '1899-12-30'")}
                                     << QStringList{"E:Не указана дата рождения"};
    // The limit is exact to the day: born on 30.06.2012 the graduate turns 14 on the issue date
    // and passes, born a day later is still 13 and fails.
    QTest::newRow("14 on the issue date") << QStringList{update("birth_date = '2012-06-30'")} << QStringList{};
    QTest::newRow("14 the day after") << QStringList{update("birth_date = '2012-07-01'")}
                                      << QStringList{"E:" + young.arg("01.07.2012")};
    // Born on 29.06.1965, the graduate turned 61 the day before the issue date. The limit is on
    // full years, so someone born on 01.07.1965 is still 60 and passes.
    QTest::newRow("older than 60")
        << QStringList{update("birth_date = '1965-06-29'")}
        << QStringList{"E:Дата рождения 29.06.1965: на дату выдачи 30.06.2026 выпускнику больше 60 лет"};
    QTest::newRow("61 tomorrow is 60") << QStringList{update("birth_date = '1965-07-01'")} << QStringList{};
    QTest::newRow("number empty") << QStringList{update("diplom_sn = ''")}
                                  << QStringList{"E:Не указаны серия и номер документа"};
    QTest::newRow("number of 13 digits") << QStringList{update("diplom_sn = '0692400000001'")}
                                         << QStringList{"E:Номер документа «0692400000001» должен состоять из 14 цифр"};
    // The length is right at 14 characters, but the last one is a letter that looks like a zero,
    // so counting characters is not enough.
    QTest::newRow("number with a letter") << QStringList{update("diplom_sn = '0692400000000О'")}
                                          << QStringList{"E:Номер документа «0692400000000О» должен состоять из 14 цифр"};
    // There are 14 digits here, but the space is not skipped, so the number is still rejected.
    QTest::newRow("number with a space") << QStringList{update("diplom_sn = '069 24000000001'")}
                                         << QStringList{"E:Номер документа «069 24000000001» должен состоять из 14 цифр"};
    // An unset issue date gives this one finding. Taken literally, 1980 would also lie before the
    // birth date and before the year of finishing.
    QTest::newRow("issue date at its default, no age to tell")
        << QStringList{update("vid_date = '1980-01-01'")} << QStringList{"E:Не указана дата выдачи"};
    // The date is compared with the year alone: the last day of 2025 is too early for 2026.
    QTest::newRow("issued before the year of finishing")
        << QStringList{update("vid_date = '2025-12-31'")}
        << QStringList{"E:Дата выдачи 31.12.2025 раньше года окончания (2026)"};
    QTest::newRow("year of finishing 0") << QStringList{update("zakonchil_god = 0")}
                                         << QStringList{"E:Не указан год окончания"};
    // 2021 minus 2008 is 13, one short of the limit; the next but one row uses 2022, which gives
    // exactly 14.
    QTest::newRow("finished before 14")
        << QStringList{update("zakonchil_god = 2021")}
        << QStringList{"E:Год окончания 2021: выпускнику, рождённому 07.03.2008, тогда не было 14 лет"};
    QTest::newRow("finished the year of turning 14")
        << QStringList{update("zakonchil_god = 2022, vid_date = '2022-06-30'")} << QStringList{};
    QTest::newRow("no disciplines") << QStringList{"delete from disciplines"} << QStringList{"E:Нет ни одного предмета"};
    // One finding for each discipline, in the order they were added; the two sound disciplines
    // stay silent.
    QTest::newRow("mark without a word")
        << QStringList{disciplineRow(1, "Физика", 1), disciplineRow(1, "Астрономия", 0)}
        << QStringList{"E:Предмет «Физика»: для оценки с кодом 1 нет слова в списке оценок журнала",
                       "E:Предмет «Астрономия»: для оценки с кодом 0 нет слова в списке оценок журнала"};
    // The checks do not stop at the first problem. With both dates unset there is no finding about
    // age, and the order here is the order in which the checks report.
    QTest::newRow("everything at once")
        << QStringList{update("FIO = 'Петров', dat_FIO = '', diplom_sn = '', birth_date = '1980-01-01', "
                              "vid_date = '1980-01-01'"),
                       "delete from disciplines"}
        << QStringList{"W:В ФИО нет отчества: если у выпускника его нет, так и должно быть", "E:Не заполнено ФИО в дательном падеже", "E:Не указана дата рождения",
                       "E:Не указаны серия и номер документа", "E:Не указана дата выдачи",
                       "E:Нет ни одного предмета"};
}

void TestPrintChecks::graduate()
{
    QFETCH(QStringList, changes);
    QFETCH(QStringList, found);
    // The changes follow the statements that insert the graduate, so the updates and deletes have
    // rows to work on.
    PrintFixture f(soundGraduate(1, QStringLiteral("Иванова Анна Сергеевна"), QStringLiteral("06924000000001")) + changes);
    f.journal.LoadList();
    const QList<TPrintFinding> findings = CheckPrintRows(f.journal.ListQuery(), TGraduateStore(f.journal.ConnectionName()),
                                                         {1}, f.journalTemplate.markslist());
    QCOMPARE(described(findings), found);
    // described() leaves the row out, so it is checked separately.
    for (const TPrintFinding &finding : findings)
        QCOMPARE(finding.row, 1);
}

// A number is compared with every graduate of the journal, printed or not; each graduate
// printed gets the finding, naming the other one and its row.
void TestPrintChecks::duplicateNumbers()
{
    PrintFixture f(soundGraduate(1, QStringLiteral("Андреев Борис Ильич"), QStringLiteral("06924000000001"))
                   + soundGraduate(2, QStringLiteral("Борисова Вера Павловна"), QStringLiteral("06924000000002"))
                   + soundGraduate(3, QStringLiteral("Волков Глеб Петрович"), QStringLiteral("06924000000001")));
    f.journal.LoadList();
    TLumoZQuery &list = f.journal.ListQuery();
    // Puts the list on row 2 so that the check below can show that CheckPrintRows returns it to
    // where it was.
    list.SetRecNo(2);
    const TGraduateStore store(f.journal.ConnectionName());
    // Row 2 is sound, row 3 has the number of row 1, and row 9 is past the end of a three-row list
    // and gives nothing. Row 1 is not being printed, so it gets no finding of its own.
    const QList<TPrintFinding> findings = CheckPrintRows(list, store, {2, 3, 9}, f.journalTemplate.markslist());
    QCOMPARE(findings.size(), 1);
    QCOMPARE(findings.first().row, 3);
    QCOMPARE(findings.first().graduate, QStringLiteral("Волков Глеб Петрович"));
    QCOMPARE(findings.first().text,
             QStringLiteral("Номер документа 06924000000001 совпадает с номером выпускника «Андреев Борис Ильич» (строка 1)"));
    QCOMPARE(list.RecNo(), 2);
    QCOMPARE(FindingLine(findings.first()),
             QStringLiteral("Строка 3, Волков Глеб Петрович: ошибка: ") + findings.first().text);
    QCOMPARE(ErrorCount(findings), 1);
}

// The blanks and the register book; drafts, lists and the certificate of study are not checked.
void TestPrintChecks::onlyBlanksAreChecked()
{
    QStringList checked;
    for (const TPrintDocument &d : PrintDocuments())
        if (NeedsPrintChecks(d))
            checked << d.batchName;
    // Names come in catalogue order, so moving a document there or making another one need checks
    // means changing this list.
    QCOMPARE(checked, (QStringList{"register", "title", "attachment-front", "attachment-back"}));
}

QTEST_MAIN(TestPrintChecks)
#include "tst_printchecks.moc"
