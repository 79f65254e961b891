#pragma once

#include "printing/PrintChecks.h"

struct TPrintDocument;
struct TPrintSources;

// What would not come out whole on the document's blank for each given list row: the document's
// real template is prepared offscreen per graduate, and the engine tells which texts do not fit
// their places, what would need a second sheet, and how many lines the subject table needs.
// Nothing for a document that is not printed on a blank or whose template cannot be read (the
// print itself says so then).
QList<TPrintFinding> CheckFitRows(const TPrintDocument &document, const TPrintSources &sources, const QList<int> &rows);

// "строка", "строки", "строк" for n.
QString LinesWord(int n);
