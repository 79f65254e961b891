#pragma once

#include <QList>
#include <QString>

// The printed documents: the command that prints each, the base name of its template file in
// "Blanks/" of the user data folder, and the name the command line knows it by.
struct TPrintDocument
{
    QString action;       // "attestat"
    QString baseName;     // "Титул аттестата"
    QString batchName;    // "title"
    bool perGraduate;     // one run per graduate; otherwise one run over the whole list
};

const QList<TPrintDocument> &PrintDocuments();
// nullptr when there is no such document.
const TPrintDocument *DocumentByAction(const QString &action);
const TPrintDocument *DocumentByBatchName(const QString &batchName);

// The corrector's template; it is no print command's document.
QString CorrectorBaseName();

// User data folder + "Blanks/" + base name + ".fr3": the copy printing reads.
QString WorkingCopyPath(const QString &baseName);
// User data folder + "Blanks/Defaults/" + base name + ".fr3": the copy a layout is restored from.
QString FactoryCopyPath(const QString &baseName);
QString MissingFileMessage(const QString &path);
