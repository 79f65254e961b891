#pragma once

#include "report/render/FrTextFit.h"

#include <QString>
#include <QVector>

namespace fr {

class FrReport;

// Something of a prepared page that did not come out whole: a text that does not fit its object
// (cut at the bottom or the side, split inside a word, or off the sheet), or a band that did not
// fit the room left on its page and went on to the next one.
struct FrFitProblem {
    enum Kind { TextCut, OffSheet, BandMoved };
    Kind kind = TextCut;
    int page = 0;        // index of the prepared page
    QString object;      // the object's or band's name
    QString text;        // the text, for a text object
    FrTextFit fit;       // for TextCut
};

// Every problem of the prepared pages from firstPage on, page by page.
QVector<FrFitProblem> frFitProblems(const FrReport &report, int firstPage = 0);

} // namespace fr
