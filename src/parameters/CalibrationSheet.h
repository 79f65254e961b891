#pragma once

#include "report/model/FrPreparedPage.h"

#include <QPointF>

// An A4 sheet for calibrating a printer: crosses and rulers at known distances from the sheet's
// edges, and how to turn what a ruler shows into the print shift.
namespace CalibrationSheet {

// Where the crosses stand, in millimetres from the sheet's top-left corner.
QVector<QPointF> CrossCentres();
// shiftMm is the shift the sheet will be printed with; it is written on the sheet.
fr::FrPreparedPage Make(const QPointF &shiftMm);

} // namespace CalibrationSheet
