#pragma once

#include "report/model/FrPreparedPage.h"

#include <QString>
#include <QVector>

// The floor for our PDF export: the same prepared pages drawn cell by cell with nothing but
// QPainter on a QPdfWriter (Qt's own text layout, no fitting, no glyph placement of ours).
// Returns false when the file cannot be written.
bool paintPdfFloor(const QVector<fr::FrPreparedPage> &pages, const QString &path);
