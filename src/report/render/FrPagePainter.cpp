/*
 * Draws a prepared page item by item, in list order, so later items cover earlier ones. The caller
 * brings the painter to units, with scaleToUnits if needed; paint then clips to the sheet and
 * hands each item to paintItem, which picks the routine for its type. Most types get their fill
 * and frame from paintFrame first and their content on top. The painter is the only state passed
 * along: each routine sets the pen and brush it needs, and paint restores the caller's state at
 * the end.
 */
#include "report/render/FrPagePainter.h"

#include "report/model/FrUnits.h"
#include "report/render/FrBarcode.h"
#include "report/render/FrTextLayout.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cmath>

namespace fr {

namespace {

// A width of 0 would give Qt's cosmetic pen, one device dot wide at any scale, so drawSide and
// paintFrame return before asking for it. The flat cap ends a side exactly at its corner.
QPen framePen(const FrFrameLine &line)
{
    QPen pen(line.color, qMax(0.0, line.width));
    pen.setStyle(toPenStyle(line.style));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void drawSide(QPainter &painter, const FrFrameLine &line, QPointF a, QPointF b, bool horizontal)
{
    if (line.color.alpha() == 0 || line.width <= 0)
        return;
    if (line.style == FrLineStyle::Double) {
        // Two thin lines, the frame's width apart.
        QPen pen = framePen(line);
        pen.setStyle(Qt::SolidLine);
        pen.setWidthF(qMax(0.5, line.width / 2));
        painter.setPen(pen);
        // At width 2 each line is 1 unit thick and lies 2 units to either side of the edge, so
        // half of a double frame falls outside the object's rectangle.
        const QPointF d = horizontal ? QPointF(0, line.width) : QPointF(line.width, 0);
        painter.drawLine(a - d, b - d);
        painter.drawLine(a + d, b + d);
        return;
    }
    painter.setPen(framePen(line));
    painter.drawLine(a, b);
}

// The gradient is laid out in the painter's coordinates, so rect must be the rectangle being
// filled. Style 1 runs from top to bottom, any other value from left to right.
QBrush fillBrush(const FrFill &fill, const QRectF &rect)
{
    if (fill.gradient) {
        QLinearGradient g(rect.topLeft(), fill.gradientStyle == 1 ? rect.bottomLeft() : rect.topRight());
        g.setColorAt(0, fill.start);
        g.setColorAt(1, fill.end);
        return QBrush(g);
    }
    return QBrush(fill.back);
}

} // namespace

// Multiplies the current transform, so it must be applied once to a painter still in device dots:
// 300 dpi gives a factor of 3.125, 96 dpi gives 1.
void FrPagePainter::scaleToUnits(QPainter &painter, double dpi)
{
    painter.scale(dpi / UnitsPerInch, dpi / UnitsPerInch);
}

void FrPagePainter::paint(QPainter &painter, const FrPreparedPage &page, int totalPages, bool forPrinter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF sheet(0, 0, mmToUnits(page.paperMm.width()), mmToUnits(page.paperMm.height()));
    // Intersecting keeps a clip the caller has already set, such as a repaint region.
    painter.setClipRect(sheet, Qt::IntersectClip);
    for (const FrPreparedItem &item : page.items) {
        if (forPrinter && !item.printable)
            continue;
        paintItem(painter, item, totalPages);
    }
    painter.restore();
}

QImage FrPagePainter::render(const FrPreparedPage &page, double dpi, int totalPages)
{
    // A4 at 96 dpi comes to 794 × 1123 pixels. The minimum of 1 keeps a tiny sheet or a low dpi
    // from giving a null image, which cannot be painted on.
    const QSize size(qMax(1, qRound(page.paperMm.width() / 25.4 * dpi)),
                     qMax(1, qRound(page.paperMm.height() / 25.4 * dpi)));
    QImage image(size, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    // A new QImage holds uninitialised pixels, so it has to be filled before anything is drawn.
    image.fill(Qt::white);
    QPainter painter(&image);
    scaleToUnits(painter, dpi);
    paint(painter, page, totalPages);
    return image;
}

// Every item must carry a style, as it is dereferenced at once. Line and Shape skip paintFrame
// because they use the frame's top line as their own stroke.
void FrPagePainter::paintItem(QPainter &painter, const FrPreparedItem &item, int totalPages)
{
    const FrViewStyle &style = *item.style;
    switch (item.type) {
    case FrPreparedItem::Text: {
        paintFrame(painter, item.rect, style);
        QString text = item.text;
        // A cheap test for the marker character, so ordinary text is not searched for the macro.
        // The page count is known only here, from the caller.
        if (text.contains(QChar(1)))
            text.replace(totalPagesMacro(), QString::number(totalPages));
        FrTextLayout::draw(painter, item.rect, text, style);
        break;
    }
    case FrPreparedItem::Frame:
        paintFrame(painter, item.rect, style);
        break;
    case FrPreparedItem::Line:
        paintLine(painter, item);
        break;
    case FrPreparedItem::Shape:
        paintShape(painter, item);
        break;
    case FrPreparedItem::Picture:
        paintFrame(painter, item.rect, style);
        paintPicture(painter, item);
        break;
    case FrPreparedItem::BarCode:
        paintFrame(painter, item.rect, style);
        FrBarcode::paint(painter, item.rect, item.text, style);
        break;
    case FrPreparedItem::CheckBox:
        paintFrame(painter, item.rect, style);
        paintCheckBox(painter, item);
        break;
    }
}

// Shadow, fill and lines are painted in that order, so the lines stay visible over the fill.
void FrPagePainter::paintFrame(QPainter &painter, const QRectF &r, const FrViewStyle &style)
{
    const FrFrame &f = style.frame;
    // The shadow is two strips outside the box, not a rectangle beneath it, so it does not show
    // through an unfilled object. A 100 × 50 box with a shadow of 4 gets a strip 4 high below it
    // and one 4 wide to its right, both starting 4 in from the corner.
    if (f.dropShadow && f.typ == 15) {
        const double w = f.shadowWidth;
        painter.fillRect(QRectF(r.left() + w, r.bottom(), r.width(), w), f.shadowColor);
        painter.fillRect(QRectF(r.right(), r.top() + w, w, r.height()), f.shadowColor);
    }
    if (!style.fill.isEmpty())
        painter.fillRect(r, fillBrush(style.fill, r));
    const auto same = [](const FrFrameLine &a, const FrFrameLine &b) {
        return a.color == b.color && a.style == b.style && a.width == b.width;
    };
    // Double is left out because drawSide has to split it into two lines, which one pen cannot do.
    if (f.typ == 15 && f.left.style != FrLineStyle::Double && same(f.left, f.right) && same(f.left, f.top)
        && same(f.left, f.bottom)) {
        // A whole box is one path: much less output in PDF than four lines.
        if (f.left.color.alpha() == 0 || f.left.width <= 0)
            return;
        painter.setPen(framePen(f.left));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        return;
    }
    if (f.typ & FrFrame::Left)
        drawSide(painter, f.left, r.topLeft(), r.bottomLeft(), false);
    if (f.typ & FrFrame::Right)
        drawSide(painter, f.right, r.topRight(), r.bottomRight(), false);
    if (f.typ & FrFrame::Top)
        drawSide(painter, f.top, r.topLeft(), r.topRight(), true);
    if (f.typ & FrFrame::Bottom)
        drawSide(painter, f.bottom, r.bottomLeft(), r.bottomRight(), true);
}

// The line runs from the rectangle's top-left to its bottom-right, so a negative width or height
// gives its direction. Do not normalize the rectangle: a rising line would turn into a falling
// one.
void FrPagePainter::paintLine(QPainter &painter, const FrPreparedItem &item)
{
    const FrViewStyle &style = *item.style;
    const QPointF a = item.rect.topLeft();
    const QPointF b = item.rect.bottomRight();
    QPen pen = framePen(style.frame.top);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    painter.drawLine(a, b);
    auto arrow = [&](QPointF tip, QPointF from) {
        // Start and end coincide: there is no direction to point in, and dividing by the length
        // would fail.
        const QLineF l(tip, from);
        if (l.length() <= 0)
            return;
        const QPointF dir = (from - tip) / l.length();
        const QPointF normal(-dir.y(), dir.x());
        // arrowWidth is half of the head's base. With the tip at (0, 0), the line going right,
        // length 10 and width 3, the base corners are (10, 3) and (10, -3).
        const QPointF base = tip + dir * style.arrowLength;
        QPolygonF head;
        head << tip << base + normal * style.arrowWidth << base - normal * style.arrowWidth;
        painter.setBrush(style.frame.top.color);
        painter.drawPolygon(head);
        painter.setBrush(Qt::NoBrush);
    };
    if (style.arrowStart)
        arrow(a, b);
    if (style.arrowEnd)
        arrow(b, a);
}

void FrPagePainter::paintShape(QPainter &painter, const FrPreparedItem &item)
{
    const FrViewStyle &style = *item.style;
    const QRectF r = item.rect;
    QPainterPath path;
    switch (style.shape) {
    case FrViewStyle::Rectangle: path.addRect(r); break;
    case FrViewStyle::RoundRectangle: {
        // The corners are arcs of an ellipse Curve × 10 units across, whatever the box's size;
        // a Curve of 0 makes it a quarter of the shorter side.
        const double side = qMin(std::abs(r.width()), std::abs(r.height()));
        // For a 100 × 40 box, Curve 0 gives 10 across and a radius of 5, Curve 2 gives a radius of
        // 10, and Curve 10 is held to 20, half the shorter side.
        const double across = style.curve > 0 ? style.curve * 10 : side / 4;
        const double radius = qMin(across / 2, side / 2);
        path.addRoundedRect(r, radius, radius);
        break;
    }
    case FrViewStyle::Ellipse: path.addEllipse(r); break;
    case FrViewStyle::Triangle:
        path.moveTo(r.center().x(), r.top());
        path.lineTo(r.bottomRight());
        path.lineTo(r.bottomLeft());
        path.closeSubpath();
        break;
    case FrViewStyle::Diamond:
        path.moveTo(r.center().x(), r.top());
        path.lineTo(r.right(), r.center().y());
        path.lineTo(r.center().x(), r.bottom());
        path.lineTo(r.left(), r.center().y());
        path.closeSubpath();
        break;
    case FrViewStyle::Diagonal1:
        path.moveTo(r.bottomLeft());
        path.lineTo(r.topRight());
        break;
    case FrViewStyle::Diagonal2:
        path.moveTo(r.topLeft());
        path.lineTo(r.bottomRight());
        break;
    }
    // The diagonals are single strokes with no area to fill. A gradient spans the shape's bounding
    // box, not its outline.
    if (!style.fill.isEmpty() && style.shape != FrViewStyle::Diagonal1 && style.shape != FrViewStyle::Diagonal2)
        painter.fillPath(path, fillBrush(style.fill, r));
    painter.setPen(framePen(style.frame.top));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void FrPagePainter::paintCheckBox(QPainter &painter, const FrPreparedItem &item)
{
    const FrViewStyle &style = *item.style;
    const QRectF r = item.rect.normalized();
    // Any text at all means checked, even "0"; an unchecked box must arrive with empty text.
    const bool checked = !item.text.isEmpty();
    if (!checked && style.uncheckMark == FrViewStyle::Empty)
        return;
    // The mark sits in a centred square a fifth of the side away from the edges, in a pen an
    // eighth of the side wide, as the format's designer draws it.
    const double side = qMin(r.width(), r.height());
    const double inset = side / 5;
    // In a 40 × 20 box the side is 20 and the inset 4, so the mark is a centred 12 × 12 square
    // drawn with a pen 2.5 wide.
    const QRectF m(r.center().x() - side / 2 + inset, r.center().y() - side / 2 + inset, side - 2 * inset, side - 2 * inset);
    QPen pen(style.checkColor, qMax(1.0, side / 8));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const auto cross = [&](const QRectF &box) {
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.bottomLeft(), box.topRight());
    };
    if (checked) {
        switch (style.checkMark) {
        case FrViewStyle::Cross: cross(m); break;
        case FrViewStyle::Check: {
            const QPointF pts[] = {QPointF(m.left(), m.top() + m.height() * 0.55),
                                   QPointF(m.left() + m.width() * 0.4, m.bottom()), m.topRight()};
            painter.drawPolyline(pts, 3);
            break;
        }
        case FrViewStyle::LineCross:
            pen.setWidthF(1);
            painter.setPen(pen);
            cross(r);
            break;
        case FrViewStyle::Plus:
            painter.drawLine(QPointF(m.center().x(), m.top()), QPointF(m.center().x(), m.bottom()));
            painter.drawLine(QPointF(m.left(), m.center().y()), QPointF(m.right(), m.center().y()));
            break;
        }
    } else {
        switch (style.uncheckMark) {
        case FrViewStyle::UncheckCross: cross(m); break;
        case FrViewStyle::Line:
            pen.setWidthF(1);
            painter.setPen(pen);
            cross(r);
            break;
        case FrViewStyle::Minus:
            painter.drawLine(QPointF(m.left(), m.center().y()), QPointF(m.right(), m.center().y()));
            break;
        // Already handled by the early return above.
        case FrViewStyle::Empty: break;
        }
    }
    painter.restore();
}

void FrPagePainter::paintPicture(QPainter &painter, const FrPreparedItem &item)
{
    if (item.image.isNull())
        return;
    const FrViewStyle &style = *item.style;
    const QRectF r = item.rect;
    QRectF target;
    if (style.stretched) {
        QSizeF size = r.size();
        // A 200 × 100 image in a 100 × 100 box becomes 100 × 50, at the top unless centred.
        // Without keepAspect the image fills the box and centring changes nothing.
        if (style.keepAspect)
            size = QSizeF(item.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
        target = QRectF(r.topLeft(), size);
        if (style.center)
            target.moveCenter(r.center());
    } else {
        // One image pixel per unit, as at 96 dpi.
        target = QRectF(r.topLeft(), QSizeF(item.image.size()));
        if (style.center)
            target.moveCenter(r.center());
    }
    painter.save();
    // An unstretched image may be larger than its object; the clip cuts off what sticks out, and
    // the restore lifts it before the next item.
    painter.setClipRect(r, Qt::IntersectClip);
    painter.drawImage(target, item.image);
    painter.restore();
}

} // namespace fr
