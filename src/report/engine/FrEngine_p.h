#pragma once

// The engine's own types, shared by the files FrEngine is implemented in; no other file includes this.

#include "report/engine/FrDataSet.h"
#include "report/engine/FrEngine.h"
#include "report/expression/FrExpression.h"

#include <QRectF>
#include <QString>
#include <memory>

namespace fr {

// Stops the run; the message becomes the report's error.
struct FrEngine::RunError {
    QString message;
};

struct FrEngine::Source {
    FrDataSet *ds = nullptr;
    int rowCount = 0;
    int index = 0;
    void first() { if (ds) ds->first(); index = 0; }
    bool eof() const { return ds ? ds->eof() : index >= rowCount; }
    void next() { if (ds) ds->next(); ++index; }
};

struct FrEngine::Accumulator {
    FrAggregateCall call;
    bool counting = false;            // COUNT: counts records, evaluates nothing
    FrComponent *owner = nullptr;     // the band whose memo shows the value
    FrComponent *dataBand = nullptr;  // the band whose records it adds up
    double sum = 0, min = 0, max = 0;
    qint64 count = 0;
};

struct FrEngine::BandLayout {
    FrComponent *band = nullptr;
    double height = 0;
    QVector<FrPreparedItem> items;             // band-relative
    QList<FrComponent *> subreports;
    QList<FrComponent *> printed;               // objects for OnAfterPrint
};

// What preparation reads of an object or band for every copy it prints, read once: looking an
// attribute up costs more than the rest of a row. A script's change to the object drops it.
struct FrEngine::ViewInfo {
    QRectF rect;
    QString name;
    QString align;
    QString dataField;
    QString text;
    const FrTextScanner *scanner = nullptr;  // for its ExpressionDelimiters
    QList<FrTextSegment> segments;           // the text split at its delimiters
    QList<FrDisplayFormat> formats;
    QString onBeforePrint, onAfterData, onAfterPrint;
    QString child;                       // bands: the child band's name
    int columns = 0;                     // bands: Columns
    bool visible = true, autoWidth = false;
    bool stretch = false, maxHeight = false, canShrink = false;
    bool printable = true, allowExpressions = true, hideZeros = false, suppressRepeated = false;
    bool startNewPage = false, keepChild = false, stretched = false; // bands
};

// A conditional style of a memo: "Highlight.*" attributes (older writers) or <Highlights> items.
struct FrEngine::Highlight {
    QString condition;
    std::shared_ptr<const FrViewStyle> style;
};

} // namespace fr
