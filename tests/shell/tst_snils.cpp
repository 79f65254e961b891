/*
 * Checks the SNILS functions, one that finds faults in a number and one that formats it, and the
 * lookup of country names by code. The functions take text and return text, so each row is a plain
 * input and its result.
 */
#include "common/Countries.h"
#include "common/Snils.h"

#include <QtTest>

class TestSnils : public QObject
{
    Q_OBJECT

private slots:
    // Problem() is empty for a sound number and names the fault otherwise.
    void problem_data()
    {
        // The control number comes from the first nine digits weighted 9 down to 1. For
        // 112-233-445 that is 9+8+14+12+15+12+12+8+5 = 95.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fault"); // a word the message must hold; empty: sound
        QTest::newRow("sum below 100") << "112-233-445 95" << "";
        QTest::newRow("digits only") << "11223344595" << "";
        QTest::newRow("sum 100 gives 00") << "050-234-316 00" << "";
        QTest::newRow("sum 101 gives 00") << "016-103-396 00" << "";
        // The sum is 285, and 285 mod 101 = 83.
        QTest::newRow("sum over 101: remainder") << "987-654-321 83" << "";
        // 201 mod 101 = 100, which two digits cannot hold, so 00 is written.
        QTest::newRow("remainder 100 gives 00") << "820-981-233 00" << "";
        // The sum would be 64, yet 42 passes: up to 001-001-998 the control number is not checked.
        QTest::newRow("issued before control numbers") << "001-001-998 42" << "";
        QTest::newRow("wrong control") << "112-233-445 96" << "контрольное";
        QTest::newRow("sum 100 written as 100's tail") << "050-234-316 10" << "контрольное";
        QTest::newRow("first above the old range") << "001-001-999 00" << "контрольное";
        QTest::newRow("ten digits") << "112-233-445 9" << "11 цифр";
        QTest::newRow("letter") << "112-233-44О 95" << "11 цифр";
        QTest::newRow("empty") << "" << "11 цифр";
    }
    void problem()
    {
        QFETCH(QString, text);
        QFETCH(QString, fault);
        const QString p = Snils::Problem(text);
        if (fault.isEmpty())
            QVERIFY2(p.isEmpty(), qPrintable(p));
        else
            QVERIFY2(p.contains(fault), qPrintable(p));
    }

    // Blanks and dashes are ignored; text without eleven digits comes back unchanged.
    void formatted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("digits") << "11223344595" << "112-233-445 95";
        QTest::newRow("already shown") << "112-233-445 95" << "112-233-445 95";
        QTest::newRow("blanks anywhere") << "112 233 445 95" << "112-233-445 95";
        QTest::newRow("too short stays") << "1122334459" << "1122334459";
        QTest::newRow("other text stays") << "нет" << "нет";
    }
    void formatted()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(Snils::Formatted(text), shown);
    }

    // Codes are matched as three-character text, so "51" does not find "051".
    void countries()
    {
        QCOMPARE(CountryName("643"), QStringLiteral("Российская Федерация"));
        QCOMPARE(CountryName("051"), QStringLiteral("Армения"));
        QCOMPARE(CountryName("895"), QStringLiteral("Абхазия"));
        QCOMPARE(CountryName("004"), QStringLiteral("Афганистан")); // the first
        QCOMPARE(CountryName("896"), QStringLiteral("Южная Осетия")); // the last
        QCOMPARE(CountryName("51"), QString());
        QCOMPARE(CountryName("999"), QString());
        QCOMPARE(CountryName(""), QString());
    }
};

QTEST_APPLESS_MAIN(TestSnils)
#include "tst_snils.moc"
