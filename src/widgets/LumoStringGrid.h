#pragma once

#include <QString>

class QTableWidget;

// A string grid on a QTableWidget, in the grid coordinates the adapters and windows use.
// The title row is the horizontal header and the number column the vertical header, so both
// stay in place while the data scrolls, as fixed rows and columns do:
//   grid row 0 = horizontal header, grid column 0 = vertical header,
//   grid cell (col, row) with col, row >= 1 = table item (row - 1, col - 1),
//   grid cell (0, 0) = the corner above the numbers, which shows a title of its own.
// So RowCount = rowCount() + 1 and ColCount = columnCount() + 1.
namespace LumoStringGrid {

constexpr int FixedRows = 1;
constexpr int FixedCols = 1;

int RowCount(const QTableWidget *grid);
int ColCount(const QTableWidget *grid);
// At least one data row and one data column remain: the fixed ones cannot be removed.
void SetRowCount(QTableWidget *grid, int rows);
void SetColCount(QTableWidget *grid, int cols);

QString Cell(const QTableWidget *grid, int col, int row);
void SetCell(QTableWidget *grid, int col, int row, const QString &text);

int ColWidth(const QTableWidget *grid, int col);
void SetColWidth(QTableWidget *grid, int col, int width);

// The current cell; the first data row or column when the table has none.
int Row(const QTableWidget *grid);
int Col(const QTableWidget *grid);
// Makes (col, row) the current cell with a single-cell selection.
void Select(QTableWidget *grid, int col, int row);
// True while one of the grid's cells is being edited.
bool IsEditing(const QTableWidget *grid);

} // namespace LumoStringGrid
