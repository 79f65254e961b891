#include "exchange/LumoCSVUnit.h"

#include "persistence/LumoObject.h"

#include <QLocale>

#include <limits>
#include <map>

namespace {

const QChar Quote = QLatin1Char('"');

} // namespace

bool TLumoCSVFilter::Exchanged(const QString &name)
{
    // The registration number is this journal's register line: it never travels with a record.
    // The register-export fields came later than the file layouts and are not in them.
    static const char *const kept[] = {"id", "diplom_regnum", "snils", "grazhdanstvo", "orig_diplom_sn",
                                       "orig_vid_date", "orig_regnum"};
    for (const char *k : kept)
        if (name == QLatin1String(k))
            return false;
    return true;
}

const std::vector<char> &TLumoCSVFilter::ExchangedProperties(const TLumoClass &cls)
{
    // A class's properties never change, so each class is looked at once.
    static std::map<const TLumoClass *, std::vector<char>> known;
    std::vector<char> &flags = known[&cls];
    if (flags.empty() && cls.PropertyCount() > 0) {
        flags.resize(size_t(cls.PropertyCount()));
        for (int i = 0; i < cls.PropertyCount(); ++i)
            flags[size_t(i)] = Exchanged(cls.Property(i).Name) ? 1 : 0;
    }
    return flags;
}

// Day and month of one or two digits, a four-digit year: the Russian short date, whatever the
// system's locale. Parsed by hand because a file may hold tens of thousands of dates.
QDate TLumoCSVFilter::ParseDate(QStringView text)
{
    const QStringView t = text.trimmed();
    int pos = 0;
    auto number = [&](int minDigits, int maxDigits) {
        int value = 0, count = 0;
        while (pos < t.size() && count < maxDigits && t[pos].isDigit() && t[pos].unicode() < 128) {
            value = value * 10 + (t[pos].unicode() - '0');
            ++pos;
            ++count;
        }
        return count >= minDigits ? value : -1;
    };
    const int day = number(1, 2);
    if (day < 0 || pos >= t.size() || t[pos] != QLatin1Char('.'))
        return QDate();
    ++pos;
    const int month = number(1, 2);
    if (month < 0 || pos >= t.size() || t[pos] != QLatin1Char('.'))
        return QDate();
    ++pos;
    const int year = number(4, 4);
    if (year < 0 || pos != t.size())
        return QDate();
    return QDate(year, month, day); // invalid for 31.02.2005
}

namespace {

QString dateText(const QDate &date)
{
    if (!date.isValid() || date == TDateTime::ZeroDate())
        return QString(); // an unset date
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// Converts one field for a property of the given kind; false when it does not convert.
bool fieldValue(TLumoPropertyKind kind, const QString &text, QVariant &value)
{
    switch (kind) {
    case TLumoPropertyKind::Text:
        value = text;
        return true;
    case TLumoPropertyKind::DateTime: {
        if (text.trimmed().isEmpty()) {
            value = QVariant::fromValue(TDateTime()); // written for an unset date
            return true;
        }
        const QDate date = TLumoCSVFilter::ParseDate(text);
        if (!date.isValid())
            return false;
        value = QVariant::fromValue(TDateTime::FromDate(date));
        return true;
    }
    case TLumoPropertyKind::Integer: {
        int n = 0;
        if (!TLumoCSVFilter::ParseInteger(text, n))
            return false;
        value = n;
        return true;
    }
    case TLumoPropertyKind::Boolean:
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            value = true;
        else if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            value = false;
        else
            return false;
        return true;
    case TLumoPropertyKind::Float: {
        bool ok = false;
        const double d = QLocale::c().toDouble(text.trimmed(), &ok);
        if (ok)
            value = d;
        return ok;
    }
    }
    return false;
}

} // namespace

QString TLumoCSVFilter::QuoteField(const QString &value) const
{
    QString text = value;
    if (m_safeFormulas && !text.isEmpty()
        && QStringView(u"=+-@").contains(text.front()))
        text.prepend(QLatin1Char('\''));
    if (text.contains(Quote))
        text.replace(Quote, QLatin1String("\"\""));
    if (text.contains(m_separator) || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        return Quote + text + Quote;
    return text;
}

QString TLumoCSVFilter::JoinFields(const QStringList &fields) const
{
    return fields.join(m_separator);
}

QString TLumoCSVFilter::ValueText(const TLumoObject &record, int index)
{
    const TLumoProperty p = record.GetProperty(index);
    switch (p.Kind) {
    case TLumoPropertyKind::Text:
        return p.Value.toString();
    case TLumoPropertyKind::DateTime:
        return dateText(p.Value.value<TDateTime>().ToDate());
    case TLumoPropertyKind::Integer:
        return QString::number(p.Value.toInt());
    case TLumoPropertyKind::Boolean:
        return p.Value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TLumoPropertyKind::Float:
        return QString::number(p.Value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    return QString();
}

QStringList TLumoCSVFilter::RecordToFields(const TLumoObject &record) const
{
    QStringList fields;
    fields.reserve(record.PropertyCount());
    for (int i = 0; i < record.PropertyCount(); ++i)
        if (Exchanged(record.PropertyName(i)))
            fields << QuoteField(ValueText(record, i));
    return fields;
}

void TLumoCSVFilter::FieldsToRecord(TLumoObject &record, const QStringList &fields) const
{
    const std::vector<char> &exchanged = ExchangedProperties(record.Class());
    int next = 0;
    for (int i = 0; i < record.PropertyCount() && next < fields.size(); ++i) {
        if (!exchanged[size_t(i)])
            continue;
        const QString &text = fields.at(next++);
        QVariant value;
        if (!fieldValue(record.Class().Property(i).Kind, text, value))
            continue; // the property keeps its default; the other fields still apply
        try {
            record.SetPropertyValue(i, value);
        } catch (const ELumoError &) {
            // Refused by the property's own check: it keeps its value.
        }
    }
}

bool TLumoCSVFilter::ParseInteger(const QString &text, int &value)
{
    const QStringView t = QStringView(text).trimmed();
    if (t.isEmpty() || t.size() > 12)
        return false;
    int pos = 0;
    bool negative = false;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        negative = t[0] == QLatin1Char('-');
        pos = 1;
    }
    if (pos >= t.size())
        return false;
    qint64 n = 0;
    for (; pos < t.size(); ++pos) {
        const char16_t c = t[pos].unicode();
        if (c < u'0' || c > u'9')
            return false;
        n = n * 10 + (c - u'0');
    }
    if (negative)
        n = -n;
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return false;
    value = int(n);
    return true;
}

QStringList TLumoCSVFilter::SplitLine(const QString &line) const
{
    const QStringView s(line);
    const qsizetype n = s.size();
    const QChar sep = m_separator;
    QStringList fields;
    fields.reserve(s.count(sep) + 1);
    qsizetype pos = 0;
    for (;;) {
        qsizetype quotes = 0;
        while (pos + quotes < n && s[pos + quotes] == Quote)
            ++quotes;
        QString field;
        if (quotes % 2 == 1) {
            // Enclosed: up to the first quote that is not the first of a doubled pair; without
            // one, to the end of the line. Text after the closing quote is not part of the field.
            qsizetype i = pos + 1;
            while (i < n) {
                const qsizetype q = s.indexOf(Quote, i);
                if (q < 0) {
                    field += s.mid(i);
                    i = n;
                    break;
                }
                field += s.mid(i, q - i);
                if (q + 1 < n && s[q + 1] == Quote) {
                    field += Quote;
                    i = q + 2;
                } else {
                    i = q + 1;
                    break;
                }
            }
            const qsizetype end = s.indexOf(sep, i);
            pos = end < 0 ? n : end;
        } else {
            qsizetype end = s.indexOf(sep, pos);
            if (end < 0)
                end = n;
            const QStringView plain = s.mid(pos, end - pos);
            field = plain.toString();
            if (quotes > 0 || plain.contains(Quote))
                field.replace(QLatin1String("\"\""), QString(Quote));
            pos = end;
        }
        fields.append(std::move(field));
        if (pos >= n)
            break;
        ++pos; // past the separator; a separator at the end leaves one empty field
    }
    return fields;
}
