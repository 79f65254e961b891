#pragma once

#include <QColor>
#include <QString>

// Reading and writing the value syntax of .fr3 attributes.
namespace fr {

// Accepts "22,74799", "22.74799", "-2,685E-5", " 1 024 " (spaces removed). ok=false on anything else.
double parseNumber(const QString &text, bool *ok = nullptr);
// Shortest text that reads back to the same double, with a point: 15 significant digits.
QString formatNumber(double value);
// The value of a numeric attribute (Left, Width, PaperHeight, Frame.Width, ReportOptions.CreateDate,
// ColumnPositions.Text, …) with a decimal comma turned into a point; any other value as it is.
// Writers on comma locales store "687,87446"; files we write always carry the point.
QString invariantAttr(const QString &name, const QString &value);
bool parseBool(const QString &text, bool def);
QString formatBool(bool value);

constexpr int ColorNone = 0x1FFFFFFF; // clNone: transparent
// Delphi TColor (0x00BBGGRR, negative for system colours) to a QColor; clNone gives a transparent colour.
QColor colorFromDelphi(qint64 value);
qint64 colorToDelphi(const QColor &color);
// Integer sets such as Font.Style="5" and the .dfm form "[fsBold,fsItalic]".
int parseSet(const QString &text, const QStringList &names);

} // namespace fr
