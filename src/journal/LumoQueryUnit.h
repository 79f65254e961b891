#pragma once

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A query on one database connection. Opening caches the result rows, so the record count and
// the record number are O(1); the rows are kept as SQLite stored them and a value is typed when
// it is read, so a list of thousands opens without building a value for every cell. Values
// come typed by the column's declared type: date/datetime columns as QDate/QDateTime (stored
// as "yyyy-mm-dd" text), boolean as bool, integers as qlonglong, real as double, the rest as
// text; SQL NULL as a null QVariant.
// Every failure throws ELumoError with the database's message.
// Values reach the database only as bound values of "?" placeholders, never inside the text.
// A statement is prepared once and reused while the text stays the same, so a loop that sets
// the same text and new values compiles nothing; Close() or another text finalizes it.
class TLumoZQuery
{
public:
    explicit TLumoZQuery(const QString &connectionName = QStringLiteral("MainConnection"));
    ~TLumoZQuery();
    TLumoZQuery(const TLumoZQuery &) = delete;
    TLumoZQuery &operator=(const TLumoZQuery &) = delete;

    QString SQL() const { return m_sql; }
    // Drops the rows and the bound values; the prepared statement stays when the text is the same.
    void SetSQL(const QString &sql);
    // The value of placeholder index (from 0). Text is stored as it is, NUL and all; a null
    // variant is SQL NULL, a flag 1 or 0, a QDate "yyyy-mm-dd" text.
    void BindValue(int index, const QVariant &value);
    // All placeholders at once, in order.
    void BindValues(const QVariantList &values);
    // The values bound so far, to be filled in place: a list kept by the query from run to run
    // allocates nothing for a new row.
    QVariantList &BoundValues() { return m_values; }

    void ExecSQL();
    void Open();
    void Close();
    bool Active() const { return m_active; }

    int RecordCount() const { return m_rowCount; }
    // 1-based; 0 when there are no rows.
    int RecNo() const { return m_rowCount == 0 ? 0 : m_recNo + 1; }
    void SetRecNo(int recNo);
    void First() { m_recNo = 0; }
    void Next();
    bool Eof() const { return m_rowCount == 0 || m_recNo >= m_rowCount; }

    bool HasField(const QString &name) const;
    QStringList FieldNames() const { return m_fields; }
    // Value of a column of the current record; an unknown column throws.
    QVariant FieldValue(const QString &name) const;
    // Text form: dates as dd.MM.yyyy, NULL as empty text.
    QString FieldAsString(const QString &name) const;
    // Column number of a name (any letter case), -1 when there is none; and the value by number.
    int FieldIndex(const QString &name) const;
    QVariant ValueAt(int index) const;
    // A value of record recNo (1-based) without moving the current record.
    QVariant RecordValue(int recNo, int index) const;

    // "sqlite-3" for the SQLite driver; the transaction texts depend on it.
    QString Protocol() const;
    void StartTransaction();
    void CommitTransaction();
    void RollbackTransaction();
    int GetLastInserId();
    // The same key straight from the connection: the query keeps its statement prepared for the
    // next row.
    qint64 LastInsertRowId() const;

    static QString ValueAsString(const QVariant &v);

    // Finalizes the statements every live query keeps on that connection, so that closing it
    // frees it: SQLite keeps a connection with statements open alive until they are finalized.
    static void ReleaseStatements(const QString &connectionName);

private:
    QSqlQuery prepareAndExec();
    sqlite3 *nativeHandle() const;
    // The statement for the current text on that connection, prepared on first use.
    sqlite3_stmt *prepared(sqlite3 *handle);
    void bindNative(sqlite3 *handle, sqlite3_stmt *stmt);
    void finalize();
    void dropRows();
    void openNative(sqlite3 *handle);
    void addField(const QString &name);
    QVariant cellValue(int row, int index) const;

    // One stored value: a number in place, a text or blob as a span of m_bytes, anything the
    // generic driver read as an entry of m_variants.
    struct Cell
    {
        qint64 value = 0; // integer, the bits of a real, an offset or an index
        qint32 size = 0;
        quint8 type = 0;
    };

    QString m_connectionName;
    QString m_sql;
    QVariantList m_values;
    // The UTF-8 of the bound texts, alive while the statement runs and reused by the next run;
    // texts converted from values of other kinds on their way there.
    QByteArray m_textBuffer;
    QStringList m_convertedTexts;
    sqlite3_stmt *m_stmt = nullptr;
    sqlite3 *m_stmtHandle = nullptr;
    bool m_active = false;
    QStringList m_fields;
    QHash<QString, int> m_fieldIndex;
    QVector<quint8> m_kinds;   // how each column's values are typed
    std::vector<Cell> m_cells; // row after row
    std::vector<char> m_bytes;
    QVector<QVariant> m_variants;
    int m_rowCount = 0;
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
