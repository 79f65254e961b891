#pragma once

#include <QString>

// The country of a three-digit classifier code ("643" → "Российская Федерация"); empty for a code
// that names none.
QString CountryName(const QString &code);
