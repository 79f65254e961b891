/*
 * Runs one SQL text at a time over a named Qt connection and keeps the whole result in memory for
 * cursor-style or random reading. On a SQLite connection it uses the native handle: the text is
 * compiled once, kept between runs, rebound and stepped; other drivers go through QSqlQuery.
 * Native cells are stored in flat arrays and typed by the column's declared type only when read.
 * Queries holding a compiled statement are listed in a mutex-guarded set, so a connection's
 * statements can be finalized together. A small guard class begins a transaction and rolls it back
 * unless it was committed.
 */
#include "journal/LumoQueryUnit.h"

#include "common/LumoError.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QDate>
#include <QDateTime>
#include <QStringEncoder>

#include <QMutex>

#include <sqlite3.h>

#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

// The queries holding a prepared statement, for ReleaseStatements.
QMutex preparedMutex;
std::unordered_set<TLumoZQuery *> &preparedQueries()
{
    // Built on first use, so it does not depend on the order of static initialisation. Touch it
    // only with preparedMutex held.
    static std::unordered_set<TLumoZQuery *> queries;
    return queries;
}

// The SQLite handle of an open connection of the SQLite driver, null otherwise.
sqlite3 *sqliteHandle(const QString &connectionName)
{
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isValid() || !db.isOpen())
        return nullptr;
    // The driver returns its handle inside a QVariant; the type name is checked before the cast
    // because other drivers put other types there.
    const QVariant h = db.driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(h.constData());
    return nullptr;
}

// Kinds bound as SQLite numbers; the rest as text or, for bytes, a blob.
bool bindsAsNumber(const QVariant &v)
{
    // Must agree with the switch in bindNative: a type listed here without a case there would fall
    // to its default and take a converted text that was never stored for it.
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

TLumoZQuery::TLumoZQuery(const QString &connectionName) : m_connectionName(connectionName) {}

TLumoZQuery::~TLumoZQuery()
{
    finalize();
}

// Setting the same text again keeps the compiled statement and discards only rows and values, so a
// loop may call SetSQL before each run without compiling again.
void TLumoZQuery::SetSQL(const QString &sql)
{
    dropRows();
    m_values.clear();
    if (sql != m_sql)
        finalize();
    m_sql = sql;
}

void TLumoZQuery::BindValue(int index, const QVariant &value)
{
    if (index < 0)
        throw ELumoError(QStringLiteral("Parameter index out of range (%1)").arg(index));
    // Indexes start at 0 and may come in any order; a gap is filled with invalid variants, which
    // bind as NULL. Binding only index 2 on an empty list yields three values, the first two NULL.
    if (index >= m_values.size())
        m_values.resize(index + 1);
    m_values[index] = value;
}

void TLumoZQuery::BindValues(const QVariantList &values)
{
    m_values = values;
}

// Null here means an open connection of another driver, which sends the callers to their QSqlQuery
// path; a closed connection throws instead.
sqlite3 *TLumoZQuery::nativeHandle() const
{
    if (!QSqlDatabase::database(m_connectionName, false).isOpen())
        throw ELumoError(QStringLiteral("Нет соединения с базой данных"));
    return sqliteHandle(m_connectionName);
}

sqlite3_stmt *TLumoZQuery::prepared(sqlite3 *handle)
{
    if (m_stmt && m_stmtHandle == handle)
        return m_stmt;
    finalize();
    const QByteArray sql = m_sql.toUtf8();
    const char *tail = nullptr;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &stmt, &tail) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(stmt);
        throw ELumoError(message);
    }
    // One statement to a text: a second one would silently not run.
    for (; tail && *tail; ++tail) {
        if (*tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n' && *tail != ';') {
            sqlite3_finalize(stmt);
            throw ELumoError(QStringLiteral("Unable to execute multiple statements at a time"));
        }
    }
    if (!stmt)
        throw ELumoError(QStringLiteral("Empty statement"));
    m_stmt = stmt;
    m_stmtHandle = handle;
    QMutexLocker lock(&preparedMutex);
    preparedQueries().insert(this);
    return m_stmt;
}

void TLumoZQuery::bindNative(sqlite3 *handle, sqlite3_stmt *stmt)
{
    // Earlier bindings point into m_textBuffer and m_values, which may have changed since;
    // clearing also makes parameters without a value NULL. Every native run must therefore pass
    // here before stepping.
    sqlite3_clear_bindings(stmt);
    const int count = sqlite3_bind_parameter_count(stmt);
    if (m_values.size() > count)
        throw ELumoError(QStringLiteral("%1 values bound to a statement of %2 parameters").arg(m_values.size()).arg(count));
    // Texts go to SQLite as UTF-8 written into one buffer kept from run to run, so that a loop
    // of inserts allocates nothing for them; the buffer is sized before any pointer into it is
    // handed out. Values of other kinds that bind as text are converted first.
    m_convertedTexts.clear();
    // Three bytes for each UTF-16 unit is the most UTF-8 needs: a surrogate pair is two units but
    // four bytes, under the six reserved. "Журнал" reserves 18 and uses 12.
    qsizetype textBytes = 0;
    for (const QVariant &v : std::as_const(m_values)) {
        if (v.typeId() == QMetaType::QString) {
            textBytes += 3 * static_cast<const QString *>(v.constData())->size();
        } else if (!bindsAsNumber(v) && v.typeId() != QMetaType::QByteArray && !v.isNull()) {
            m_convertedTexts.append(v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString());
            textBytes += 3 * m_convertedTexts.last().size();
        }
    }
    if (m_textBuffer.size() < textBytes)
        m_textBuffer.resize(textBytes);
    char *out = m_textBuffer.data();
    QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const auto bindText = [&](int column, QStringView text) {
        char *const begin = out;
        // out moves past the text just written, so the next one follows it. SQLITE_STATIC makes
        // SQLite keep the pointer instead of copying, hence the buffer must not be resized before
        // the run ends.
        out = utf8.appendToBuffer(out, text);
        return sqlite3_bind_text(stmt, column, begin, int(out - begin), SQLITE_STATIC);
    };
    // The second pass meets the converted kinds in the same order as the first, so a running index
    // pairs each with its text: for (5, date, "x", date) the dates take 0 and 1.
    int converted = 0;
    for (int i = 0; i < m_values.size(); ++i) {
        const QVariant &v = m_values.at(i);
        const void *data = v.constData();
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else if (v.typeId() == QMetaType::QString) {
            rc = bindText(i + 1, *static_cast<const QString *>(data));
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(stmt, i + 1, *static_cast<const bool *>(data) ? 1 : 0);
                break;
            case QMetaType::Int:
                rc = sqlite3_bind_int64(stmt, i + 1, *static_cast<const int *>(data));
                break;
            case QMetaType::LongLong:
                rc = sqlite3_bind_int64(stmt, i + 1, *static_cast<const qlonglong *>(data));
                break;
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::Short:
            case QMetaType::UShort:
                rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                // The bytes stay in m_values until the next run binds again.
                const QByteArray &bytes = *static_cast<const QByteArray *>(data);
                rc = sqlite3_bind_blob(stmt, i + 1, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
                break;
            }
            default:
                rc = bindText(i + 1, m_convertedTexts.at(converted++));
                break;
            }
        }
        if (rc != SQLITE_OK)
            throw ELumoError(QString::fromUtf8(sqlite3_errmsg(handle)));
    }
}

void TLumoZQuery::finalize()
{
    if (!m_stmt)
        return;
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_stmtHandle = nullptr;
    QMutexLocker lock(&preparedMutex);
    preparedQueries().erase(this);
}

// Must run while the connection is still open; once it is closed no handle is found and nothing is
// released.
void TLumoZQuery::ReleaseStatements(const QString &connectionName)
{
    sqlite3 *handle = sqliteHandle(connectionName);
    if (!handle)
        return;
    // Collected first and finalized after the mutex is free: finalize locks the same non-recursive
    // mutex and erases from the set, which would deadlock and upset the iteration.
    std::vector<TLumoZQuery *> holding;
    {
        QMutexLocker lock(&preparedMutex);
        for (TLumoZQuery *q : preparedQueries())
            if (q->m_stmtHandle == handle)
                holding.push_back(q);
    }
    for (TLumoZQuery *q : holding) {
        // Open result sets of this connection go too: afterwards their queries are inactive and
        // must be opened again.
        q->dropRows();
        q->finalize();
    }
}

QSqlQuery TLumoZQuery::prepareAndExec()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isValid() || !db.isOpen())
        throw ELumoError(QStringLiteral("Нет соединения с базой данных"));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = q.prepare(m_sql);
    // Dates go as ISO text, as in bindNative, so both paths hand the database the same form.
    for (const QVariant &v : std::as_const(m_values))
        q.addBindValue(v.typeId() == QMetaType::QDate ? QVariant(v.toDate().toString(Qt::ISODate)) : v);
    if (!ok || !q.exec()) {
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
    dropRows();
    // A prepared statement keeps its connection open, so the handle it was prepared on stands.
    sqlite3 *handle = m_stmt ? m_stmtHandle : nativeHandle();
    if (!handle) {
        prepareAndExec();
        return;
    }
    sqlite3_stmt *stmt = prepared(handle);
    bindNative(handle, stmt);
    int rc = sqlite3_step(stmt);
    // Rows are stepped over and discarded, so a statement that returns some still runs to its end.
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(stmt);
    // The message is copied before the reset, since its memory belongs to the connection and later
    // calls may overwrite it. The reset is needed even after an error: a statement still in
    // mid-run refuses new bindings.
    const QString message = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_reset(stmt);
    if (!message.isEmpty())
        throw ELumoError(message);
}

namespace {

// How a column's values are typed, from its declared type.
enum class ColumnKind : quint8 { Text, Integer, Real, Boolean, Date, DateTime, Blob };

// What a stored cell holds.
enum CellType : quint8 { NullCell, IntegerCell, FloatCell, TextCell, BlobCell, VariantCell };

ColumnKind kindOfDeclType(const QString &declType)
{
    // Substrings are tried in order: "datetime" contains "date", so it must come first. BIGINT
    // becomes Integer and VARCHAR(20) Text, as does a column with no declared type.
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

int digits(const QString &s, int from, int count)
{
    int v = 0;
    for (int i = from; i < from + count; ++i) {
        const ushort c = s.at(i).unicode();
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// "yyyy-mm-dd", optionally followed by a time; the common case of every journal row.
QDate parseStoredDate(const QString &s)
{
    // The length test comes first because at() requires a valid index. In "2024-03-15" the parts
    // start at 0, 5 and 8; "2024-02-30" has proper digits but yields an invalid QDate.
    if (s.size() < 10 || s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-'))
        return QDate();
    const int y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
    if (y < 0 || m < 0 || d < 0)
        return QDate();
    return QDate(y, m, d);
}

QVariant typedValue(const QVariant &raw, ColumnKind kind)
{
    if (raw.isNull())
        return QVariant();
    switch (kind) {
    case ColumnKind::Integer: {
        if (raw.typeId() == QMetaType::LongLong || raw.typeId() == QMetaType::Int)
            return raw;
        bool ok = false;
        const qlonglong n = raw.toLongLong(&ok);
        // Text stored in a numeric column reads as it is stored.
        return ok ? QVariant(n) : QVariant(raw.toString());
    }
    case ColumnKind::Real: {
        bool ok = false;
        const double d = raw.toDouble(&ok);
        return ok ? QVariant(d) : QVariant(raw.toString());
    }
    case ColumnKind::Boolean: {
        // Stored flags are numbers: any number but 0 is set, as its text would read below.
        if (raw.typeId() == QMetaType::LongLong)
            return QVariant(*static_cast<const qlonglong *>(raw.constData()) != 0);
        // Text is trimmed and lowered first, so " T " is true. "2.5" reaches the number test below
        // and is true as well, while "maybe" stays text.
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
    case ColumnKind::Date:
    case ColumnKind::DateTime: {
        const QString s = raw.toString().trimmed();
        if (s.isEmpty())
            return QVariant();
        const QDate d = parseStoredDate(s);
        if (!d.isValid())
            return QVariant(s); // not a date: read as it is stored
        if (kind == ColumnKind::Date)
            return d;
        QTime time(0, 0);
        // Nineteen characters are a date, a separator and HH:mm:ss; the time starts at 11 and
        // anything after the seconds, such as a fraction, is ignored. A missing or unreadable time
        // becomes midnight.
        if (s.size() >= 19 && (s.at(10) == QLatin1Char(' ') || s.at(10) == QLatin1Char('T')))
            time = QTime::fromString(s.mid(11, 8), QStringLiteral("HH:mm:ss"));
        return QDateTime(d, time.isValid() ? time : QTime(0, 0));
    }
    default:
        return raw;
    }
}

} // namespace

void TLumoZQuery::Open()
{
    dropRows();
    if (sqlite3 *handle = nativeHandle()) {
        openNative(handle);
        return;
    }
    QSqlQuery q = prepareAndExec();
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    for (int i = 0; i < n; ++i)
        addField(rec.fieldName(i));
    // Another driver types its values itself: they are kept as it gives them.
    m_kinds.fill(quint8(ColumnKind::Text), n);
    while (q.next()) {
        for (int i = 0; i < n; ++i) {
            Cell cell;
            cell.type = VariantCell;
            // For a driver other than SQLite the cell holds only the position of its value in
            // m_variants; cellValue returns that value without typing it.
            cell.value = m_variants.size();
            m_variants.append(q.value(i));
            m_cells.push_back(cell);
        }
        ++m_rowCount;
    }
    m_recNo = 0;
    m_active = true;
}

void TLumoZQuery::addField(const QString &name)
{
    m_fields << name;
    const QString key = name.toLower();
    // Lookup ignores case and the first of several equal names wins: with columns id and ID, "Id"
    // finds the first. The later one stays reachable by index.
    if (!m_fieldIndex.contains(key))
        m_fieldIndex.insert(key, m_fields.size() - 1);
}

// Straight on the SQLite handle of the connection: the declared column types are at hand and
// large lists load without a detour through the generic driver.
void TLumoZQuery::openNative(sqlite3 *handle)
{
    sqlite3_stmt *stmt = prepared(handle);
    bindNative(handle, stmt);
    const int n = sqlite3_column_count(stmt);
    m_kinds.resize(n);
    for (int i = 0; i < n; ++i) {
        addField(QString::fromUtf8(sqlite3_column_name(stmt, i)));
        // Null for an expression such as count(*), which has no declared type; it becomes Text,
        // and cellValue then returns the stored kind unchanged.
        const char *decl = sqlite3_column_decltype(stmt, i);
        m_kinds[i] = quint8(kindOfDeclType(decl ? QString::fromUtf8(decl) : QString()));
    }
    int rc = sqlite3_step(stmt);
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
        for (int i = 0; i < n; ++i) {
            Cell cell;
            const int type = sqlite3_column_type(stmt, i);
            switch (type) {
            case SQLITE_INTEGER:
                cell.type = IntegerCell;
                cell.value = sqlite3_column_int64(stmt, i);
                break;
            case SQLITE_FLOAT: {
                const double d = sqlite3_column_double(stmt, i);
                cell.type = FloatCell;
                // The double's bits are put unchanged into the integer field, and cellValue copies
                // them back the same way. A plain conversion would cut 2.5 to 2.
                std::memcpy(&cell.value, &d, sizeof d);
                break;
            }
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const void *data = type == SQLITE_TEXT ? static_cast<const void *>(sqlite3_column_text(stmt, i))
                                                       : sqlite3_column_blob(stmt, i);
                cell.type = type == SQLITE_TEXT ? TextCell : BlobCell;
                // Asked after the text or blob was fetched, since fetching may convert the value
                // and change its length.
                cell.size = sqlite3_column_bytes(stmt, i);
                // An offset, not a pointer, because m_bytes may move as it grows. Texts "ab" and
                // "xyz" stored first get offsets 0 and 2.
                cell.value = qint64(m_bytes.size());
                const char *bytes = static_cast<const char *>(data);
                m_bytes.insert(m_bytes.end(), bytes, bytes + cell.size);
                break;
            }
            default:
                break;
            }
            m_cells.push_back(cell);
        }
        ++m_rowCount;
    }
    if (rc != SQLITE_DONE) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_reset(stmt);
        // Rows read before the failure are dropped as well, so no partial result is left to read.
        dropRows();
        throw ELumoError(message);
    }
    sqlite3_reset(stmt);
    m_recNo = 0;
    m_active = true;
}

QVariant TLumoZQuery::cellValue(int row, int index) const
{
    const int n = m_kinds.size();
    if (index < 0 || index >= n)
        throw ELumoError(QStringLiteral("Field %1 not found").arg(index));
    // Cells lie row after row and m_kinds has one entry per column, so its size is the stride:
    // with three columns, row 2, index 1 is cell 2 * 3 + 1 = 7.
    const Cell &cell = m_cells[size_t(row) * n + index];
    QVariant raw;
    switch (cell.type) {
    case IntegerCell:
        raw = QVariant(qlonglong(cell.value));
        break;
    case FloatCell: {
        double d;
        std::memcpy(&d, &cell.value, sizeof d);
        raw = QVariant(d);
        break;
    }
    case TextCell:
        raw = QVariant(QString::fromUtf8(m_bytes.data() + cell.value, cell.size));
        break;
    case BlobCell:
        raw = QVariant(QByteArray(m_bytes.data() + cell.value, cell.size));
        break;
    case VariantCell:
        return m_variants.at(cell.value);
    default:
        return QVariant();
    }
    const auto kind = ColumnKind(m_kinds.at(index));
    return kind == ColumnKind::Text ? raw : typedValue(raw, kind);
}

void TLumoZQuery::Close()
{
    dropRows();
    finalize();
}

// Forgets the result but keeps the SQL text, bound values and compiled statement, so the same
// query can be opened again at once.
void TLumoZQuery::dropRows()
{
    m_active = false;
    m_kinds.clear();
    m_cells = {};
    m_bytes = {};
    m_variants.clear();
    m_rowCount = 0;
    m_fields.clear();
    m_fieldIndex.clear();
    m_recNo = 0;
}

void TLumoZQuery::SetRecNo(int recNo)
{
    if (m_rowCount == 0)
        return;
    // Record numbers start at 1 while m_recNo starts at 0, and requests out of range are pulled
    // in: with 5 rows, 3 gives 2, 0 gives 0 and 9 gives 4.
    m_recNo = qBound(0, recNo - 1, m_rowCount - 1);
}

void TLumoZQuery::Next()
{
    // May stop at m_rowCount, one past the last row, but goes no further.
    if (m_recNo < m_rowCount)
        ++m_recNo;
}

bool TLumoZQuery::HasField(const QString &name) const { return FieldIndex(name) >= 0; }

int TLumoZQuery::FieldIndex(const QString &name) const
{
    return m_fieldIndex.value(name.toLower(), -1);
}

QVariant TLumoZQuery::FieldValue(const QString &name) const
{
    const int index = FieldIndex(name);
    if (index < 0)
        throw ELumoError(QStringLiteral("Field %1 not found").arg(name));
    return ValueAt(index);
}

QVariant TLumoZQuery::ValueAt(int index) const
{
    if (!m_active || Eof())
        throw ELumoError(QStringLiteral("No current record"));
    return cellValue(m_recNo, index);
}

QVariant TLumoZQuery::RecordValue(int recNo, int index) const
{
    if (!m_active || recNo < 1 || recNo > m_rowCount)
        throw ELumoError(QStringLiteral("No record %1").arg(recNo));
    return cellValue(recNo - 1, index);
}

QString TLumoZQuery::ValueAsString(const QVariant &v)
{
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        int year = 0, month = 0, day = 0;
        d.getDate(&year, &month, &day); // once: each of year(), month(), day() converts again
        // The fast path needs exactly four year digits; other years and invalid dates go through
        // Qt.
        if (!d.isValid() || year < 1000 || year > 9999)
            return d.toString(QStringLiteral("dd.MM.yyyy"));
        // Formatted by hand: the list shows thousands of dates.
        QChar buf[10] = {QLatin1Char('0' + day / 10), QLatin1Char('0' + day % 10), QLatin1Char('.'),
                         QLatin1Char('0' + month / 10), QLatin1Char('0' + month % 10), QLatin1Char('.'),
                         QLatin1Char('0' + year / 1000), QLatin1Char('0' + year / 100 % 10),
                         QLatin1Char('0' + year / 10 % 10), QLatin1Char('0' + year % 10)};
        return QString(buf, 10);
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // Midnight is shown as a date alone, which is also how a stored date without a time comes
        // out of typedValue.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 reads 0.3, not
        // 0.30000000000000004.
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
    // SetSQL replaces this query's text, rows and values, so a query used to control a transaction
    // must be given its own SQL again afterwards. Commit and rollback do the same.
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

qint64 TLumoZQuery::LastInsertRowId() const
{
    if (sqlite3 *handle = nativeHandle())
        return sqlite3_last_insert_rowid(handle);
    // A separate query on the same connection, because GetLastInserId overwrites the text and rows
    // of the query it runs on.
    TLumoZQuery other(m_connectionName);
    return other.GetLastInserId();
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
    // If this throws, the object is not constructed and its destructor does not run, so no
    // rollback follows a failed begin. The query must outlive this object, which works on it again
    // at the end.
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
    // Cleared only after the commit succeeded; if it throws, the destructor still rolls back.
    m_open = false;
}
