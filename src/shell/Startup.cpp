#include "shell/Startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Startup {

QRect RestoreBounds(const TSettings &settings, const QRect &designed)
{
    int values[4] = {designed.left(), designed.top(), designed.width(), designed.height()};
    const char *const keys[4] = {"MainFormLeft", "MainFormTop", "MainFormWidth", "MainFormHeight"};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int v = settings.Value(QLatin1String(keys[i])).trimmed().toInt(&ok);
        if (!ok)
            break;
        values[i] = v;
    }
    return QRect(values[0], values[1], values[2], values[3]);
}

void StoreBounds(TSettings &settings, const QRect &bounds)
{
    settings.SetValue(QStringLiteral("MainFormLeft"), QString::number(bounds.left()));
    settings.SetValue(QStringLiteral("MainFormTop"), QString::number(bounds.top()));
    settings.SetValue(QStringLiteral("MainFormWidth"), QString::number(bounds.width()));
    settings.SetValue(QStringLiteral("MainFormHeight"), QString::number(bounds.height()));
}

QString JournalPathFromArguments(const QStringList &arguments, const QString &currentFolder)
{
    if (arguments.isEmpty())
        return QString();
    const QString path = arguments.first();
    // A folder part in either spelling of the separator.
    if (path.contains(QLatin1Char('/')) || path.contains(QLatin1Char('\\')) || path.contains(QLatin1Char(':')))
        return path;
    QString folder = QDir::fromNativeSeparators(currentFolder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + path;
}

void CopyMissingShippedFiles(const QString &applicationFolder, const QString &userDataFolder)
{
    const QDir from(applicationFolder);
    const QDir to(userDataFolder);
    if (from.canonicalPath().isEmpty() || from.canonicalPath() == to.canonicalPath())
        return;
    for (const char *sub : {"Blanks", "Blanks/Defaults", "Templates"}) {
        const QDir source(from.filePath(QLatin1String(sub)));
        if (!source.exists())
            continue;
        const QString target = to.filePath(QLatin1String(sub));
        const QStringList files = source.entryList(QDir::Files);
        if (!files.isEmpty() && !QDir().mkpath(target))
            continue;
        for (const QString &file : files) {
            const QString destination = target + QLatin1Char('/') + file;
            // A read-only installation must not give read-only working copies.
            if (!QFileInfo::exists(destination) && QFile::copy(source.filePath(file), destination))
                QFile::setPermissions(destination, QFile::permissions(destination) | QFileDevice::WriteOwner);
        }
    }
}

} // namespace Startup
