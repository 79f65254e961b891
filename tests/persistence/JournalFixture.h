#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

// A QSQLITE connection on a file in the test's own temporary folder, with the journal tables
// built from SQL. Closed and removed with the fixture.
class JournalFixture
{
public:
    explicit JournalFixture(const QString &connectionName = QStringLiteral("MainConnection"))
        : m_name(connectionName)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(m_dir.filePath(QStringLiteral("journal.db3")));
        m_ok = m_dir.isValid() && db.open();
    }
    ~JournalFixture()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }

    bool isOpen() const { return m_ok; }
    QString name() const { return m_name; }

    // Runs each statement; returns the first error text, empty on success.
    QString exec(const QStringList &statements) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        for (const QString &s : statements)
            if (!q.exec(s))
                return q.lastError().text() + QStringLiteral(" in: ") + s;
        return QString();
    }

    QVariant scalar(const QString &sql) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        if (!q.exec(sql) || !q.next())
            return QVariant();
        return q.value(0);
    }

    // The tables as the journal declares them, including columns the records do not map.
    static QStringList journalTables()
    {
        return {
            QStringLiteral("CREATE TABLE students (id integer PRIMARY KEY AUTOINCREMENT, FIO char(255),"
                           " birth_date date, diplom_sn char(50), dat_FIO char(255), zakonchil_god integer DEFAULT 0,"
                           " vid_date date, diplom_otl boolean DEFAULT 0, diplom_dublikat boolean DEFAULT 0,"
                           " sex char(1), doctype integer DEFAULT 0, prikaz_num char(30), resh_date date,"
                           " prikaz_num_text char(30) DEFAULT '', prikaz_date date DEFAULT '2014-01-01',"
                           " klass char(10) DEFAULT '')"),
            QStringLiteral("CREATE TABLE disciplines (id integer PRIMARY KEY AUTOINCREMENT, student_id integer,"
                           " name char(255), ball integer DEFAULT 4, time_all integer, time_aud integer,"
                           " ege_ball integer DEFAULT 1, last_year_ball integer DEFAULT 1)"),
            QStringLiteral("CREATE TABLE notes (id integer PRIMARY KEY AUTOINCREMENT, student_id integer, note text)"),
        };
    }

private:
    QTemporaryDir m_dir;
    QString m_name;
    bool m_ok = false;
};
