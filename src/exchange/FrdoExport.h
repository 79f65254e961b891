#pragma once

#include "exchange/FrdoProfile.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TGraduateStore;
class TLumoZQuery;
class TStudent;

// The class a graduate finished, 9 or 11: the leading number of the card's «Класс», else of the
// journal's template name («9 класс»); 0 when neither tells.
int FrdoClassOf(const TStudent &graduate, const QString &journalTemplate);

// Surname, name and the rest as the patronymic ("Керим оглы"); a single word is the surname.
struct TFrdoName
{
    QString surname, name, patronymic;
};
TFrdoName FrdoNameParts(const QString &fullName);

// The profile's fields for one graduate, by name.
QHash<QString, QString> FrdoValues(const TFrdoProfile &profile, const TStudent &graduate, int klass);
// One row of the sheet: each column's value with its fields filled in.
QStringList FrdoRow(const TFrdoProfile &profile, const QHash<QString, QString> &values);

// Writes the sheet with the profile's titles as its first row and every cell a text cell, to a
// file beside the target renamed over it at the end. Empty on success, else why not (in Russian).
QString WriteFrdoWorkbook(const QString &path, const TFrdoProfile &profile, const QList<QStringList> &rows);

// The rows of the given list rows (from 1) in that order, each graduate loaded through the store;
// the list query's record is left where it was. progress(done) is called after each graduate.
QList<QStringList> FrdoRows(TLumoZQuery &listQuery, const TGraduateStore &store, const QList<int> &rows,
                            const TFrdoProfile &profile, const QString &journalTemplate,
                            const std::function<void(int)> &progress = {});
