#include "shell/Startup.h"

#include <QDir>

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

} // namespace Startup
