#pragma once

#include "report/expression/FrExpressionFormat.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

namespace fr {

// A memo's DisplayFormat (or one item of its <Formats>).
struct FrDisplayFormat
{
    enum Kind { Text, Numeric, DateTime, Boolean };
    Kind kind = Text;
    QString formatStr;        // '%2.2f' or '#,##0.00'; 'dd.mm.yyyy'; 'Нет,Да'
    QString decimalSeparator; // empty: the settings' own
    QString thousandSeparator;

    // From the attribute values "fkNumeric" etc. (an ordinal 0..3 is accepted too).
    static Kind kindFromString(const QString &kind);
};

// A piece of memo text: literal text or one bracketed expression.
struct FrTextSegment
{
    bool isExpression = false;
    QString text;          // the literal, or the expression without delimiters and suffix
    QChar formatKind;      // 'n', 'd' or 'b' from an inline suffix `[expr #n%2.2f]`; null if none
    QString format;        // the suffix's format text
    int position = 0;      // offset of the segment in the memo text
};

// Splits memo text at its expression delimiters and expands it.
// Delimiters nest (`[Months[Month]]` is one expression) and are ignored inside '…' and "…".
// An opening delimiter that is never closed is kept as literal text.
class FrTextScanner
{
public:
    // delimiters: the ExpressionDelimiters attribute, "[,]" by default, e.g. "<%,%>".
    explicit FrTextScanner(const QString &delimiters = QStringLiteral("[,]"));

    QString open() const { return m_open; }
    QString close() const { return m_close; }

    QList<FrTextSegment> split(const QString &text) const;

    // Replaces every expression with its formatted value. formats[i] formats the i-th
    // expression; the last one applies to the rest (a memo's single DisplayFormat is a list of
    // one); an inline suffix overrides it. *error gets the first format refused (see formatValue).
    using Evaluate = std::function<QVariant(const QString &expression)>;
    QString expand(const QString &text, const Evaluate &evaluate,
                   const QList<FrDisplayFormat> &formats = {},
                   const FrFormatSettings &fs = FrFormatSettings::current(), QString *error = nullptr) const;
    // The same for text split already (by split()).
    static QString expand(const QList<FrTextSegment> &parts, const Evaluate &evaluate,
                          const QList<FrDisplayFormat> &formats, const FrFormatSettings &fs, QString *error = nullptr);

    // One value as a memo shows it under a display format. A Format() pattern the formatter
    // refuses (too wide, unfinished) leaves the value unformatted, with the reason in *error.
    static QString formatValue(const QVariant &value, const FrDisplayFormat &format,
                               const FrFormatSettings &fs = FrFormatSettings::current(), QString *error = nullptr);
    // The same for an inline suffix kind ('n', 'd', 'b') and its format text.
    static QString formatValue(const QVariant &value, QChar kind, const QString &format,
                               const FrFormatSettings &fs = FrFormatSettings::current(), QString *error = nullptr);

private:
    const QList<FrTextSegment> &segments(const QString &text) const;

    QString m_open;
    QString m_close;
    mutable QHash<QString, QList<FrTextSegment>> m_split; // memo texts already split
};

} // namespace fr
