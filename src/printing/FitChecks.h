#pragma once

#include "printing/PrintChecks.h"
#include "printing/ReportCallbacks.h"
#include "report/model/FrPreparedPage.h"

#include <memory>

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

// One inscription of a blank as it will print for a graduate.
struct TBlankText
{
    QString object;                 // the inscription's name in the template
    QStringList lines;              // the lines the blank's layout makes of its value
    int linesFit = 0;               // lines its place holds
    double width = 0;               // room for a line, units
    std::shared_ptr<const fr::FrViewStyle> style;
    bool offBlank = false;          // on a second sheet or off the sheet: never printed
};

// What a document's blank carries for one list row: its texts in the order they were laid out
// (every sheet's, those past the first marked offBlank) and the subject table's plan.
struct TBlankView
{
    QVector<TBlankText> texts;
    QVector<TReportCallbacks::TDisciplineLine> disciplineLines;
    int disciplineCapacity = 0;
};
TBlankView BlankViewOfRow(const TPrintDocument &document, const TPrintSources &sources, int row);

// A blank's value for the control draft, in the tags of a memo with AllowHTMLTags: its lines as
// on the blank, and whatever the blank will not get struck through in red with a note saying why.
QString DraftMarkup(const TBlankText &text, const QString &place);
// Lines struck through in red with the note below them, for what the blank will not print at all.
QString DraftStruck(const QStringList &lines, const QString &note);
