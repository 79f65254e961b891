#include "names/SchoolName.h"

#include <QtTest>

class TestSchoolName : public QObject
{
    Q_OBJECT

private slots:
    void prepositional_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("municipal school, name in quotes")
            << "муниципальное бюджетное общеобразовательное учреждение «Средняя общеобразовательная школа № 12» города Твери"
            << "муниципальном бюджетном общеобразовательном учреждении «Средняя общеобразовательная школа № 12» города Твери";
        QTest::newRow("state autonomous") << "государственное автономное общеобразовательное учреждение «Лицей № 1»"
                                          << "государственном автономном общеобразовательном учреждении «Лицей № 1»";
        QTest::newRow("feminine, without quotes") << "Средняя общеобразовательная школа № 5"
                                                  << "Средней общеобразовательной школе № 5";
        QTest::newRow("gymnasium") << "гимназия № 3" << "гимназии № 3";
        // what follows the number is its own name
        QTest::newRow("after the number") << "школа № 1 — образовательный центр" << "школе № 1 — образовательный центр";
        QTest::newRow("unknown words stay") << "МБОУ СОШ № 7" << "МБОУ СОШ № 7";
        QTest::newRow("spaces tidied") << "  муниципальное   учреждение  " << "муниципальном учреждении";
    }
    void prepositional()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(ProposePrepositionalSchoolName(name), expected);
    }
};

QTEST_MAIN(TestSchoolName)
#include "tst_schoolname.moc"
