#include "persistence/LumoDateTime.h"

#include "common/LumoError.h"

#include <QRegularExpression>

#include <cmath>

namespace {
constexpr qint64 MSecsPerDay = 86400000;
}

TDateTime TDateTime::FromDate(const QDate &date)
{
    return TDateTime(double(ZeroDate().daysTo(date)));
}

TDateTime TDateTime::FromDateTime(const QDateTime &dateTime)
{
    const double days = double(ZeroDate().daysTo(dateTime.date()));
    const double frac = double(dateTime.time().msecsSinceStartOfDay()) / MSecsPerDay;
    return TDateTime(days < 0 ? days - frac : days + frac);
}

TDateTime TDateTime::Now()
{
    return FromDateTime(QDateTime::currentDateTime());
}

namespace {

// Whole days and milliseconds of the day, rounded to the millisecond.
void split(double value, qint64 &days, qint64 &msecs)
{
    days = qint64(std::trunc(value));
    msecs = qint64(std::llround(std::fabs(value - double(days)) * MSecsPerDay));
    if (msecs >= MSecsPerDay) {
        msecs -= MSecsPerDay;
        days += value < 0 ? -1 : 1;
    }
}

} // namespace

QDate TDateTime::ToDate() const
{
    qint64 days = 0, msecs = 0;
    split(m_value, days, msecs);
    return ZeroDate().addDays(days);
}

QTime TDateTime::TimeOfDay() const
{
    qint64 days = 0, msecs = 0;
    split(m_value, days, msecs);
    return QTime::fromMSecsSinceStartOfDay(int(msecs));
}

QDateTime TDateTime::ToDateTime() const
{
    return QDateTime(ToDate(), TimeOfDay());
}

QString FormatStoredDateTime(TDateTime value)
{
    QString text = value.ToDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (value.HasTime())
        text += value.TimeOfDay().toString(QStringLiteral(" HH:mm:ss"));
    return text;
}

TDateTime ParseStoredDateTime(const QString &text, bool useDefault, TDateTime defaultValue)
{
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{1,4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        const QTime time = m.captured(4).isEmpty()
            ? QTime(0, 0)
            : QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (date.isValid() && time.isValid())
            return TDateTime::FromDateTime(QDateTime(date, time, Qt::UTC));
    }
    if (useDefault)
        return defaultValue;
    throw ELumoError(QStringLiteral("'%1' is not a valid date and time").arg(text));
}
