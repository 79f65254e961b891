#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// Who has a journal open: the lock file ".~lock.<name>#" beside it, in the style office
// programs use, so that a colleague on a shared folder sees it too.
struct TLockOwner
{
    QString user;
    QString host;
    qint64 pid = 0;
    QDateTime since;
};

class TJournalLock
{
public:
    TJournalLock() = default;
    ~TJournalLock() { Release(); }
    TJournalLock(const TJournalLock &) = delete;
    TJournalLock &operator=(const TJournalLock &) = delete;

    static QString LockPath(const QString &journalPath);
    // The owner written in the lock file; false when there is none or it cannot be read.
    static bool ReadOwner(const QString &journalPath, TLockOwner &owner);
    // A lock nobody holds any more: its process is gone from this computer, or it is older
    // than a day on another one.
    static bool IsStale(const TLockOwner &owner, const QDateTime &now,
                        const std::function<bool(qint64)> &isRunning);
    static TLockOwner Me();
    // "Журнал открыт пользователем … на компьютере … с …".
    static QString BusyText(const TLockOwner &owner);

    // Takes the lock of the journal: true when it is ours now. A stale lock is taken over; a
    // live one only when force is set. holder receives who has it when false is returned.
    bool Acquire(const QString &journalPath, bool force, TLockOwner *holder = nullptr,
                 const std::function<bool(qint64)> &isRunning = {});
    // Removes the lock file if it is still ours.
    void Release();
    bool IsHeld() const { return !m_journalPath.isEmpty(); }

private:
    bool write(const QString &lockPath, bool replace);

    QString m_journalPath;
    QByteArray m_written;
};
