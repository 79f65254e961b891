#include "report/render/FrTextLayout.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace fr {

namespace {

// A 96 dpi device: text is measured in units whatever the output device is.
QPaintDevice *unitDevice()
{
    static QImage image = [] {
        QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
        img.setDotsPerMeterX(qRound(96 / 0.0254));
        img.setDotsPerMeterY(qRound(96 / 0.0254));
        return img;
    }();
    return &image;
}

// Character attributes of a memo with AllowHTMLTags: the font style bits, and sub/superscript.
enum : uchar { AttrStyleMask = 0x0f, AttrSub = 0x10, AttrSup = 0x20 };

struct FontInfo {
    QFont font;
    std::unique_ptr<QFontMetricsF> metrics;
    QRawFont raw;                     // the face itself, for its unrounded design advances
    double ascent = 0;
    double lineHeight = 0;
    double scale = 1;                 // drawn em (whole points) over the em height of the layout
    double latin[0x500];              // advances of the common scripts; -1 = not yet measured
    QHash<uint, double> others;

    // At the em height: the font file's advance, or the fallback face's for a character it lacks.
    double designAdvance(const QString &ch) const
    {
        const QList<quint32> glyphs = raw.isValid() ? raw.glyphIndexesForString(ch) : QList<quint32>();
        if (glyphs.size() == 1 && glyphs.first() != 0)
            return raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics).value(0).x();
        return metrics->horizontalAdvance(ch);
    }

    // The font's own design advance at the drawn size, unrounded.
    double advance(const QString &s, int i)
    {
        const QChar c = s.at(i);
        const ushort u = c.unicode();
        if (u < 0x500 && latin[u] >= 0)
            return latin[u];
        if (c.isLowSurrogate())
            return 0;   // counted with its high half
        double a;
        const uint key = c.isHighSurrogate() && i + 1 < s.size() ? QChar::surrogateToUcs4(c, s.at(i + 1)) : u;
        if (u >= 0x500) {
            auto it = others.constFind(key);
            if (it != others.constEnd())
                return *it;
        }
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Other_Format)
            a = 0;
        else
            a = scale * designAdvance(key > 0xffff ? s.mid(i, 2) : QString(c));
        if (u < 0x500)
            latin[u] = a;
        else
            others.insert(key, a);
        return a;
    }
};

FrFont variantFont(const FrFont &f, uchar attr)
{
    FrFont g = f;
    g.style = attr & AttrStyleMask;
    if (attr & (AttrSub | AttrSup))
        g.height = qMax(1, int(std::lround(f.height * 2.0 / 3.0)));
    return g;
}

// The layout runs at the em height in units (Qt sizes fonts in whole pixels); what it places is
// scaled to the whole points the font is drawn at. Letter spacing is given in drawn units.
QFont makeFont(const FrFont &g, double spacing)
{
    QFont font = g.toQFont();
    if (spacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing / g.drawScale());
    return font;
}

// Fonts and their metrics are built once per face, size, style and spacing.
FontInfo &fontInfo(const FrFont &f, double spacing, uchar attr)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<FontInfo>> cache;
    // Called for every text laid out: the key is built without formatting the spacing.
    quint64 bits;
    std::memcpy(&bits, &spacing, sizeof bits);
    QString key = f.name;
    key += QChar(ushort(f.height));
    key += QChar(ushort(attr));
    for (int i = 0; i < 4; ++i)
        key += QChar(ushort(bits >> (16 * i)));
    QMutexLocker lock(&mutex);
    auto it = cache.find(key);
    if (it == cache.end()) {
        auto info = std::make_shared<FontInfo>();
        const FrFont g = variantFont(f, attr);
        info->font = makeFont(g, spacing);
        info->scale = g.drawScale();
        info->metrics = std::make_unique<QFontMetricsF>(info->font, unitDevice());
        info->raw = QRawFont::fromFont(info->font);
        // Lines keep the whole-pixel ascent and descent of the em height, as the format's engine
        // measures its lines; only the glyphs are drawn at whole points.
        info->ascent = std::round(info->metrics->ascent());
        info->lineHeight = info->ascent + std::round(info->metrics->descent());
        std::fill(std::begin(info->latin), std::end(info->latin), -1.0);
        it = cache.insert(key, info);
    }
    return **it;
}

// Text with its character attributes; attrs is empty when every character has the memo's own font.
struct RichText {
    QString text;
    QVector<uchar> attrs;
    QVector<QRgb> colors;     // 0: the memo's colour
};

QColor tagColor(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))))
        value = value.mid(1, value.size() - 2);
    QColor c = QColor::fromString(value);
    if (!c.isValid() && value.startsWith(QLatin1String("cl"), Qt::CaseInsensitive))
        c = QColor::fromString(value.mid(2));
    return c;
}

// The tags a memo with AllowHTMLTags may hold: <b> <i> <u> <s> <sub> <sup> <font color=…> <nowrap>.
RichText parseTags(const QString &source, int baseStyle)
{
    static const QRegularExpression tag(QStringLiteral("<(/?)(b|i|u|s|sub|sup|font|nowrap)(\\s[^>]*)?>"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression colorAttr(QStringLiteral("color\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    RichText out;
    int bold = 0, italic = 0, underline = 0, strike = 0, sub = 0, sup = 0;
    QVector<QRgb> colorStack;
    bool any = false;
    int pos = 0;
    auto append = [&](int from, int to) {
        uchar attr = uchar(baseStyle & AttrStyleMask);
        if (bold) attr |= FrFont::Bold;
        if (italic) attr |= FrFont::Italic;
        if (underline) attr |= FrFont::Underline;
        if (strike) attr |= FrFont::StrikeOut;
        if (sub) attr |= AttrSub;
        else if (sup) attr |= AttrSup;
        const QRgb color = colorStack.isEmpty() ? 0 : colorStack.last();
        for (int i = from; i < to; ++i) {
            out.text.append(source.at(i));
            out.attrs.append(attr);
            out.colors.append(color);
        }
    };
    auto it = tag.globalMatch(source);
    while (it.hasNext()) {
        const auto m = it.next();
        append(pos, m.capturedStart());
        pos = m.capturedEnd();
        any = true;
        const int step = m.captured(1).isEmpty() ? 1 : -1;
        const QString name = m.captured(2).toLower();
        if (name == QLatin1String("b")) bold = qMax(0, bold + step);
        else if (name == QLatin1String("i")) italic = qMax(0, italic + step);
        else if (name == QLatin1String("u")) underline = qMax(0, underline + step);
        else if (name == QLatin1String("s")) strike = qMax(0, strike + step);
        else if (name == QLatin1String("sub")) sub = qMax(0, sub + step);
        else if (name == QLatin1String("sup")) sup = qMax(0, sup + step);
        else if (name == QLatin1String("font")) {
            if (step < 0) {
                if (!colorStack.isEmpty())
                    colorStack.removeLast();
            } else {
                const auto cm = colorAttr.match(m.captured(3));
                const QColor c = cm.hasMatch() ? tagColor(cm.captured(1)) : QColor();
                // An unknown colour keeps the current one; the closing tag still pops it.
                colorStack.append(c.isValid() ? (c.rgba() | 0xff000000u)
                                              : (colorStack.isEmpty() ? 0 : colorStack.last()));
            }
        }
    }
    if (!any) {
        out.text = source;
        return out;
    }
    append(pos, source.size());
    return out;
}

// Where each line of a paragraph starts and how many characters it takes.
struct LineSpan {
    int start;
    int length;
    double width;   // units, without the spaces at the break
};

class Measurer
{
public:
    Measurer(const FrFont &font, double spacing, const QVector<uchar> &attrs, int offset)
        : m_font(font), m_spacing(spacing), m_attrs(attrs), m_offset(offset)
    {
        m_base = &fontInfo(font, spacing, uchar(font.style & AttrStyleMask));
    }
    double advance(const QString &s, int i)
    {
        FontInfo *info = m_base;
        if (!m_attrs.isEmpty()) {
            const uchar a = m_attrs.at(m_offset + i);
            if (a != (m_font.style & AttrStyleMask)) {
                FontInfo *&slot = m_variants[a & 0x3f];
                if (!slot)
                    slot = &fontInfo(m_font, m_spacing, a);
                info = slot;
            }
        }
        const double a = info->advance(s, i);
        return a == 0 || s.at(i).isLowSurrogate() ? a : a + m_spacing;
    }
    // Stops once past cap: only whether a long word fits matters.
    double width(const QString &s, int from, int to, double cap = 1e12)
    {
        // A word broken over many lines is asked for again from each line's start: what is
        // past the cap is not measured, or a long word in a narrow memo took quadratic time.
        constexpr int Prefix = 256;
        if (cap < 1e12 && to - from > Prefix) {
            const double w = width(s, from, from + Prefix);
            if (w > cap)
                return w;
        }
        if (m_attrs.isEmpty() && joinsCached(s, from, to)) {
            // Joined letters take the widths of their shaped forms, not of the letters alone.
            double w = m_base->scale * m_base->metrics->horizontalAdvance(s.mid(from, to - from));
            for (int i = from; i < to; ++i)
                if (!s.at(i).isLowSurrogate() && !s.at(i).isMark())
                    w += m_spacing;
            return w;
        }
        double w = 0;
        for (int i = from; i < to && w <= cap; ++i)
            w += advance(s, i);
        return w;
    }

private:
    // joins() over the same paragraph again and again: a range inside one found without
    // joined letters has none either.
    bool joinsCached(const QString &s, int from, int to)
    {
        if (s.constData() == m_plain && from >= m_plainFrom && to <= m_plainTo)
            return false;
        if (joins(s, from, to))
            return true;
        m_plain = s.constData();
        m_plainFrom = from;
        m_plainTo = to;
        return false;
    }

    // Arabic, Syriac and the scripts around them are shaped: a letter's form depends on its neighbours.
    static bool joins(const QString &s, int from, int to)
    {
        for (int i = from; i < to; ++i) {
            const ushort u = s.at(i).unicode();
            if ((u >= 0x0600 && u < 0x0900) || (u >= 0xfb50 && u < 0xff00))
                return true;
        }
        return false;
    }

    FrFont m_font;
    double m_spacing;
    const QVector<uchar> &m_attrs;
    int m_offset;
    FontInfo *m_base;
    FontInfo *m_variants[64] = {};
    const QChar *m_plain = nullptr;
    int m_plainFrom = 0, m_plainTo = 0;
};

// Width given to a line whose characters are already chosen.
constexpr double Unbounded = 1e6;

bool isBreakSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Greedy breaking: between words where the next word does not fit, inside a word only when it
// alone is wider than the line. Spaces at a break stay at the end of the line and take no room.
QVector<LineSpan> breakLines(const QString &para, Measurer &m, double width, double firstWidth, bool wrap)
{
    QVector<LineSpan> lines;
    const int n = para.size();
    if (!wrap) {
        lines.append({0, n, m.width(para, 0, n)});
        return lines;
    }
    int pos = 0;
    int wordEnd = 0; // end of the last word found: a word broken over many lines is scanned once
    while (pos < n || lines.isEmpty()) {
        const double limit = (lines.isEmpty() ? firstWidth : width) + 0.01;
        const int start = pos;
        int lineEnd = start;      // end of the last word that fits
        double lineWidth = 0;
        int i = start;
        bool placed = false;      // a word already on this line
        bool broke = false;
        while (i < n) {
            const int spaceStart = i;
            while (i < n && isBreakSpace(para.at(i)))
                ++i;
            const double spaceWidth = m.width(para, spaceStart, i);
            const int wordStart = i;
            if (i < wordEnd) {
                i = wordEnd;
            } else {
                while (i < n && !isBreakSpace(para.at(i)))
                    ++i;
                wordEnd = i;
            }
            if (wordStart == i) {          // spaces that end the paragraph hang
                lineEnd = i;
                break;
            }
            const double wordWidth = m.width(para, wordStart, i, limit - lineWidth - spaceWidth);
            if (lineWidth + spaceWidth + wordWidth <= limit) {
                lineWidth += spaceWidth + wordWidth;
                lineEnd = i;
                placed = true;
                continue;
            }
            // A hyphen inside the word is a place to break too: «Регистра-» | «ционный».
            int hyphenCut = -1;
            double hyphenWidth = 0;
            double w = lineWidth + spaceWidth;
            for (int j = wordStart; j + 1 < i; ++j) {
                w += m.advance(para, j);
                if (w > limit)
                    break;
                if (j > wordStart && para.at(j) == QLatin1Char('-')) {
                    hyphenCut = j + 1;
                    hyphenWidth = w;
                }
            }
            if (hyphenCut > 0) {
                lines.append({start, hyphenCut - start, hyphenWidth});
                pos = hyphenCut;
                broke = true;
                break;
            }
            if (placed) {
                // The word goes to the next line; the spaces before it stay here.
                lines.append({start, wordStart - start, lineWidth});
                pos = wordStart;
                broke = true;
                break;
            }
            // The word alone is wider than the line: as many characters as fit, at least one.
            w = lineWidth + spaceWidth;
            int j = wordStart;
            while (j < i) {
                const double a = m.advance(para, j);
                const int step = para.at(j).isHighSurrogate() && j + 1 < n ? 2 : 1;
                if (j > wordStart && w + a > limit)
                    break;
                w += a;
                j += step;
            }
            if (j < i) {
                lines.append({start, j - start, w});
                pos = j;
                broke = true;
                break;
            }
            lineWidth = w;
            lineEnd = i;
            placed = true;
        }
        if (!broke) {
            lines.append({start, qMax(lineEnd, i) - start, lineWidth});
            pos = n;
        }
    }
    return lines;
}

// A glyph run's font at the size it is drawn: the layout's em height in whole points.
struct DrawnFont {
    QRawFont font;
    double scale;
};

const DrawnFont &drawnFont(const QRawFont &laidOut)
{
    // Resizing a raw font builds a new font engine: once per face and size and thread.
    thread_local QHash<QRawFont, DrawnFont> cache;
    auto it = cache.constFind(laidOut);
    if (it == cache.constEnd()) {
        const double px = laidOut.pixelSize();
        const double scale = FrFont::drawScale(px);
        QRawFont drawn = laidOut;
        if (scale != 1)
            drawn.setPixelSize(px * scale);
        it = cache.insert(laidOut, {drawn, scale});
    }
    return *it;
}

} // namespace

QString FrTextLayout::stripTags(const QString &text)
{
    return parseTags(text, 0).text;
}

FrTextLayout::FrTextLayout(const QString &text, const FrViewStyle &style, double width)
{
    const FontInfo &info = fontInfo(style.font, style.charSpacing, uchar(style.font.style & AttrStyleMask));
    const QFont font = info.font;
    m_ascent = info.ascent;
    m_lineHeight = info.lineHeight;

    QString source = text;
    source.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    source.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (source.endsWith(QLatin1Char('\n')))
        source.chop(1);
    const RichText rich = style.htmlTags ? parseTags(source, style.font.style) : RichText{source, {}, {}};
    const QString &body = rich.text;

    QTextOption option;
    option.setUseDesignMetrics(true);
    // Lines are cut where breakLines says; Qt only places the glyphs. A line may be wider than
    // the space between the gaps, so it is aligned here rather than by Qt.
    option.setWrapMode(QTextOption::WrapAnywhere);
    const bool justify = style.hAlign == FrViewStyle::Block;
    // Absolute, so that Qt never moves a right-to-left line itself.
    option.setAlignment(justify ? Qt::AlignJustify | Qt::AlignAbsolute : Qt::AlignLeft | Qt::AlignAbsolute);

    // A line starts after the near gap and may run into the far one; a paragraph that fits the
    // object's whole width, both gaps included, stays on one line, placed so that it never leaves
    // the object: a caption that fits its box by the font's metrics is not wrapped
    // (render/README.md has the rule and the evidence).
    const double inner = qMax(1.0, width);
    const double gap = qMax(0.0, style.gapX);
    const double wrapWidth = inner + gap;
    const double whole = inner + 2 * gap - style.paragraphGap;
    const double step = m_lineHeight + style.lineSpacing;
    double y = 0;
    int offset = 0;
    for (const QString &para : body.split(QLatin1Char('\n'))) {
        Measurer measurer(style.font, style.charSpacing, rich.attrs, offset);
        int end = para.size();
        while (end > 0 && isBreakSpace(para.at(end - 1)))
            --end;
        const double oneLine = style.wordWrap ? measurer.width(para, 0, end, whole + 1) : whole + 1;
        const QVector<LineSpan> spans = oneLine <= whole + 0.01
            ? QVector<LineSpan>{{0, int(para.size()), oneLine}}
            : breakLines(para, measurer, wrapWidth, wrapWidth - style.paragraphGap, style.wordWrap);
        auto layout = std::make_unique<QTextLayout>(para, font, unitDevice());
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        if (!rich.attrs.isEmpty()) {
            QList<QTextLayout::FormatRange> formats;
            for (int i = 0; i < para.size();) {
                const uchar a = rich.attrs.at(offset + i);
                const QRgb c = rich.colors.at(offset + i);
                int j = i + 1;
                while (j < para.size() && rich.attrs.at(offset + j) == a && rich.colors.at(offset + j) == c)
                    ++j;
                if (a != (style.font.style & AttrStyleMask) || c != 0) {
                    QTextCharFormat f;
                    f.setFontWeight(a & FrFont::Bold ? QFont::Bold : QFont::Normal);
                    f.setFontItalic(a & FrFont::Italic);
                    f.setFontUnderline(a & FrFont::Underline);
                    f.setFontStrikeOut(a & FrFont::StrikeOut);
                    if (a & AttrSub)
                        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
                    else if (a & AttrSup)
                        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
                    if (c != 0)
                        f.setForeground(QColor::fromRgba(c));
                    formats.append({i, j - i, f});
                }
                i = j;
            }
            layout->setFormats(formats);
        }
        layout->beginLayout();
        for (int l = 0; l < spans.size(); ++l) {
            QTextLine line = layout->createLine();
            const double indent = l == 0 ? style.paragraphGap : 0;
            if (line.isValid()) {
                const double room = qMax(1.0, inner - indent);
                line.setNumColumns(spans[l].length, Unbounded);
                // Glyphs are painted at the drawn size (paint), so the line is as wide as measured.
                const double measured = spans[l].width;
                double x = indent;
                if (justify && l + 1 < spans.size() && measured <= room)
                    line.setNumColumns(spans[l].length, room / info.scale);
                else if (style.hAlign == FrViewStyle::Right)
                    x += room - measured;
                else if (style.hAlign == FrViewStyle::Center)
                    x += (room - measured) / 2;
                // A line wider than the space between the gaps moves into them, not out of the object.
                x = qMax(-gap, qMin(x, inner + gap - measured));
                line.setPosition(QPointF(x, y));
                m_width = qMax(m_width, indent + measured);
            }
            y += step;
            ++m_lineCount;
        }
        layout->endLayout();
        m_paragraphs.push_back(std::move(layout));
        offset += para.size() + 1;
    }
    m_height = m_lineCount > 0 ? y - style.lineSpacing : 0;
}

QStringList FrTextLayout::lines() const
{
    QStringList out;
    for (const auto &layout : m_paragraphs)
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            out.append(layout->text().mid(line.textStart(), line.textLength()).trimmed());
        }
    return out;
}

double FrTextLayout::objectHeight(const QString &text, const FrViewStyle &style, double width)
{
    const bool sideways = style.rotation == 90 || style.rotation == 270;
    if (sideways)
        return 0;
    FrTextLayout l(text, style, width - 2 * style.gapX);
    return l.textHeight() + 2 * style.gapY;
}

double FrTextLayout::measure(const QString &line, const FrViewStyle &style)
{
    const RichText rich = style.htmlTags ? parseTags(line, style.font.style) : RichText{line, {}, {}};
    Measurer m(style.font, style.charSpacing, rich.attrs, 0);
    return m.width(rich.text, 0, rich.text.size());
}

double FrTextLayout::objectWidth(const QString &text, const FrViewStyle &style)
{
    QString source = text;
    source.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    source.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    double widest = 0;
    for (const QString &para : source.split(QLatin1Char('\n')))
        widest = qMax(widest, measure(para, style));
    return widest + 2 * style.gapX;
}

void FrTextLayout::paint(QPainter &painter, const QPointF &origin) const
{
    // The layout placed the glyphs at the em height; each is drawn at the font's whole points and
    // its advance scaled alike, so what was measured is what is painted.
    const QPen pen = painter.pen();
    for (const auto &layout : m_paragraphs) {
        const QList<QTextLayout::FormatRange> formats = layout->formats();
        for (int l = 0; l < layout->lineCount(); ++l) {
            const QTextLine line = layout->lineAt(l);
            const int start = line.textStart();
            const int end = start + line.textLength();
            if (end <= start)
                continue;
            // Pieces of one format: a tagged text changes colour, decorations and baseline in a line.
            struct Piece {
                QList<QGlyphRun> runs;
                QColor color;
                bool underline, strikeOut;
                double rise;   // units the baseline moves up (superscript) or down (subscript, negative)
            };
            QVector<Piece> pieces;
            QVector<int> cuts{start, end};
            for (const auto &f : formats) {
                if (f.start > start && f.start < end) cuts.append(f.start);
                if (f.start + f.length > start && f.start + f.length < end) cuts.append(f.start + f.length);
            }
            std::sort(cuts.begin(), cuts.end());
            cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
            const QFont &base = layout->font();
            for (int i = 0; i + 1 < cuts.size(); ++i) {
                Piece piece{layout->glyphRuns(cuts[i], cuts[i + 1] - cuts[i]), pen.color(), base.underline(),
                            base.strikeOut(), 0};
                for (const auto &f : formats) {
                    if (f.start > cuts[i] || cuts[i] >= f.start + f.length)
                        continue;
                    if (f.format.hasProperty(QTextFormat::ForegroundBrush))
                        piece.color = f.format.foreground().color();
                    piece.underline = f.format.fontUnderline();
                    piece.strikeOut = f.format.fontStrikeOut();
                    if (f.format.verticalAlignment() == QTextCharFormat::AlignSubScript)
                        piece.rise = -0.2 * base.pixelSize();
                    else if (f.format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
                        piece.rise = 0.4 * base.pixelSize();
                }
                pieces.append(piece);
            }
            // Every glyph of the line by its place from the left, then each gap scaled.
            struct At { int piece, run, glyph; double x, scale; };
            QVector<At> glyphs;
            for (int p = 0; p < pieces.size(); ++p)
                for (int r = 0; r < pieces[p].runs.size(); ++r) {
                    const QList<QPointF> pos = pieces[p].runs[r].positions();
                    const double scale = drawnFont(pieces[p].runs[r].rawFont()).scale;
                    for (int g = 0; g < pos.size(); ++g)
                        glyphs.append({p, r, g, pos[g].x(), scale});
                }
            std::stable_sort(glyphs.begin(), glyphs.end(), [](const At &a, const At &b) { return a.x < b.x; });
            QVector<QList<QList<QPointF>>> moved(pieces.size());
            for (int p = 0; p < pieces.size(); ++p)
                for (const QGlyphRun &run : pieces[p].runs)
                    moved[p].append(run.positions());
            double x = glyphs.isEmpty() ? 0 : line.x() + (glyphs.first().x - line.x()) * glyphs.first().scale;
            for (int k = 0; k < glyphs.size(); ++k) {
                if (k > 0)
                    x += (glyphs[k].x - glyphs[k - 1].x) * glyphs[k - 1].scale;
                QPointF &at = moved[glyphs[k].piece][glyphs[k].run][glyphs[k].glyph];
                at = QPointF(x, at.y() - pieces[glyphs[k].piece].rise);
            }
            for (int p = 0; p < pieces.size(); ++p) {
                painter.setPen(QPen(pieces[p].color, pen.widthF()));
                for (int r = 0; r < pieces[p].runs.size(); ++r) {
                    QGlyphRun run = pieces[p].runs[r];
                    run.setRawFont(drawnFont(run.rawFont()).font);
                    run.setPositions(moved[p][r]);
                    // Decorations follow the moved glyphs, so they are drawn here.
                    run.setUnderline(false);
                    run.setStrikeOut(false);
                    run.setOverline(false);
                    painter.drawGlyphRun(origin, run);
                    if (!(pieces[p].underline || pieces[p].strikeOut) || moved[p][r].isEmpty())
                        continue;
                    const QRawFont font = run.rawFont();
                    const QList<QPointF> &pos = moved[p][r];
                    const QList<QPointF> advances =
                        font.advancesForGlyphIndexes(run.glyphIndexes(), QRawFont::UseDesignMetrics);
                    double left = pos.first().x(), right = left;
                    for (int g = 0; g < pos.size(); ++g) {
                        left = qMin(left, pos[g].x());
                        right = qMax(right, pos[g].x() + advances.value(g).x());
                    }
                    const double baseline = origin.y() + pos.first().y();
                    const double thickness = qMax(1.0, font.lineThickness());
                    const auto rule = [&](double y) {
                        painter.fillRect(QRectF(origin.x() + left, y - thickness / 2, right - left, thickness), pieces[p].color);
                    };
                    if (pieces[p].underline)
                        rule(baseline + qMax(1.0, font.underlinePosition()));
                    if (pieces[p].strikeOut)
                        rule(baseline - font.xHeight() / 2);
                }
            }
        }
    }
    painter.setPen(pen);
}

void FrTextLayout::draw(QPainter &painter, const QRectF &rect, const QString &text, const FrViewStyle &style)
{
    if (text.isEmpty() && !style.underlines)
        return;
    const int rotation = ((style.rotation % 360) + 360) % 360;
    QRectF box = rect;
    if (rotation != 0) {
        const bool sideways = rotation == 90 || rotation == 270;
        const QSizeF size = sideways ? rect.size().transposed() : rect.size();
        box = QRectF(QPointF(-size.width() / 2, -size.height() / 2), size);
    }
    const QRectF inner = box.adjusted(style.gapX, style.gapY, -style.gapX, -style.gapY);
    FrTextLayout layout(text, style, inner.width());
    double top = inner.top();
    if (style.vAlign == FrViewStyle::Bottom)
        top = inner.bottom() - layout.m_height;
    else if (style.vAlign == FrViewStyle::VCenter)
        top = inner.top() + (inner.height() - layout.m_height) / 2;
    // Clipping costs much in PDF output: only text that overflows its object needs it.
    const bool overflows = top < box.top() - 0.01 || top + layout.m_height > box.bottom() + 0.01
        || layout.m_width > inner.width() + 2 * style.gapX + 0.01;
    const bool saved = rotation != 0 || (style.clipped && overflows);
    if (saved) {
        painter.save();
        if (style.clipped && overflows)
            painter.setClipRect(rect, Qt::IntersectClip);
        if (rotation != 0) {
            painter.translate(rect.center());
            painter.rotate(-rotation);
        }
    }
    painter.setPen(QPen(style.font.color, 1));
    if (style.underlines) {
        // Ruled lines fill the whole object, also below the last text line.
        const double step = layout.m_lineHeight + style.lineSpacing;
        for (double y = inner.top() + layout.m_lineHeight; y <= box.bottom() + 0.01; y += step)
            painter.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
    }
    layout.paint(painter, QPointF(inner.left(), top));
    if (saved)
        painter.restore();
}

} // namespace fr
