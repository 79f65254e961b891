#include "ExchangeFixture.h"

#include "exchange/FrdoBatch.h"
#include "exchange/FrdoChecks.h"
#include "exchange/FrdoExport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

QByteArray shippedProfile()
{
    QFile f(QStringLiteral(OSTREL_SOURCE_DIR "/data/Templates/ФРДО.json"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The sheet as xlsx2csv reads it back: rows of cells.
QList<QStringList> readBack(const QString &xlsx)
{
    QProcess p;
    p.start(QStringLiteral("xlsx2csv"), {QStringLiteral("-d"), QStringLiteral("tab"), xlsx});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QList<QStringList> rows;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        rows << line.split(QLatin1Char('\t'));
    return rows;
}

// A graduate who passes every check.
void fillSound(TStudent &s)
{
    s.SetFIO(QStringLiteral("Иванова Мария Петровна"));
    s.Setsex(QStringLiteral("Ж"));
    s.Setbirth_date(TDateTime::FromDate(QDate(2008, 3, 9)));
    s.Setvid_date(TDateTime::FromDate(QDate(2026, 6, 26)));
    s.Setdiplom_sn(QStringLiteral("06924000003188"));
    s.Setdiplom_regnum(31);
    s.Setzakonchil_god(2026);
    s.Setklass(QStringLiteral("11 А"));
    s.Setsnils(QStringLiteral("11223344595"));
}

} // namespace

class TestFrdoExport : public QObject
{
    Q_OBJECT

private slots:
    void parseRefusesBadProfiles_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("fault");
        QTest::newRow("not JSON") << QByteArray("{\"Столбцы\": [") << "не JSON";
        QTest::newRow("no columns") << QByteArray("{\"Лист\": \"А\"}") << "Столбцы";
        QTest::newRow("mistyped field") << QByteArray(R"({"Столбцы": [{"Заголовок": "Имя", "Значение": "[Имя_]"}]})")
                                        << "[Имя_]";
        QTest::newRow("column without title") << QByteArray(R"({"Столбцы": [{"Значение": "[Имя]"}]})") << "заголовка";
        QTest::newRow("series too long") << QByteArray(R"({"Знаков серии": 15, "Столбцы": [{"Заголовок": "Имя"}]})")
                                         << "Знаков серии";
        QTest::newRow("sheet name with slash")
            << QByteArray(R"({"Лист": "9/11", "Столбцы": [{"Заголовок": "Имя"}]})") << "листа";
    }
    void parseRefusesBadProfiles()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, fault);
        TFrdoProfile profile;
        const QString error = profile.Parse(json);
        QVERIFY2(error.contains(fault), qPrintable(error));
    }

    void shippedProfileHasTheOperatorsColumns()
    {
        TFrdoProfile profile;
        QCOMPARE(profile.Parse(shippedProfile()), QString());
        QCOMPARE(profile.columns.size(), 27);
        QCOMPARE(profile.columns.first().title, QStringLiteral("Название документа"));
        QCOMPARE(profile.columns.at(16).title, QStringLiteral("СНИЛС"));
        QCOMPARE(profile.columns.last().title, QStringLiteral("Отчество получателя (оригинала)"));
        QCOMPARE(profile.seriesLength, 0);
        QVERIFY(profile.documents.contains(9) && profile.documents.contains(11));
    }

    // Values from the card and the journal; the original's columns only for a duplicate.
    void values_data()
    {
        QTest::addColumn<QString>("klass");
        QTest::addColumn<bool>("honours");
        QTest::addColumn<bool>("duplicate");
        QTest::addColumn<QStringList>("expected"); // field=value pairs
        QTest::newRow("11th, original")
            << "11 А" << false << false
            << QStringList{"Название_документа=Аттестат о среднем общем образовании",
                           "Уровень_образования=Среднее общее образование", "Статус_документа=Оригинал",
                           "Номер_документа=06924000003188", "Серия_документа=", "Дата_выдачи=26.06.2026",
                           "Регистрационный_номер=31", "Фамилия=Иванова", "Имя=Мария", "Отчество=Петровна",
                           "Дата_рождения=09.03.2008", "Пол=Жен", "СНИЛС=112-233-445 95", "Гражданство=643",
                           "Год_окончания=2026", "Оригинал_номер=", "Оригинал_фамилия="};
        QTest::newRow("9th with honours")
            << "9 Б" << true << false
            << QStringList{"Название_документа=Аттестат об основном общем образовании",
                           "Вид_документа=Аттестат об основном общем образовании с отличием",
                           "Уровень_образования=Основное общее образование"};
        QTest::newRow("duplicate")
            << "11 А" << false << true
            << QStringList{"Статус_документа=Дубликат", "Оригинал_название=Аттестат о среднем общем образовании",
                           "Оригинал_номер=06924000001111", "Оригинал_рег_номер=12/2024",
                           "Оригинал_дата_выдачи=28.06.2024", "Оригинал_фамилия=Иванова", "Оригинал_отчество=Петровна"};
    }
    void values()
    {
        QFETCH(QString, klass);
        QFETCH(bool, honours);
        QFETCH(bool, duplicate);
        QFETCH(QStringList, expected);
        TFrdoProfile profile;
        QCOMPARE(profile.Parse(shippedProfile()), QString());
        TStudent s;
        fillSound(s);
        s.Setklass(klass);
        s.Setdiplom_otl(honours);
        s.Setdiplom_dublikat(duplicate);
        s.Setorig_diplom_sn(QStringLiteral("06924000001111"));
        s.Setorig_regnum(QStringLiteral("12/2024"));
        s.Setorig_vid_date(TDateTime::FromDate(QDate(2024, 6, 28)));
        const QHash<QString, QString> v = FrdoValues(profile, s, FrdoClassOf(s, QString()));
        for (const QString &pair : expected) {
            const QString name = pair.section(QLatin1Char('='), 0, 0);
            QVERIFY2(v.contains(name), qPrintable(name));
            QCOMPARE(v.value(name), pair.section(QLatin1Char('='), 1));
        }
    }

    void classComesFromCardThenTemplate_data()
    {
        QTest::addColumn<QString>("klass");
        QTest::addColumn<QString>("templ");
        QTest::addColumn<int>("expected");
        QTest::newRow("card") << "11 А" << "9 класс" << 11;
        QTest::newRow("card without letter") << "9" << "" << 9;
        QTest::newRow("template") << "" << "9 класс" << 9;
        QTest::newRow("neither") << "А" << "Физмат" << 0;
        QTest::newRow("tenth is no leaving class") << "10 А" << "" << 0;
    }
    void classComesFromCardThenTemplate()
    {
        QFETCH(QString, klass);
        QFETCH(QString, templ);
        QFETCH(int, expected);
        TStudent s;
        s.Setklass(klass);
        QCOMPARE(FrdoClassOf(s, templ), expected);
    }

    // A school's own profile decides the columns, their order, fixed texts and the series split.
    void changedProfileChangesTheSheet()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xlsx2csv")).isEmpty())
            QSKIP("xlsx2csv is not installed (scripts/setup.sh installs it)");
        TFrdoProfile profile;
        QCOMPARE(profile.Parse(R"({"Лист": "Выпуск", "Знаков серии": 3, "Столбцы": [
            {"Заголовок": "ФИО", "Значение": "[Фамилия] [Имя] [Отчество]"},
            {"Заголовок": "Серия", "Значение": "[Серия_документа]"},
            {"Заголовок": "Номер", "Значение": "[Номер_документа]"},
            {"Заголовок": "Выдан", "Значение": "[Дата_выдачи] г."},
            {"Заголовок": "Источник", "Значение": "Острел"}]})"),
                 QString());
        TStudent s;
        fillSound(s);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("выпуск.xlsx"));
        QCOMPARE(WriteFrdoWorkbook(path, profile, {FrdoRow(profile, FrdoValues(profile, s, 11))}), QString());
        const QList<QStringList> rows = readBack(path);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0), (QStringList{"ФИО", "Серия", "Номер", "Выдан", "Источник"}));
        QCOMPARE(rows.at(1), (QStringList{"Иванова Мария Петровна", "069", "24000003188", "26.06.2026 г.", "Острел"}));
        // Nothing of ours is left beside the file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"выпуск.xlsx"});
    }

    // The batch run over a journal: every graduate in list order, leading zeros and dates kept as text.
    void batchExportsTheJournal()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xlsx2csv")).isEmpty())
            QSKIP("xlsx2csv is not installed (scripts/setup.sh installs it)");
        QTemporaryDir dir;
        {
            JournalSession j(dir.path(), QStringLiteral("выпуск"));
            TStudent s;
            fillSound(s);
            TGraduateStore(j.journal.ConnectionName()).InsertGraduate(s);
            s.SetFIO(QStringLiteral("Петров Олег Ильич"));
            s.Setsex(QStringLiteral("М"));
            s.Setdiplom_sn(QStringLiteral("06924000003189"));
            s.Setdiplom_dublikat(true);
            s.Setorig_diplom_sn(QStringLiteral("06924000000007"));
            s.Setorig_regnum(QStringLiteral("5"));
            s.Setorig_vid_date(TDateTime::FromDate(QDate(2025, 6, 27)));
            s.Setgrazhdanstvo(QStringLiteral("051"));
            TGraduateStore(j.journal.ConnectionName()).InsertGraduate(s);
            QVERIFY(j.journal.FileSave());
        }
        const QString profile = dir.filePath(QStringLiteral("ФРДО.json"));
        QFile f(profile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(shippedProfile());
        f.close();

        const QString out = dir.filePath(QStringLiteral("ФРДО.xlsx"));
        QString outText, errText;
        QTextStream o(&outText), e(&errText);
        const int code = RunFrdoBatch({dir.filePath(QStringLiteral("выпуск.db3")), out, profile, false}, o, e);
        QVERIFY2(code == 0, qPrintable(errText));
        QVERIFY2(errText.isEmpty(), qPrintable(errText));
        const QList<QStringList> rows = readBack(out);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).size(), 27);
        QCOMPARE(rows.at(1).at(8), QStringLiteral("06924000003188"));
        QCOMPARE(rows.at(1).at(2), QStringLiteral("Оригинал"));
        QCOMPARE(rows.at(1).at(9), QStringLiteral("26.06.2026"));
        QCOMPARE(rows.at(2).at(2), QStringLiteral("Дубликат"));
        QCOMPARE(rows.at(2).at(15), QStringLiteral("Муж"));
        QCOMPARE(rows.at(2).at(17), QStringLiteral("051"));
        QCOMPARE(rows.at(2).mid(21, 6), (QStringList{"06924000000007", "5", "27.06.2025", "Петров", "Олег", "Ильич"}));

        // --strict writes nothing while a check fails.
        QFile::remove(out);
        {
            JournalSession j(dir.path(), QStringLiteral("плохой"), {"insert into students (FIO, sex) values ('Smith John', 'М')"});
            QVERIFY(j.journal.FileSave());
        }
        errText.clear();
        QCOMPARE(RunFrdoBatch({dir.filePath(QStringLiteral("плохой.db3")), out, profile, true}, o, e), 7);
        QVERIFY(errText.contains(QStringLiteral("латинская буква")));
        QVERIFY(!QFile::exists(out));
    }

    // Each fault found, named, and nothing on a sound graduate.
    void checks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("finding"); // the first; empty: none
        QTest::addColumn<int>("count");
        QTest::newRow("sound") << "" << "" << "" << 0;
        QTest::newRow("no name") << "FIO" << "Иванова" << "Не заполнено имя" << 1;
        QTest::newRow("Latin letter") << "FIO" << "Иванова Mария Петровна" << "латинская буква" << 1;
        QTest::newRow("digit") << "FIO" << "Иванова Мария Петровна2" << "латинская буква или цифра «2»" << 1;
        QTest::newRow("sex against patronymic") << "sex" << "М" << "не совпадает с отчеством" << 1;
        QTest::newRow("no sex") << "sex" << "-" << "Не указан пол" << 1;
        QTest::newRow("under 14") << "birth_date" << "2013-01-01" << "13 лет" << 1;
        QTest::newRow("over 100") << "birth_date" << "1920-01-01" << "106 лет" << 1;
        QTest::newRow("short number") << "diplom_sn" << "0692400000318" << "14 цифр" << 1;
        QTest::newRow("no register number") << "diplom_regnum" << "0" << "регистрационный номер" << 1;
        QTest::newRow("wrong SNILS") << "snils" << "112-233-445 96" << "контрольное число" << 1;
        QTest::newRow("no SNILS") << "snils" << "" << "Не указан СНИЛС" << 1;
        QTest::newRow("unknown country") << "grazhdanstvo" << "999" << "нет страны с кодом «999»" << 1;
        QTest::newRow("no class") << "klass" << "А" << "какой класс" << 1;
        QTest::newRow("duplicate without original") << "diplom_dublikat" << "true" << "не указаны серия и номер оригинала" << 3;
    }
    void checks()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, finding);
        QFETCH(int, count);
        TFrdoProfile profile;
        QCOMPARE(profile.Parse(shippedProfile()), QString());
        TStudent s;
        fillSound(s);
        if (field.endsWith(QLatin1String("date")))
            s.SetPropertyValue(s.IndexOfProperty(field),
                               QVariant::fromValue(TDateTime::FromDate(QDate::fromString(value, Qt::ISODate))));
        else if (!field.isEmpty())
            s.SetPropertyValue(s.IndexOfProperty(field), value);
        const QList<TPrintFinding> found = CheckFrdoGraduate(s, FrdoClassOf(s, QString()), profile);
        QStringList texts;
        for (const TPrintFinding &f : found)
            texts << f.text;
        if (finding.isEmpty()) {
            QVERIFY2(found.isEmpty(), qPrintable(texts.join(QLatin1Char('\n'))));
            return;
        }
        QCOMPARE(found.size(), count);
        QVERIFY2(texts.first().contains(finding), qPrintable(texts.join(QLatin1Char('\n'))));
        QCOMPARE(found.first().graduate, s.FIO().simplified());
    }
};

QTEST_GUILESS_MAIN(TestFrdoExport)
#include "tst_frdoexport.moc"
