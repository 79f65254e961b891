/*
 * Works out where the shipped files, the settings file and the user's data live. ApplicationFolder
 * finds the shipped files, IsPortable judges that folder, and ChooseUserPaths turns both, with the
 * environment and the administrator's setting, into the two user paths. SettingsFile and
 * UserDataFolder pass it the values of the running process. The override folder is shared state
 * and wins over the detected folder while it is not empty.
 */
#include "common/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
QString &applicationFolderOverride()
{
    static QString folder;
    return folder;
}

// Relative to the program's folder: /usr/bin gives /usr/share/ostrel once cleaned. IsPortable
// knows an installation by this ending, so the two must change together.
const char InstalledShare[] = "../share/ostrel";

// An XDG base folder: the variable when it holds an absolute path, else HOME's default.
QString xdgFolder(const QProcessEnvironment &env, const QString &variable, const QString &homeDefault)
{
    const QString value = env.value(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return AppPaths::WithSlash(value);
    QString home = env.value(QStringLiteral("HOME"));
    if (home.isEmpty())
        home = QDir::homePath();
    // homeDefault must end with '/', because callers append "ostrel/" straight to the result:
    // HOME=/home/u with ".config/" gives /home/u/.config/.
    return AppPaths::WithSlash(home) + homeDefault;
}

QString adminUserDataPath()
{
    // An absent value reads as an empty string, which ChooseUserPaths takes as no setting.
    const QSettings registry(QSettings::SystemScope, QStringLiteral("Veskor"), QStringLiteral("Ostrel"));
    return registry.value(QStringLiteral("UserDataPath")).toString();
}
} // namespace

namespace AppPaths {

QString WithSlash(const QString &folder)
{
    QString f = QDir::fromNativeSeparators(folder);
    // An empty folder stays empty. With a slash added it would mean the root, and
    // SetApplicationFolder could not clear the override.
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

QString SharedFilesFolder(const QString &programFolder)
{
    // sql.ini is shipped with every copy and is found nowhere else.
    const QDir program(programFolder);
    const QString share = QDir::cleanPath(program.filePath(QLatin1String(InstalledShare)));
    if (!program.exists(QStringLiteral("sql.ini")) && QFileInfo::exists(share + QStringLiteral("/sql.ini")))
        return WithSlash(share);
    return WithSlash(programFolder);
}

QString ApplicationFolder()
{
    if (!applicationFolderOverride().isEmpty())
        return applicationFolderOverride();
    // Detected once, on the first call without an override, and then kept. The QCoreApplication
    // must exist by that time.
    static const QString shared = SharedFilesFolder(QCoreApplication::applicationDirPath());
    return shared;
}

void SetApplicationFolder(const QString &folder) { applicationFolderOverride() = WithSlash(folder); }

bool IsPortable()
{
    const QString folder = ApplicationFolder();
    // Even root's writable /usr stays the package's.
    return !folder.endsWith(QLatin1String("/share/ostrel/")) && QFileInfo(folder).isWritable();
}

TUserPaths ChooseUserPaths(const QString &applicationFolder, bool portable, const QString &adminUserDataPath,
                           const QProcessEnvironment &env)
{
    TUserPaths paths;
    paths.settingsFile = (portable ? WithSlash(applicationFolder)
                                   : xdgFolder(env, QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral(".config/"))
                                         + QStringLiteral("ostrel/"))
                         + QStringLiteral("lumo.ini");
    // The first source that is not empty wins, so the variable moves the data of a portable copy
    // too, while its settings stay beside the program.
    const QString variable = env.value(QStringLiteral("OSTREL_USER_DATA_PATH"));
    if (!variable.isEmpty())
        paths.userDataFolder = WithSlash(variable);
    else if (!adminUserDataPath.isEmpty())
        paths.userDataFolder = WithSlash(adminUserDataPath);
    else if (portable)
        paths.userDataFolder = WithSlash(applicationFolder);
    else
        paths.userDataFolder = xdgFolder(env, QStringLiteral("XDG_DATA_HOME"), QStringLiteral(".local/share/"))
                               + QStringLiteral("ostrel/");
    return paths;
}

QString SettingsFile()
{
    // The administrator's setting does not move the settings file: not read for it.
    return ChooseUserPaths(ApplicationFolder(), IsPortable(), QString(), QProcessEnvironment::systemEnvironment())
        .settingsFile;
}

QString UserDataFolder()
{
    return ChooseUserPaths(ApplicationFolder(), IsPortable(), adminUserDataPath(),
                           QProcessEnvironment::systemEnvironment())
        .userDataFolder;
}

} // namespace AppPaths
