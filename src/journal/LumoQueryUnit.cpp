#include "journal/LumoQueryUnit.h"

#include "shell/LumoError.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QDate>
#include <QDateTime>

#include <sqlite3.h>

TLumoZQuery::TLumoZQuery(const QString &connectionName) : m_connectionName(connectionName) {}

void TLumoZQuery::SetSQL(const QString &sql)
{
    Close();
    m_sql = sql;
}

QSqlQuery TLumoZQuery::prepareAndExec()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isValid() || !db.isOpen())
        throw ELumoError(QStringLiteral("Нет соединения с базой данных"));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(m_sql)) {
        const QSqlError e = q.lastError();
        QString text = e.databaseText();
        if (text.isEmpty())
            text = e.text();
        throw ELumoError(text);
    }
    return q;
}

void TLumoZQuery::ExecSQL()
{
    Close();
    prepareAndExec();
}

TLumoZQuery::ColumnKind TLumoZQuery::kindOfDeclType(const QString &declType)
{
    const QString t = declType.toLower();
    if (t.contains(QLatin1String("datetime")) || t.contains(QLatin1String("timestamp")))
        return ColumnKind::DateTime;
    if (t.contains(QLatin1String("date")))
        return ColumnKind::Date;
    if (t.contains(QLatin1String("bool")))
        return ColumnKind::Boolean;
    if (t.contains(QLatin1String("int")))
        return ColumnKind::Integer;
    if (t.contains(QLatin1String("real")) || t.contains(QLatin1String("floa"))
        || t.contains(QLatin1String("doub")) || t.contains(QLatin1String("numeric"))
        || t.contains(QLatin1String("decimal")))
        return ColumnKind::Real;
    if (t.contains(QLatin1String("blob")))
        return ColumnKind::Blob;
    return ColumnKind::Text;
}

namespace {

QVariant typedValue(const QVariant &raw, int kind)
{
    if (raw.isNull())
        return QVariant();
    switch (kind) {
    case 1: { // Integer
        bool ok = false;
        const qlonglong n = raw.toLongLong(&ok);
        // Text stored in a numeric column reads as it is stored.
        return ok ? QVariant(n) : QVariant(raw.toString());
    }
    case 2: {
        bool ok = false;
        const double d = raw.toDouble(&ok);
        return ok ? QVariant(d) : QVariant(raw.toString());
    }
    case 3: { // Boolean
        const QString s = raw.toString().trimmed().toLower();
        if (s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("t")
            || s == QLatin1String("y"))
            return QVariant(true);
        if (s == QLatin1String("0") || s == QLatin1String("false") || s == QLatin1String("f")
            || s == QLatin1String("n") || s.isEmpty())
            return QVariant(false);
        bool ok = false;
        const double d = raw.toDouble(&ok);
        return ok ? QVariant(d != 0) : QVariant(raw.toString());
    }
    case 4:
    case 5: { // Date, DateTime
        const QString s = raw.toString().trimmed();
        if (s.isEmpty())
            return QVariant();
        const QDateTime dt = QDateTime::fromString(s.left(19).replace(QLatin1Char('T'), QLatin1Char(' ')),
                                                   QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
        if (kind == 5 && dt.isValid())
            return dt;
        if (d.isValid())
            return kind == 5 ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(d);
        if (dt.isValid())
            return dt.date();
        return QVariant(s);
    }
    default:
        return raw;
    }
}

} // namespace

void TLumoZQuery::Open()
{
    Close();
    QSqlQuery q = prepareAndExec();
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    m_fields.clear();
    QVector<int> kinds(n, 0);
    // The declared types come from SQLite itself; Qt's record only knows a few of them.
    sqlite3_stmt *stmt = nullptr;
    const QVariant h = q.result()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
        stmt = *static_cast<sqlite3_stmt *const *>(h.constData());
    for (int i = 0; i < n; ++i) {
        m_fields << rec.fieldName(i);
        QString decl;
        if (stmt) {
            if (const char *d = sqlite3_column_decltype(stmt, i))
                decl = QString::fromUtf8(d);
        }
        kinds[i] = int(kindOfDeclType(decl));
        if (kinds[i] == int(ColumnKind::Blob))
            kinds[i] = 0;
    }
    while (q.next()) {
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i)
            row[i] = kinds[i] ? typedValue(q.value(i), kinds[i]) : q.value(i);
        m_rows.append(std::move(row));
    }
    m_recNo = 0;
    m_active = true;
}

void TLumoZQuery::Close()
{
    m_active = false;
    m_rows.clear();
    m_fields.clear();
    m_recNo = 0;
}

void TLumoZQuery::SetRecNo(int recNo)
{
    if (m_rows.isEmpty())
        return;
    m_recNo = qBound(0, recNo - 1, int(m_rows.size()) - 1);
}

void TLumoZQuery::Next()
{
    if (m_recNo < m_rows.size())
        ++m_recNo;
}

bool TLumoZQuery::HasField(const QString &name) const
{
    for (const QString &f : m_fields)
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QVariant TLumoZQuery::FieldValue(const QString &name) const
{
    int index = -1;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(name, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    if (index < 0)
        throw ELumoError(QStringLiteral("Field %1 not found").arg(name));
    if (!m_active || Eof())
        throw ELumoError(QStringLiteral("No current record"));
    return m_rows.at(m_recNo).at(index);
}

QString TLumoZQuery::ValueAsString(const QVariant &v)
{
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

QString TLumoZQuery::FieldAsString(const QString &name) const
{
    return ValueAsString(FieldValue(name));
}

QString TLumoZQuery::Protocol() const
{
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    return db.driverName() == QLatin1String("QSQLITE") ? QStringLiteral("sqlite-3") : db.driverName();
}

void TLumoZQuery::StartTransaction()
{
    SetSQL(Protocol() == QLatin1String("sqlite-3") ? QStringLiteral("BEGIN TRANSACTION")
                                                   : QStringLiteral("START TRANSACTION"));
    ExecSQL();
}

void TLumoZQuery::CommitTransaction()
{
    SetSQL(Protocol() == QLatin1String("sqlite-3") ? QStringLiteral("COMMIT TRANSACTION")
                                                   : QStringLiteral("COMMIT"));
    ExecSQL();
}

void TLumoZQuery::RollbackTransaction()
{
    SetSQL(Protocol() == QLatin1String("sqlite-3") ? QStringLiteral("ROLLBACK TRANSACTION")
                                                   : QStringLiteral("ROLLBACK"));
    ExecSQL();
}

int TLumoZQuery::GetLastInserId()
{
    SetSQL(Protocol() == QLatin1String("sqlite-3") ? QStringLiteral("SELECT last_insert_rowid() as id")
                                                   : QStringLiteral("SELECT last_insert_id() as id"));
    Open();
    const int id = FieldValue(QStringLiteral("id")).toInt();
    Close();
    return id;
}

TLumoTransaction::TLumoTransaction(TLumoZQuery &query) : m_query(query)
{
    m_query.StartTransaction();
}

TLumoTransaction::~TLumoTransaction()
{
    if (!m_open)
        return;
    try {
        m_query.RollbackTransaction();
    } catch (...) {
        // Nothing more can be done while unwinding.
    }
}

void TLumoTransaction::Commit()
{
    m_query.CommitTransaction();
    m_open = false;
}
