/*
 * Translates grid coordinates, in which row 0 and column 0 hold titles, to a QTableWidget, which
 * counts from its first data cell. Cell and SetCell pick one of four stores by the coordinates: a
 * dynamic property of the table for the corner, the two headers, or the table's items. The
 * corner's title is painted by an event filter that SetCell installs when the corner is first
 * written.
 */
#include "widgets/LumoStringGrid.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QStyleOptionHeader>
#include <QStylePainter>
#include <QTableWidget>

namespace LumoStringGrid {

namespace {

const char CornerTitleProperty[] = "lumoCornerTitle";

// Qt's corner button draws an empty header section; this draws it with the grid's title.
class CornerPainter : public QObject
{
public:
    // As a child of the grid the painter goes away with it, so m_grid stays valid.
    CornerPainter(QTableWidget *grid, QAbstractButton *corner) : QObject(grid), m_grid(grid)
    {
        // SetCell looks for this name so that it does not install a second painter.
        setObjectName(QStringLiteral("LumoCornerPainter"));
        corner->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Other events pass through, so the corner still reacts to clicks.
        if (event->type() != QEvent::Paint)
            return false;
        auto *corner = static_cast<QWidget *>(watched);
        QStyleOptionHeader opt;
        opt.initFrom(corner);
        opt.rect = corner->rect();
        opt.position = QStyleOptionHeader::OnlyOneSection;
        opt.textAlignment = Qt::AlignCenter;
        opt.text = m_grid->property(CornerTitleProperty).toString();
        QStylePainter painter(corner);
        painter.drawControl(QStyle::CE_Header, opt);
        // True keeps the button from painting itself over the title.
        return true;
    }

private:
    QTableWidget *m_grid;
};

QAbstractButton *cornerButton(const QTableWidget *grid)
{
    // The view's only button of its own is the corner.
    return grid->findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
}

QTableWidgetItem *headerItem(QTableWidget *grid, Qt::Orientation o, int section)
{
    QTableWidgetItem *item = o == Qt::Horizontal ? grid->horizontalHeaderItem(section)
                                                 : grid->verticalHeaderItem(section);
    // A header section has no item until one is set; the table then owns the new one.
    if (!item) {
        item = new QTableWidgetItem;
        if (o == Qt::Horizontal)
            grid->setHorizontalHeaderItem(section, item);
        else
            grid->setVerticalHeaderItem(section, item);
    }
    return item;
}

} // namespace

int RowCount(const QTableWidget *grid)
{
    return grid->rowCount() + FixedRows;
}

int ColCount(const QTableWidget *grid)
{
    return grid->columnCount() + FixedCols;
}

void SetRowCount(QTableWidget *grid, int rows)
{
    // The count includes the title row: 5 leaves 4 data rows, while 1 or 0 still leaves one.
    grid->setRowCount(qMax(rows - FixedRows, 1));
}

void SetColCount(QTableWidget *grid, int cols)
{
    grid->setColumnCount(qMax(cols - FixedCols, 1));
}

QString Cell(const QTableWidget *grid, int col, int row)
{
    // The corner comes first, since the row 0 test below would match it too and look up header
    // section -1.
    if (col == 0 && row == 0)
        return grid->property(CornerTitleProperty).toString();
    if (row == 0) {
        const QTableWidgetItem *item = grid->horizontalHeaderItem(col - FixedCols);
        return item ? item->text() : QString();
    }
    if (col == 0) {
        const QTableWidgetItem *item = grid->verticalHeaderItem(row - FixedRows);
        return item ? item->text() : QString();
    }
    const QTableWidgetItem *item = grid->item(row - FixedRows, col - FixedCols);
    return item ? item->text() : QString();
}

void SetCell(QTableWidget *grid, int col, int row, const QString &text)
{
    if (col == 0 && row == 0) {
        grid->setProperty(CornerTitleProperty, text);
        if (QAbstractButton *corner = cornerButton(grid)) {
            if (!grid->findChild<QObject *>(QStringLiteral("LumoCornerPainter"), Qt::FindDirectChildrenOnly))
                new CornerPainter(grid, corner);
            // Setting the property alone repaints nothing.
            corner->update();
        }
        return;
    }
    if (row == 0) {
        // A title past the last column is dropped, as the table has no section to hold its item.
        if (col - FixedCols < grid->columnCount())
            headerItem(grid, Qt::Horizontal, col - FixedCols)->setText(text);
        return;
    }
    if (col == 0) {
        if (row - FixedRows < grid->rowCount())
            headerItem(grid, Qt::Vertical, row - FixedRows)->setText(text);
        return;
    }
    const int r = row - FixedRows;
    const int c = col - FixedCols;
    // Writing outside the table does nothing; it never grows the table.
    if (r < 0 || r >= grid->rowCount() || c < 0 || c >= grid->columnCount())
        return;
    // Reusing the item keeps its alignment, flags and other data.
    if (QTableWidgetItem *item = grid->item(r, c))
        item->setText(text);
    else
        grid->setItem(r, c, new QTableWidgetItem(text));
}

int ColWidth(const QTableWidget *grid, int col)
{
    return col == 0 ? grid->verticalHeader()->width() : grid->columnWidth(col - FixedCols);
}

void SetColWidth(QTableWidget *grid, int col, int width)
{
    if (col == 0)
        grid->verticalHeader()->setFixedWidth(width);
    else
        grid->setColumnWidth(col - FixedCols, width);
}

int Row(const QTableWidget *grid)
{
    // currentRow is -1 without a current cell, which gives grid row 1.
    return qMax(grid->currentRow(), 0) + FixedRows;
}

int Col(const QTableWidget *grid)
{
    return qMax(grid->currentColumn(), 0) + FixedCols;
}

void Select(QTableWidget *grid, int col, int row)
{
    grid->setCurrentCell(row - FixedRows, col - FixedCols, QItemSelectionModel::ClearAndSelect);
}

bool IsEditing(const QTableWidget *grid)
{
    // Cell editors are the only widgets the view puts on its viewport.
    const auto editors = grid->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // A hidden child, such as a closed editor waiting for deletion, does not count.
    for (const QWidget *w : editors)
        if (w->isVisible())
            return true;
    return false;
}

} // namespace LumoStringGrid
