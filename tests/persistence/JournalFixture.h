#pragma once

#include "../common/JournalFiles.h"
#include "../common/SqlValues.h"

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

    QVariant scalar(const QString &sql) const { return ::scalar(m_name, sql); }

    // The tables as the shipped empty journal declares them, unmapped columns included.
    static QStringList journalTables() { return SchemaStatements(); }

private:
    QTemporaryDir m_dir;
    QString m_name;
    bool m_ok = false;
};
