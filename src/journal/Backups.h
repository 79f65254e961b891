#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// Copies of a journal kept before each save: "<journal>-YYYYMMDD-HHMMSS.db3" in the backup
// folder, the newest 20 of each journal and the newest of each of the last 30 days.
struct TBackup
{
    QString path;
    QDateTime made;
    qint64 size = 0;
    int sequence = 0; // "-1", "-2"… after the time: later backups of the same second
};

namespace Backups {

constexpr int KeepLatest = 20;
constexpr int KeepDays = 30;

// The journal's backups in the folder, newest first.
QList<TBackup> List(const QString &folder, const QString &journalPath);
// Copies the journal file into the folder (through SQLite, written under a scratch name and
// renamed, so a half-written backup never looks like one) and drops the backups beyond what
// is kept. Returns the backup's path; throws ELumoError when it could not be made.
QString Make(const QString &folder, const QString &journalPath, const QDateTime &now = QDateTime::currentDateTime());
// Removes the journal's backups that neither the latest 20 nor one a day for 30 days keep.
void Rotate(const QString &folder, const QString &journalPath, const QDateTime &now = QDateTime::currentDateTime());
// Writes the backup as the journal file target (a new file; the caller asked about replacing).
// Throws ELumoError.
void Restore(const QString &backupPath, const QString &target);

} // namespace Backups
