#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

class TLumoClass;
class TLumoObject;

// One CSV line per record: the record's declared properties (all but id) in declaration order,
// each field quoted only when it holds the separator. Pure: no files, no database.
class TLumoCSVFilter
{
public:
    TLumoCSVFilter() = default;

    QChar Separator() const { return m_separator; }
    // Exported values that a spreadsheet would run as a formula (starting with =, +, -, @)
    // get a leading apostrophe. Off by default: the file then holds the values as they are.
    void SetSafeFormulas(bool on) { m_safeFormulas = on; }

    // Quotes are doubled; the whole value is enclosed in quotes only when it holds the
    // separator or a line break.
    QString QuoteField(const QString &value) const;
    QString JoinFields(const QStringList &fields) const;
    // Dates as dd.MM.yyyy (date zero as an empty field), flags as True/False, numbers in decimal.
    QStringList RecordToFields(const TLumoObject &record) const;
    // Assigns the fields in order to the properties after id; a field that does not convert
    // leaves its property as it was. Fields beyond the properties are the caller's.
    void FieldsToRecord(TLumoObject &record, const QStringList &fields) const;
    // The inverse of QuoteField and JoinFields; an empty line is one empty field.
    QStringList SplitLine(const QString &line) const;

    // The text of one property value as a field, before quoting.
    // Whether a record's property travels in CSV: not the row id, not the journal's own register line.
    static bool Exchanged(const QString &name);
    // Exchanged() for each property of the class, by index.
    static const std::vector<char> &ExchangedProperties(const TLumoClass &cls);
    static QString ValueText(const TLumoObject &record, int index);
    // A strict decimal integer in 32 bits; "5.0", "пять" and "99999999999" are not.
    static bool ParseInteger(const QString &text, int &value);
    // A day.month.year date with a four-digit year; invalid for 31.02.2005 or anything else.
    static QDate ParseDate(QStringView text);

private:
    QChar m_separator = QLatin1Char(';');
    bool m_safeFormulas = false;
};
