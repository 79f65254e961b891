#pragma once

#include "report/model/FrComponent.h"
#include "report/model/FrPreparedPage.h"

#include <QHash>
#include <QList>
#include <QRectF>

namespace fr {

// Where the parts of a template page lie on the sheet, in units from its top-left corner, and
// how its objects draw in the designer (texts as written, not evaluated).
namespace FrDesignGeometry {

// The millimetres a user types: the application's own constant, so the designer, the corrector
// and the layout tab read the same position alike.
constexpr double UserUnitsPerMm = 3.7795;

QSizeF paperUnits(const FrComponent *page);
// The printable area: the sheet without the margins.
QRectF printableRect(const FrComponent *page);
// The origin of a container's coordinates: a band's top-left or the page's printable corner.
QPointF originOf(const FrComponent *container);
// A band as its strip on the sheet.
QRectF bandRect(const FrComponent *band);
// An object's rectangle on the sheet, as stored (a line may have a zero or negative side).
QRectF objectRect(const FrComponent *object);
// The same, normalised and widened so that a line can be hit.
QRectF hitRect(const FrComponent *object, double tolerance);
// The line an object of the line kind draws, on the sheet.
QLineF lineOf(const FrComponent *line);

// Bands of a page in file order; objects of a page in the order they are painted: those on the
// page itself first, then those of the bands.
QList<FrComponent *> bandsOf(const FrComponent *page);
QList<FrComponent *> objectsOf(const FrComponent *page);
// The topmost object under a point, or null.
FrComponent *objectAt(const FrComponent *page, const QPointF &point, double tolerance);
QList<FrComponent *> objectsIn(const FrComponent *page, const QRectF &area);
// The band whose strip holds the point; null when the point is on the page outside every band.
FrComponent *bandAt(const FrComponent *page, const QPointF &point);

// Offsets drawn in place of the stored rectangle (an object being dragged), in sheet units.
using Overrides = QHash<const FrComponent *, QRectF>;
// How one object draws: its text as written, data fields shown as [DataSet."Field"].
bool designItem(const FrComponent *object, const QRectF &sheetRect, FrPreparedItem *item);
// The whole page for the painting routine, objects in paint order.
FrPreparedPage designPage(const FrComponent *page, const Overrides &overrides = {});

// Rounds a sheet position to the grid, counted from the sheet's corner.
double snap(double units, double stepMm);

} // namespace FrDesignGeometry
} // namespace fr
