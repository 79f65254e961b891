#include "common/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace {
QString &applicationFolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

namespace AppPaths {

QString WithSlash(const QString &folder)
{
    QString f = QDir::fromNativeSeparators(folder);
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

QString ApplicationFolder()
{
    if (!applicationFolderOverride().isEmpty())
        return applicationFolderOverride();
    return WithSlash(QCoreApplication::applicationDirPath());
}

void SetApplicationFolder(const QString &folder) { applicationFolderOverride() = WithSlash(folder); }

QString UserDataFolder()
{
    const QString env = qEnvironmentVariable("OSTREL_USER_DATA_PATH");
    if (!env.isEmpty())
        return WithSlash(env);
    const QSettings registry(QSettings::SystemScope, QStringLiteral("Veskor"), QStringLiteral("Ostrel"));
    const QString value = registry.value(QStringLiteral("UserDataPath")).toString();
    if (!value.isEmpty())
        return WithSlash(value);
    return ApplicationFolder();
}

} // namespace AppPaths
