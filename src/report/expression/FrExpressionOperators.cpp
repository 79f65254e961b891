/*
 * Evaluates the operator nodes of an expression tree. The left operand comes first; `and`/`or` may
 * answer from it alone, otherwise the right one is evaluated too and the run-time types of both
 * values choose between date, integer, floating and text arithmetic. The relational operators and
 * list membership share two comparison routines, which try the cheap cases before converting.
 * Errors go to fail() with the node at fault, and the code after such a call relies on it not
 * returning.
 */
#include "report/expression/FrExpressionInterp.h"

#include "report/expression/FrExpressionValue.h"

#include <cmath>
#include <limits>

// Pascal's operators over report values: numbers keep integer arithmetic while they can,
// text joins, dates move by days, empty values count as '' and 0.
namespace fr::detail {

namespace {

bool isBool(const QVariant &v) { return v.typeId() == QMetaType::Bool; }

// The value of a number of the common types as frToDouble() gives it, without its generic conversion.
bool plainNumber(const QVariant &v, double *d)
{
    // A false result leaves *d unset. Other number types, such as Float or UInt, take the slower
    // path through frToDouble().
    switch (v.typeId()) {
    case QMetaType::Int: *d = *static_cast<const int *>(v.constData()); return true;
    case QMetaType::LongLong: *d = double(*static_cast<const qlonglong *>(v.constData())); return true;
    case QMetaType::Double: *d = *static_cast<const double *>(v.constData()); return true;
    default: return false;
    }
}

// Sums that leave 64 bits go on in floating point.
bool addOverflows(qlonglong a, qlonglong b, qlonglong *r) { return __builtin_add_overflow(a, b, r); }
bool subOverflows(qlonglong a, qlonglong b, qlonglong *r) { return __builtin_sub_overflow(a, b, r); }
bool mulOverflows(qlonglong a, qlonglong b, qlonglong *r) { return __builtin_mul_overflow(a, b, r); }

} // namespace

// The order of the tests is the rule. Null = '' holds as text and null = 0 as numbers. '5' = 5 is
// a mixed pair, so both become 5.0 and match; 'abc' = 5 fails the conversion and is settled as
// "abc" against "5".
bool Interpreter::equal(const QVariant &a, const QVariant &b)
{
    double x, y;
    if (plainNumber(a, &x) && plainNumber(b, &y))
        return x == y;
    if (isObject(a) || isObject(b))
        return isObject(a) && isObject(b) && a.value<FrObjectRef>().name.compare(b.value<FrObjectRef>().name, Qt::CaseInsensitive) == 0;
    if (isNull(a) && isNull(b))
        return true;
    if ((isText(a) || isNull(a)) && (isText(b) || isNull(b)))
        return a.toString() == b.toString();
    // One boolean makes this a question of truth, so 2 = True holds. This must precede the numeric
    // step, where True would be 1 and differ from 2.
    if (isBool(a) || isBool(b))
        return frToBool(a) == frToBool(b);
    bool okA = true, okB = true;
    x = frToDouble(a, &okA), y = frToDouble(b, &okB);
    if (!okA || !okB)
        return frToText(a) == frToText(b);
    return x == y;
}

// Gives -1, 0 or 1. Two texts compare as text even when they hold numbers: '10' is below '9',
// while '10' against the number 9 goes through frToDouble() and is above it. Objects can be equal
// but have no order.
int Interpreter::compare(const Node &at, const QVariant &a, const QVariant &b)
{
    double x, y;
    if (plainNumber(a, &x) && plainNumber(b, &y))
        return x < y ? -1 : x > y ? 1 : 0;
    if ((isText(a) || isNull(a)) && (isText(b) || isNull(b))) {
        int c = QString::compare(a.toString(), b.toString());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (isObject(a) || isObject(b))
        fail(at, QStringLiteral("объекты нельзя сравнивать"));
    bool okA = true, okB = true;
    x = frToDouble(a, &okA), y = frToDouble(b, &okB);
    if (!okA || !okB) {
        int c = QString::compare(frToText(a, *m_fs), frToText(b, *m_fs));
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    return x < y ? -1 : x > y ? 1 : 0;
}

QVariant Interpreter::unary(const Node &n)
{
    QVariant v = eval(*n.kids[0]);
    switch (n.op) {
    case Op::Not:
        // Integers are inverted bit by bit, so not 5 is -6; any other value is negated as a truth
        // value, so not '5' is False.
        if (frIsInteger(v))
            return ~v.toLongLong();
        return !frToBool(v);
    case Op::Neg:
        // The smallest integer has no positive counterpart in 64 bits, so it falls through and is
        // negated as a double.
        if (frIsInteger(v) && v.toLongLong() != std::numeric_limits<qlonglong>::min())
            return -v.toLongLong();
        [[fallthrough]];
    case Op::Plus: {
        bool ok = true;
        double d = frToDouble(v, &ok);
        if (!ok)
            fail(n, QStringLiteral("«%1» не является числом").arg(frToText(v, *m_fs)));
        // Plus hands integers back unchanged in type; d has already lost digits for values above
        // 2^53.
        if (n.op == Op::Plus && frIsInteger(v))
            return v.toLongLong();
        return n.op == Op::Neg ? -d : d;
    }
    default:
        fail(n, QStringLiteral("неизвестная операция"));
    }
}

QVariant Interpreter::binary(const Node &n)
{
    QVariant a = eval(*n.kids[0]);
    // and/or on truth values stop early, as Delphi's default evaluation does.
    if ((n.op == Op::And || n.op == Op::Or) && !frIsInteger(a)) {
        // A left operand that is not an integer makes the whole operation logical: the result is a
        // boolean whatever the right side holds, and False or 6 gives True. Null counts as false,
        // so null and x never evaluates x.
        bool x = frToBool(a);
        if (n.op == Op::And && !x)
            return false;
        if (n.op == Op::Or && x)
            return true;
        return frToBool(eval(*n.kids[1]));
    }
    QVariant b = eval(*n.kids[1]);

    // Null and '' pass as 0 here; only values that frToDouble() refuses stop the run.
    auto numeric = [&](const QVariant &v) {
        bool ok = true;
        double d = frToDouble(v, &ok);
        if (!ok)
            fail(n, QStringLiteral("«%1» не является числом").arg(frToText(v, *m_fs)));
        return d;
    };
    // frToInteger() would round 2.5 to 2, so doubles with a fraction are refused first. A double
    // 7.0 is accepted as 7.
    auto integer = [&](const QVariant &v) {
        bool ok = true;
        qlonglong i = frToInteger(v, &ok);
        if (!ok || (v.typeId() == QMetaType::Double && std::floor(v.toDouble()) != v.toDouble()))
            fail(n, QStringLiteral("«%1» не является целым числом").arg(frToText(v, *m_fs)));
        return i;
    };
    // Integers (and texts that hold integers) keep integer arithmetic.
    auto intLike = [](const QVariant &v) {
        if (frIsInteger(v) || isBool(v) || isNull(v))
            return true;
        // '7' counts as an integer but '7.0' and '' do not; those go on as doubles.
        if (isText(v)) {
            bool ok = false;
            v.toString().trimmed().toLongLong(&ok);
            return ok;
        }
        return false;
    };

    switch (n.op) {
    case Op::Add: {
        // Two empty values stay empty instead of becoming 0 or ''.
        if (isNull(a) && isNull(b))
            return QVariant();
        if (isText(a) || isText(b)) {
            // '2' + '3' joins to '23'. '2' + 3 is not text only and both sides convert, so it goes
            // on to the integer branch and gives 5. 'a' + 3 fails the conversion and joins to
            // 'a3'.
            bool textOnly = (isText(a) || isNull(a)) && (isText(b) || isNull(b));
            bool okA = true, okB = true;
            if (!textOnly) {
                frToDouble(a, &okA);
                frToDouble(b, &okB);
            }
            if (textOnly || !okA || !okB) {
                const QString x = frToText(a, *m_fs), y = frToText(b, *m_fs);
                // The length is checked before the joined string is allocated, and summed in 64
                // bits.
                checkLength(n, qint64(x.size()) + y.size());
                return x + y;
            }
        }
        // Adding 1.5 moves a date by 36 hours, and the result is a QDateTime even for a plain
        // QDate. Two dates match neither branch and end as the sum of their day counts.
        if (frIsDate(a) && !frIsDate(b))
            return frDoubleToDate(frToDouble(a) + numeric(b));
        if (frIsDate(b) && !frIsDate(a))
            return frDoubleToDate(numeric(a) + frToDouble(b));
        if (intLike(a) && intLike(b)) {
            qlonglong r;
            // r is read only when there was no overflow; otherwise the sum is made again in
            // doubles below.
            if (!addOverflows(frToInteger(a), frToInteger(b), &r))
                return r;
        }
        return numeric(a) + numeric(b);
    }
    case Op::Sub:
        // The difference of two dates is a number of days with the time as a fraction: noon on the
        // 3rd less midnight on the 1st is 2.5.
        if (frIsDate(a) && frIsDate(b))
            return frToDouble(a) - frToDouble(b);
        if (frIsDate(a))
            return frDoubleToDate(frToDouble(a) - numeric(b));
        // Unlike Add, text never joins here, so '5' - '3' is the integer 2.
        if (intLike(a) && intLike(b)) {
            qlonglong r;
            if (!subOverflows(frToInteger(a), frToInteger(b), &r))
                return r;
        }
        return numeric(a) - numeric(b);
    case Op::Mul:
        if (intLike(a) && intLike(b)) {
            qlonglong r;
            if (!mulOverflows(frToInteger(a), frToInteger(b), &r))
                return r;
        }
        return numeric(a) * numeric(b);
    case Op::Div: {
        // Division always gives a double, even for 6 / 3.
        double x = numeric(a), y = numeric(b);
        if (y == 0)
            fail(n, QStringLiteral("деление на ноль"));
        return x / y;
    }
    case Op::IntDiv:
    case Op::Mod: {
        // C++ rounds the quotient toward zero: -7 div 2 is -3 and -7 mod 2 is -1.
        qlonglong x = integer(a), y = integer(b);
        if (y == 0)
            fail(n, QStringLiteral("деление на ноль"));
        if (y == -1) // the smallest integer divided by -1 has no integer result
            return n.op == Op::Mod ? QVariant(qlonglong(0))
                : x == std::numeric_limits<qlonglong>::min() ? QVariant(-double(x)) : QVariant(-x);
        return n.op == Op::IntDiv ? x / y : x % y;
    }
    // And and Or get here only with an integer on the left, so they work on bits: 6 and 3 is 2.
    case Op::And:
        return integer(a) & integer(b);
    case Op::Or:
        return integer(a) | integer(b);
    case Op::Xor:
        // Xor always needs both sides. 5 xor 1 is 4 by bits, but 5 xor True compares truth values
        // and gives False.
        if (frIsInteger(a) && frIsInteger(b))
            return a.toLongLong() ^ b.toLongLong();
        return frToBool(a) != frToBool(b);
    case Op::Shl:
    case Op::Shr: {
        qlonglong x = integer(a), y = integer(b);
        // C++ leaves shifts by a negative count or by 64 and more undefined, so they are answered
        // with 0 here.
        if (y < 0 || y > 63)
            return qlonglong(0);
        // Shifting unsigned makes shr fill with zeros: -1 shr 63 is 1, not -1.
        return n.op == Op::Shl ? qlonglong(quint64(x) << y) : qlonglong(quint64(x) >> y);
    }
    case Op::Eq:
        return equal(a, b);
    case Op::Ne:
        return !equal(a, b);
    case Op::Lt:
        return compare(n, a, b) < 0;
    case Op::Gt:
        return compare(n, a, b) > 0;
    case Op::Le:
        return compare(n, a, b) <= 0;
    case Op::Ge:
        return compare(n, a, b) >= 0;
    case Op::In:
        // List items are matched with equal(), so '1' in [1, 2] holds. An empty list contains
        // nothing.
        if (b.typeId() == QMetaType::QVariantList) {
            for (const QVariant &item : b.toList()) {
                if (equal(a, item))
                    return true;
            }
            return false;
        }
        // With text on the right this is a case-sensitive substring test: 5 in '152' holds.
        if (isText(b))
            return b.toString().contains(frToText(a, *m_fs));
        // Otherwise the right side is a bit mask, and one shared bit is enough: 2 in 6 holds, 1 in
        // 6 does not.
        return (integer(b) & integer(a)) != 0;
    default:
        fail(n, QStringLiteral("неизвестная операция"));
    }
}

} // namespace fr::detail
