#include "templates/TemplateFolder.h"

#include "common/AppPaths.h"
#include "common/LumoError.h"

#include <QDir>
#include <QFileInfo>

QStringList ListTemplateNames(const QString &templateFolder)
{
    QString folder = QDir::fromNativeSeparators(templateFolder);
    if (QDir::isRelativePath(folder))
        folder = AppPaths::ApplicationFolder() + folder;
    const QDir dir(folder);
    if (!dir.exists() || !QFileInfo(folder).isReadable())
        throw ELumoError(QStringLiteral("Папка шаблонов «%1» не найдена").arg(QDir::toNativeSeparators(folder)));
    QStringList names;
    for (const QFileInfo &fi : dir.entryInfoList({QStringLiteral("*.dtmpl")}, QDir::Files, QDir::Unsorted))
        names << fi.completeBaseName();
    return names;
}
