#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class IPrompt;
class TJournal;

// Working copies left behind by a run that ended without closing its journal (a crash, a
// kill, a power cut). Each copy has a side file "<copy>.journal" that names the journal, the
// process that worked on it and when it was opened.
struct TLeftoverCopy
{
    QString copyPath;
    QString journalPath; // empty for a new journal never saved
    qint64 pid = 0;
    QDateTime opened;
    QString journalStamp;   // the journal file as this copy last matched it (JournalFile::TStamp)
    qint64 cleanCounter = -1; // the copy's change counter when it last matched its journal

    // Filled for the recovery list.
    QDateTime lastChange;   // when the copy was last written
    qint64 size = 0;        // bytes, its SQLite side files included
    qint64 graduates = -1;  // -1: unreadable
    bool older = false;     // the journal was saved after this copy's last change
    bool excess = false;    // beyond the newest three of its journal, or the copies take too much room
    // What the list proposes: Удалить for older and excess copies.
    bool DeleteByDefault() const { return older || excess; }
};

// What the user chose in the recovery list.
struct TRecoveryChoice
{
    enum Action { Restore, Delete, Later };
    Action action = Later;
    int index = -1; // into the list shown
};
// The window that shows the list and returns one choice; headless callers pass a function.
using TRecoveryWindow = std::function<TRecoveryChoice(const QList<TLeftoverCopy> &)>;

namespace Recovery {

QString SidePath(const QString &copyPath);
// Written when a working copy is made or changes journal; failures are silent (the work goes
// on, only the recovery would be lost).
void WriteSide(const QString &copyPath, const QString &journalPath, const QString &journalStamp = QString(),
               qint64 cleanCounter = -1);
void RemoveSide(const QString &copyPath);

bool ProcessRunning(qint64 pid);

// Copies in the folder whose process no longer runs, oldest first. Copies older than 30 days
// are removed on the way without being offered.
QList<TLeftoverCopy> FindLeftovers(const QString &tempFolder, const QDateTime &now = QDateTime::currentDateTime(),
                                   const std::function<bool(qint64)> &isRunning = ProcessRunning);
// Fills the list's columns and flags, and orders the copies: those proposed for deletion
// first (excess, then older), then the rest, newest first.
void Describe(QList<TLeftoverCopy> &copies, qint64 roomLimit = qint64(2) << 30);
constexpr int KeepPerJournal = 3;
// The note beside a copy in the list; empty for a copy that holds the latest work.
QString NoteText(const TLeftoverCopy &copy);
// Removes the copy, its side file and what SQLite keeps beside it.
void Discard(const TLeftoverCopy &copy);

// Shows the leftovers in the journal's temporary folder in one list until the user is done:
// "Восстановить" makes one the journal's working copy, unsaved (after the open journal's own
// save question), and ends the offer; "Удалить" removes one; "Позже" keeps the rest for the
// next start. True when one was taken.
bool OfferLeftovers(TJournal &journal, IPrompt &prompt, const TRecoveryWindow &window);

} // namespace Recovery
