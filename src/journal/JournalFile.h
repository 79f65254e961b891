#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A journal file seen through SQLite rather than as bytes: copies let SQLite roll back what a
// writer that died left half done, and the damage check is SQLite's own.
namespace JournalFile {

// Copies the journal to target (written anew) with SQLite's backup: a hot rollback journal
// beside the source is rolled back first, a write-ahead log folded in. Throws ELumoError with
// a Russian sentence and SQLite's words after it.
// A scratch copy (the working copy) is written without waiting for the disk: a copy that fails
// is removed, and it is made durable only by saving. It is the file's bytes read under SQLite's
// read lock, and those bytes are returned for checking; empty when the copy was made page by
// page (a journal with a write-ahead log, or a very large one).
QByteArray Copy(const QString &source, const QString &target, bool scratch = false);

// What PRAGMA quick_check finds wrong, one problem a line; empty when nothing was found, also
// when the check ran out of its time (a very large file is not held up for minutes).
QString QuickCheck(const QString &path, int milliseconds);
// The same for the bytes of a journal file held in memory.
QString QuickCheckImage(const QByteArray &image, int milliseconds);

// The number of graduates in a journal file, -1 when it cannot be read.
qint64 GraduateCount(const QString &path);

// What a file looked like: size, time of change and a hash of its first pages, where SQLite
// keeps the header with its change counter and the schema.
struct TStamp
{
    qint64 size = -1;
    qint64 modifiedMs = 0;
    QByteArray headHash;
    bool IsValid() const { return size >= 0; }
    bool operator==(const TStamp &o) const
    {
        return size == o.size && modifiedMs == o.modifiedMs && headHash == o.headHash;
    }
    bool operator!=(const TStamp &o) const { return !(*this == o); }
    QString ToText() const;
    static TStamp FromText(const QString &text);
};
TStamp StampOf(const QString &path);

// SQLite's count of committed write transactions kept in the file's header; -1 when unreadable.
qint64 ChangeCounter(const QString &path);

} // namespace JournalFile
