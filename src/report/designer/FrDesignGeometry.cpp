/*
 * Turns the positions stored in a template page's tree into places on the sheet, and its
 * components into items for painting. Positions chain upwards: objectRect() adds originOf() its
 * band, which rests on bandRect() or printableRect(), so a change to the margins moves everything
 * below. Hit testing and painting both take their objects from objectsOf(), one backwards and one
 * forwards, so the object drawn last is the one picked first. Nothing here changes the tree; the
 * one lasting state is a cache of decoded pictures.
 */
#include "report/designer/FrDesignGeometry.h"

#include "report/model/FrPropData.h"
#include "report/model/FrStyleReader.h"
#include "report/model/FrUnits.h"

#include <QCache>
#include <QLineF>
#include <cmath>

namespace fr {
namespace FrDesignGeometry {

QSizeF paperUnits(const FrComponent *page)
{
    return QSizeF(mmToUnits(page->paperWidth()), mmToUnits(page->paperHeight()));
}

// Margins are stored in millimetres and converted here: a sheet 210 mm wide with side margins of
// 20 and 10 leaves 180 mm. Margins wider than the sheet give a negative size, which is not
// clamped.
QRectF printableRect(const FrComponent *page)
{
    const double l = mmToUnits(page->leftMargin());
    const double t = mmToUnits(page->topMargin());
    const QSizeF paper = paperUnits(page);
    return QRectF(l, t, paper.width() - l - mmToUnits(page->rightMargin()),
                  paper.height() - t - mmToUnits(page->bottomMargin()));
}

// A container that is neither band nor page passes the question on to its own band; null ends the
// chain at the sheet's corner.
QPointF originOf(const FrComponent *container)
{
    if (!container)
        return {};
    if (container->isBand())
        return bandRect(container).topLeft();
    if (container->isPage())
        return printableRect(container).topLeft();
    return originOf(container->band());
}

// Left is taken off the width so that the strip ends at the right margin: in an area 700 wide, a
// band with Left 20 is 680 wide. Without a page there are no margins to apply, and the stored
// numbers are returned.
QRectF bandRect(const FrComponent *band)
{
    const FrComponent *page = band->page();
    if (!page)
        return QRectF(band->left(), band->top(), band->width(), band->height());
    const QRectF area = printableRect(page);
    // The strip spans the printable width whatever Width the file holds.
    return QRectF(area.left() + band->left(), area.top() + band->top(), area.width() - band->left(), band->height());
}

QRectF objectRect(const FrComponent *object)
{
    const QPointF o = originOf(object->band());
    return QRectF(o.x() + object->left(), o.y() + object->top(), object->width(), object->height());
}

// A line without Diagonal runs along its longer side and ignores the shorter: 100 by 3 is drawn
// level, 3 by 100 upright. Height 0 counts as level even when the width is 0 too. Negative sides
// are kept, so the end may lie left of or above the start.
QLineF lineOf(const FrComponent *line)
{
    const QRectF r = objectRect(line);
    const double w = r.width(), h = r.height();
    QPointF end(r.left() + w, r.top() + h);
    if (!line->flag(QStringLiteral("Diagonal"), false))
        end = (h == 0 || std::abs(w) >= std::abs(h)) ? QPointF(r.left() + w, r.top()) : QPointF(r.left(), r.top() + h);
    return QLineF(r.topLeft(), end);
}

// Lines use their drawn ends, so the ignored short side of a plain line does not catch clicks; a
// diagonal is hit anywhere in its bounding box. QRectF finds nothing in a rectangle of zero width
// or height, so a level line needs a tolerance above 0.
QRectF hitRect(const FrComponent *object, double tolerance)
{
    QRectF r = object->kind() == FrKind::Line ? QRectF(lineOf(object).p1(), lineOf(object).p2()) : objectRect(object);
    r = r.normalized();
    return r.adjusted(-tolerance, -tolerance, tolerance, tolerance);
}

QList<FrComponent *> bandsOf(const FrComponent *page)
{
    QList<FrComponent *> out;
    for (FrComponent *c : page->children())
        if (c->isBand())
            out.append(c);
    return out;
}

// Reads the page's children and its bands' children, no deeper.
QList<FrComponent *> objectsOf(const FrComponent *page)
{
    QList<FrComponent *> out;
    for (FrComponent *c : page->children())
        if (c->isView())
            out.append(c);
    for (FrComponent *band : bandsOf(page))
        for (FrComponent *c : band->children())
            if (c->isView())
                out.append(c);
    return out;
}

FrComponent *objectAt(const FrComponent *page, const QPointF &point, double tolerance)
{
    const QList<FrComponent *> objects = objectsOf(page);
    for (int i = objects.size() - 1; i >= 0; --i)
        if (hitRect(objects[i], tolerance).contains(point))
            return objects[i];
    return nullptr;
}

// Touching the area is enough; an object need not lie inside it. The 0.5 gives flat lines a
// thickness to intersect, while an area of zero width or height selects nothing.
QList<FrComponent *> objectsIn(const FrComponent *page, const QRectF &area)
{
    QList<FrComponent *> out;
    const QRectF a = area.normalized();
    for (FrComponent *c : objectsOf(page))
        if (a.intersects(hitRect(c, 0.5)))
            out.append(c);
    return out;
}

// The bottom edge is excluded, so a point on the border of two adjoining bands belongs to the
// lower one. The right side is not tested, and 0.01 on the left absorbs rounding.
FrComponent *bandAt(const FrComponent *page, const QPointF &point)
{
    const QList<FrComponent *> bands = bandsOf(page);
    for (int i = bands.size() - 1; i >= 0; --i) {
        const QRectF r = bandRect(bands[i]);
        if (point.y() >= r.top() && point.y() < r.bottom() && point.x() >= r.left() - 0.01)
            return bands[i];
    }
    return nullptr;
}

namespace {

QImage pictureOf(const FrComponent *c)
{
    const QString hex = c->attr(QStringLiteral("Picture.PropData"));
    if (hex.isEmpty())
        return {};
    // Decoding a large picture on every repaint would make dragging stutter.
    static QCache<size_t, QImage> cache(64 * 1024);
    const size_t key = qHash(hex);
    if (QImage *cached = cache.object(key))
        return *cached;
    QImage image;
    image.loadFromData(FrPropData::pictureBytes(hex.toLatin1()));
    // The cost is in KiB, at least 1, against a limit of 65536. Data that does not decode is kept
    // as a null image and not tried again. QCache owns the copy and may drop a too large one at
    // once, hence the return of the local image.
    cache.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    return image;
}

} // namespace

// On false the item is already partly filled and must not be used.
bool designItem(const FrComponent *c, const QRectF &r, FrPreparedItem *item)
{
    item->rect = r;
    item->printable = c->flag(QStringLiteral("Printable"), true);
    switch (c->kind()) {
    case FrKind::Memo: {
        item->type = FrPreparedItem::Text;
        const QString field = c->attr(QStringLiteral("DataField"));
        if (!field.isEmpty()) {
            const QString ds = c->attr(QStringLiteral("DataSetName"), c->attr(QStringLiteral("DataSet")));
            item->text = QStringLiteral("[%1.\"%2\"]").arg(ds, field);
        } else {
            item->text = c->text();
        }
        break;
    }
    case FrKind::Line: {
        item->type = FrPreparedItem::Line;
        // The direction comes from the stored sides, the ends from the given rectangle: a line
        // stored as 100 by 0 stays level when drawn in 10 by 40.
        const QRectF saved = objectRect(c);
        // The engine's rule for which way a plain line runs, applied to the drawn rectangle.
        QPointF end(r.left() + r.width(), r.top() + r.height());
        if (!c->flag(QStringLiteral("Diagonal"), false))
            end = (saved.height() == 0 || std::abs(saved.width()) >= std::abs(saved.height()))
                      ? QPointF(r.left() + r.width(), r.top()) : QPointF(r.left(), r.top() + r.height());
        item->rect = QRectF(r.topLeft(), end);
        break;
    }
    case FrKind::Shape:
        item->type = FrPreparedItem::Shape;
        break;
    case FrKind::Picture:
        item->type = FrPreparedItem::Picture;
        item->image = pictureOf(c);
        break;
    case FrKind::OtherView:
    case FrKind::BarCode:
    case FrKind::Rich:
    case FrKind::Subreport:
        item->type = FrPreparedItem::Frame;
        break;
    case FrKind::CheckBox:
        item->type = FrPreparedItem::CheckBox;
        item->text = c->flag(QStringLiteral("Checked"), true) ? QStringLiteral("1") : QString();
        break;
    default:
        return false;
    }
    item->style = std::make_shared<const FrViewStyle>(readViewStyle(*c));
    return true;
}

// The paper size is in millimetres while the item rectangles are in units.
FrPreparedPage designPage(const FrComponent *page, const Overrides &overrides)
{
    FrPreparedPage out;
    out.paperMm = QSizeF(page->paperWidth(), page->paperHeight());
    out.landscape = page->landscape();
    for (const FrComponent *c : objectsOf(page)) {
        FrPreparedItem item;
        const QRectF r = overrides.value(c, objectRect(c));
        if (designItem(c, r, &item))
            out.items.append(std::move(item));
    }
    return out;
}

// A step of 0 or less switches the grid off. With 5 mm, 12.6 mm is 2.52 steps and goes to 15 mm.
double snap(double units, double stepMm)
{
    if (stepMm <= 0)
        return units;
    const double step = mmToUnits(stepMm);
    return std::round(units / step) * step;
}

} // namespace FrDesignGeometry
} // namespace fr
