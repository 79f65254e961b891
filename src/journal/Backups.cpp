#include "journal/Backups.h"

#include "common/LumoError.h"
#include "journal/JournalFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace Backups {

namespace {

QRegularExpression namePattern(const QString &journalPath)
{
    return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(QFileInfo(journalPath).completeBaseName())
                              + QStringLiteral("-(\\d{8}-\\d{6})(?:-(\\d+))?\\.db3$"));
}

// Copies source to target through a scratch file beside target, renamed at the end.
void copyAtomically(const QString &source, const QString &target)
{
    const QFileInfo fi(target);
    const QString scratch = fi.absoluteDir().filePath(QStringLiteral(".") + fi.fileName() + QStringLiteral(".part"));
    try {
        JournalFile::Copy(source, scratch);
    } catch (...) {
        QFile::remove(scratch);
        throw;
    }
    QFile::remove(target);
    if (!QFile::rename(scratch, target)) {
        QFile::remove(scratch);
        throw ELumoError(QStringLiteral("Не удалось записать файл «%1».").arg(QDir::toNativeSeparators(target)));
    }
}

} // namespace

QList<TBackup> List(const QString &folder, const QString &journalPath)
{
    QList<TBackup> found;
    const QRegularExpression pattern = namePattern(journalPath);
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.db3")}, QDir::Files, QDir::Name);
    for (const QFileInfo &fi : files) {
        const QRegularExpressionMatch m = pattern.match(fi.fileName());
        if (!m.hasMatch())
            continue;
        TBackup b;
        b.path = fi.filePath();
        b.made = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
        if (!b.made.isValid())
            continue;
        b.size = fi.size();
        b.sequence = m.captured(2).toInt(); // several saves within one second
        found << b;
    }
    std::stable_sort(found.begin(), found.end(), [](const TBackup &a, const TBackup &b) {
        return a.made != b.made ? a.made > b.made : a.sequence > b.sequence;
    });
    return found;
}

QString Make(const QString &folder, const QString &journalPath, const QDateTime &now)
{
    if (!QDir().mkpath(folder))
        throw ELumoError(QStringLiteral("Не удалось создать папку резервных копий «%1».").arg(QDir::toNativeSeparators(folder)));
    const QString stem = QDir(folder).filePath(QFileInfo(journalPath).completeBaseName() + QLatin1Char('-')
                                               + now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString target = stem + QStringLiteral(".db3");
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = stem + QStringLiteral("-%1.db3").arg(n);
    copyAtomically(journalPath, target);
    Rotate(folder, journalPath, now);
    return target;
}

void Rotate(const QString &folder, const QString &journalPath, const QDateTime &now)
{
    const QList<TBackup> all = List(folder, journalPath);
    QSet<QDate> daysKept;
    for (int i = 0; i < all.size(); ++i) {
        const QDate day = all[i].made.date();
        bool keep = i < KeepLatest;
        if (!daysKept.contains(day) && day.daysTo(now.date()) <= KeepDays) {
            daysKept.insert(day);
            keep = true;
        }
        if (!keep)
            QFile::remove(all[i].path);
    }
}

void Restore(const QString &backupPath, const QString &target)
{
    copyAtomically(backupPath, target);
}

} // namespace Backups
