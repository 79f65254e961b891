#include "names/Padeg.h"

#include <QtTest>

class TestGetSex : public QObject
{
    Q_OBJECT
private slots:
    void getSex_data();
    void getSex();
};

void TestGetSex::getSex_data()
{
    QTest::addColumn<QString>("fio");
    QTest::addColumn<int>("sex");
    const int M = 1, F = 0, U = -1;

    // Patronymic decides.
    QTest::newRow("male, -ович") << "Иванов Иван Иванович" << M;
    QTest::newRow("male, -евич") << "Кузнецов Алексей Сергеевич" << M;
    QTest::newRow("male, Ильич") << "Сидоров Пётр Ильич" << M;
    QTest::newRow("male, Кузьмич") << "Лыков Семён Кузьмич" << M;
    QTest::newRow("female, -овна") << "Смирнова Ольга Петровна" << F;
    QTest::newRow("female, -евна") << "Соколова Дарья Андреевна" << F;
    QTest::newRow("female, -ична") << "Морозова Мария Никитична" << F;
    QTest::newRow("female, -инична") << "Волкова Анна Ильинична" << F;
    QTest::newRow("female, -инишна") << "Лебедева Татьяна Кузьминишна" << F;
    QTest::newRow("female with -вич surname") << "Абрамович Анна Сергеевна" << F;
    QTest::newRow("male with -вич surname") << "Ходкевич Роман Аркадьевич" << M;
    QTest::newRow("patronymic beats an unknown name") << "Коваленко Ярополк Игоревич" << M;
    QTest::newRow("name first order, female") << "Анна Сергеевна Абрамович" << F;
    QTest::newRow("name first order, male") << "Иван Петрович Сидоров" << M;
    QTest::newRow("hyphenated surname") << "Петров-Водкин Кузьма Сергеевич" << M;
    QTest::newRow("hyphenated female surname") << "Римская-Корсакова Надежда Николаевна" << F;
    // Turkic patronymics.
    QTest::newRow("оглы") << "Мамедов Эльчин Гусейн оглы" << M;
    QTest::newRow("кызы") << "Алиева Айгюн Рафик кызы" << F;
    QTest::newRow("кызы, unknown name, neutral surname") << "Гасанзаде Гюнай Ильхам кызы" << F;
    QTest::newRow("оглы, capitals") << "ГУСЕЙНОВ РАШИД ИЛЬХАМ ОГЛЫ" << M;
    // No patronymic: the first name, then the surname.
    QTest::newRow("no patronymic, male") << "Иванов Иван" << M;
    QTest::newRow("no patronymic, female") << "Иванова Анна" << F;
    QTest::newRow("male name ending in -а") << "Коваленко Никита" << M;
    QTest::newRow("male name Илья") << "Шевченко Илья" << M;
    QTest::newRow("female name on a soft sign") << "Бондаренко Любовь" << F;
    QTest::newRow("unknown female name by ending") << "Черных Снежинка" << F;
    QTest::newRow("unknown male name on -ий") << "Седых Иннокентий" << M;
    QTest::newRow("female, -ич surname, name") << "Бабич Анна" << F;
    QTest::newRow("name first, -ич surname") << "Ольга Бабич" << F;
    QTest::newRow("name first, neutral surname") << "Никита Коваленко" << M;
    QTest::newRow("ambiguous name, female surname") << "Иванова Саша" << F;
    QTest::newRow("ё written as е") << "Семенов Петр" << M;
    QTest::newRow("initials ignored") << "Петрова А. В." << F;
    QTest::newRow("extra blanks") << "  Соколов   Глеб  " << M;
    // Surname only.
    QTest::newRow("surname -ов") << "Петров" << M;
    QTest::newRow("surname -ова") << "Петрова" << F;
    QTest::newRow("surname -ский") << "Достоевский" << M;
    QTest::newRow("surname -ская") << "Достоевская" << F;
    QTest::newRow("surname -ой") << "Толстой" << M;
    QTest::newRow("surname -ая") << "Толстая" << F;
    // Surnames that do not tell the sex.
    QTest::newRow("neutral -енко") << "Коваленко" << U;
    QTest::newRow("neutral -ых") << "Седых" << U;
    QTest::newRow("neutral -ич") << "Бабич" << U;
    QTest::newRow("neutral -ян") << "Акопян" << U;
    QTest::newRow("neutral -дзе") << "Гоголадзе" << U;
    QTest::newRow("neutral surname, ambiguous name") << "Коваленко Саша" << U;
    QTest::newRow("neutral surname, ambiguous name Женя") << "Черных Женя" << U;
    // Foreign names.
    QTest::newRow("foreign, male") << "Смит Джон" << M;
    QTest::newRow("foreign, female") << "Браун Мэри" << F;
    QTest::newRow("foreign, name first") << "Мари Дюпон" << F;
    QTest::newRow("foreign, Spanish") << "Гарсия Хосе" << M;
    QTest::newRow("foreign, German female") << "Мюллер Анна" << F;
    QTest::newRow("Korean surname, Russian name") << "Ким Наталья" << F;
    QTest::newRow("Chinese") << "Ли Мин" << U;
    QTest::newRow("Vietnamese") << "Нгуен Ван Тхань" << U;
    QTest::newRow("Latin letters") << "John Smith" << U;
    // Nothing to tell.
    QTest::newRow("empty") << "" << U;
    QTest::newRow("blanks") << "   " << U;
    QTest::newRow("digits") << "12345" << U;
}

void TestGetSex::getSex()
{
    QFETCH(QString, fio);
    QFETCH(int, sex);
    QCOMPARE(GetSex(fio), sex);
}

QTEST_APPLESS_MAIN(TestGetSex)
#include "tst_getsex.moc"
