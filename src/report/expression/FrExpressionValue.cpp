/*
 * Converts report values between text, numbers, booleans and dates, so that operators and printing
 * agree on what a value means. Most numeric questions end in frToDouble(), which integers and
 * booleans fall back on after their own shortcuts. Dates become day counts from a fixed epoch and
 * return through the matching pair of functions. Nothing here throws by itself: a failed
 * conversion yields a neutral value and clears the optional ok flag.
 */
#include "report/expression/FrExpressionValue.h"

#include "report/expression/FrExpressionContext.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>

namespace fr {

namespace {
const QDate &delphiEpoch()
{
    static const QDate epoch(1899, 12, 30);
    return epoch;
}

// Delphi's FloatToStr: 15 significant digits, fixed unless the exponent is below -5 or
// reaches 15, then "1,5E20" / "1E-7".
QString floatToText(double v, const FrFormatSettings &fs)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Catches negative zero as well, which would otherwise print with a minus sign.
    if (v == 0)
        return QStringLiteral("0");
    // One digit before the point and 14 after make the 15. The exponent is read from the rounded
    // text, so 999999999999999.9 has already become 1.00000000000000e+15 and prints as 1E15.
    QString s = QString::number(v, 'e', 14); // d.ddddddddddddddde±XX
    int e = s.indexOf(QLatin1Char('e'));
    int exponent = s.mid(e + 1).toInt();
    QString text;
    if (exponent < -5 || exponent >= 15) {
        QString mantissa = s.left(e);
        if (mantissa.contains(QLatin1Char('.'))) {
            // 1.50000000000000 shrinks to 1.5; 1.00000000000000 loses its zeros and then the
            // point.
            while (mantissa.endsWith(QLatin1Char('0')))
                mantissa.chop(1);
            if (mantissa.endsWith(QLatin1Char('.')))
                mantissa.chop(1);
        }
        text = mantissa + QLatin1Char('E') + QString::number(exponent);
    } else {
        // The number of decimals keeps 15 significant digits: 123.45 has exponent 2, gets 12
        // decimals, and is then trimmed back to 123.45.
        text = QString::number(v, 'f', qMax(0, 14 - exponent));
        // At exponent 14 there are no decimals and no point; trimming zeros without this test
        // would turn 100000000000000 into 1.
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
    }
    // Last, because the trimming above looks for a point.
    text.replace(QLatin1Char('.'), fs.decimalSeparator);
    return text;
}
} // namespace

bool frIsNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool frIsInteger(const QVariant &v)
{
    return frIsNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

bool frIsDate(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

QString frToText(const QVariant &v, const FrFormatSettings &fs)
{
    // Text, most values printed, as it is (a null text is empty).
    if (v.typeId() == QMetaType::QString)
        return *static_cast<const QString *>(v.constData());
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return floatToText(v.toDouble(), fs);
    case QMetaType::QDate:
        return frFormatDateTime(fs.shortDateFormat, QDateTime(v.toDate(), QTime(0, 0)), fs);
    case QMetaType::QDateTime: {
        QDateTime dt = v.toDateTime();
        // Midnight counts as having no time, so such a value prints just like a plain QDate.
        if (dt.time() == QTime(0, 0))
            return frFormatDateTime(fs.shortDateFormat, dt, fs);
        return frFormatDateTime(fs.shortDateFormat + QLatin1Char(' ') + fs.longTimeFormat, dt, fs);
    }
    case QMetaType::QTime:
        // The formatter takes a full date and time; the epoch day only fills the date part.
        return frFormatDateTime(fs.longTimeFormat, QDateTime(delphiEpoch(), v.toTime()), fs);
    case QMetaType::QVariantList: {
        // Items are converted recursively, so an inner list leaves no brackets: [1, [2, 3]] gives
        // 1,2,3.
        QStringList parts;
        for (const QVariant &item : v.toList())
            parts << frToText(item, fs);
        return parts.join(QLatin1Char(','));
    }
    default:
        if (v.userType() == qMetaTypeId<FrObjectRef>() && v.canConvert<FrObjectRef>())
            return v.value<FrObjectRef>().name;
        return v.toString();
    }
}

// On failure the result is 0, so a caller that must tell a bad value from a real zero has to pass
// ok. Lists and objects fail as well as unreadable text.
double frToDouble(const QVariant &v, bool *ok)
{
    if (ok)
        *ok = true;
    if (!v.isValid() || v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QDate:
        return delphiEpoch().daysTo(v.toDate());
    case QMetaType::QDateTime:
        return frDateToDouble(v.toDateTime());
    case QMetaType::QTime:
        return v.toTime().msecsSinceStartOfDay() / 86400000.0;
    case QMetaType::QString: {
        // A comma becomes the decimal point only when the text has no point: '1,5' is 1.5, '1,234'
        // is 1.234, and '1,234.5' keeps its comma and fails.
        QString s = v.toString().trimmed();
        if (s.isEmpty())
            return 0;
        // Data and settings write numbers with either separator.
        if (!s.contains(QLatin1Char('.')))
            s.replace(QLatin1Char(','), QLatin1Char('.'));
        bool good = false;
        double d = s.toDouble(&good);
        // Pascal's hexadecimal form: $FF gives 255.
        if (!good && s.startsWith(QLatin1Char('$'))) {
            d = double(s.mid(1).toLongLong(&good, 16));
        }
        if (ok)
            *ok = good;
        return good ? d : 0;
    }
    default:
        if (frIsNumber(v))
            return v.toDouble();
        if (ok)
            *ok = false;
        return 0;
    }
}

// Fractions are rounded to the nearest integer, ties to the even one: 2.5 gives 2 and 3.5 gives 4.
// Callers that must refuse fractions check for them first.
qlonglong frToInteger(const QVariant &v, bool *ok)
{
    if (frIsInteger(v)) {
        if (ok)
            *ok = true;
        return v.toLongLong();
    }
    // Whole numbers in text are read directly, since a double would lose the last digit of
    // '9007199254740993'.
    if (v.typeId() == QMetaType::QString) {
        bool good = false;
        qlonglong i = v.toString().trimmed().toLongLong(&good);
        if (good) {
            if (ok)
                *ok = true;
            return i;
        }
    }
    double d = frToDouble(v, ok);
    // Casting a double outside the 64-bit range is undefined, so the limit sits just under 2^63,
    // about 9.22e18; infinities fail here too. When frToDouble() itself failed, d is 0 and passes,
    // leaving ok false.
    if (std::isnan(d) || std::fabs(d) > 9.2e18) {
        if (ok)
            *ok = false;
        return 0;
    }
    // Delphi rounds variants to integers half to even.
    return qlonglong(std::nearbyint(d));
}

bool frToBool(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // The words are matched without regard to case. Other text is judged as a number: '2' is true,
    // while 'yes' does not convert, counts as 0 and is false.
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s.isEmpty())
            return false;
    }
    return frToDouble(v) != 0;
}

double frDateToDouble(const QDateTime &dt)
{
    return delphiEpoch().daysTo(dt.date()) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime frDoubleToDate(double days)
{
    // Delphi's dates run from the year 1 to 9999; beyond them (and for NaN) no date, rather than
    // a day count that overflows.
    if (!(days >= -693593.0 && days < 2958466.0))
        return QDateTime();
    // floor, not truncation, undoes that sum for negative values: -0.75 splits into day -1 and
    // 0.25 of a day, 06:00 again.
    double whole = std::floor(days);
    qint64 ms = qint64(std::llround((days - whole) * 86400000.0));
    // Rounding to milliseconds can reach a full day, as with a fraction of 0.999999999999. QTime
    // has no 24:00, so the value becomes midnight of the next day.
    if (ms >= 86400000) {
        whole += 1;
        ms = 0;
    }
    return QDateTime(delphiEpoch().addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

} // namespace fr
