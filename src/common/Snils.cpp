/*
 * Checks and formats an insurance number typed as free text. Digits strips the separators;
 * Formatted and Problem build on its result, and Problem compares the last two digits with
 * ControlNumber of the first nine.
 */
#include "common/Snils.h"

namespace Snils {

QString Digits(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c.unicode() >= '0' && c.unicode() <= '9')
            digits += c;
        else if (c != QLatin1Char('-') && c != QLatin1Char(' '))
            return QString();
    }
    return digits;
}

QString Formatted(const QString &text)
{
    const QString d = Digits(text);
    if (d.size() != 11)
        return text;
    return QStringLiteral("%1-%2-%3 %4").arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 3), d.mid(9, 2));
}

int ControlNumber(const QString &nineDigits)
{
    int sum = 0;
    // The weights run from 9 down to 1: 112233445 gives 9+8+14+12+15+12+12+8+5 = 95.
    for (int i = 0; i < 9 && i < nineDigits.size(); ++i)
        sum += (nineDigits.at(i).unicode() - '0') * (9 - i);
    // Sums of 100 and 101 both end as 0, as does a remainder of 100; 999999999 sums to 405, and
    // 405 % 101 = 1.
    if (sum > 101)
        sum %= 101;
    return sum >= 100 ? 0 : sum;
}

QString Problem(const QString &text)
{
    const QString d = Digits(text.trimmed());
    if (d.size() != 11)
        return QStringLiteral("СНИЛС должен состоять из 11 цифр (000-000-000 00)");
    if (d.left(9).toInt() <= 1001998)
        return QString();
    const int control = ControlNumber(d.left(9));
    if (d.mid(9).toInt() != control)
        return QStringLiteral("неверное контрольное число СНИЛС: %1, а должно быть %2")
            .arg(d.mid(9))
            .arg(control, 2, 10, QLatin1Char('0'));
    return QString();
}

} // namespace Snils
