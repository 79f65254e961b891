/*
 * Finds working copies that an ended process left in the temporary folder, discards unchanged or
 * old ones and lets the user restore or delete the others. The JSON side file ties a copy to its
 * journal: WriteSide records it, and FindLeftovers starts from side files, so a copy without one
 * is not found. OfferLeftovers drives the pass: Describe flags and orders the copies, the window
 * returns an index into that order, and a deletion starts a fresh scan.
 */
#include "journal/Recovery.h"

#include "common/LumoError.h"
#include "common/Prompt.h"
#include "journal/Journal.h"
#include "journal/JournalFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <signal.h>
#endif

namespace Recovery {

namespace {
constexpr int KeepDays = 30;
const QLatin1String SideSuffix(".journal");
// A copy that still equals its journal holds no work to recover.
bool sameContent(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    // Different sizes settle the question without reading; otherwise blocks of 1 << 20 = 1048576
    // bytes keep a large journal out of memory.
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd())
        if (fa.read(1 << 20) != fb.read(1 << 20))
            return false;
    return true;
}

} // namespace

QString SidePath(const QString &copyPath)
{
    return copyPath + SideSuffix;
}

void WriteSide(const QString &copyPath, const QString &journalPath, const QString &journalStamp, qint64 cleanCounter)
{
    const QJsonObject side{{QStringLiteral("journal"), journalPath},
                           {QStringLiteral("pid"), QCoreApplication::applicationPid()},
                           {QStringLiteral("opened"), QDateTime::currentDateTime().toString(Qt::ISODate)},
                           {QStringLiteral("stamp"), journalStamp},
                           {QStringLiteral("clean"), double(cleanCounter)}};
    // QSaveFile replaces the target only at commit(), so an interrupted write leaves the previous
    // side file whole.
    QSaveFile f(SidePath(copyPath));
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QJsonDocument(side).toJson());
        f.commit();
    }
}

void RemoveSide(const QString &copyPath)
{
    QFile::remove(SidePath(copyPath));
}

bool ProcessRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    if (pid == QCoreApplication::applicationPid())
        return true;
#ifdef Q_OS_UNIX
    // Signal 0 delivers nothing and only asks whether the process exists. EPERM means it exists
    // but may not be signalled, so it still counts as running.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#else
    return true; // without a way to ask, never take another run's copy
#endif
}

void Discard(const TLeftoverCopy &copy)
{
    // The empty suffix is the copy itself. The side file goes last, since FindLeftovers reaches a
    // copy only through it.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(copy.copyPath + QLatin1String(suffix));
    RemoveSide(copy.copyPath);
}

QList<TLeftoverCopy> FindLeftovers(const QString &tempFolder, const QDateTime &now,
                                   const std::function<bool(qint64)> &isRunning)
{
    QList<TLeftoverCopy> found;
    const QDir dir(tempFolder);
    const QFileInfoList sides =
        dir.entryInfoList({QStringLiteral("*.tmp") + SideSuffix}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo &side : sides) {
        if (side.size() > 64 * 1024)
            continue; // not one of ours
        QFile f(side.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Text that does not parse gives an empty object, not an error: no journal path, pid 0,
        // counter -1. The copy is then treated like one of a journal never saved.
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        TLeftoverCopy copy;
        copy.copyPath = side.filePath().chopped(SideSuffix.size());
        copy.journalPath = o.value(QStringLiteral("journal")).toString();
        copy.pid = qint64(o.value(QStringLiteral("pid")).toDouble());
        copy.opened = QDateTime::fromString(o.value(QStringLiteral("opened")).toString(), Qt::ISODate);
        copy.journalStamp = o.value(QStringLiteral("stamp")).toString();
        copy.cleanCounter = qint64(o.value(QStringLiteral("clean")).toDouble(-1));
        if (!copy.opened.isValid())
            copy.opened = side.lastModified();
        if (isRunning(copy.pid))
            continue;
        if (!QFileInfo(copy.copyPath).isFile()) {
            RemoveSide(copy.copyPath);
            continue;
        }
        // The later time counts, so a copy opened long ago but written recently is kept. One
        // touched 30 days ago stays, one touched 31 days ago is discarded.
        const QDateTime touched = qMax(copy.opened, QFileInfo(copy.copyPath).lastModified());
        // The copy's change counter moves with every write: unmoved, nothing was done in it.
        const bool unchanged = !copy.journalPath.isEmpty() && !QFileInfo::exists(copy.copyPath + QStringLiteral("-wal"))
            && (copy.cleanCounter >= 0 ? JournalFile::ChangeCounter(copy.copyPath) == copy.cleanCounter
                                       : sameContent(copy.copyPath, copy.journalPath));
        // A "-wal" file may hold changes the main file does not show yet, so its presence alone
        // rules out "unchanged". Without a recorded counter (-1) the two files are compared byte
        // by byte.
        if (unchanged || touched.daysTo(now) > KeepDays) {
            Discard(copy);
            continue;
        }
        found << copy;
    }
    return found;
}

void Describe(QList<TLeftoverCopy> &copies, qint64 roomLimit)
{
    qint64 total = 0;
    for (TLeftoverCopy &c : copies) {
        const QFileInfo fi(c.copyPath);
        c.lastChange = fi.lastModified();
        c.size = fi.size();
        for (const char *suffix : {"-wal", "-journal"}) {
            const QFileInfo side(c.copyPath + QLatin1String(suffix));
            if (side.isFile()) {
                c.size += side.size();
                c.lastChange = qMax(c.lastChange, side.lastModified());
            }
        }
        total += c.size;
        c.graduates = JournalFile::GraduateCount(c.copyPath);
        const QFileInfo journal(c.journalPath);
        c.older = !c.journalPath.isEmpty() && journal.isFile() && journal.lastModified() > c.lastChange;
        c.excess = false;
    }
    // Newest first; per journal, all but the newest three are in excess, all but the newest one
    // when together they take more room than the limit.
    std::stable_sort(copies.begin(), copies.end(),
                     [](const TLeftoverCopy &a, const TLeftoverCopy &b) { return a.lastChange > b.lastChange; });
    QHash<QString, int> seen;
    for (TLeftoverCopy &c : copies) {
        // Without a path there is no journal to group by, so such a copy is never in excess.
        if (c.journalPath.isEmpty())
            continue;
        // With five copies of one journal n runs from 1 to 5: copies 4 and 5 are in excess, or 2
        // to 5 once total is above roomLimit. The total spans all journals, so large copies of one
        // tighten the count for the others.
        const int n = ++seen[c.journalPath];
        c.excess = n > (total > roomLimit ? 1 : KeepPerJournal);
    }
    std::stable_sort(copies.begin(), copies.end(), [](const TLeftoverCopy &a, const TLeftoverCopy &b) {
        // Excess is tested before older, so a copy with both flags ranks 0. The stable sort keeps
        // newest first within a rank.
        auto rank = [](const TLeftoverCopy &c) { return c.excess ? 0 : c.older ? 1 : 2; };
        return rank(a) < rank(b);
    });
}

QString NoteText(const TLeftoverCopy &copy)
{
    if (copy.excess)
        return QStringLiteral("лишняя копия: есть более новые копии этого журнала");
    if (copy.older)
        return QStringLiteral("журнал сохранён позже — восстановление вернёт более старое состояние");
    return QString();
}

bool OfferLeftovers(TJournal &journal, IPrompt &prompt, const TRecoveryWindow &window)
{
    for (;;) {
        QList<TLeftoverCopy> copies = FindLeftovers(journal.TempFolder());
        if (copies.isEmpty())
            return false;
        Describe(copies);
        const TRecoveryChoice choice = window(copies);
        if (choice.action == TRecoveryChoice::Later || choice.index < 0 || choice.index >= copies.size())
            return false;
        const TLeftoverCopy &copy = copies[choice.index];
        if (choice.action == TRecoveryChoice::Delete) {
            Discard(copy);
            continue;
        }
        // A false answer ends the offer before the leftover is touched, so a later scan can find
        // it again.
        if (journal.IsOpen() && !journal.SavePrompt(true))
            return false;
        try {
            journal.RecoverWorkingCopy(copy);
        } catch (const ELumoError &e) {
            prompt.Error(QStringLiteral("Не удалось восстановить работу с журналом: %1").arg(e.message()));
            return false;
        }
        return true;
    }
}

} // namespace Recovery
