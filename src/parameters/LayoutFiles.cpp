#include "parameters/LayoutFiles.h"

#include "report/engine/FrReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace LayoutFiles {

bool CopyFile(const QString &from, const QString &to, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("Не удалось скопировать файл \"%1\" в \"%2\": %3")
                         .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to), why);
        return false;
    };
    QFile source(from);
    if (!source.exists())
        return fail(QStringLiteral("исходный файл не найден"));
    if (!source.open(QIODevice::ReadOnly))
        return fail(source.errorString());
    const QByteArray data = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return fail(source.errorString());
    if (QFileInfo(to).isDir())
        return fail(QStringLiteral("на этом месте папка"));
    if (!QFileInfo(to).absoluteDir().exists())
        return fail(QStringLiteral("папка \"%1\" не существует").arg(QDir::toNativeSeparators(QFileInfo(to).absolutePath())));
    // Written beside the target and renamed over it, so a failed copy keeps the old file whole.
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return fail(target.errorString());
    if (target.write(data) != data.size())
        return fail(target.errorString());
    if (!target.commit())
        return fail(target.errorString());
    return true;
}

bool IsTemplate(const QString &path, QString *error)
{
    fr::FrReport report;
    if (!report.load(path)) {
        if (error)
            *error = QFileInfo::exists(path)
                ? QStringLiteral("Файл \"%1\" не является макетом: %2").arg(QDir::toNativeSeparators(path), report.errorString())
                : QStringLiteral("Файл \"%1\" не найден").arg(QDir::toNativeSeparators(path));
        return false;
    }
    if (!report.firstPage()) {
        if (error)
            *error = QStringLiteral("В файле \"%1\" нет ни одной страницы макета").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

} // namespace LayoutFiles
