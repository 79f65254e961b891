#pragma once

// Journal files for tests, built from the shipped schema with the sqlite driver.

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QtTest>

// The statements of data/schema.sql, comments left out.
inline QStringList SchemaStatements()
{
    QFile f(QStringLiteral(OSTREL_SOURCE_DIR "/data/schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString clean;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (!line.trimmed().startsWith(QLatin1String("--")))
            clean += line + QLatin1Char('\n');
    QStringList statements;
    for (const QString &s : clean.split(QLatin1Char(';')))
        if (!s.trimmed().isEmpty())
            statements << s.trimmed();
    return statements;
}

// A database file made of the given statements, on a connection of its own.
inline void MakeDatabase(const QString &path, const QStringList &statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA synchronous=OFF")); // fixtures need no durability
        for (const QString &s : statements)
            QVERIFY2(q.exec(s), qPrintable(s));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
}

// An empty journal of the shipped schema, then the extra statements.
inline void MakeJournalFile(const QString &path, const QStringList &extra = {})
{
    const QStringList schema = SchemaStatements();
    QVERIFY(!schema.isEmpty());
    MakeDatabase(path, schema + extra);
}

// A journal that SQLite's quick check finds damaged while its graduates still list: the page of
// the disciplines' index filled with noise.
inline void MakeDamagedJournal(const QString &path)
{
    MakeJournalFile(path, {"insert into students (FIO) values ('Иванов Иван')",
                           "insert into disciplines (student_id, name, ball) values (1, 'Химия', 5)"});
    int page = 0, pageSize = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damager"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("select rootpage from sqlite_master where name = 'disciplines_student'")) && q.next());
        page = q.value(0).toInt();
        QVERIFY(q.exec(QStringLiteral("pragma page_size")) && q.next());
        pageSize = q.value(0).toInt();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damager"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(qint64(page - 1) * pageSize));
    f.write(QByteArray(pageSize, '\x5a'));
}
