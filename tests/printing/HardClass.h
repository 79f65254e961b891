#pragma once

// The class of fixtures/hard_class.sql: a 66-letter surname, a 4-part and a hyphenated name, 28
// and 56 subjects (names of 48 to 102 characters), 6 and 22 lines of additional information, a
// duplicate, a graduate without dates, placeholder marks, a graduate without subjects.

#include <QFile>
#include <QStringList>

inline QStringList HardClassStatements()
{
    QFile f(QStringLiteral(OSTREL_SOURCE_DIR "/tests/printing/fixtures/hard_class.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList statements;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString s = line.trimmed();
        if (!s.isEmpty() && !s.startsWith(QLatin1String("--")))
            statements << s.chopped(s.endsWith(QLatin1Char(';')) ? 1 : 0);
    }
    return statements;
}

// Row ids of the fixture.
namespace HardClass {
enum Id { Vasiliev = 1, LongSurname = 2, FourPartName = 3, Duplicate = 4, NoDates = 5, Egorov = 6, Efimov = 7, NoSubjects = 8 };
}
