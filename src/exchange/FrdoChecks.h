#pragma once

#include "printing/PrintChecks.h"

class TFrdoProfile;

// What the register would refuse or take wrongly from one graduate: empty or malformed
// mandatory fields, a wrong СНИЛС, Latin letters or digits in a name, a sex that contradicts the
// patronymic, an age under 14 or over 100, a duplicate without its original's data.
QList<TPrintFinding> CheckFrdoGraduate(const TStudent &graduate, int klass, const TFrdoProfile &profile);

// The same for the given list rows (from 1); the list query's record is left where it was.
QList<TPrintFinding> CheckFrdoRows(TLumoZQuery &listQuery, const TGraduateStore &store, const QList<int> &rows,
                                   const TFrdoProfile &profile, const QString &journalTemplate);
