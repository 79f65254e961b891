#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The built-in wordings of mark codes 2..29, in their fixed order.
QList<QPair<int, QString>> BuiltInMarks();
