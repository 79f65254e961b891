#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

// Delphi's formatting routines as templates use them: FormatFloat, FormatDateTime and Format.
namespace fr {

// Widths and precisions of Format() beyond any page.
constexpr int kMaxFormatWidth = 1000;

// Delphi's FormatSettings: separators and the names of months and days.
struct FrFormatSettings
{
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandSeparator = QLatin1Char(',');
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QString shortDateFormat = QStringLiteral("mm/dd/yyyy"); // Delphi pattern
    QString longDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QString timeAmString = QStringLiteral("AM");
    QString timePmString = QStringLiteral("PM");
    QString currencyString = QStringLiteral("$");
    bool currencyAfter = false;  // "1 234,50 ₽" rather than "$1,234.50"
    int currencyDecimals = 2;
    QStringList shortMonthNames; // 12 entries
    QStringList longMonthNames;
    QStringList shortDayNames;   // 7 entries, Sunday first
    QStringList longDayNames;

    // The settings Windows gives a program running under that locale; Russian uses the names
    // Windows has ("Январь", "янв", "понедельник", "Пн"), dd.MM.yyyy and ',' / non-breaking space.
    static FrFormatSettings fromLocale(const QLocale &locale);
    // Settings of the default QLocale, computed once per locale name.
    static const FrFormatSettings &current();
};

// FormatFloat('#,##0.00', x): sections separated by ';', 0 # . , E+ and quoted literals.
QString frFormatFloat(const QString &pattern, double value, const FrFormatSettings &fs);
// FormatDateTime('dd mmmm yyyy', t): d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy
// h hh n nn s ss z zzz t tt c am/pm a/p / : and quoted literals; m after h means minutes.
QString frFormatDateTime(const QString &pattern, const QDateTime &value, const FrFormatSettings &fs);
// Format('%2.2f', [x]): d u e f g n m p s x with index, '-' flag, width and precision.
// ok=false (with a message in *error) when an argument does not fit its directive.
QString frFormat(const QString &pattern, const QVariantList &args, const FrFormatSettings &fs,
                 QString *error = nullptr);

} // namespace fr
