#pragma once

#include <QString>

// Folders of the installation. Every returned folder ends with '/'.
namespace AppPaths {

// The folder of the program file; tests may point it elsewhere.
QString ApplicationFolder();
void SetApplicationFolder(const QString &folder);

// OSTREL_USER_DATA_PATH, else the system-wide setting UserDataPath (Veskor/Ostrel), else the
// application folder. Read anew on every call.
QString UserDataFolder();

QString WithSlash(const QString &folder);

} // namespace AppPaths
