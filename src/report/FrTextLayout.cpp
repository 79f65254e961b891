#include "report/FrTextLayout.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextOption>
#include <cmath>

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

struct FontInfo {
    QFont font;
    double ascent = 0;
    double lineHeight = 0;
};

// Fonts and their metrics are built once per face, size, style and spacing.
const FontInfo &fontInfo(const FrViewStyle &style)
{
    static QHash<QString, FontInfo> cache;
    QString key = style.font.name;
    key += QChar(ushort(style.font.height));
    key += QChar(ushort(style.font.style));
    key += QString::number(style.charSpacing);
    auto it = cache.find(key);
    if (it == cache.end()) {
        FontInfo info;
        info.font = style.font.toQFont();
        if (style.charSpacing != 0)
            info.font.setLetterSpacing(QFont::AbsoluteSpacing, style.charSpacing);
        const QFontMetricsF fm(info.font, unitDevice());
        // Whole-pixel ascent and descent, as the Windows engine measures its lines.
        info.ascent = std::round(fm.ascent());
        info.lineHeight = info.ascent + std::round(fm.descent());
        it = cache.insert(key, info);
    }
    return *it;
}

} // namespace

QString FrTextLayout::stripTags(const QString &text)
{
    static const QRegularExpression tags(QStringLiteral("</?(b|i|u|s|sub|sup|font|nowrap)(\\s[^>]*)?>"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString s = text;
    s.remove(tags);
    return s;
}

FrTextLayout::FrTextLayout(const QString &text, const FrViewStyle &style, double width)
{
    const FontInfo &info = fontInfo(style);
    const QFont &font = info.font;
    m_ascent = info.ascent;
    m_lineHeight = info.lineHeight;

    QString body = style.htmlTags ? stripTags(text) : text;
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (body.endsWith(QLatin1Char('\n')))
        body.chop(1);
    const QStringList paragraphs = body.split(QLatin1Char('\n'));

    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(style.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    Qt::Alignment align = Qt::AlignLeft;
    if (style.hAlign == FrViewStyle::Right)
        align = Qt::AlignRight;
    else if (style.hAlign == FrViewStyle::Center)
        align = Qt::AlignHCenter;
    else if (style.hAlign == FrViewStyle::Block)
        align = Qt::AlignJustify;
    option.setAlignment(align);

    const double step = m_lineHeight + style.lineSpacing;
    double y = 0;
    const double lineWidth = qMax(1.0, width);
    for (const QString &para : paragraphs) {
        auto layout = std::make_unique<QTextLayout>(para, font, unitDevice());
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        bool firstLine = true;
        for (;;) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            const double indent = firstLine ? style.paragraphGap : 0;
            line.setLineWidth(qMax(1.0, lineWidth - indent));
            line.setPosition(QPointF(indent, y));
            m_width = qMax(m_width, indent + line.naturalTextWidth());
            y += step;
            ++m_lineCount;
            firstLine = false;
        }
        layout->endLayout();
        if (firstLine) { // an empty paragraph still takes a line
            y += step;
            ++m_lineCount;
        }
        m_paragraphs.push_back(std::move(layout));
    }
    m_height = m_lineCount > 0 ? y - style.lineSpacing : 0;
}

double FrTextLayout::objectHeight(const QString &text, const FrViewStyle &style, double width)
{
    const bool sideways = style.rotation == 90 || style.rotation == 270;
    if (sideways)
        return 0;
    FrTextLayout l(text, style, width - 2 * style.gapX);
    return l.textHeight() + 2 * style.gapY;
}

void FrTextLayout::paint(QPainter &painter, const QPointF &origin) const
{
    for (const auto &layout : m_paragraphs)
        layout->draw(&painter, origin);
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
        || layout.m_width > inner.width() + style.gapX + 0.01;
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
