#pragma once

#include <algorithm>
#include <iterator>

#include <QList>
#include <QString>
#include <QVector>

namespace fr { class FrComponent; class FrReport; }

// The print-layout tab without its widgets: the inscriptions of a template (text objects that
// lie on a page, not in a band) as grid rows of cell texts, and what the tab's commands do to
// those rows and to the template.
namespace LayoutModel {

// Engine units per millimetre, as the layout tab and the corrector use it (not 96/25.4).
constexpr double UnitsPerMm = 3.7795;

enum Column { ColMark = 0, ColText, ColX, ColY, ColWidth, ColHeight, ColFont, ColSize, ColWrap, ColumnCount };

struct TLayoutRow
{
    QString cells[ColumnCount];
    QString &operator[](int column) { return cells[column]; }
    const QString &operator[](int column) const { return cells[column]; }
    bool operator==(const TLayoutRow &other) const
    {
        return std::equal(std::begin(cells), std::end(cells), std::begin(other.cells));
    }
    bool operator!=(const TLayoutRow &other) const { return !(*this == other); }
};
using TLayoutRows = QVector<TLayoutRow>;

struct TMargins
{
    double left = 0, right = 0, top = 0, bottom = 0;
};

// The text without characters below code 32, so a line break vanishes.
QString StripControls(const QString &text);
// "%.1f" with the locale's decimal separator ("-0,0" shows as "0,0").
QString FormatMm(double mm);
// A millimetre cell: "." or "," as the separator, plain digits only. False when unreadable.
bool ReadMm(const QString &text, double *value);
// A whole-number cell ("Размер").
bool ReadWhole(const QString &text, int *value);
// Validation of a typed cell: true when text is acceptable; stored is what the cell keeps
// (millimetres with the locale's separator). Empty text is always acceptable.
bool AcceptCell(int column, const QString &text, QString *stored);

// Text objects whose parent is not a band, in the report's order.
QList<fr::FrComponent *> Inscriptions(const fr::FrReport &report);
// One row per inscription; one empty row when there is none.
TLayoutRows BuildRows(const fr::FrReport &report);
// What an inscription shows, for its row: "[IIF(<Дата_выдачи> = '', …)]" reads "Дата выдачи",
// "[Фамилия_Именительный]" reads "Фамилия Именительный"; plain text stays as it is.
QString InscriptionName(const QString &text);
TMargins PageMargins(const fr::FrReport &report);

// The apply-layout step without the Z settings: margins of the first page, then every
// inscription from every row with its text (the last such row wins). Empty cells of the
// numeric columns are written as "0" first. Throws ELumoError when the report has no page or a
// matched cell cannot be read.
void ApplyLayout(fr::FrReport &report, TLayoutRows &rows, const TMargins &margins);

// A header spin button on column (X, Y, Ширина, Высота, Размер): every marked row, or the
// current row when none is marked. Unreadable cells are skipped.
void StepColumn(TLayoutRows &rows, const QVector<bool> &marked, int currentRow, int column, bool up);

// Line spacing of the attachment's back side, d = +0.1 or -0.1 mm. printable is the paper
// height less the top and bottom margins. On failure the rows are unchanged and error says why.
bool ChangeLineSpacing(TLayoutRows &rows, double printable, double d, QString *error);

} // namespace LayoutModel
