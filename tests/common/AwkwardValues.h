#pragma once

#include <QString>
#include <QtTest>

// Texts that must reach a journal and come back exactly as written, as one column "value".
inline void AddAwkwardValueRows()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("quotes") << QStringLiteral("О'Нил \"Ромашка\" ''); delete from students; --");
    QTest::newRow("NUL") << QString::fromUtf8("А\0Б", 5);
    QTest::newRow("tab") << QStringLiteral("11\tА");
    QTest::newRow("line break") << QStringLiteral("первая\r\nвторая\nтретья");
    QTest::newRow("Cyrillic") << QStringLiteral("Щукина Эльвира Юрьевна");
    QTest::newRow("yo") << QStringLiteral("Алёна Ёлкина");
    QTest::newRow("emoji") << QStringLiteral("Класс 🎓 11 🇷🇺");
    QTest::newRow("empty") << QString();
    QTest::newRow("10 000 characters") << QString(10000, QChar(0x0416));
    QTest::newRow("number in a text column") << QStringLiteral("007");
}
