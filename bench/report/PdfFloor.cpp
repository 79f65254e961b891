#include "PdfFloor.h"

#include <QHash>
#include <QPainter>
#include <QPdfWriter>

using namespace fr;

bool paintPdfFloor(const QVector<FrPreparedPage> &pages, const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(pages.value(0).paperMm, QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF());
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    painter.scale(1200 / 96.0, 1200 / 96.0);   // units are 1/96 inch
    const QString total = QString::number(pages.size());
    QHash<const FrViewStyle *, QFont> fonts;
    for (int p = 0; p < pages.size(); ++p) {
        if (p > 0)
            writer.newPage();
        for (const FrPreparedItem &item : pages[p].items) {
            const FrViewStyle &st = *item.style;
            if (item.type == FrPreparedItem::Line) {
                painter.setPen(QPen(st.frame.top.color, st.frame.top.width));
                painter.drawLine(item.rect.topLeft(), item.rect.bottomRight());
                continue;
            }
            if (item.type != FrPreparedItem::Text)
                continue;
            if (!st.fill.isEmpty())
                painter.fillRect(item.rect, st.fill.back);
            const FrFrame &f = st.frame;
            const QRectF &r = item.rect;
            const auto side = [&](int bit, const FrFrameLine &l, QPointF a, QPointF b) {
                if (f.typ & bit) {
                    painter.setPen(QPen(l.color, l.width));
                    painter.drawLine(a, b);
                }
            };
            side(FrFrame::Left, f.left, r.topLeft(), r.bottomLeft());
            side(FrFrame::Right, f.right, r.topRight(), r.bottomRight());
            side(FrFrame::Top, f.top, r.topLeft(), r.topRight());
            side(FrFrame::Bottom, f.bottom, r.bottomLeft(), r.bottomRight());
            auto font = fonts.find(&st);
            if (font == fonts.end())
                font = fonts.insert(&st, st.font.toQFont());   // its em in units, as the template gives it
            painter.setFont(*font);
            painter.setPen(st.font.color);
            int flags = st.wordWrap ? Qt::TextWordWrap : 0;
            flags |= st.hAlign == FrViewStyle::Right ? Qt::AlignRight
                : st.hAlign == FrViewStyle::Center   ? Qt::AlignHCenter
                                                     : Qt::AlignLeft;
            QString text = item.text;
            text.replace(totalPagesMacro(), total);
            painter.drawText(r.adjusted(st.gapX, st.gapY, -st.gapX, -st.gapY), flags, text);
        }
    }
    return painter.end();
}
