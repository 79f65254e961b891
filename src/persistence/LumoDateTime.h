#pragma once

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>

// A date-time as the journal and the template files know it: days since 1899-12-30 with the
// time of day as the fraction. Before date zero the whole part counts back and the fraction
// is still the time of day (-1.25 is 1899-12-29 06:00).
class TDateTime
{
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double value) : m_value(value) {}

    static TDateTime FromDate(const QDate &date);
    static TDateTime FromDateTime(const QDateTime &dateTime);
    static TDateTime Now();
    static QDate ZeroDate() { return QDate(1899, 12, 30); }

    double Value() const { return m_value; }
    QDate ToDate() const;
    QTime TimeOfDay() const;          // to the millisecond
    QDateTime ToDateTime() const;
    bool HasTime() const { return TimeOfDay() != QTime(0, 0); }

    friend bool operator==(TDateTime a, TDateTime b) { return a.m_value == b.m_value; }
    friend bool operator!=(TDateTime a, TDateTime b) { return a.m_value != b.m_value; }

private:
    double m_value = 0;
};

Q_DECLARE_METATYPE(TDateTime)

// The fixed, locale-free text of a date-time in template files: "yyyy-mm-dd", plus
// " hh:nn:ss" when the time of day is not zero.
QString FormatStoredDateTime(TDateTime value);
// Reads that text back. Text that does not parse gives the default when useDefault is set and
// raises ELumoError otherwise.
TDateTime ParseStoredDateTime(const QString &text, bool useDefault, TDateTime defaultValue);
