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
    constexpr int Far = 1 << 20;
    return QRect(qBound(-Far, values[0], Far), qBound(-Far, values[1], Far), qBound(0, values[2], Far),
                 qBound(0, values[3], Far));
}

QRect FitOnScreens(const QRect &bounds, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return bounds;
    QRect screen = screens.first();
    qint64 best = 0;
    for (const QRect &s : screens) {
        const QRect common = s.intersected(bounds);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > best) {
            best = area;
            screen = s;
        }
    }
    constexpr int MinWidth = 400, MinHeight = 250;
    const int width = qBound(qMin(MinWidth, screen.width()), bounds.width(), screen.width());
    const int height = qBound(qMin(MinHeight, screen.height()), bounds.height(), screen.height());
    const int left = qBound(screen.left(), bounds.left(), screen.left() + screen.width() - width);
    const int top = qBound(screen.top(), bounds.top(), screen.top() + screen.height() - height);
    return QRect(left, top, width, height);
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
