/*
 * Turns numbers, dates and argument lists into text by Delphi-style patterns, taking separators,
 * names and currency from an FrFormatSettings. frFormatFloat splits its pattern into sections and
 * hands one of them, with the absolute value, to formatSection, while frFormat walks through '%'
 * specifiers and builds a piece from an argument for each. Fixed-point digits for both come from
 * fixedDigits with a plain '.', and the locale's separators go in afterwards. frFormatDateTime
 * reads its pattern letter by letter and calls itself for the date and time formats held in the
 * settings. Those settings are built by fromLocale, which rewrites Qt's patterns into Delphi's
 * letters, and current() keeps one set per locale name.
 */
#include "report/expression/FrExpressionFormat.h"

#include "report/expression/FrExpressionValue.h"
#include "report/expression/FrQuoted.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <map>

namespace fr {

namespace {

// The array arrives as a bare pointer, so n must not exceed its real length. The names are read as
// UTF-8.
QStringList ruList(const char *const names[], int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QString::fromUtf8(names[i]);
    return out;
}

// Qt date pattern to Delphi's: M → m, m → n (minutes), AP → ampm.
QString delphiPattern(const QString &qt)
{
    // Letters are mapped one by one, so runs keep their length: "HH:mm" becomes "hh:nn" and "d
    // MMM" becomes "d mmm".
    QString out;
    for (int i = 0; i < qt.size(); ++i) {
        QChar c = qt.at(i);
        if (c == QLatin1Char('\'')) {
            // Quoted text is copied whole, or its letters would be mapped like pattern letters. A
            // quote that is never closed runs to the end of the pattern.
            int j = qt.indexOf(QLatin1Char('\''), i + 1);
            if (j < 0)
                j = qt.size();
            out += QLatin1Char('"') + qt.mid(i + 1, j - i - 1) + QLatin1Char('"');
            i = j;
        } else if (c == QLatin1Char('M')) {
            out += QLatin1Char('m');
        } else if (c == QLatin1Char('m')) {
            out += QLatin1Char('n');
        } else if (c == QLatin1Char('H')) {
            out += QLatin1Char('h');
        } else if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
            if (i + 1 < qt.size() && qt.at(i + 1).toLower() == QLatin1Char('p'))
                ++i;
            out += QStringLiteral("ampm"); // the locale's own AM and PM texts
        } else {
            out += c;
        }
    }
    return out;
}

QString capitalized(QString s)
{
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

// Groups the digits of a whole number: 1234567 → 1 234 567.
QString grouped(const QString &digits, QChar sep)
{
    // A null separator means the locale has none, and the digits stay ungrouped.
    if (sep.isNull())
        return digits;
    QString out;
    int n = digits.size();
    for (int i = 0; i < n; ++i) {
        // n - i digits are still to come, so a separator goes in whenever that count is a multiple
        // of three, except before the first digit.
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += digits.at(i);
    }
    return out;
}

// Fixed notation with a '.' and no sign. As Delphi does for doubles, the value is first taken
// to 15 significant digits and then rounded half away from zero, so 2.675 gives 2.68.
QString fixedDigits(double absValue, int decimals)
{
    // More than 18 decimals are not produced, whatever the pattern or precision asks for.
    decimals = qBound(0, decimals, 18);
    QString digits;
    int pointAt = 1; // digits before the decimal point
    if (absValue != 0) {
        // One digit before the point and 14 after it make the 15 significant ones. For 2.675 the
        // text is 2.67500000000000e+00, so digits becomes 267500000000000 and pointAt 1.
        QString e = QString::number(absValue, 'e', 14); // d.dddddddddddddde±XX
        int ePos = e.indexOf(QLatin1Char('e'));
        digits = e.left(1) + e.mid(2, ePos - 2);
        pointAt = e.mid(ePos + 1).toInt() + 1;
    } else {
        digits = QStringLiteral("0");
    }
    // Make the digit string start at the decimal point's left side.
    if (pointAt <= 0) {
        // 0.05 has exponent -2 and so pointAt -1; two zeros in front turn 5000... into 005000...,
        // which reads as 0.05 with the point after the first digit.
        digits.prepend(QString(1 - pointAt, QLatin1Char('0')));
        pointAt = 1;
    }
    // The number of digits that survive: all before the point plus the decimals. The digit at this
    // index alone decides the rounding.
    int keep = pointAt + decimals;
    if (digits.size() < keep)
        digits += QString(keep - digits.size(), QLatin1Char('0'));
    bool roundUp = digits.size() > keep && digits.at(keep) >= QLatin1Char('5');
    digits.truncate(keep);
    if (roundUp) {
        // Carries the rounding leftwards through nines. 9.995 at two decimals keeps 999, which
        // turns into 000.
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (digits.at(i) == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
            } else {
                digits[i] = QChar(digits.at(i).unicode() + 1);
                break;
            }
        }
        // Every kept digit was a nine, so the number grows by one place: 000 becomes 1000 and
        // pointAt moves to 2, giving 10.00.
        if (i < 0) {
            digits.prepend(QLatin1Char('1'));
            ++pointAt;
        }
    }
    QString whole = digits.left(pointAt);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (decimals == 0)
        return whole;
    return whole + QLatin1Char('.') + digits.mid(pointAt);
}

// Expects the output of fixedDigits: no sign, and '.' as the point whatever the locale. Without a
// fraction the decimal separator is left out too.
QString withSeparators(const QString &fixed, QChar decimalSep, QChar thousandSep, bool group)
{
    int dot = fixed.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? fixed : fixed.left(dot);
    QString frac = dot < 0 ? QString() : fixed.mid(dot + 1);
    QString out = group ? grouped(whole, thousandSep) : whole;
    if (!frac.isEmpty())
        out += decimalSep + frac;
    return out;
}

// Splits a FormatFloat pattern at ';' outside quotes.
QStringList sections(const QString &pattern)
{
    // At least one entry comes back, even for an empty pattern, so callers may take the first
    // without checking.
    QStringList out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype semicolon = frIndexOfUnquoted(pattern, u";", from);
        if (semicolon < 0)
            break;
        out << pattern.mid(from, semicolon - from);
        from = semicolon + 1;
    }
    out << pattern.mid(from);
    return out;
}

// Formats an absolute value by one section in two passes: the first finds the span from the first
// to the last placeholder and counts what it asks for, the second puts the number in place of that
// span and keeps the text around it. The sign is the caller's business.
QString formatSection(const QString &section, double absValue, const FrFormatSettings &fs)
{
    // Analyse the placeholders outside quotes.
    int firstDigit = -1, lastDigit = -1, dotPos = -1, expPos = -1;
    // For "#,##0.0#" these end up as intZeros 1, fracZeros 1 and fracAll 2: at least one digit
    // before the point, and one to two after it.
    int intZeros = 0, fracZeros = 0, fracAll = 0, expDigits = 0;
    bool thousands = false, expPlus = false;
    for (int i = 0; i < section.size(); ++i) {
        if (const qsizetype end = frQuotedEnd(section, i); end != i) {
            // One short of the end of the quoted run, because the loop's own ++i takes the last
            // step.
            i = int(end) - 1;
            continue;
        }
        QChar c = section.at(i);
        if (expPos >= 0)
            break;
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (firstDigit < 0)
                firstDigit = i;
            lastDigit = i;
            if (dotPos < 0) {
                if (c == QLatin1Char('0'))
                    ++intZeros;
            } else {
                ++fracAll;
                // Takes the position of the last '0', not the number of zeros, so "0.#0" still
                // demands both decimals.
                if (c == QLatin1Char('0'))
                    fracZeros = fracAll;
            }
        } else if (c == QLatin1Char('.') && dotPos < 0) {
            dotPos = i;
            // The point itself can open the span, as in ".00", so that it is not printed a second
            // time as text.
            if (firstDigit < 0)
                firstDigit = i;
            lastDigit = i;
        } else if (c == QLatin1Char(',') && dotPos < 0 && firstDigit >= 0) {
            // A comma turns on grouping only after the first placeholder and before the point. One
            // that comes ahead of the first placeholder stays ordinary text.
            thousands = true;
            lastDigit = i;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < section.size()
                   && (section.at(i + 1) == QLatin1Char('+') || section.at(i + 1) == QLatin1Char('-'))
                   && firstDigit >= 0) {
            // An E counts as an exponent only with a sign behind it and a placeholder before it;
            // otherwise it stays a letter. The zeros that follow give the smallest number of
            // exponent digits.
            expPos = i;
            expPlus = section.at(i + 1) == QLatin1Char('+');
            int j = i + 2;
            while (j < section.size() && section.at(j) == QLatin1Char('0')) {
                ++expDigits;
                ++j;
            }
            lastDigit = j - 1;
        }
    }
    // Text around the placeholders, quotes removed.
    auto literal = [&](int from, int to) {
        QString out;
        QChar q;
        for (int i = from; i < to; ++i) {
            QChar c = section.at(i);
            // Only the quote that opened the text closes it, so the other kind can stand inside,
            // as in "it's".
            if (!q.isNull()) {
                if (c == q)
                    q = QChar();
                else
                    out += c;
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                q = c;
            } else {
                out += c;
            }
        }
        return out;
    };
    // A section without placeholders is plain text, and the value does not show in it at all.
    if (firstDigit < 0)
        return literal(0, section.size());

    QString number;
    if (expPos >= 0) {
        // Zero is handled apart because log10 of it is minus infinity, which does not convert to
        // an int.
        int exponent = absValue == 0 ? 0 : int(std::floor(std::log10(absValue)));
        int intDigits = qMax(1, intZeros);
        // Each further integer digit takes one off the exponent. For 12345 and "00.0E+0" the
        // exponent falls from 4 to 3, the mantissa is 12.345, and the result is 12.3E+3.
        exponent -= intDigits - 1;
        double mant = absValue / std::pow(10.0, exponent);
        QString m = fixedDigits(mant, fracAll);
        if (m.section(QLatin1Char('.'), 0, 0).size() > intDigits) {
            ++exponent; // 9.995 rounded up to 10.00
            // Computed again from the original value rather than from the rounded mantissa, so
            // that rounding is not applied twice. 9.995 with "0.00E+00" ends as 1.00E+01.
            m = fixedDigits(absValue / std::pow(10.0, exponent), fracAll);
        }
        int dot = m.indexOf(QLatin1Char('.'));
        if (dot >= 0) {
            // Only decimals asked for with '#' may vanish; those up to the last '0' stay. If none
            // is left, the point goes as well.
            while (m.size() - dot - 1 > fracZeros && m.endsWith(QLatin1Char('0')))
                m.chop(1);
            if (m.endsWith(QLatin1Char('.')))
                m.chop(1);
        }
        number = withSeparators(m, fs.decimalSeparator, fs.thousandSeparator, false);
        QString e = QString::number(std::abs(exponent)).rightJustified(expDigits, QLatin1Char('0'));
        // A minus is printed for both "E-" and "E+"; a plus only when the pattern has "E+".
        number += section.at(expPos) + QString(exponent < 0 ? QStringLiteral("-") : (expPlus ? QStringLiteral("+") : QString())) + e;
    } else {
        QString m = fixedDigits(absValue, fracAll);
        int dot = m.indexOf(QLatin1Char('.'));
        QString whole = dot < 0 ? m : m.left(dot);
        QString frac = dot < 0 ? QString() : m.mid(dot + 1);
        while (frac.size() > fracZeros && frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
        // fixedDigits gives at least one integer digit, which "#" does not ask for: 0.5 with
        // "#.##" prints as .5 after the decimal separator of the settings. The padding below puts
        // back what '0' placeholders require.
        whole.remove(QRegularExpression(QStringLiteral("^0+")));
        if (whole.size() < intZeros)
            whole = whole.rightJustified(intZeros, QLatin1Char('0'));
        // Grouping comes after the padding so that the added zeros are grouped too: 12 with
        // "0,000" becomes 0012 and then 0,012 where the separator is a comma.
        number = thousands ? grouped(whole, fs.thousandSeparator) : whole;
        if (!frac.isEmpty())
            number += fs.decimalSeparator + frac;
    }
    return literal(0, firstDigit) + number + literal(lastDigit + 1, section.size());
}

} // namespace

// Russian is filled in by hand and returned early; other locales are read from Qt. Fields not
// assigned here, such as timeSeparator and currencyDecimals, keep the values the struct starts
// with.
FrFormatSettings FrFormatSettings::fromLocale(const QLocale &systemLocale)
{
    FrFormatSettings fs;
    // A program run without a locale (LANG=C) gets Windows' defaults, those of English (US).
    const QLocale locale = systemLocale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                                 : systemLocale;
    if (locale.language() == QLocale::Russian) {
        static const char *const longMonths[] = {"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь",
                                                 "Июль", "Август", "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
        static const char *const shortMonths[] = {"янв", "фев", "мар", "апр", "май", "июн",
                                                  "июл", "авг", "сен", "окт", "ноя", "дек"};
        // Day names start at Sunday, since frFormatDateTime looks them up with dayOfWeek() % 7 and
        // Qt numbers Sunday as 7.
        static const char *const longDays[] = {"воскресенье", "понедельник", "вторник", "среда",
                                               "четверг", "пятница", "суббота"};
        static const char *const shortDays[] = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
        fs.decimalSeparator = QLatin1Char(',');
        // A no-break space, so a grouped number is not split at the end of a line.
        fs.thousandSeparator = QChar(0x00A0);
        fs.dateSeparator = QLatin1Char('.');
        fs.shortDateFormat = QStringLiteral("dd.mm.yyyy");
        fs.longDateFormat = QStringLiteral("d mmmm yyyy \"г.\"");
        fs.shortTimeFormat = QStringLiteral("h:nn");
        fs.longTimeFormat = QStringLiteral("h:nn:ss");
        // With these empty, "ampm" in a pattern prints nothing.
        fs.timeAmString.clear();
        fs.timePmString.clear();
        fs.currencyString = QString::fromUtf8("₽");
        fs.currencyAfter = true;
        fs.longMonthNames = ruList(longMonths, 12);
        fs.shortMonthNames = ruList(shortMonths, 12);
        fs.longDayNames = ruList(longDays, 7);
        fs.shortDayNames = ruList(shortDays, 7);
        return fs;
    }
    // The settings hold a single character for each separator, so only the first one of Qt's text
    // is used.
    fs.decimalSeparator = locale.decimalPoint().isEmpty() ? QLatin1Char('.') : locale.decimalPoint().at(0);
    fs.thousandSeparator = locale.groupSeparator().isEmpty() ? QChar() : locale.groupSeparator().at(0);
    fs.shortDateFormat = delphiPattern(locale.dateFormat(QLocale::ShortFormat));
    // Windows' short dates carry the whole year where Qt's locale data has two digits.
    if (fs.shortDateFormat.count(QLatin1Char('y')) == 2)
        fs.shortDateFormat.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    fs.longDateFormat = delphiPattern(locale.dateFormat(QLocale::LongFormat));
    fs.shortTimeFormat = delphiPattern(locale.timeFormat(QLocale::ShortFormat));
    // Qt's 't' is the time zone, but frFormatDateTime reads it as the short time format and would
    // print the time a second time.
    fs.longTimeFormat = delphiPattern(locale.timeFormat(QLocale::LongFormat)).remove(QLatin1Char('t')).trimmed();
    // "/" in a format stands for this separator: the first mark between the parts, never a space.
    for (QChar c : fs.shortDateFormat) {
        if (!c.isLetter() && !c.isSpace() && c != QLatin1Char('"')) {
            fs.dateSeparator = c;
            break;
        }
    }
    fs.timeAmString = locale.amText();
    fs.timePmString = locale.pmText();
    QString symbol = locale.currencySymbol();
    fs.currencyString = symbol.isEmpty() ? QStringLiteral("$") : symbol;
    // The symbol's side is found by formatting a sample sum and looking whether the text begins
    // with the symbol.
    fs.currencyAfter = !locale.toCurrencyString(1.0).startsWith(fs.currencyString);
    for (int m = 1; m <= 12; ++m) {
        fs.longMonthNames << capitalized(locale.standaloneMonthName(m, QLocale::LongFormat));
        fs.shortMonthNames << locale.standaloneMonthName(m, QLocale::ShortFormat);
    }
    for (int d = 0; d < 7; ++d) {
        int qtDay = d == 0 ? 7 : d; // Qt counts from Monday
        fs.longDayNames << locale.dayName(qtDay, QLocale::LongFormat);
        fs.shortDayNames << locale.dayName(qtDay, QLocale::ShortFormat);
    }
    return fs;
}

// The returned reference stays valid while the program's statics live, as entries are added to the
// cache but not removed.
const FrFormatSettings &FrFormatSettings::current()
{
    // Asked for on every value printed: the last locale is remembered.
    static QLocale last;
    static const FrFormatSettings *lastSettings = nullptr;
    static std::map<QString, FrFormatSettings> cache; // nodes stay where they are
    // A default-constructed QLocale is the application's default locale, so a change made with
    // QLocale::setDefault is picked up by the next call.
    QLocale locale;
    // The pointer test is needed on the first call: last may already equal the locale while no
    // settings have been built.
    if (lastSettings && locale == last)
        return *lastSettings;
    auto it = cache.find(locale.name());
    if (it == cache.end())
        it = cache.emplace(locale.name(), fromLocale(locale)).first;
    last = locale;
    lastSettings = &it->second;
    return *lastSettings;
}

QString frFormatFloat(const QString &pattern, double value, const FrFormatSettings &fs)
{
    // NaN and infinity have no digits to place, and an empty pattern has no placeholders, so all
    // three take the general text form.
    if (std::isnan(value) || std::isinf(value) || pattern.isEmpty())
        return frToText(value, fs);
    QStringList parts = sections(pattern);
    QString section = parts.at(0);
    // Sections are ordered positive, negative, zero. A missing or empty negative section falls
    // back to the first one, and the minus is then added below.
    bool useNegative = value < 0 && parts.size() > 1 && !parts.at(1).isEmpty();
    if (useNegative)
        section = parts.at(1);
    // The absolute value goes in, so a negative section has to show the sign itself: -5 with
    // "0;(0)" gives (5).
    QString text = formatSection(section, std::fabs(value), fs);
    // A value that rounds to zero takes the zero section and loses its sign.
    bool zero = !text.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (zero && parts.size() > 2 && !parts.at(2).isEmpty())
        return formatSection(parts.at(2), 0, fs);
    // The minus goes ahead of the section's own text, so -5 with "$0" gives -$5.
    if (value < 0 && !useNegative && !zero)
        text.prepend(QLatin1Char('-'));
    return text;
}

QString frFormatDateTime(const QString &pattern, const QDateTime &value, const FrFormatSettings &fs)
{
    const QDate date = value.date();
    const QTime time = value.time();
    const QString p = pattern.isEmpty() ? QStringLiteral("c") : pattern;
    // Looked up in the whole pattern beforehand, because the mark usually stands after the hour it
    // affects. Formats reached through 't' or 'c' are checked by their own call.
    bool twelveHour = p.contains(QLatin1String("am/pm"), Qt::CaseInsensitive)
        || p.contains(QLatin1String("a/p"), Qt::CaseInsensitive)
        || p.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
    QString out;
    // Tells minutes from months for 'm'. Separators and quoted text leave it set, so in "hh:mm:ss
    // dd.mm" the first mm is minutes, while the second, after other fields have cleared it, is the
    // month.
    bool afterHour = false;
    // Length of the run of c from i, in either case; c has to be passed in lower case.
    auto count = [&](int i, QChar c) {
        int n = 0;
        while (i + n < p.size() && p.at(i + n).toLower() == c)
            ++n;
        return n;
    };
    auto pad = [](int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); };
    for (int i = 0; i < p.size();) {
        QChar c = p.at(i);
        QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int j = p.indexOf(c, i + 1);
            if (j < 0)
                j = p.size();
            out += p.mid(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        if (lc == QLatin1Char('d')) {
            int n = count(i, lc);
            switch (n) {
            case 1: out += QString::number(date.day()); break;
            case 2: out += pad(date.day(), 2); break;
            case 3: out += fs.shortDayNames.value(date.dayOfWeek() % 7); break;
            case 4: out += fs.longDayNames.value(date.dayOfWeek() % 7); break;
            // The nested call uses a format from the settings, so that format must not contain the
            // code that leads back to it: "ddddd" or "c" inside shortDateFormat would recurse
            // without end.
            case 5: out += frFormatDateTime(fs.shortDateFormat, value, fs); break;
            default: out += frFormatDateTime(fs.longDateFormat, value, fs); break;
            }
            // At most six letters make one field; further ones are read as the start of the next.
            i += qMin(n, 6);
            afterHour = false;
        } else if (lc == QLatin1Char('m')) {
            int n = count(i, lc);
            // Only one or two letters can mean minutes. "mmm" and "mmmm" are month names even
            // right after an hour.
            if (afterHour && n <= 2) {
                out += n == 1 ? QString::number(time.minute()) : pad(time.minute(), 2);
            } else {
                switch (n) {
                case 1: out += QString::number(date.month()); break;
                case 2: out += pad(date.month(), 2); break;
                // value() returns an empty string for an index outside the list, as happens with
                // an invalid date, whose month is 0.
                case 3: out += fs.shortMonthNames.value(date.month() - 1); break;
                default: out += fs.longMonthNames.value(date.month() - 1); break;
                }
            }
            i += qMin(n, 4);
            afterHour = false;
        } else if (lc == QLatin1Char('y')) {
            int n = count(i, lc);
            out += n <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4);
            i += n;
            afterHour = false;
        } else if (lc == QLatin1Char('h')) {
            int n = count(i, lc);
            int h = time.hour();
            if (twelveHour) {
                // Hours 0 and 12 both give 0 here and are shown as 12; 13 becomes 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += n == 1 ? QString::number(h) : pad(h, 2);
            i += qMin(n, 2);
            afterHour = true;
        } else if (lc == QLatin1Char('n')) {
            int n = count(i, lc);
            out += n == 1 ? QString::number(time.minute()) : pad(time.minute(), 2);
            i += qMin(n, 2);
            afterHour = false;
        } else if (lc == QLatin1Char('s')) {
            int n = count(i, lc);
            out += n == 1 ? QString::number(time.second()) : pad(time.second(), 2);
            i += qMin(n, 2);
            afterHour = false;
        } else if (lc == QLatin1Char('z')) {
            int n = count(i, lc);
            // "zzz" pads to three digits, so 7 ms prints as 007, and a single "z" prints 7.
            out += n >= 3 ? pad(time.msec(), 3) : QString::number(time.msec());
            i += n >= 3 ? 3 : 1;
        } else if (lc == QLatin1Char('t')) {
            int n = count(i, lc);
            out += frFormatDateTime(n >= 2 ? fs.longTimeFormat : fs.shortTimeFormat, value, fs);
            i += qMin(n, 2);
        } else if (lc == QLatin1Char('c')) {
            out += frFormatDateTime(fs.shortDateFormat, value, fs);
            // At exactly midnight "c" prints the date alone.
            if (time != QTime(0, 0))
                out += QLatin1Char(' ') + frFormatDateTime(fs.longTimeFormat, value, fs);
            ++i;
        } else if (lc == QLatin1Char('a') && p.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            // The whole mark is consumed at once; otherwise its 'm' would be read as a month or
            // minutes and its '/' as the date separator. The case of the first letter sets the
            // case of the output.
            QString s = time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            out += c.isUpper() ? s.toUpper() : s;
            i += 5;
        } else if (lc == QLatin1Char('a') && p.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            QString s = time.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
            out += c.isUpper() ? s.toUpper() : s;
            i += 3;
        } else if (lc == QLatin1Char('a') && p.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? fs.timeAmString : fs.timePmString;
            i += 4;
        } else if (c == QLatin1Char('/')) {
            // Not a literal slash: "dd/mm/yyyy" prints with dots where the settings use a dot.
            out += fs.dateSeparator;
            ++i;
        } else if (c == QLatin1Char(':')) {
            out += fs.timeSeparator;
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Handles specifiers of the form %[index:][-][width][.precision]type. Any failure ends the whole
// call with an empty string and a message in error, which may be null. Arguments left over at the
// end are ignored.
QString frFormat(const QString &pattern, const QVariantList &args, const FrFormatSettings &fs, QString *error)
{
    QString out;
    // Index of the argument to be taken next. Both '*' and the specifiers themselves move it on,
    // and an explicit index resets it.
    int next = 0;
    auto bad = [&](const QString &message) {
        if (error)
            *error = message;
        return QString();
    };
    for (int i = 0; i < pattern.size(); ++i) {
        QChar c = pattern.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        int j = i + 1;
        // Reads digits at j, or for '*' takes the number from the next argument. Returns false and
        // leaves value untouched if neither is there, so the -1 set by callers keeps meaning "not
        // given".
        auto readNumber = [&](int &value) {
            if (j < pattern.size() && pattern.at(j) == QLatin1Char('*')) {
                ++j;
                value = int(frToInteger(args.value(next++)));
                return true;
            }
            int start = j;
            while (j < pattern.size() && pattern.at(j).isDigit())
                ++j;
            if (j == start)
                return false;
            bool fits = false;
            value = pattern.mid(start, j - start).toInt(&fits);
            // Too many digits for an int become the largest int, which then fails the width limit
            // or the argument check instead of passing as some smaller number.
            if (!fits)
                value = std::numeric_limits<int>::max();
            return true;
        };
        // The first number may be an index or a width, and only a ':' after it tells which: in
        // "%1:5d" it is the index 1, in "%5d" the width 5.
        int first = -1;
        bool hasFirst = readNumber(first);
        if (hasFirst && j < pattern.size() && pattern.at(j) == QLatin1Char(':')) {
            // Later specifiers carry on from here: "%1:s %s" takes arguments 1 and 2, counted from
            // 0.
            next = first;
            ++j;
            hasFirst = false;
        }
        bool left = false;
        if (j < pattern.size() && pattern.at(j) == QLatin1Char('-')) {
            left = true;
            ++j;
        }
        int width = -1;
        if (hasFirst)
            width = first;
        else
            readNumber(width);
        int precision = -1;
        if (j < pattern.size() && pattern.at(j) == QLatin1Char('.')) {
            ++j;
            // A point without a number means precision 0, so "%.f" prints no decimals.
            if (!readNumber(precision))
                precision = 0;
        }
        // A width of two billion would ask for gigabytes of spaces.
        if (width > kMaxFormatWidth || precision > kMaxFormatWidth)
            return bad(QStringLiteral("ширина или точность в формате «%1» больше %2").arg(pattern).arg(kMaxFormatWidth));
        if (j >= pattern.size())
            return bad(QStringLiteral("формат «%1» не закончен").arg(pattern));
        QChar type = pattern.at(j).toLower();
        // An index taken from a '*' argument can be negative, and '*' may already have used up the
        // last value, so both ends are checked.
        if (next < 0 || next >= args.size())
            return bad(QStringLiteral("для формата «%1» не хватает значений").arg(pattern));
        QVariant arg = args.at(next++);
        QString piece;
        bool ok = true;
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            qlonglong v = frToInteger(arg, &ok);
            piece = QString::number(v < 0 ? 0 - quint64(v) : quint64(v)); // the smallest has no positive twin
            // Precision is the least number of digits, and the minus is added after the zeros: -42
            // with "%.5d" gives -00042.
            if (precision > piece.size())
                piece = piece.rightJustified(precision, QLatin1Char('0'));
            if (v < 0)
                piece.prepend(QLatin1Char('-'));
            break;
        }
        case 'x': {
            qlonglong v = frToInteger(arg, &ok);
            // A negative value shows its 64-bit two's complement, so -1 prints as sixteen F's.
            piece = QString::number(quint64(v), 16).toUpper();
            if (precision > piece.size())
                piece = piece.rightJustified(precision, QLatin1Char('0'));
            break;
        }
        case 'f':
        case 'n':
        case 'm': {
            double v = frToDouble(arg, &ok);
            int decimals = precision >= 0 ? precision : (type == QLatin1Char('m') ? fs.currencyDecimals : 2);
            QString digits = fixedDigits(std::fabs(v), decimals);
            piece = withSeparators(digits, fs.decimalSeparator, fs.thousandSeparator, type != QLatin1Char('f'));
            // The minus is dropped when only zeros are left after rounding: -0.001 with "%.2f"
            // gives 0.00.
            bool negative = v < 0 && digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
            if (type == QLatin1Char('m')) {
                piece = fs.currencyAfter ? piece + QLatin1Char(' ') + fs.currencyString : fs.currencyString + piece;
                // A negative sum gets a minus when the currency follows the number, and brackets
                // when it comes first: -5 with two decimals is ($5.00) with a leading dollar sign.
                if (negative)
                    piece = fs.currencyAfter ? QLatin1Char('-') + piece : QLatin1Char('(') + piece + QLatin1Char(')');
            } else if (negative) {
                piece.prepend(QLatin1Char('-'));
            }
            break;
        }
        case 'e': {
            double v = frToDouble(arg, &ok);
            // For 'e' the precision counts significant digits, including the one before the point,
            // hence the digits - 1 passed to Qt.
            int digits = precision >= 0 ? qBound(1, precision, 18) : 15;
            QString s = QString::number(v, 'e', digits - 1).toUpper(); // 1.5E+02
            int e = s.indexOf(QLatin1Char('E'));
            // The exponent is widened to at least three digits: 150 with "%.2e" goes from 1.5E+02
            // to 1.5E+002.
            QString exp = s.mid(e + 2).rightJustified(3, QLatin1Char('0'));
            piece = s.left(e) + QLatin1Char('E') + s.at(e + 1) + exp;
            piece.replace(QLatin1Char('.'), fs.decimalSeparator);
            break;
        }
        case 'g': {
            double v = frToDouble(arg, &ok);
            piece = QString::number(v, 'g', precision > 0 ? precision : 15).toUpper();
            piece.replace(QLatin1Char('.'), fs.decimalSeparator);
            break;
        }
        case 's':
            piece = frToText(arg, fs);
            // For text the precision is the greatest length: "%.3s" cuts "report" to "rep".
            if (precision >= 0)
                piece = piece.left(precision);
            break;
        case 'p':
            piece = QString::number(quint64(frToInteger(arg, &ok)), 16).toUpper().rightJustified(8, QLatin1Char('0'));
            break;
        default:
            return bad(QStringLiteral("неизвестный вид формата «%%1»").arg(pattern.at(j)));
        }
        if (!ok)
            return bad(QStringLiteral("значение «%1» не подходит к формату «%2»").arg(frToText(arg, fs), pattern));
        // Width is a minimum; a longer piece is not cut. 42 with "%-5d" gets three spaces after
        // it.
        if (width > piece.size())
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
        // j stands on the type letter, and the loop's ++i moves past it.
        i = j;
    }
    // Cleared on success, so an empty error tells a valid empty result from a failed call.
    if (error)
        error->clear();
    return out;
}

} // namespace fr
