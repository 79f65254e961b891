#pragma once

#include <QProcessEnvironment>
#include <QString>

// Folders of the installation. Every returned folder ends with '/'.
namespace AppPaths {

// The folder of the shipped files (help, sql.ini, template.db3, blanks, declension rules): the
// program's own folder in a portable copy, ../share/ostrel beside an installed bin/ostrel.
// Tests may point it elsewhere.
QString ApplicationFolder();
void SetApplicationFolder(const QString &folder);
// The shipped files' folder for a program file in programFolder: programFolder itself when it
// holds them, else ../share/ostrel when that does, else programFolder.
QString SharedFilesFolder(const QString &programFolder);

// A portable copy keeps its settings and data beside the program: its folder is writable and is
// not an installation's share/ostrel.
bool IsPortable();

struct TUserPaths
{
    QString settingsFile;   // lumo.ini
    QString userDataFolder; // Blanks, Templates, Backups
};
// The choice itself. Settings: the application folder when portable, else
// $XDG_CONFIG_HOME/ostrel (default ~/.config/ostrel). User data: OSTREL_USER_DATA_PATH, else the
// administrator's UserDataPath, else the application folder when portable, else
// $XDG_DATA_HOME/ostrel (default ~/.local/share/ostrel). A relative XDG value is ignored, as the
// freedesktop base-directory rules require.
TUserPaths ChooseUserPaths(const QString &applicationFolder, bool portable, const QString &adminUserDataPath,
                           const QProcessEnvironment &env);

// The same for this process: its environment and the system-wide setting UserDataPath
// (Veskor/Ostrel). Read anew on every call.
QString SettingsFile();
QString UserDataFolder();

QString WithSlash(const QString &folder);

} // namespace AppPaths
