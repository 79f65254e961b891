#pragma once

#include <QString>

// The insurance number of a person (СНИЛС): eleven digits, the last two a control number.
namespace Snils {

// The digits of the text, separators dropped; empty when anything but digits, blanks and
// hyphens is in it.
QString Digits(const QString &text);
// "000-000-000 00" for eleven digits; other texts unchanged.
QString Formatted(const QString &text);
// The control number of the first nine digits.
int ControlNumber(const QString &nineDigits);
// Empty when the text is a whole number with the right control number, else why not (in Russian).
// Numbers up to 001-001-998 were issued before the control number existed and pass unchecked.
QString Problem(const QString &text);

} // namespace Snils
