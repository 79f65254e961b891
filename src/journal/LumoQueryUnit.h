#pragma once

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// A query on one database connection. Opening caches the result rows, so the record count and
// the record number are O(1). Values come typed by the column's declared type: date/datetime
// columns as QDate/QDateTime (stored as "yyyy-mm-dd" text), boolean as bool, integers as
// qlonglong, real as double, the rest as text; SQL NULL as a null QVariant.
// Every failure throws ELumoError with the database's message.
class TLumoZQuery
{
public:
    explicit TLumoZQuery(const QString &connectionName = QStringLiteral("MainConnection"));

    QString SQL() const { return m_sql; }
    void SetSQL(const QString &sql);

    void ExecSQL();
    void Open();
    void Close();
    bool Active() const { return m_active; }

    int RecordCount() const { return m_rows.size(); }
    // 1-based; 0 when there are no rows.
    int RecNo() const { return m_rows.isEmpty() ? 0 : m_recNo + 1; }
    void SetRecNo(int recNo);
    void First() { m_recNo = 0; }
    void Next();
    bool Eof() const { return m_rows.isEmpty() || m_recNo >= m_rows.size(); }

    bool HasField(const QString &name) const;
    QStringList FieldNames() const { return m_fields; }
    // Value of a column of the current record; an unknown column throws.
    QVariant FieldValue(const QString &name) const;
    // Text form: dates as dd.MM.yyyy, NULL as empty text.
    QString FieldAsString(const QString &name) const;
    // Column number of a name (any letter case), -1 when there is none; and the value by number.
    int FieldIndex(const QString &name) const;
    QVariant ValueAt(int index) const;

    // "sqlite-3" for the SQLite driver; the transaction texts depend on it.
    QString Protocol() const;
    void StartTransaction();
    void CommitTransaction();
    void RollbackTransaction();
    int GetLastInserId();

    static QString ValueAsString(const QVariant &v);

private:
    QSqlQuery prepareAndExec();
    void openNative(struct sqlite3 *handle);
    void addField(const QString &name);

    QString m_connectionName;
    QString m_sql;
    bool m_active = false;
    QStringList m_fields;
    QHash<QString, int> m_fieldIndex;
    QVector<QVector<QVariant>> m_rows;
    int m_recNo = 0;
};

// Rolls the transaction back when left without Commit(), also when an exception leaves the scope.
class TLumoTransaction
{
public:
    explicit TLumoTransaction(TLumoZQuery &query);
    ~TLumoTransaction();
    void Commit();
    TLumoTransaction(const TLumoTransaction &) = delete;
    TLumoTransaction &operator=(const TLumoTransaction &) = delete;

private:
    TLumoZQuery &m_query;
    bool m_open = true;
};
