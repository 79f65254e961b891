#include "journal/JournalFile.h"

#include "common/ErrorText.h"
#include "common/LumoError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

namespace JournalFile {

namespace {

constexpr int BusyMs = 3000;        // another program's write in progress
constexpr qint64 HeadBytes = 64 * 1024;

// Closes the handle however the function is left.
struct TDb
{
    sqlite3 *db = nullptr;
    ~TDb() { sqlite3_close_v2(db); }
    QString error() const { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory"); }
};

[[noreturn]] void fail(const QString &sentence, const QString &technical)
{
    throw ELumoError(sentence + QStringLiteral("\n\nТехнические подробности: ") + technical);
}

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

constexpr qint64 ImageLimit = 256 * 1024 * 1024; // larger files go page by page

// The file's bytes as SQLite reads them, under its read lock: a hot rollback journal has been
// rolled back when the lock was taken and no writer can commit while it is held. Empty when
// the journal keeps a write-ahead log (its file alone is not the journal), is too large or
// cannot be read this way; the backup then copies it.
QByteArray readImage(sqlite3 *db)
{
    QByteArray image;
    sqlite3_file *file = nullptr;
    sqlite3_int64 size = 0;
    if (sqlite3_exec(db, "BEGIN; PRAGMA schema_version;", nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file && file->pMethods
        && file->pMethods->xFileSize(file, &size) == SQLITE_OK && size >= 100 && size <= ImageLimit) {
        image.resize(size);
        if (file->pMethods->xRead(file, image.data(), int(size), 0) != SQLITE_OK
            || image.at(18) != 1 || image.at(19) != 1) // read and write versions 2: a write-ahead log
            image.clear();
    }
    // Also when the lock could not be taken: the backup below starts from no transaction.
    if (!sqlite3_get_autocommit(db))
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return image;
}

QString quickCheck(sqlite3 *db, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    struct TBudget { QElapsedTimer *timer; int ms; } budget{&timer, milliseconds};
    sqlite3_progress_handler(
        db, 10000,
        [](void *p) -> int {
            const auto *b = static_cast<TBudget *>(p);
            return b->timer->elapsed() > b->ms ? 1 : 0;
        },
        &budget);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check(20)", -1, &stmt, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    QStringList problems;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const QString line = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        if (line != QLatin1String("ok"))
            problems << line;
    }
    sqlite3_finalize(stmt);
    if (rc == SQLITE_INTERRUPT)
        return QString(); // out of time: not known to be damaged
    if (rc != SQLITE_DONE)
        problems << QString::fromUtf8(sqlite3_errmsg(db));
    return problems.join(QLatin1Char('\n'));
}

} // namespace

QByteArray Copy(const QString &source, const QString &target, bool scratch)
{
    if (!QFileInfo(source).isFile())
        throw ELumoError(QStringLiteral("Файл «%1» не найден.").arg(native(source)));
    TDb src;
    // Read-write, so that SQLite may roll back a hot journal; a write-protected file opens
    // read-only by itself.
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &src.db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK)
        fail(QStringLiteral("Не удалось открыть файл «%1».").arg(native(source)), src.error());
    sqlite3_extended_result_codes(src.db, 1);
    sqlite3_busy_timeout(src.db, BusyMs);
    // Another program's write-ahead log is read, not folded into its file when we close.
    sqlite3_db_config(src.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    QFile::remove(target);
    // A scratch copy is the file's bytes written in one go: page by page the copy costs as much
    // as reading the whole list.
    if (scratch) {
        const QByteArray image = readImage(src.db);
        if (!image.isEmpty()) {
            QFile out(target);
            if (!out.open(QIODevice::WriteOnly) || out.write(image) != image.size() || !out.flush()) {
                const QString technical = out.errorString();
                out.close();
                QFile::remove(target);
                fail(QStringLiteral("Не удалось создать временную копию журнала «%1».").arg(native(target)), technical);
            }
            return image;
        }
    }
    TDb dst;
    rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &dst.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                         nullptr);
    if (rc != SQLITE_OK)
        fail(QStringLiteral("Не удалось создать временную копию журнала «%1».").arg(native(target)), dst.error());
    if (scratch)
        sqlite3_exec(dst.db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr);
    sqlite3_backup *backup = sqlite3_backup_init(dst.db, "main", src.db, "main");
    if (!backup)
        fail(QStringLiteral("Не удалось скопировать журнал."), dst.error());
    rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE)
        return {};
    const QString technical = src.error() == QLatin1String("not an error") ? dst.error() : src.error();
    QFile::remove(target);
    if (rc == SQLITE_READONLY_ROLLBACK || sqlite3_extended_errcode(src.db) == SQLITE_READONLY_ROLLBACK)
        fail(QStringLiteral("Рядом с журналом осталась незавершённая запись (файл «%1-journal»), а отменить её "
                            "нельзя: файл журнала только для чтения. Откройте журнал там, где его можно изменять.")
                 .arg(native(source)),
             technical);
    fail(ReadableErrorText(technical).section(QLatin1Char('\n'), 0, 0), technical);
}

QString QuickCheck(const QString &path, int milliseconds)
{
    TDb db;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return db.error();
    return quickCheck(db.db, milliseconds);
}

QString QuickCheckImage(const QByteArray &image, int milliseconds)
{
    TDb db;
    if (sqlite3_open_v2(":memory:", &db.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return db.error();
    // Read in place: the image is neither written nor freed by SQLite.
    auto *data = reinterpret_cast<unsigned char *>(const_cast<char *>(image.constData()));
    if (sqlite3_deserialize(db.db, "main", data, image.size(), image.size(), SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
        return db.error();
    return quickCheck(db.db, milliseconds);
}

qint64 GraduateCount(const QString &path)
{
    TDb db;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return -1;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db.db, "select count(*) from students", -1, &stmt, nullptr) != SQLITE_OK)
        return -1;
    const qint64 n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return n;
}

QString TStamp::ToText() const
{
    return QStringLiteral("%1 %2 %3").arg(size).arg(modifiedMs).arg(QString::fromLatin1(headHash.toHex()));
}

TStamp TStamp::FromText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    TStamp s;
    if (parts.size() != 3)
        return s;
    bool ok1 = false, ok2 = false;
    s.size = parts[0].toLongLong(&ok1);
    s.modifiedMs = parts[1].toLongLong(&ok2);
    s.headHash = QByteArray::fromHex(parts[2].toLatin1());
    if (!ok1 || !ok2)
        s.size = -1;
    return s;
}

TStamp StampOf(const QString &path)
{
    TStamp s;
    const QFileInfo fi(path);
    QFile f(path);
    if (!fi.isFile() || !f.open(QIODevice::ReadOnly))
        return s;
    s.size = fi.size();
    s.modifiedMs = fi.lastModified().toMSecsSinceEpoch();
    s.headHash = QCryptographicHash::hash(f.read(HeadBytes), QCryptographicHash::Sha256);
    return s;
}

qint64 ChangeCounter(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = f.read(28);
    if (head.size() < 28 || !head.startsWith("SQLite format 3"))
        return -1;
    const auto *b = reinterpret_cast<const uchar *>(head.constData()) + 24;
    return (qint64(b[0]) << 24) | (qint64(b[1]) << 16) | (qint64(b[2]) << 8) | qint64(b[3]);
}

} // namespace JournalFile
