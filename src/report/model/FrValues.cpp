/*
 * Translates between the text stored in template attributes and the numbers, booleans, colours and
 * bit sets the program works with. Numbers go through three readers, from the cheapest to the most
 * tolerant, and integer sets fall back on the same path. Colours pass both ways as integers with
 * red in the lowest byte, with ColorNone standing for transparent. The comma repair for writing
 * works on text alone, so a stored value keeps its digits instead of being rounded through a
 * double.
 */
#include "report/model/FrValues.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <charconv>
#include <cmath>

namespace fr {

namespace {

// A plain decimal, [-]digits[.digits], the way templates write sizes and positions: read without
// Qt's locale machinery, which costs thousands of instructions a number. from_chars rounds
// correctly, as Qt's reading does, so the value is the same. False for anything else.
bool plainDecimal(const QString &text, double &out)
{
    const int n = text.size();
    // The limit matches buf, so the loop cannot write past its end; longer text is left to the
    // slower readers.
    if (n == 0 || n > 40)
        return false;
    char buf[40];
    int i = 0, digits = 0;
    bool point = false;
    // A minus counts only in first place, and a point only after a digit and before another
    // character. "-12.5" passes, while ".5", "5." and "1e3" return false and go to the next
    // reader.
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'-' && i == 0)
            ;
        else if (c == u'.' && !point && digits > 0 && i + 1 < n)
            point = true;
        else
            return false;
        // Lossless, because only ASCII digits, the minus and the point get this far.
        buf[i] = char(c);
    }
    // A lone "-" passes the loop without a digit and stops here.
    if (digits == 0)
        return false;
    // from_chars needs no terminating zero, which buf does not have. The pointer check demands
    // that the whole text was used.
    const auto r = std::from_chars(buf, buf + n, out);
    return r.ec == std::errc() && r.ptr == buf + n && std::isfinite(out);
}

} // namespace

// Tries plainDecimal, then Qt's reader on the untouched text, then Qt's reader on a repaired copy.
// Text that none of them can read gives 0, and ok may be null.
double parseNumber(const QString &text, bool *ok)
{
    double plain = 0;
    if (plainDecimal(text, plain)) {
        if (ok)
            *ok = true;
        return plain;
    }
    // Most other values are numbers with a point too: read them without copying.
    bool fast = false;
    // Takes forms such as "-2.685E-5". The finite check is needed because Qt also reads "inf" and
    // "nan" as numbers.
    const double direct = QStringView(text).toDouble(&fast);
    if (fast && std::isfinite(direct)) {
        if (ok)
            *ok = true;
        return direct;
    }
    // The repaired copy loses ordinary and no-break spaces, and a comma becomes a point: "1 024"
    // reads as 1024 and "22,74799" as 22.74799. A comma is thus a decimal sign here, not a
    // thousands separator.
    QString s = text.trimmed();
    s.remove(QLatin1Char(' '));
    s.remove(QChar(0xA0));
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool good = false;
    double v = s.toDouble(&good);
    if (!good || !std::isfinite(v))
        v = 0;
    if (ok)
        *ok = good && std::isfinite(v);
    return v;
}

QString formatNumber(double value)
{
    // Negative zero compares equal to 0 too, so it is written without its sign.
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

QString invariantAttr(const QString &name, const QString &value)
{
    // Values without a comma leave at once, before the name is looked at.
    if (!value.contains(QLatin1Char(',')))
        return value;
    static const QSet<QString> numeric = {
        QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Width"), QStringLiteral("Height"),
        QStringLiteral("Right"), QStringLiteral("Bottom"),
        QStringLiteral("PaperWidth"), QStringLiteral("PaperHeight"), QStringLiteral("LeftMargin"),
        QStringLiteral("RightMargin"), QStringLiteral("TopMargin"), QStringLiteral("BottomMargin"),
        QStringLiteral("ColumnWidth"), QStringLiteral("ColumnGap"), QStringLiteral("GapX"), QStringLiteral("GapY"),
        QStringLiteral("LineSpacing"), QStringLiteral("CharSpacing"), QStringLiteral("ParagraphGap"),
        QStringLiteral("ShadowWidth"), QStringLiteral("Curve"), QStringLiteral("ArrowLength"),
        QStringLiteral("ArrowWidth"), QStringLiteral("Zoom"), QStringLiteral("CreateDate"),
        QStringLiteral("LastChange"), QStringLiteral("Size"), QStringLiteral("Rotation")};
    // Matches one number with a single comma and at least one digit after it: "687,87446" and ",5"
    // match, "1,2,3" does not.
    static const QRegularExpression commaNumber(QStringLiteral("^\\s*[-+]?\\d*,\\d+(?:[eE][-+]?\\d+)?\\s*$"));
    // Compared by its full name, since the last part, "Text", is not in the numeric set. Other
    // names are judged by the part after the last dot, so "Frame.Width" counts as "Width".
    const bool positions = name == QLatin1String("ColumnPositions.Text");
    if (!positions && !numeric.contains(name.section(QLatin1Char('.'), -1)))
        return value;
    // Column positions hold one number per line, so each line is tested by itself: "10,5" above
    // "20" becomes "10.5" above "20". An ordinary value is a single line.
    QStringList lines = value.split(QStringLiteral("\r\n"));
    for (QString &line : lines)
        if (commaNumber.match(line).hasMatch())
            line.replace(QLatin1Char(','), QLatin1Char('.'));
    return lines.join(QStringLiteral("\r\n"));
}

// Words match in any letter case, but spaces are not trimmed. Empty or unknown text gives def.
bool parseBool(const QString &text, bool def)
{
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
        return false;
    return def;
}

QString formatBool(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

static QColor systemColor(int index)
{
    // The Windows system colours that templates name, with their usual classic-theme values.
    switch (index) {
    case 0: return QColor(200, 200, 200);      // scrollbar
    case 1: return QColor(0, 78, 152);         // background
    case 2: return QColor(153, 180, 209);      // active caption
    case 3: return QColor(191, 205, 219);      // inactive caption
    case 4: return QColor(240, 240, 240);      // menu
    case 5: return QColor(255, 255, 255);      // window
    case 6: return QColor(100, 100, 100);      // window frame
    case 7: return QColor(0, 0, 0);            // menu text
    case 8: return QColor(0, 0, 0);            // window text
    case 9: return QColor(0, 0, 0);            // caption text
    case 10: return QColor(180, 180, 180);     // active border
    case 11: return QColor(244, 247, 252);     // inactive border
    case 12: return QColor(171, 171, 171);     // application workspace
    case 13: return QColor(51, 153, 255);      // highlight
    case 14: return QColor(255, 255, 255);     // highlight text
    case 15: return QColor(240, 240, 240);     // button face
    case 16: return QColor(160, 160, 160);     // button shadow
    case 17: return QColor(109, 109, 109);     // gray text
    case 18: return QColor(0, 0, 0);           // button text
    case 19: return QColor(67, 78, 84);        // inactive caption text
    case 20: return QColor(255, 255, 255);     // 3D highlight
    case 21: return QColor(105, 105, 105);     // 3D dark shadow
    case 22: return QColor(227, 227, 227);     // 3D light
    case 23: return QColor(0, 0, 0);           // info text
    case 24: return QColor(255, 255, 225);     // info background
    case 26: return QColor(0, 102, 204);       // hot light
    case 27: return QColor(185, 209, 234);     // gradient active caption
    case 28: return QColor(215, 228, 242);     // gradient inactive caption
    case 29: return QColor(51, 153, 255);      // menu highlight
    case 30: return QColor(240, 240, 240);     // menu bar
    // Index 25 and those above 30 have no entry and come out black.
    default: return QColor(0, 0, 0);
    }
}

QColor colorFromDelphi(qint64 value)
{
    // Must come before the byte split, which would turn the low bytes of ColorNone into opaque
    // white.
    if (value == ColorNone)
        return QColor(Qt::transparent);
    if (value < 0) {
        // The low byte of a negative value is the system colour index: -16777201 is 0xFF00000F,
        // index 15, button face.
        const quint32 u = quint32(value);
        return systemColor(int(u & 0xFF));
    }
    // 16711680 is 0xFF0000, which gives pure blue because blue sits in the third byte.
    const quint32 u = quint32(value);
    return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}

// QColor(255, 128, 0) becomes 255 + 128 * 256 = 33023. Partial transparency is dropped, and a
// colour that came from a system index goes out as its plain RGB value.
qint64 colorToDelphi(const QColor &color)
{
    if (!color.isValid() || color.alpha() == 0)
        return ColorNone;
    return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
}

// A name's place in names is its bit number, so the order of that list is part of the format. With
// fsBold first and fsItalic second, "[fsBold,fsItalic]" gives 1 | 2 = 3. Unknown names are skipped
// and "[]" gives 0.
int parseSet(const QString &text, const QStringList &names)
{
    const QString s = text.trimmed();
    if (s.startsWith(QLatin1Char('['))) {
        int bits = 0;
        const QStringList parts = s.mid(1, s.size() - 2).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &p : parts) {
            const int i = names.indexOf(p.trimmed());
            if (i >= 0)
                bits |= 1 << i;
        }
        return bits;
    }
    // Without a bracket the text is the bit mask itself: "5" means bits 0 and 2.
    return int(parseNumber(s));
}

} // namespace fr
