/*
 * Compares the text ReadableErrorText returns with the exact text expected, row by row. Known
 * database messages and one English message of the program's own get a Russian sentence, other
 * English text gets a general one, and in these cases the raw message follows as technical
 * details. Text that is already Russian, and empty text, must come back as it was.
 */
#include "common/ErrorText.h"

#include <QtTest>

class TestErrorText : public QObject
{
    Q_OBJECT

private slots:
    void readable_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("shown");
        const QString details = QStringLiteral("\n\nТехнические подробности: ");
        QTest::newRow("not a database") << "file is not a database"
                                        << "Файл не является журналом Острела или повреждён." + details + "file is not a database";
        // Matching ignores case and outer blanks; the details lose the blanks and the line end but
        // keep the capitals.
        QTest::newRow("any case, padded") << "  Database Is Locked\n"
                                          << "Журнал занят другой программой. Повторите попытку позже." + details
                                                 + "Database Is Locked";
        QTest::newRow("missing table") << "no such table: students"
                                       << "В файле нет нужной таблицы: это не журнал Острела, или журнал повреждён." + details
                                              + "no such table: students";
        QTest::newRow("our own English") << "Value too high" << "Значение слишком велико." + details + "Value too high";
        QTest::newRow("unknown English") << "Something odd" << "Произошла ошибка." + details + "Something odd";
        // No details are added here, so a message already made readable can pass through again
        // unchanged.
        QTest::newRow("Russian stays") << "Файл «a.db3» не найден" << "Файл «a.db3» не найден";
        QTest::newRow("Russian with details after stays")
            << "Не удалось сохранить журнал «a.db3»:\nPermission denied"
            << "Не удалось сохранить журнал «a.db3»:\nPermission denied";
        QTest::newRow("empty") << "" << "";
    }
    void readable()
    {
        QFETCH(QString, raw);
        QFETCH(QString, shown);
        QCOMPARE(ReadableErrorText(raw), shown);
    }
};

QTEST_MAIN(TestErrorText)
#include "tst_errortext.moc"
