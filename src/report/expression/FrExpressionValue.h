#pragma once

#include "report/expression/FrExpressionFormat.h"

#include <QVariant>

// Value rules shared by expressions, scripts and the text scanner. Values are QVariant: string,
// int/qlonglong, double, bool, QDate/QDateTime, FrObjectRef or null (an empty field, an unknown name).
namespace fr {

bool frIsNumber(const QVariant &v);      // int, qlonglong, double (not bool)
bool frIsInteger(const QVariant &v);
bool frIsDate(const QVariant &v);        // QDate or QDateTime

// Text as Delphi's variant conversion gives it: null → "", floats with 15 significant digits,
// booleans "True"/"False", dates in the short date form (with the time when there is one).
QString frToText(const QVariant &v, const FrFormatSettings &fs = FrFormatSettings::current());
// Number: null and '' → 0, booleans 1/0, dates as days since 1899-12-30, text with either
// decimal separator; ok=false for text that is not a number.
double frToDouble(const QVariant &v, bool *ok = nullptr);
qlonglong frToInteger(const QVariant &v, bool *ok = nullptr);
bool frToBool(const QVariant &v);

// Delphi date-time (days since 1899-12-30, time as the fraction) and back.
double frDateToDouble(const QDateTime &dt);
QDateTime frDoubleToDate(double days);

} // namespace fr
