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
};

namespace Recovery {

QString SidePath(const QString &copyPath);
// Written when a working copy is made or changes journal; failures are silent (the work goes
// on, only the recovery would be lost).
void WriteSide(const QString &copyPath, const QString &journalPath);
void RemoveSide(const QString &copyPath);

bool ProcessRunning(qint64 pid);

// Copies in the folder whose process no longer runs, oldest first. Copies older than 30 days
// are removed on the way without being offered.
QList<TLeftoverCopy> FindLeftovers(const QString &tempFolder, const QDateTime &now = QDateTime::currentDateTime(),
                                   const std::function<bool(qint64)> &isRunning = ProcessRunning);
// Removes the copy, its side file and what SQLite keeps beside it.
void Discard(const TLeftoverCopy &copy);
QString QuestionText(const TLeftoverCopy &copy);

// Offers the leftovers in the journal's temporary folder back, oldest first: "Восстановить"
// makes one the journal's working copy (after the open journal's own save question) and ends
// the offer, "Удалить" removes it, "Позже" keeps it for the next start. True when one was taken.
bool OfferLeftovers(TJournal &journal, IPrompt &prompt);

} // namespace Recovery
