/*
 * Marks a journal as open by keeping a small text file beside it that names the user, computer,
 * process and time. Acquire first tries to create that file exclusively; if one already exists, it
 * reads the owner and takes the lock over only when the file is unreadable, stale or the caller
 * forces it. The exact bytes written are remembered, and Release deletes the file only while it
 * still holds them, so a lock that another run has taken over survives.
 */
#include "journal/JournalLock.h"

#include "journal/Recovery.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace {
constexpr int StaleHoursElsewhere = 24;
}

QString TJournalLock::LockPath(const QString &journalPath)
{
    const QFileInfo fi(journalPath);
    return fi.absoluteDir().filePath(QStringLiteral(".~lock.") + fi.fileName() + QLatin1Char('#'));
}

bool TJournalLock::ReadOwner(const QString &journalPath, TLockOwner &owner)
{
    QFile f(LockPath(journalPath));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // One line: ,user,host,time,pid;  (the fields of office programs' locks, the process added)
    QString line = QString::fromUtf8(f.read(4096)).trimmed();
    if (line.endsWith(QLatin1Char(';')))
        line.chop(1);
    // The leading comma makes parts[0] empty: ",ann,pc7,05.03.2024 09:15,4711" splits into five
    // parts, with the user at 1 and the process at 4.
    const QStringList parts = line.split(QLatin1Char(','));
    if (parts.size() < 5)
        return false;
    owner.user = parts[1];
    owner.host = parts[2];
    owner.since = QDateTime::fromString(parts[3], QStringLiteral("dd.MM.yyyy HH:mm"));
    owner.pid = parts[4].toLongLong();
    return true;
}

bool TJournalLock::IsStale(const TLockOwner &owner, const QDateTime &now,
                           const std::function<bool(qint64)> &isRunning)
{
    // A process number means something only on the computer that issued it; locks from other hosts
    // can be judged by age alone.
    if (owner.host == QSysInfo::machineHostName())
        return !(isRunning ? isRunning(owner.pid) : Recovery::ProcessRunning(owner.pid));
    // The limit is 24 * 3600 = 86400 seconds: a lock 23 hours old holds, one 25 hours old is
    // stale. A time that did not parse counts as stale.
    return !owner.since.isValid() || owner.since.secsTo(now) > StaleHoursElsewhere * 3600;
}

TLockOwner TJournalLock::Me()
{
    TLockOwner me;
    me.user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
#ifdef Q_OS_UNIX
    if (me.user.isEmpty())
        if (const passwd *pw = ::getpwuid(::getuid()))
            me.user = QString::fromLocal8Bit(pw->pw_name);
#endif
    me.host = QSysInfo::machineHostName();
    me.pid = QCoreApplication::applicationPid();
    me.since = QDateTime::currentDateTime();
    return me;
}

QString TJournalLock::BusyText(const TLockOwner &owner)
{
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    return QStringLiteral("Журнал открыт пользователем %1 на компьютере %2 с %3.")
        .arg(owner.user.isEmpty() ? QStringLiteral("(неизвестно)") : owner.user,
             owner.host.isEmpty() ? QStringLiteral("(неизвестно)") : owner.host,
             owner.since.isValid() ? ru.toString(owner.since, QStringLiteral("dd.MM.yyyy HH:mm"))
                                   : QStringLiteral("(время неизвестно)"));
}

bool TJournalLock::write(const QString &lockPath, bool replace)
{
    TLockOwner me = Me();
    // The separators are taken out of the names, otherwise ReadOwner would split them into extra
    // fields and take the wrong ones for time and process.
    auto clean = [](QString s) { return s.remove(QLatin1Char(',')).remove(QLatin1Char(';')).remove(QLatin1Char('\n')); };
    const QByteArray text = QStringLiteral(",%1,%2,%3,%4;\n")
                                .arg(clean(me.user), clean(me.host),
                                     me.since.toString(QStringLiteral("dd.MM.yyyy HH:mm")))
                                .arg(me.pid)
                                .toUtf8();
    if (replace) {
        // Replaces the old lock through a temporary file renamed on commit, so a reader does not
        // meet a half-written line.
        QSaveFile f(lockPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit())
            return false;
    } else {
        // Created only if absent, so two runs starting together cannot both think it theirs.
        QFile f(lockPath);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(text) != text.size())
            return false;
    }
    m_written = text;
    return true;
}

bool TJournalLock::Acquire(const QString &journalPath, bool force, TLockOwner *holder,
                           const std::function<bool(qint64)> &isRunning)
{
    // Drops our earlier lock first; asking again for the same journal would otherwise find this
    // very process alive and be refused.
    Release();
    const QString lockPath = LockPath(journalPath);
    bool ok = write(lockPath, false);
    if (!ok && QFileInfo::exists(lockPath)) {
        TLockOwner owner;
        const bool readable = ReadOwner(journalPath, owner);
        if (!readable || force || IsStale(owner, QDateTime::currentDateTime(), isRunning)) {
            ok = write(lockPath, true);
        } else if (holder) {
            *holder = owner;
        }
    } else if (!ok) {
        // A folder we cannot write to: nobody else can leave a lock there either.
        return true;
    }
    if (ok)
        m_journalPath = journalPath;
    return ok;
}

void TJournalLock::Release()
{
    if (m_journalPath.isEmpty())
        return;
    const QString lockPath = LockPath(m_journalPath);
    QFile f(lockPath);
    // Compared byte for byte with what write stored, so the text must not be trimmed or normalised
    // on either side.
    if (f.open(QIODevice::ReadOnly) && f.read(4096) == m_written) {
        f.close();
        QFile::remove(lockPath);
    }
    m_journalPath.clear();
    m_written.clear();
}
