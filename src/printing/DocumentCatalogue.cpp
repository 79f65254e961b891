/*
 * Ties print commands and command-line names to template files and builds the paths of those
 * files. One fixed table answers both lookups by a linear search, and the path functions turn a
 * row's base name into its working or factory copy. Nothing here checks that a file exists.
 */
#include "printing/DocumentCatalogue.h"
#include "common/ActionNames.h"

#include "common/AppPaths.h"

const QList<TPrintDocument> &PrintDocuments()
{
    // Built on the first call and kept until the program ends, so the pointers the lookups hand
    // out stay valid and callers do not free them.
    static const QList<TPrintDocument> documents = {
        {Actions::Action27, QStringLiteral("Книга учета и записи выданных аттестатов"), QStringLiteral("register"), false},
        {Actions::attestat, QStringLiteral("Титул аттестата"), QStringLiteral("title"), true},
        {Actions::attestat_obr, QStringLiteral("Приложение к аттестату лицевая сторона"), QStringLiteral("attachment-front"), true},
        {Actions::attestat_pril, QStringLiteral("Приложение к аттестату обратная сторона"), QStringLiteral("attachment-back"), true},
        {Actions::Action1, QStringLiteral("Справка об обучении в образовательном учреждении"), QStringLiteral("study-certificate"), true},
        {Actions::students_list, QStringLiteral("Список выпускников"), QStringLiteral("list"), false},
        {Actions::Action22, QStringLiteral("Контрольный черновик"), QStringLiteral("draft"), true},
    };
    return documents;
}

const TPrintDocument *DocumentByAction(const QString &action)
{
    // A reference is needed here: the address of a copy would dangle once the loop ends.
    for (const TPrintDocument &d : PrintDocuments())
        if (d.action == action)
            return &d;
    return nullptr;
}

const TPrintDocument *DocumentByBatchName(const QString &batchName)
{
    for (const TPrintDocument &d : PrintDocuments())
        if (d.batchName == batchName)
            return &d;
    return nullptr;
}

QString CorrectorBaseName() { return QStringLiteral("Корректор"); }

QString WorkingCopyPath(const QString &baseName)
{
    // The parts are joined without a separator, so UserDataFolder() has to end with a slash.
    return AppPaths::UserDataFolder() + QStringLiteral("Blanks/") + baseName + QStringLiteral(".fr3");
}

QString FactoryCopyPath(const QString &baseName)
{
    return AppPaths::UserDataFolder() + QStringLiteral("Blanks/Defaults/") + baseName + QStringLiteral(".fr3");
}

QString MissingFileMessage(const QString &path)
{
    return QStringLiteral("Файл \"%1\" не найден, переустановите приложение").arg(path);
}
