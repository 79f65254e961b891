/*
 * Splits memo text into literal and expression segments, then joins them again with each
 * expression replaced by its formatted value. split() finds the delimiters and cuts off an inline
 * format suffix; segments() caches its results per text; expand() walks the segments, calls the
 * evaluator and picks a format for each value. The two formatValue() overloads end in one that
 * chooses between numeric, date and boolean output. A value that does not suit its format is shown
 * as plain text, so a bad format does not stop the output.
 */
#include "report/expression/FrTextScanner.h"

#include "report/expression/FrExpressionValue.h"
#include "report/expression/FrQuoted.h"

#include <QRegularExpression>

namespace fr {

namespace {

// `expr #n%2.2f`: a format tag follows a blank and '#' outside quotes.
int formatTagAt(const QString &content)
{
    // The bounds are tested before the neighbouring characters are read. In `Price #n%2.2f` the
    // match is the `#` at 6; a `#` with no blank before it, or with another letter after it, is
    // part of the expression.
    return int(frFindUnquoted(content, 0, [&](qsizetype i) {
        return content.at(i) == QLatin1Char('#') && i > 0 && i + 1 < content.size() && content.at(i - 1).isSpace()
            && QStringLiteral("nNdDbB").contains(content.at(i + 1));
    }));
}

QDateTime toDateTime(const QVariant &v, bool *ok)
{
    *ok = true;
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        // A time alone is placed on 30 December 1899, day zero of Delphi's TDateTime.
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        // Each pattern has to match the whole string, so `2024-05-01 10:20:30` fails the first and
        // is read by the second. A date without a time gives midnight.
        for (const char *f : {"yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss", "dd.MM.yyyy", "dd.MM.yyyy hh:mm:ss"}) {
            QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
            if (dt.isValid())
                return dt;
        }
        *ok = false;
        return QDateTime();
    }
    default:
        if (frIsNumber(v))
            return frDoubleToDate(v.toDouble());
        *ok = false;
        return QDateTime();
    }
}

} // namespace

// Ignores case and surrounding blanks. Anything not recognised, an empty attribute included, means
// Text.
FrDisplayFormat::Kind FrDisplayFormat::kindFromString(const QString &kind)
{
    const QString k = kind.trimmed().toLower();
    if (k == QLatin1String("fknumeric") || k == QLatin1String("1"))
        return Numeric;
    if (k == QLatin1String("fkdatetime") || k == QLatin1String("2"))
        return DateTime;
    if (k == QLatin1String("fkboolean") || k == QLatin1String("3"))
        return Boolean;
    return Text;
}

FrTextScanner::FrTextScanner(const QString &delimiters)
{
    int comma = delimiters.indexOf(QLatin1Char(','));
    // Both sides of the first comma must be non-empty, otherwise the square brackets are used.
    // split() depends on this: an empty delimiter would match everywhere without moving the search
    // forward.
    if (comma > 0 && comma < delimiters.size() - 1) {
        m_open = delimiters.left(comma);
        m_close = delimiters.mid(comma + 1);
    } else {
        m_open = QStringLiteral("[");
        m_close = QStringLiteral("]");
    }
}

QList<FrTextSegment> FrTextScanner::split(const QString &text) const
{
    QList<FrTextSegment> out;
    auto literal = [&](int from, int to) {
        // Skips empty ranges, so `[a][b]` gives two expressions with no literal between them.
        if (to <= from)
            return;
        if (!out.isEmpty() && !out.last().isExpression) {
            out.last().text += text.mid(from, to - from);
            return;
        }
        FrTextSegment s;
        s.text = text.mid(from, to - from);
        s.position = from;
        out.append(s);
    };
    const int n = text.size();
    int literalStart = 0;
    int i = 0;
    while (i < n) {
        // Quotes are not considered outside an expression, so the apostrophe in `It's [Name]` does
        // not hide the bracket.
        if (QStringView(text).mid(i, m_open.size()) != m_open) {
            ++i;
            continue;
        }
        // Find the matching close; delimiters nest and quotes hide them.
        int j = i + m_open.size();
        // For `[Months[Month]]` the inner `[` at 7 raises depth to 2, the `]` at 13 lowers it to 1
        // and the one at 14 ends the search, leaving `Months[Month]`. The close is tested first,
        // so identical opening and closing delimiters pair up instead of nesting.
        for (int depth = 1;;) {
            j = int(frFindUnquoted(text, j, [&](qsizetype k) {
                return QStringView(text).mid(k).startsWith(m_close) || QStringView(text).mid(k).startsWith(m_open);
            }));
            if (j < 0)
                break;
            if (QStringView(text).mid(j).startsWith(m_close)) {
                if (--depth == 0)
                    break;
                j += m_close.size();
            } else {
                ++depth;
                j += m_open.size();
            }
        }
        // literalStart has not moved, so all text from the last expression on becomes one literal.
        // In `[a [b]` the inner pair is therefore not evaluated either.
        if (j < 0)
            break; // never closed: the rest is text
        QString content = text.mid(i + m_open.size(), j - i - m_open.size());
        // literalStart is left alone here, so the brackets join the literal around them.
        if (content.trimmed().isEmpty()) {
            i = j + m_close.size();
            continue; // "[]" stays as text
        }
        literal(literalStart, i);
        FrTextSegment s;
        s.isExpression = true;
        s.position = i;
        int tag = formatTagAt(content);
        // `Price #n%2.2f` splits into kind n, format `%2.2f` and text `Price`. The tag is cut off
        // before the text is stored, so the evaluator does not see it.
        if (tag >= 0) {
            s.formatKind = content.at(tag + 1).toLower();
            s.format = content.mid(tag + 2).trimmed();
            content = content.left(tag);
        }
        s.text = content.trimmed();
        out.append(s);
        i = j + m_close.size();
        literalStart = i;
    }
    literal(literalStart, n);
    return out;
}

// The reference points into the cache and is good only until the next call, which may insert or
// clear. The cache changes even though the method is const, so threads sharing a scanner would
// need a lock.
const QList<FrTextSegment> &FrTextScanner::segments(const QString &text) const
{
    auto it = m_split.constFind(text);
    if (it != m_split.constEnd())
        return it.value();
    // Texts set by scripts vary per record; keep the cache from growing without end.
    if (m_split.size() >= 4096)
        m_split.clear();
    return m_split.insert(text, split(text)).value();
}

QString FrTextScanner::expand(const QString &text, const Evaluate &evaluate, const QList<FrDisplayFormat> &formats,
                              const FrFormatSettings &fs, QString *error) const
{
    const QList<FrTextSegment> parts = segments(text); // a copy: evaluation may expand other texts
    return expand(parts, evaluate, formats, fs, error);
}

QString FrTextScanner::expand(const QList<FrTextSegment> &parts, const Evaluate &evaluate,
                              const QList<FrDisplayFormat> &formats, const FrFormatSettings &fs, QString *error)
{
    QString out;
    int index = 0;
    for (const FrTextSegment &s : parts) {
        if (!s.isExpression) {
            out += s.text;
            continue;
        }
        // Without an evaluator the value is an invalid QVariant.
        QVariant value = evaluate ? evaluate(s.text) : QVariant();
        QString refused;
        if (!s.formatKind.isNull())
            out += formatValue(value, s.formatKind, s.format, fs, &refused);
        else if (!formats.isEmpty())
            out += formatValue(value, formats.at(qMin(index, int(formats.size()) - 1)), fs, &refused);
        else
            out += frToText(value, fs);
        // The first refusal is kept and later ones are dropped. This relies on the caller passing
        // in an empty string.
        if (error && error->isEmpty())
            *error = refused;
        // Counts expressions, not segments, and also those with an inline suffix, so a suffix does
        // not shift the formats after it. With two formats, three expressions use formats 0, 1 and
        // 1.
        ++index;
    }
    return out;
}

QString FrTextScanner::formatValue(const QVariant &value, QChar kind, const QString &format, const FrFormatSettings &fs,
                                   QString *error)
{
    FrDisplayFormat f;
    switch (kind.toLower().unicode()) {
    case 'n': f.kind = FrDisplayFormat::Numeric; break;
    case 'd': f.kind = FrDisplayFormat::DateTime; break;
    case 'b': f.kind = FrDisplayFormat::Boolean; break;
    default: f.kind = FrDisplayFormat::Text; break;
    }
    f.formatStr = format;
    return formatValue(value, f, fs, error);
}

QString FrTextScanner::formatValue(const QVariant &value, const FrDisplayFormat &format, const FrFormatSettings &base,
                                   QString *error)
{
    // Null gives empty text under any format, so a missing number does not print as zero.
    if (!value.isValid() || value.isNull())
        return QString();
    if (format.kind == FrDisplayFormat::Text)
        return frToText(value, base);
    // Settings are copied only when the format changes a separator.
    FrFormatSettings changed;
    const FrFormatSettings *settings = &base;
    // Copies the base settings on first use and points settings at the copy; later calls change
    // that same copy. Output code must read *settings, not base, to see the changes.
    auto modified = [&]() -> FrFormatSettings & {
        if (settings != &changed) {
            changed = base;
            settings = &changed;
        }
        return changed;
    };
    if (!format.decimalSeparator.isEmpty())
        modified().decimalSeparator = format.decimalSeparator.at(0);
    if (!format.thousandSeparator.isEmpty())
        modified().thousandSeparator = format.thousandSeparator.at(0);
    switch (format.kind) {
    case FrDisplayFormat::Numeric: {
        bool ok = true;
        double d = frToDouble(value, &ok);
        // Dates are excluded by a test of their own, so a date under a numeric format prints as a
        // date.
        if (!ok || frIsDate(value) || format.formatStr.isEmpty())
            return frToText(value, *settings);
        QString pattern = format.formatStr;
        // A `%` marks a Format() pattern such as `%2.2f`; without one the text is a digit mask
        // such as `#,##0.00`, where the comma must not be taken for a decimal separator.
        if (pattern.contains(QLatin1Char('%'))) {
            // "%2,2m" asks for a comma as the decimal separator.
            static const QRegularExpression commaPrecision(QStringLiteral("%(-?\\d*),(\\d+)([a-zA-Z])"));
            QRegularExpressionMatch m;
            if (pattern.contains(QLatin1Char(',')))
                m = commaPrecision.match(pattern);
            if (m.hasMatch()) {
                // `%2,2m` is rewritten to `%2.2m` and the decimal separator becomes a comma,
                // replacing the one set by the format.
                pattern.replace(m.capturedStart(), m.capturedLength(),
                                QLatin1Char('%') + m.captured(1) + QLatin1Char('.') + m.captured(2) + m.captured(3));
                modified().decimalSeparator = QLatin1Char(',');
            }
            // The value keeps its own type, so an integer reaches the formatter as an integer.
            // Strings and booleans are replaced by the number read from them.
            QVariant arg = value;
            if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::Bool)
                arg = d;
            QString refused;
            // A non-empty reason marks a refusal; the text returned with it is discarded and the
            // plain value is used.
            QString text = frFormat(pattern, {arg}, *settings, &refused);
            if (refused.isEmpty())
                return text;
            if (error)
                *error = refused;
            return frToText(value, *settings);
        }
        return frFormatFloat(pattern, d, *settings);
    }
    case FrDisplayFormat::DateTime: {
        bool ok = true;
        QDateTime dt = toDateTime(value, &ok);
        if (!ok)
            return frToText(value, *settings);
        return frFormatDateTime(format.formatStr, dt, *settings);
    }
    case FrDisplayFormat::Boolean: {
        // The name for false comes first: with 'Нет,Да' false gives Нет and true gives Да. Names
        // after the second are ignored.
        QStringList names = format.formatStr.split(QLatin1Char(','));
        if (names.size() < 2)
            return frToText(value, *settings);
        return frToBool(value) ? names.at(1) : names.at(0);
    }
    case FrDisplayFormat::Text:
        break;
    }
    return frToText(value, *settings);
}

} // namespace fr
