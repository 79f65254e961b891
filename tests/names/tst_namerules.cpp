#include "../common/ErrorOf.h"

#include "common/AppPaths.h"
#include "names/NameRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The rules the build placed beside the application, from the pinned petrovich archive.
QString shippedRules()
{
    return QStringLiteral(OSTREL_APP_DIR "/petrovich/rules.json");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestNameRules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void dative_data();
    void dative();
    void givenSex_data();
    void givenSex();
    void brokenRules_data();
    void brokenRules();
    void applicationRules();

private:
    TNameRules m_rules;
};

void TestNameRules::initTestCase()
{
    m_rules.Load(shippedRules());
    QVERIFY(!m_rules.IsEmpty());
}

void TestNameRules::dative_data()
{
    QTest::addColumn<QString>("fio");
    QTest::addColumn<QString>("dative");

    // Men.
    QTest::newRow("-ов, -ович") << "Иванов Иван Иванович" << "Иванову Ивану Ивановичу";
    QTest::newRow("Пётр with ё") << "Петров Пётр Петрович" << "Петрову Петру Петровичу";
    QTest::newRow("-ский, Ильич") << "Чайковский Пётр Ильич" << "Чайковскому Петру Ильичу";
    QTest::newRow("-ой, Лев") << "Толстой Лев Николаевич" << "Толстому Льву Николаевичу";
    QTest::newRow("Фёдор") << "Достоевский Фёдор Михайлович" << "Достоевскому Фёдору Михайловичу";
    QTest::newRow("Павел") << "Кузнецов Павел Андреевич" << "Кузнецову Павлу Андреевичу";
    QTest::newRow("Илья") << "Соколов Илья Сергеевич" << "Соколову Илье Сергеевичу";
    QTest::newRow("-ь, -ай") << "Гоголь Николай Васильевич" << "Гоголю Николаю Васильевичу";
    QTest::newRow("-ин, Никита") << "Ильин Никита Ильич" << "Ильину Никите Ильичу";
    QTest::newRow("-ий, Юрий") << "Гагарин Юрий Алексеевич" << "Гагарину Юрию Алексеевичу";
    QTest::newRow("Георгий") << "Жуков Георгий Константинович" << "Жукову Георгию Константиновичу";
    QTest::newRow("-ёв, Сергей") << "Королёв Сергей Павлович" << "Королёву Сергею Павловичу";
    QTest::newRow("Михаил, -юрьевич") << "Лермонтов Михаил Юрьевич" << "Лермонтову Михаилу Юрьевичу";
    QTest::newRow("Цой") << "Цой Виктор Робертович" << "Цою Виктору Робертовичу";
    QTest::newRow("Сухой") << "Сухой Павел Осипович" << "Сухому Павлу Осиповичу";
    QTest::newRow("-ай surname") << "Гайдай Леонид Иович" << "Гайдаю Леониду Иовичу";
    QTest::newRow("-ич surname, man") << "Абрамович Роман Аркадьевич" << "Абрамовичу Роману Аркадьевичу";
    QTest::newRow("-ых, man") << "Белых Фома Кузьмич" << "Белых Фоме Кузьмичу";
    QTest::newRow("Савва, no patronymic") << "Кузьмин Савва" << "Кузьмину Савве";
    QTest::newRow("-кий, no patronymic") << "Долгорукий Юрий" << "Долгорукому Юрию";
    // Surnames that do not decline.
    QTest::newRow("Дюма") << "Дюма Александр" << "Дюма Александру";
    QTest::newRow("Шевченко, man") << "Шевченко Тарас Григорьевич" << "Шевченко Тарасу Григорьевичу";
    QTest::newRow("Черных, man") << "Черных Никита Олегович" << "Черных Никите Олеговичу";
    QTest::newRow("Ли") << "Ли Артём" << "Ли Артёму";
    // Foreign names.
    QTest::newRow("Смит Джон") << "Смит Джон" << "Смиту Джону";
    QTest::newRow("Дарвин Чарльз") << "Дарвин Чарльз" << "Дарвину Чарльзу";
    QTest::newRow("Верди Джузеппе") << "Верди Джузеппе" << "Верди Джузеппе";
    // Turkic patronymics: the father's name and "оглы"/"кызы" stay.
    QTest::newRow("оглы") << "Гусейнов Рашид Эльдар оглы" << "Гусейнову Рашиду Эльдар оглы";
    QTest::newRow("оглы, second") << "Мамедов Эльчин Гусейн оглы" << "Мамедову Эльчину Гусейн оглы";
    QTest::newRow("кызы") << "Алиева Айгюн Рафик кызы" << "Алиевой Айгюн Рафик кызы";
    // Double surnames.
    QTest::newRow("Петров-Водкин") << "Петров-Водкин Кузьма Сергеевич" << "Петрову-Водкину Кузьме Сергеевичу";
    QTest::newRow("Салтыков-Щедрин") << "Салтыков-Щедрин Михаил Евгеньевич"
                                     << "Салтыкову-Щедрину Михаилу Евгеньевичу";
    QTest::newRow("Мамин-Сибиряк") << "Мамин-Сибиряк Дмитрий Наркисович" << "Мамину-Сибиряку Дмитрию Наркисовичу";
    QTest::newRow("Бонч-Бруевич") << "Бонч-Бруевич Владимир Дмитриевич" << "Бонч-Бруевичу Владимиру Дмитриевичу";
    QTest::newRow("Тер-Петросян") << "Тер-Петросян Левон Акопович" << "Тер-Петросяну Левону Акоповичу";
    QTest::newRow("Римская-Корсакова") << "Римская-Корсакова Надежда Николаевна"
                                       << "Римской-Корсаковой Надежде Николаевне";
    QTest::newRow("Склодовская-Кюри") << "Склодовская-Кюри Мария" << "Склодовской-Кюри Марии";
    // Women.
    QTest::newRow("-ова, -овна") << "Иванова Анна Ивановна" << "Ивановой Анне Ивановне";
    QTest::newRow("Ольга") << "Смирнова Ольга Петровна" << "Смирновой Ольге Петровне";
    QTest::newRow("-ева, Марина") << "Цветаева Марина Ивановна" << "Цветаевой Марине Ивановне";
    QTest::newRow("-ина, Наталья") << "Пушкина Наталья Николаевна" << "Пушкиной Наталье Николаевне";
    QTest::newRow("-ская, Софья") << "Ковалевская Софья Васильевна" << "Ковалевской Софье Васильевне";
    QTest::newRow("-ая") << "Толстая Софья Андреевна" << "Толстой Софье Андреевне";
    QTest::newRow("-яя") << "Синяя Ирина Олеговна" << "Синей Ирине Олеговне";
    QTest::newRow("Наталия") << "Крюкова Наталия Петровна" << "Крюковой Наталии Петровне";
    QTest::newRow("Любовь, -инична") << "Черных Любовь Ильинична" << "Черных Любови Ильиничне";
    QTest::newRow("Шевченко, woman") << "Шевченко Ольга Николаевна" << "Шевченко Ольге Николаевне";
    QTest::newRow("-ук, woman") << "Ковальчук Мария Сергеевна" << "Ковальчук Марии Сергеевне";
    QTest::newRow("-ич, woman") << "Абрамович Анна Сергеевна" << "Абрамович Анне Сергеевне";
    QTest::newRow("-ь, woman") << "Гоголь Мария" << "Гоголь Марии";
    QTest::newRow("Лебедь Юлия") << "Лебедь Юлия Андреевна" << "Лебедь Юлии Андреевне";
    QTest::newRow("-ка, woman") << "Глинка Ольга" << "Глинке Ольге";
    QTest::newRow("-ня, woman") << "Вишня Вера Павловна" << "Вишне Вере Павловне";
    QTest::newRow("Гарсиа") << "Гарсиа Мария" << "Гарсиа Марии";
    QTest::newRow("Валентина") << "Терешкова Валентина Владимировна" << "Терешковой Валентине Владимировне";
    QTest::newRow("Ксения") << "Ершова Ксения Дмитриевна" << "Ершовой Ксении Дмитриевне";
    QTest::newRow("Лейла") << "Мамедова Лейла" << "Мамедовой Лейле";
    QTest::newRow("Анна-Мария") << "Кузнецова Анна-Мария" << "Кузнецовой Анне-Марии";
    // Writing.
    QTest::newRow("capitals") << "ИВАНОВ ИВАН ИВАНОВИЧ" << "ИВАНОВУ ИВАНУ ИВАНОВИЧУ";
    QTest::newRow("initials") << "Петров А. В." << "Петрову А. В.";
    QTest::newRow("surname only") << "Петров" << "Петрову";
    QTest::newRow("extra blanks") << "  Соколов   Глеб  " << "Соколову Глебу";
    QTest::newRow("particle") << "ван Бетховен Людвиг Иоганнович" << "ван Бетховену Людвигу Иоганновичу";
    QTest::newRow("empty") << "" << "";
}

void TestNameRules::dative()
{
    QFETCH(QString, fio);
    QFETCH(QString, dative);
    QCOMPARE(m_rules.Dative(fio), dative);
}

// A sex the name does not show (GetSex finds none) is given by the card's list.
void TestNameRules::givenSex_data()
{
    QTest::addColumn<QString>("fio");
    QTest::addColumn<int>("sex");
    QTest::addColumn<QString>("dative");
    QTest::newRow("man") << "Ковальчук Саша" << 1 << "Ковальчуку Саше";
    QTest::newRow("woman") << "Ковальчук Саша" << 0 << "Ковальчук Саше";
    QTest::newRow("unknown: only what fits both") << "Ковальчук Саша" << -1 << "Ковальчук Саше";
}

void TestNameRules::givenSex()
{
    QFETCH(QString, fio);
    QFETCH(int, sex);
    QFETCH(QString, dative);
    QCOMPARE(m_rules.Dative(fio, sex), dative);
}

void TestNameRules::brokenRules_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    QTest::newRow("not JSON") << QByteArray("{\"lastname\": ") << "";
    QTest::newRow("array") << QByteArray("[]") << "это не таблица правил";
    QTest::newRow("no middle names")
        << QByteArray("{\"lastname\": {\"suffixes\": []}, \"firstname\": {\"suffixes\": []}}") << "нет правил «middlename»";
    QTest::newRow("four cases")
        << QByteArray("{\"lastname\": {\"suffixes\": [{\"gender\": \"male\", \"test\": [\"ов\"], \"mods\": [\"а\", \"у\", \"а\", \"ым\"]}]},"
                      " \"firstname\": {}, \"middlename\": {}}")
        << "в правиле не 5 падежей";
    QTest::newRow("unknown sex")
        << QByteArray("{\"lastname\": {\"suffixes\": [{\"gender\": \"both\", \"test\": [\"ов\"], \"mods\": [\".\", \".\", \".\", \".\", \".\"]}]},"
                      " \"firstname\": {}, \"middlename\": {}}")
        << "неизвестный пол «both»";
}

// A broken file is reported and the rules read before stay in force.
void TestNameRules::brokenRules()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    TNameRules rules;
    rules.Load(shippedRules());
    const QString message = errorOf([&] { rules.LoadJson(json); });
    QVERIFY(!message.isEmpty());
    if (!error.isEmpty())
        QCOMPARE(message, error);
    QCOMPARE(rules.Dative("Иванов Иван Иванович"), QStringLiteral("Иванову Ивану Ивановичу"));
}

void TestNameRules::applicationRules()
{
    QTemporaryDir dir;
    AppPaths::SetApplicationFolder(dir.path());
    QVERIFY(errorOf([] { DativeName("Иванов Иван"); }).startsWith(QStringLiteral("Не найден файл правил склонения имён")));

    QDir(dir.path()).mkpath("petrovich");
    writeFile(dir.filePath("petrovich/rules.json"), "not json");
    QVERIFY(errorOf([] { DativeName("Иванов Иван"); }).contains(QStringLiteral("повреждён")));

    QVERIFY(QFile::remove(dir.filePath("petrovich/rules.json")));
    QVERIFY(QFile::copy(shippedRules(), dir.filePath("petrovich/rules.json")));
    QCOMPARE(DativeName("Иванов Иван"), QStringLiteral("Иванову Ивану"));
    // The sex as the journal keeps it; "-" or none: told by the name.
    QCOMPARE(DativeName("Ковальчук Саша", QStringLiteral("М")), QStringLiteral("Ковальчуку Саше"));
    QCOMPARE(DativeName("Ковальчук Саша", QStringLiteral("Ж")), QStringLiteral("Ковальчук Саше"));
    QCOMPARE(DativeName("Ковальчук Саша Петрович", QStringLiteral("-")), QStringLiteral("Ковальчуку Саше Петровичу"));
}

QTEST_GUILESS_MAIN(TestNameRules)
#include "tst_namerules.moc"
