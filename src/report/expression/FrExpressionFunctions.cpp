/*
 * Implements the built-in functions and named constants of report expressions.
 * Interpreter::builtin finds a lower-case key in a table, checks the argument count and then
 * dispatches in two stages: functions that choose what to evaluate or write back to an argument
 * run first on the syntax nodes, and the rest work on a list of evaluated arguments. Results leave
 * through an output parameter, while the boolean only tells whether the name was known. Bad
 * arguments end in fail(), which throws. Text conversion and formatting follow the interpreter's
 * current format settings. builtinConstant is a separate lookup over a table that is likewise
 * built once.
 */
#include "report/expression/FrExpressionInterp.h"

#include "report/expression/FrExpressionValue.h"

#include <QDate>
#include <QDateTime>
#include <cmath>
#include <limits>

// The functions and constants templates use. Names are matched in lower case.
namespace fr::detail {

namespace {

// Several names may share one value, as uppercase and ansiuppercase do. Each value needs a case in
// one of the two switches of builtin(); without one the call would report itself as unknown after
// its arguments had already been evaluated.
enum class Fn {
    Iif, Copy, Trim, TrimLeft, TrimRight, UpperCase, LowerCase, Length, Pos, IntToStr, FloatToStr,
    StrToInt, StrToIntDef, StrToFloat, DateToStr, TimeToStr, DateTimeToStr, StrToDate,
    FormatDateTime, FormatFloat, Format, Round, Trunc, Int, Frac, Abs, Sqrt, Power, EncodeDate,
    EncodeTime, Date, Now, Time, Get, Set, DayOfWeek, DaysInMonth, YearOf, MonthOf, DayOf, IncMonth,
    Chr, Ord, QuotedStr, Inc, Dec, Delete, Insert, VarToStr, IsNull, StringReplace, DecodeDate, DecodeTime,
    FormatMaskText, ShowMessage
};

// The argument limits are inclusive and do not count the function's own name node.
struct Signature
{
    Fn fn;
    int minArgs;
    int maxArgs;
};

// The table is built on first use and shared by all interpreters. Keys must be lower case, because
// the lookup compares them exactly with an already lowered name.
const QHash<QString, Signature> &functions()
{
    static const QHash<QString, Signature> table = {
        {QStringLiteral("iif"), {Fn::Iif, 3, 3}},
        {QStringLiteral("copy"), {Fn::Copy, 2, 3}},
        {QStringLiteral("trim"), {Fn::Trim, 1, 1}},
        {QStringLiteral("trimleft"), {Fn::TrimLeft, 1, 1}},
        {QStringLiteral("trimright"), {Fn::TrimRight, 1, 1}},
        {QStringLiteral("uppercase"), {Fn::UpperCase, 1, 1}},
        {QStringLiteral("ansiuppercase"), {Fn::UpperCase, 1, 1}},
        {QStringLiteral("lowercase"), {Fn::LowerCase, 1, 1}},
        {QStringLiteral("ansilowercase"), {Fn::LowerCase, 1, 1}},
        {QStringLiteral("length"), {Fn::Length, 1, 1}},
        {QStringLiteral("pos"), {Fn::Pos, 2, 2}},
        {QStringLiteral("inttostr"), {Fn::IntToStr, 1, 1}},
        {QStringLiteral("floattostr"), {Fn::FloatToStr, 1, 1}},
        {QStringLiteral("strtoint"), {Fn::StrToInt, 1, 1}},
        {QStringLiteral("strtointdef"), {Fn::StrToIntDef, 2, 2}},
        {QStringLiteral("strtofloat"), {Fn::StrToFloat, 1, 1}},
        {QStringLiteral("datetostr"), {Fn::DateToStr, 1, 1}},
        {QStringLiteral("timetostr"), {Fn::TimeToStr, 1, 1}},
        {QStringLiteral("datetimetostr"), {Fn::DateTimeToStr, 1, 1}},
        {QStringLiteral("strtodate"), {Fn::StrToDate, 1, 1}},
        {QStringLiteral("formatdatetime"), {Fn::FormatDateTime, 2, 2}},
        {QStringLiteral("formatfloat"), {Fn::FormatFloat, 2, 2}},
        {QStringLiteral("format"), {Fn::Format, 2, 2}},
        {QStringLiteral("round"), {Fn::Round, 1, 1}},
        {QStringLiteral("trunc"), {Fn::Trunc, 1, 1}},
        {QStringLiteral("int"), {Fn::Int, 1, 1}},
        {QStringLiteral("frac"), {Fn::Frac, 1, 1}},
        {QStringLiteral("abs"), {Fn::Abs, 1, 1}},
        {QStringLiteral("sqrt"), {Fn::Sqrt, 1, 1}},
        {QStringLiteral("power"), {Fn::Power, 2, 2}},
        {QStringLiteral("encodedate"), {Fn::EncodeDate, 3, 3}},
        {QStringLiteral("encodetime"), {Fn::EncodeTime, 4, 4}},
        {QStringLiteral("date"), {Fn::Date, 0, 0}},
        {QStringLiteral("now"), {Fn::Now, 0, 0}},
        {QStringLiteral("time"), {Fn::Time, 0, 0}},
        {QStringLiteral("get"), {Fn::Get, 1, 1}},
        {QStringLiteral("set"), {Fn::Set, 2, 2}},
        {QStringLiteral("showmessage"), {Fn::ShowMessage, 1, 1}},
        {QStringLiteral("dayofweek"), {Fn::DayOfWeek, 1, 1}},
        {QStringLiteral("daysinmonth"), {Fn::DaysInMonth, 2, 2}},
        {QStringLiteral("yearof"), {Fn::YearOf, 1, 1}},
        {QStringLiteral("monthof"), {Fn::MonthOf, 1, 1}},
        {QStringLiteral("dayof"), {Fn::DayOf, 1, 1}},
        {QStringLiteral("incmonth"), {Fn::IncMonth, 1, 2}},
        {QStringLiteral("chr"), {Fn::Chr, 1, 1}},
        {QStringLiteral("ord"), {Fn::Ord, 1, 1}},
        {QStringLiteral("quotedstr"), {Fn::QuotedStr, 1, 1}},
        {QStringLiteral("inc"), {Fn::Inc, 1, 2}},
        {QStringLiteral("dec"), {Fn::Dec, 1, 2}},
        {QStringLiteral("delete"), {Fn::Delete, 3, 3}},
        {QStringLiteral("insert"), {Fn::Insert, 3, 3}},
        {QStringLiteral("vartostr"), {Fn::VarToStr, 1, 1}},
        {QStringLiteral("isnull"), {Fn::IsNull, 1, 1}},
        {QStringLiteral("stringreplace"), {Fn::StringReplace, 3, 4}},
        {QStringLiteral("decodedate"), {Fn::DecodeDate, 4, 4}},
        {QStringLiteral("decodetime"), {Fn::DecodeTime, 5, 5}},
        {QStringLiteral("formatmasktext"), {Fn::FormatMaskText, 2, 2}},
    };
    return table;
}

// Date and date-time values are used directly; anything else is converted to a number and read as
// a Delphi day count. The time of day is dropped.
QDate asDate(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return frDoubleToDate(frToDouble(v)).date();
}

// A date becomes midnight of that day. A bare time is placed on 30 December 1899, day zero of
// Delphi's calendar, so it corresponds to a pure fraction of a day.
QDateTime asDateTime(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    return frDoubleToDate(frToDouble(v));
}

// Delphi's FormatMaskText(EditMask, Value). The mask is "mask;keep literals;blank": 0 9 # L l A a C c
// take a character of the value, > and < change case, a backslash quotes the next one, / and : are the locale's
// separators, anything else is a literal. With keep literals 0 the value holds only what the mask takes.
QString formatMaskText(const QString &editMask, const QString &value, const FrFormatSettings &fs)
{
    QString mask = editMask;
    QChar blank = QLatin1Char(' ');
    // Holds for a mask without trailing fields: the value is then expected to contain the literals
    // too.
    bool keepLiterals = true;
    // The two trailing fields, when present, are ";0" or ";1" and ";c".
    if (mask.size() >= 4 && mask.at(mask.size() - 2) == QLatin1Char(';') && mask.at(mask.size() - 4) == QLatin1Char(';')) {
        // With "00/00;0;_" the blank becomes '_', the '0' switches keepLiterals off, and chopping
        // four characters leaves "00/00".
        blank = mask.at(mask.size() - 1);
        keepLiterals = mask.at(mask.size() - 3) != QLatin1Char('0');
        mask.chop(4);
    } else if (mask.size() >= 2 && mask.at(mask.size() - 2) == QLatin1Char(';')) {
        // Only the literals field is given here, as in "00/00;0", so the blank stays a space.
        keepLiterals = mask.at(mask.size() - 1) != QLatin1Char('0');
        mask.chop(2);
    }
    QString out;
    // Index of the next unread character of the value; it moves independently of the mask
    // position.
    int v = 0;
    int letterCase = 0; // 1 upper, -1 lower
    for (int i = 0; i < mask.size(); ++i) {
        const QChar m = mask.at(i);
        // Stays null for a placeholder, which is how the code below tells placeholders from
        // literals.
        QChar literal;
        // The '!' flag produces no output and consumes nothing from the value.
        if (m == QLatin1Char('!'))
            continue;
        if (m == QLatin1Char('>') || m == QLatin1Char('<')) {
            // The pair "<>" ends case conversion, so it has to be recognised before a lone '<' is
            // taken as the switch to lower case.
            if (m == QLatin1Char('<') && i + 1 < mask.size() && mask.at(i + 1) == QLatin1Char('>')) {
                letterCase = 0;
                ++i;
            } else {
                letterCase = m == QLatin1Char('>') ? 1 : -1;
            }
            continue;
        }
        // A backslash at the very end of the mask has nothing to quote and falls through to become
        // a literal itself.
        if (m == QLatin1Char('\\') && i + 1 < mask.size())
            literal = mask.at(++i);
        else if (m == QLatin1Char('/'))
            literal = fs.dateSeparator;
        else if (m == QLatin1Char(':'))
            literal = fs.timeSeparator;
        else if (!QStringLiteral("09#LlAaCc_").contains(m))
            literal = m;
        // The underscore is listed among the placeholders and so arrives with a null literal, but
        // it takes no placeholder character: it puts out a space and is otherwise treated as a
        // literal.
        if (!literal.isNull() || m == QLatin1Char('_')) {
            if (literal.isNull())
                literal = QLatin1Char(' ');
            out += literal;
            // The value carries its own copy of each literal, so one character is skipped without
            // being compared. Mask "00/00" turns "12/34" into "12/34" this way, and with
            // keepLiterals off it makes the same text from "1234".
            if (keepLiterals && v < value.size())
                ++v;
            continue;
        }
        // Once the value is used up, the remaining placeholders are filled with the blank, so a
        // short value still yields the full width of the mask.
        QChar c = v < value.size() ? value.at(v++) : blank;
        if (letterCase > 0)
            c = c.toUpper();
        else if (letterCase < 0)
            c = c.toLower();
        out += c;
    }
    return out;
}

// These are the node kinds assign() can write to. Functions that change an argument test it before
// evaluating anything, so the error names the function rather than the assignment.
bool isLvalue(const Node &n)
{
    return n.kind == NodeKind::Name || n.kind == NodeKind::Index || n.kind == NodeKind::Member;
}

} // namespace

// Returns false for a key that is not in the table, which lets a caller such as invoke() try other
// meanings of the name. Procedures return true and leave an invalid variant in out.
bool Interpreter::builtin(const Node &call, const QString &key, QVariant &out)
{
    auto it = functions().constFind(key);
    if (it == functions().constEnd())
        return false;
    const Signature sig = it.value();
    // The first child is the callee's name, so it is not counted as an argument.
    const int argc = call.kids.size() - 1;
    // Messages quote the name as the script spells it, and fall back to the lowered key when there
    // is no name node.
    const QString &shown = call.kids[0] ? call.kids[0]->name : key;
    if (argc < sig.minArgs || argc > sig.maxArgs) {
        QString expected = sig.minArgs == sig.maxArgs ? QString::number(sig.minArgs)
                                                      : QStringLiteral("%1–%2").arg(sig.minArgs).arg(sig.maxArgs);
        fail(call, QStringLiteral("«%1» ожидает аргументов: %2, передано: %3").arg(shown, expected).arg(argc));
    }
    const FrFormatSettings &fs = *m_fs;
    const Node &node = call;
    auto argNode = [&](int i) -> const Node & { return *call.kids[i + 1]; };

    // Lazy and by-reference ones first.
    switch (sig.fn) {
    case Fn::Iif:
        // Only the chosen branch is evaluated, so iif(x <> 0, 1 / x, 0) never divides by zero and
        // side effects of the other branch do not happen.
        out = frToBool(eval(argNode(0))) ? eval(argNode(1)) : eval(argNode(2));
        return true;
    case Fn::Inc:
    case Fn::Dec: {
        if (!isLvalue(argNode(0)))
            fail(node, QStringLiteral("«%1» изменяет переменную").arg(shown));
        // The step is evaluated before the variable is read, so a step expression that changes the
        // variable is taken into account.
        qlonglong by = argc > 1 ? frToInteger(eval(argNode(1))) : 1;
        QVariant v = eval(argNode(0));
        qlonglong r = 0;
        // The addition is checked for 64-bit overflow instead of being allowed to wrap. The flag
        // matters only for values that are not doubles.
        const bool overflows = sig.fn == Fn::Inc ? __builtin_add_overflow(frToInteger(v), by, &r)
                                                 : __builtin_sub_overflow(frToInteger(v), by, &r);
        // A variable holding a double stays one: Inc on 1.5 gives 2.5 instead of first cutting the
        // value to a whole number.
        if (v.typeId() == QMetaType::Double)
            assign(argNode(0), sig.fn == Fn::Inc ? v.toDouble() + double(by) : v.toDouble() - double(by));
        else if (overflows)
            fail(node, QStringLiteral("«%1» выходит за пределы целых чисел").arg(shown));
        else
            assign(argNode(0), r);
        out = QVariant();
        return true;
    }
    case Fn::DecodeDate:
    case Fn::DecodeTime: {
        // DecodeDate(D, Year, Month, Day), DecodeTime(T, Hour, Min, Sec, MSec): the parts go to variables.
        for (int i = 1; i < argc; ++i)
            if (!isLvalue(argNode(i)))
                fail(node, QStringLiteral("«%1» записывает части в переменные").arg(shown));
        // All targets have been checked by now, and the source is evaluated once and split
        // completely before the first write. One of the targets may therefore be the source
        // variable itself.
        const QDateTime dt = asDateTime(eval(argNode(0)));
        const QList<int> parts = sig.fn == Fn::DecodeDate
            ? QList<int>{dt.date().year(), dt.date().month(), dt.date().day()}
            : QList<int>{dt.time().hour(), dt.time().minute(), dt.time().second(), dt.time().msec()};
        // The fixed argument counts of the table guarantee a target for each part: three parts for
        // DecodeDate's four arguments and four for DecodeTime's five.
        for (int i = 0; i < parts.size(); ++i)
            assign(argNode(i + 1), qlonglong(parts.at(i)));
        out = QVariant();
        return true;
    }
    case Fn::Delete: {
        if (!isLvalue(argNode(0)))
            fail(node, QStringLiteral("«%1» изменяет переменную").arg(shown));
        QString s = frToText(eval(argNode(0)), fs);
        qlonglong index = frToInteger(eval(argNode(1)));
        qlonglong count = frToInteger(eval(argNode(2)));
        // Positions start at 1: deleting 3 characters from 2 in 'abcdef' leaves 'aef'. A position
        // outside the text or a count below 1 changes nothing. The count is capped at the text's
        // length before it is narrowed to int, so a huge one cannot wrap.
        if (index >= 1 && index <= s.size() && count > 0)
            s.remove(int(index - 1), int(qMin<qlonglong>(count, s.size())));
        assign(argNode(0), s);
        out = QVariant();
        return true;
    }
    case Fn::Insert: {
        if (!isLvalue(argNode(1)))
            fail(node, QStringLiteral("«%1» изменяет переменную").arg(shown));
        QString sub = frToText(eval(argNode(0)), fs);
        QString s = frToText(eval(argNode(1)), fs);
        // The position is clamped rather than rejected: 0 inserts in front, and 99 on 'abc'
        // becomes 4, which appends.
        qlonglong index = qBound<qlonglong>(1, frToInteger(eval(argNode(2))), s.size() + 1);
        s.insert(int(index - 1), sub);
        // assign() also applies the length limit to the grown text.
        assign(argNode(1), s);
        out = QVariant();
        return true;
    }
    default:
        break;
    }

    // From here on each argument is evaluated exactly once, from left to right. The helpers below
    // only convert these stored values, so calling text(0) repeatedly does not run script code
    // again.
    QVariantList a;
    for (int i = 0; i < argc; ++i)
        a << eval(argNode(i));
    auto text = [&](int i) { return frToText(a.at(i), fs); };
    // Converts on demand and raises an error that quotes the offending argument; a caller never
    // sees a failed conversion.
    auto num = [&](int i) {
        bool ok = true;
        double d = frToDouble(a.at(i), &ok);
        if (!ok)
            fail(node, QStringLiteral("«%1»: «%2» не является числом").arg(shown, text(i)));
        return d;
    };
    auto whole = [&](int i) {
        bool ok = true;
        qlonglong v = frToInteger(a.at(i), &ok);
        if (!ok)
            fail(node, QStringLiteral("«%1»: «%2» не является целым числом").arg(shown, text(i)));
        return v;
    };
    // QDate accepts years before 1, so they are excluded separately from impossible days such as
    // 31 February.
    auto checkedDate = [&](int y, int m, int d) {
        QDate date(y, m, d);
        if (!date.isValid() || y < 1)
            fail(node, QStringLiteral("неверная дата: год %1, месяц %2, день %3").arg(y).arg(m).arg(d));
        return date;
    };

    switch (sig.fn) {
    case Fn::Copy: {
        QString s = text(0);
        // A start below 1 is moved to 1 without shortening the count, so Copy('abc', 0, 2) gives
        // 'ab'.
        qlonglong index = qMax<qlonglong>(1, whole(1));
        // Without a count the rest of the text is taken; the cap applied below makes the full
        // length sufficient for that.
        qlonglong count = argc > 2 ? whole(2) : s.size();
        if (index > s.size() || count <= 0)
            out = QString();
        else
            out = s.mid(int(index - 1), int(qMin<qlonglong>(count, s.size())));
        break;
    }
    case Fn::Trim: out = text(0).trimmed(); break;
    case Fn::TrimLeft: {
        QString s = text(0);
        int i = 0;
        // Everything up to U+0020 is cut, including tabs and line breaks, while a non-breaking
        // space stays.
        while (i < s.size() && s.at(i).unicode() <= ' ')
            ++i;
        out = s.mid(i);
        break;
    }
    case Fn::TrimRight: {
        QString s = text(0);
        int i = s.size();
        while (i > 0 && s.at(i - 1).unicode() <= ' ')
            --i;
        out = s.left(i);
        break;
    }
    case Fn::UpperCase: out = text(0).toUpper(); break;
    case Fn::LowerCase: out = text(0).toLower(); break;
    // A list counts its elements. An array variable given by name is counted from the variable
    // itself rather than from the evaluated argument. Anything else is measured as text, so the
    // number 125 has length 3.
    case Fn::Length:
        if (a.at(0).typeId() == QMetaType::QVariantList)
            out = qlonglong(a.at(0).toList().size());
        else if (argNode(0).kind == NodeKind::Name && variable(argNode(0).name.toLower()) && variable(argNode(0).name.toLower())->isArray)
            out = qlonglong(variable(argNode(0).name.toLower())->items.size());
        else
            out = qlonglong(text(0).size());
        break;
    // indexOf() starts at 0 and gives -1 for no match; adding 1 turns that into Delphi's 1-based
    // position with 0 for "not found".
    case Fn::Pos: out = qlonglong(text(1).indexOf(text(0)) + 1); break;
    case Fn::IntToStr: out = QString::number(whole(0)); break;
    case Fn::FloatToStr: out = frToText(num(0), fs); break;
    case Fn::StrToInt: {
        bool ok = false;
        QString s = text(0).trimmed();
        // A leading '$' marks a hexadecimal number, so '$FF' gives 255.
        qlonglong v = s.startsWith(QLatin1Char('$')) ? s.mid(1).toLongLong(&ok, 16) : s.toLongLong(&ok);
        if (!ok)
            fail(node, QStringLiteral("«%1» не является целым числом").arg(text(0)));
        out = v;
        break;
    }
    case Fn::StrToIntDef: {
        bool ok = false;
        qlonglong v = text(0).trimmed().toLongLong(&ok);
        // The default has been evaluated already but is converted only when needed, so an
        // unsuitable one causes an error only if the text is not a number.
        out = ok ? v : whole(1);
        break;
    }
    case Fn::StrToFloat: {
        bool ok = false;
        double v = frToDouble(text(0), &ok);
        // Blank text is refused explicitly, whatever the conversion reports for it.
        if (!ok || text(0).trimmed().isEmpty())
            fail(node, QStringLiteral("«%1» не является числом").arg(text(0)));
        out = v;
        break;
    }
    case Fn::DateToStr: out = frFormatDateTime(fs.shortDateFormat, asDateTime(a.at(0)), fs); break;
    case Fn::TimeToStr: out = frFormatDateTime(fs.longTimeFormat, asDateTime(a.at(0)), fs); break;
    case Fn::DateTimeToStr: out = frFormatDateTime(QStringLiteral("c"), asDateTime(a.at(0)), fs); break;
    case Fn::StrToDate: {
        QString s = text(0).trimmed();
        QStringList parts = s.split(fs.dateSeparator);
        QString order = fs.shortDateFormat.toLower();
        // The order of day, month and year comes from where their letters first appear in the
        // short date pattern.
        int di = order.indexOf(QLatin1Char('d')), mi = order.indexOf(QLatin1Char('m')), yi = order.indexOf(QLatin1Char('y'));
        if (parts.size() != 3)
            fail(node, QStringLiteral("«%1» не является датой").arg(s));
        // Each pair holds a pattern position and a slot of v, where 0 is the day, 1 the month and
        // 2 the year. For "mm/dd/yyyy" sorting gives slots 1, 0, 2, so "02/15/2024" puts 2 into
        // the month, 15 into the day and 2024 into the year.
        QList<QPair<int, int>> pos = {{di, 0}, {mi, 1}, {yi, 2}};
        std::sort(pos.begin(), pos.end());
        int v[3];
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            v[pos[i].second] = parts[i].toInt(&ok);
            if (!ok)
                fail(node, QStringLiteral("«%1» не является датой").arg(s));
        }
        // Two-digit years are spread over two centuries: 49 becomes 2049 and 50 becomes 1950.
        if (v[2] < 100)
            v[2] += v[2] < 50 ? 2000 : 1900;
        out = checkedDate(v[2], v[1], v[0]);
        break;
    }
    case Fn::FormatDateTime: out = frFormatDateTime(text(0), asDateTime(a.at(1)), fs); break;
    case Fn::FormatFloat: out = frFormatFloat(text(0), num(1), fs); break;
    case Fn::Format: {
        // A single value that is not a list is wrapped, so one argument works without brackets.
        QVariantList list = a.at(1).typeId() == QMetaType::QVariantList ? a.at(1).toList() : QVariantList{a.at(1)};
        QString error;
        QString s = frFormat(text(0), list, fs, &error);
        if (!error.isEmpty())
            fail(node, error);
        out = s;
        break;
    }
    case Fn::Round: {
        double d = num(0);
        // The largest 64-bit integer is about 9.22e18; stopping slightly below it keeps the
        // conversion from a large double within range.
        if (std::fabs(d) > 9.2e18)
            fail(node, QStringLiteral("число слишком велико для Round"));
        // nearbyint() follows the current rounding mode, which by default gives 2 for 2.5 and 4
        // for 3.5.
        out = qlonglong(std::nearbyint(d)); // Delphi rounds halves to even
        break;
    }
    case Fn::Trunc: {
        double d = num(0);
        if (std::fabs(d) > 9.2e18)
            fail(node, QStringLiteral("число слишком велико для Trunc"));
        // Cuts towards zero, so -2.7 gives -2.
        out = qlonglong(std::trunc(d));
        break;
    }
    // Unlike Trunc the result remains a double, so no range check is needed.
    case Fn::Int: out = std::trunc(num(0)); break;
    case Fn::Frac: {
        double d = num(0);
        // The fraction keeps the sign of the number: -2.75 gives -0.75.
        out = d - std::trunc(d);
        break;
    }
    case Fn::Abs:
        // Integers stay integers. The smallest 64-bit value has no positive counterpart in that
        // type, so it takes the floating-point path.
        if (frIsInteger(a.at(0)) && a.at(0).toLongLong() != std::numeric_limits<qlonglong>::min())
            out = qAbs(a.at(0).toLongLong());
        else
            out = std::fabs(num(0));
        break;
    case Fn::Sqrt: {
        double d = num(0);
        if (d < 0)
            fail(node, QStringLiteral("корень из отрицательного числа"));
        out = std::sqrt(d);
        break;
    }
    case Fn::Power: out = std::pow(num(0), num(1)); break;
    case Fn::EncodeDate: out = checkedDate(int(whole(0)), int(whole(1)), int(whole(2))); break;
    case Fn::EncodeTime: {
        QTime t(int(whole(0)), int(whole(1)), int(whole(2)), int(whole(3)));
        if (!t.isValid())
            fail(node, QStringLiteral("неверное время"));
        // The result is a fraction of a day, as in Delphi: 06:00 is 21600000 of 86400000
        // milliseconds, or 0.25. asDateTime() accepts this number as well as the QTime that Time
        // returns.
        out = t.msecsSinceStartOfDay() / 86400000.0;
        break;
    }
    case Fn::Date: out = QDate::currentDate(); break;
    case Fn::Now: out = QDateTime::currentDateTime(); break;
    case Fn::Time: out = QTime::currentTime(); break;
    case Fn::Get: {
        QVariant v;
        // The return value is not consulted: unless the lookup fills v, the result is an invalid
        // variant.
        reportLookup(text(0), v);
        out = v;
        break;
    }
    case Fn::Set: {
        QString name = text(0);
        // When the context does not take the variable, the value is kept in the interpreter under
        // its lowered name, where global() finds it.
        if (!ctx().setVariable(name, a.at(1)))
            m_kept.insert(name.toLower(), a.at(1));
        // An error recorded by the context becomes a script error only through this call.
        check();
        out = QVariant();
        break;
    }
    case Fn::ShowMessage:
        ctx().showMessage(text(0));
        check();
        out = QVariant();
        break;
    // Qt numbers Monday 1 to Sunday 7, Delphi Sunday 1 to Saturday 7: Sunday gives 7 % 7 + 1 = 1
    // and Saturday 6 % 7 + 1 = 7.
    case Fn::DayOfWeek: out = qlonglong(asDate(a.at(0)).dayOfWeek() % 7 + 1); break;
    case Fn::DaysInMonth: {
        // Day 1 exists in every month, so this validates just the year and the month.
        QDate d = checkedDate(int(whole(0)), int(whole(1)), 1);
        out = qlonglong(d.daysInMonth());
        break;
    }
    case Fn::YearOf: out = qlonglong(asDate(a.at(0)).year()); break;
    case Fn::MonthOf: out = qlonglong(asDate(a.at(0)).month()); break;
    case Fn::DayOf: out = qlonglong(asDate(a.at(0)).day()); break;
    case Fn::IncMonth: {
        QDateTime d = asDateTime(a.at(0));
        // Qt moves a day the target month lacks back to its last day: 31 January plus one month is
        // the end of February. A negative count goes backwards.
        d = d.addMonths(int(argc > 1 ? whole(1) : 1));
        // A plain date stays a plain date; other input yields a date with time.
        out = a.at(0).typeId() == QMetaType::QDate ? QVariant(d.date()) : QVariant(d);
        break;
    }
    case Fn::Chr: {
        qlonglong c = whole(0);
        // The result is a single UTF-16 unit, so codes above 0xFFFF cannot be represented.
        if (c < 0 || c > 0xFFFF)
            fail(node, QStringLiteral("неверный код символа %1").arg(c));
        out = QString(QChar(char16_t(c)));
        break;
    }
    case Fn::Ord:
        // Text yields the code of its first character, or 0 when empty, so even '5' gives 53
        // rather than 5.
        if (a.at(0).typeId() == QMetaType::QString)
            out = qlonglong(text(0).isEmpty() ? 0 : text(0).at(0).unicode());
        else if (a.at(0).typeId() == QMetaType::Bool)
            out = qlonglong(a.at(0).toBool() ? 1 : 0);
        else
            out = whole(0);
        break;
    case Fn::QuotedStr: {
        QString s = text(0);
        // Inner quotes are doubled before the outer ones are added, so it's becomes 'it''s'.
        s.replace(QLatin1Char('\''), QLatin1String("''"));
        out = QLatin1Char('\'') + s + QLatin1Char('\'');
        break;
    }
    case Fn::VarToStr: out = text(0); break;
    case Fn::FormatMaskText: out = formatMaskText(text(0), text(1), fs); break;
    case Fn::IsNull: out = !a.at(0).isValid() || a.at(0).isNull(); break;
    case Fn::StringReplace: {
        // Flags: rfReplaceAll (1), rfIgnoreCase (2) as a set.
        qlonglong flags = argc > 3 ? frToInteger(a.at(3)) : 0;
        // The bits agree with the rfreplaceall and rfignorecase values in builtinConstant and must
        // change together with them.
        Qt::CaseSensitivity cs = flags & 2 ? Qt::CaseInsensitive : Qt::CaseSensitive;
        QString s = text(0), from = text(1), to = text(2);
        // Qt would insert the replacement around each character for an empty search text, so that
        // case returns the input unchanged.
        if (from.isEmpty()) {
            out = s;
        } else if (flags & 1) {
            // The final length is worked out before the text is built, so an oversized result is
            // refused up front. Replacing 'a' by 'xyz' in 'aaaa' gives 4 + 4 * (3 - 1) = 12.
            checkLength(node, s.size() + qint64(s.count(from, cs)) * (to.size() - from.size()));
            out = s.replace(from, to, cs);
        } else {
            int i = s.indexOf(from, 0, cs);
            out = i < 0 ? s : s.replace(i, from.size(), to);
        }
        break;
    }
    default:
        return false;
    }
    return true;
}

// The constants templates use, in the form the file stores (colours 0x00BBGGRR, bit sets,
// enumerations by name).
bool builtinConstant(const QString &key, QVariant &out)
{
    // Filled once on the first call. Keys are lower case, and the caller is expected to pass the
    // name lowered as well.
    static const QHash<QString, QVariant> builtins = [] {
        QHash<QString, QVariant> h;
        // Red sits in the lowest byte, hence clred is 0xFF and clblue 0xFF0000. The font style and
        // frame side values are single bits, so that a set of them can be combined with OR.
        const QPair<const char *, qlonglong> ints[] = {
            {"clblack", 0}, {"clmaroon", 0x80}, {"clgreen", 0x8000}, {"clolive", 0x8080},
            {"clnavy", 0x800000}, {"clpurple", 0x800080}, {"clteal", 0x808000}, {"clgray", 0x808080},
            {"clsilver", 0xC0C0C0}, {"clred", 0xFF}, {"cllime", 0xFF00}, {"clyellow", 0xFFFF},
            {"clblue", 0xFF0000}, {"clfuchsia", 0xFF00FF}, {"claqua", 0xFFFF00}, {"clwhite", 0xFFFFFF},
            {"clltgray", 0xC0C0C0}, {"cldkgray", 0x808080}, {"clnone", 0x1FFFFFFF},
            {"fsbold", 1}, {"fsitalic", 2}, {"fsunderline", 4}, {"fsstrikeout", 8},
            {"ftleft", 1}, {"ftright", 2}, {"fttop", 4}, {"ftbottom", 8},
            {"mrnone", 0}, {"mrok", 1}, {"mrcancel", 2}, {"rfreplaceall", 1}, {"rfignorecase", 2}};
        for (const auto &p : ints)
            h.insert(QLatin1String(p.first), p.second);
        h.insert(QStringLiteral("clmoneygreen"), 0xC0DCC0);
        h.insert(QStringLiteral("clskyblue"), 0xF0CAA6);
        h.insert(QStringLiteral("clcream"), 0xF0FBFF);
        h.insert(QStringLiteral("clmedgray"), 0xA4A0A0);
        // System colours as the format stores them (0xFF0000nn, negative): the theme's colour nn.
        const char *const system[] = {
            "clscrollbar", "clbackground", "clactivecaption", "clinactivecaption", "clmenu", "clwindow",
            "clwindowframe", "clmenutext", "clwindowtext", "clcaptiontext", "clactiveborder", "clinactiveborder",
            "clappworkspace", "clhighlight", "clhighlighttext", "clbtnface", "clbtnshadow", "clgraytext",
            "clbtntext", "clinactivecaptiontext", "clbtnhighlight", "cl3ddkshadow", "cl3dlight", "clinfotext",
            "clinfobk", nullptr, "clhotlight", "clgradientactivecaption", "clgradientinactivecaption",
            "clmenuhighlight", "clmenubar"};
        // The array index is the colour number, so the order must not change and the null entry
        // holds the place of number 25. The cast through qint32 makes the value negative: clwindow
        // at index 5 becomes 0xFF000005, or -16777211.
        for (int i = 0; i < int(sizeof(system) / sizeof(system[0])); ++i)
            if (system[i])
                h.insert(QLatin1String(system[i]), qlonglong(qint32(0xFF000000u | quint32(i))));
        const char *const names[] = {"haLeft", "haRight", "haCenter", "haBlock", "vaTop", "vaBottom", "vaCenter",
                                     "fsSolid", "fsDash", "fsDot", "fsDashDot", "fsDashDotDot", "fsDouble",
                                     "smDontStretch", "smActualHeight", "smMaxHeight"};
        // The key is lowered for the lookup while the value keeps its spelling: hacenter yields
        // "haCenter".
        for (const char *name : names)
            h.insert(QString::fromLatin1(name).toLower(), QString::fromLatin1(name));
        h.insert(QStringLiteral("crlf"), QStringLiteral("\r\n"));
        h.insert(QStringLiteral("pi"), M_PI);
        return h;
    }();
    auto b = builtins.constFind(key);
    if (b == builtins.constEnd())
        return false;
    out = b.value();
    return true;
}

} // namespace fr::detail
