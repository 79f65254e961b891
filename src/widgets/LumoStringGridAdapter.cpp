/*
 * Shows a list of objects as table rows, with a column for each property that IsColumn accepts,
 * and stores edited cells back into the objects. Typing reaches cellEdited from the cell editor's
 * textChanged, other cell changes from the table's itemChanged. Refresh goes the other way and
 * rewrites the table from the list; m_writing is raised meanwhile so that these writes do not
 * return as edits. Appending, inserting, deleting and moving change the list or the headers first
 * and then call Refresh. AttachGrid hooks the table up, and detach undoes it.
 */
#include "widgets/LumoStringGridAdapter.h"

#include "common/ShownText.h"
#include "widgets/LumoStringGrid.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>


using namespace LumoStringGrid;

namespace {
const char EditorLoadedProperty[] = "lumoEditorLoaded";

// Moves one element of a vector from one position to another.
template <class T>
void moveElement(std::vector<T> &v, int from, int to)
{
    // The target is the position after removal: moving 0 to 2 in {a, b, c} leaves {b, c}, then
    // gives {b, c, a}.
    T element = std::move(v[size_t(from)]);
    v.erase(v.begin() + from);
    v.insert(v.begin() + to, std::move(element));
}
} // namespace

// Reports every change of a cell editor to the adapter, as it is typed, and the editor's opening
// and closing. The editor is filled from the cell once; later rewrites of the cell (a refresh
// while typing) leave it alone. A column's validator checks what its editors take.
class TLumoGridEditDelegate : public QStyledItemDelegate
{
public:
    TLumoGridEditDelegate(TLumoStringGridAdapter *adapter, QObject *parent)
        : QStyledItemDelegate(parent), m_adapter(adapter)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            edit->setValidator(validator(index));
            // The persistent index follows the cell if rows are added or removed while the editor
            // is open, and the QPointer covers an adapter deleted before the editor.
            const QPersistentModelIndex where(index);
            QPointer<TLumoStringGridAdapter> adapter(m_adapter);
            QObject::connect(edit, &QLineEdit::textChanged, edit, [adapter, edit, where](const QString &text) {
                if (adapter && where.isValid() && edit->property(EditorLoadedProperty).toBool())
                    adapter->cellEdited(where.column() + FixedCols, where.row() + FixedRows, text, edit);
            });
        }
        if (editor)
            emit m_adapter->EditingChanged(true);
        return editor;
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        QStyledItemDelegate::destroyEditor(editor, index);
        emit m_adapter->EditingChanged(false);
    }

    // The view offers a key here before it opens an editor for it.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            QString text = key->text();
            int pos = text.size();
            // True tells the view that the key is used up, so no editor opens. With an integer
            // validator "x" is swallowed this way; control characters and Ctrl or Alt combinations
            // pass.
            if (QValidator *v = validator(index); v && !text.isEmpty() && text.at(0).unicode() >= 32
                && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
                && v->validate(text, pos) == QValidator::Invalid)
                return true;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (editor->property(EditorLoadedProperty).toBool())
            return;
        QStyledItemDelegate::setEditorData(editor, index);
        // Set only after filling, so the textChanged caused by the filling is not reported as
        // typing.
        editor->setProperty(EditorLoadedProperty, true);
    }

private:
    QValidator *validator(const QModelIndex &index) const
    {
        // Validators are keyed by grid column, so the first data column is 1, not 0.
        return m_adapter->m_validators.value(index.column() + FixedCols);
    }

    TLumoStringGridAdapter *m_adapter;
};

TLumoStringGridAdapter::TLumoStringGridAdapter(TLumoObjectList *items, QObject *parent)
    : QObject(parent), m_items(items)
{
    // A throwaway item supplies the properties even when the list is empty. Each caption starts as
    // the property's name, and PropIndex keeps pointing to the property wherever its column moves.
    const std::unique_ptr<TLumoObject> sample = m_items->NewItem();
    for (int i = 0; i < sample->PropertyCount(); ++i)
        if (sample->IsColumn(i))
            m_headers.push_back({sample->PropertyName(i), sample->PropertyName(i), i});
}

TLumoStringGridAdapter::~TLumoStringGridAdapter()
{
    // The grid may live on, and it must not keep a delegate and an event filter that belong to
    // this adapter.
    detach();
}

void TLumoStringGridAdapter::SetCaptions(const QList<QPair<QString, QString>> &captions)
{
    // Names match whatever their letter case, an empty caption changes nothing, and the last
    // matching pair wins. The grid shows the captions at the next Refresh.
    for (TSGColumnHeader &h : m_headers)
        for (const auto &pair : captions)
            if (pair.first.compare(h.PropName, Qt::CaseInsensitive) == 0 && !pair.second.isEmpty())
                h.Caption = pair.second;
}

void TLumoStringGridAdapter::detach()
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (m_grid) {
        m_grid->removeEventFilter(this);
        // A delegate someone else has set since stays in place. deleteLater lets a call still
        // running inside the old delegate finish.
        if (QAbstractItemDelegate *d = m_grid->itemDelegate(); d && d->parent() == this) {
            m_grid->setItemDelegate(m_previousDelegate);
            d->deleteLater();
        }
    }
    m_grid = nullptr;
    m_filtered = nullptr;
}

void TLumoStringGridAdapter::AttachGrid(QTableWidget *grid)
{
    // Without this, attaching the same grid again would record the adapter's own delegate as the
    // previous one and double the connections.
    detach();
    m_grid = grid;
    if (!grid)
        return;
    m_filtered = grid;
    m_previousDelegate = grid->itemDelegate();
    grid->setItemDelegate(new TLumoGridEditDelegate(this, this));
    grid->installEventFilter(this);
    m_connections << connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_writing)
            cellEdited(item->column() + FixedCols, item->row() + FixedRows, item->text(), nullptr);
    });
    // A dragged header section: the move is taken over by the list, and the view's own
    // order goes back to identity so that grid columns stay list columns.
    QHeaderView *top = grid->horizontalHeader();
    m_connections << connect(top, &QHeaderView::sectionMoved, this, [this, top](int, int oldVisual, int newVisual) {
        {
            // moveSection emits sectionMoved itself; unblocked, moving the section back would
            // enter this handler again.
            const QSignalBlocker block(top);
            top->moveSection(newVisual, oldVisual);
        }
        // Dragging the first data column to third place is visual 0 to 2, passed on as grid
        // columns 1 to 3.
        ColumnMoved(oldVisual + FixedCols, newVisual + FixedCols);
    });
    QHeaderView *left = grid->verticalHeader();
    m_connections << connect(left, &QHeaderView::sectionMoved, this, [this, left](int, int oldVisual, int newVisual) {
        {
            // Rows go back the same way, with the same risk of re-entry.
            const QSignalBlocker block(left);
            left->moveSection(newVisual, oldVisual);
        }
        RowMoved(oldVisual + FixedRows, newVisual + FixedRows);
    });
}

bool TLumoStringGridAdapter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && watched == m_filtered)
        emit OnActivate(this);
    return QObject::eventFilter(watched, event);
}

void TLumoStringGridAdapter::setCellQuietly(int col, int row, const QString &text)
{
    // Restoring the earlier value instead of false keeps an enclosing write protected.
    const bool was = m_writing;
    m_writing = true;
    SetCell(m_grid, col, row, text);
    m_writing = was;
}

void TLumoStringGridAdapter::Refresh()
{
    if (!m_grid)
        return;
    const bool was = m_writing;
    m_writing = true;
    // Three items need 4 rows. An empty list still gets 2, the titles and one blank row, where
    // typing creates the first item.
    const int rows = qMax(Count() + FixedRows, 2);
    if (RowCount(m_grid) != rows)
        SetRowCount(m_grid, rows);
    const int cols = qMax(int(m_headers.size()) + FixedCols, 2);
    if (ColCount(m_grid) != cols)
        SetColCount(m_grid, cols);
    // Blanks the first data row and its number, which would otherwise keep the last item's text
    // once the list is empty.
    for (int c = FixedCols; c < cols; ++c)
        SetCell(m_grid, c, FixedRows, QString());
    SetCell(m_grid, 0, FixedRows, QString());
    SetColWidth(m_grid, 0, 40);
    for (size_t h = 0; h < m_headers.size(); ++h)
        SetCell(m_grid, int(h) + FixedCols, 0, m_headers[h].Caption);
    for (int k = 0; k < Count(); ++k) {
        const TLumoObject *item = Item(k);
        SetCell(m_grid, 0, k + FixedRows, QString::number(k + 1));
        for (size_t h = 0; h < m_headers.size(); ++h)
            SetCell(m_grid, int(h) + FixedCols, k + FixedRows,
                    ShownText(LumoValueText(item->GetProperty(m_headers[h].PropIndex).Value)));
    }
    m_writing = was;
}

void TLumoStringGridAdapter::CellEdited(int col, int row, const QString &text)
{
    cellEdited(col, row, text, nullptr);
}

void TLumoStringGridAdapter::cellEdited(int col, int row, const QString &text, QLineEdit *editor)
{
    if (m_writing || !m_grid)
        return;
    const int k = row - FixedRows;
    const int h = col - FixedCols;
    if (k < 0 || h < 0 || h >= int(m_headers.size()))
        return;
    // Typing in the blank row of an empty list: k is 0 and Count() is 0, so an item is appended
    // first. The Refresh in Append rewrites the cell under the open editor, which keeps its text
    // because it is filled only once.
    if (k >= Count())
        Append();
    // One item is added at most; an edit further below the end is dropped.
    if (k >= Count())
        return;
    TLumoObject *item = Item(k);
    const int prop = m_headers[size_t(h)].PropIndex;
    try {
        item->SetPropertyValue(prop, text);
    } catch (const std::exception &) {
        // A refused empty text stays on show while the item keeps its value. Otherwise clearing a
        // number to type another would bring the old digits straight back.
        if (text.isEmpty())
            return;
        const QString current = LumoValueText(item->GetProperty(prop).Value);
        setCellQuietly(col, row, current);
        if (editor) {
            // Unblocked, putting the old value back would come in again as typing.
            const QSignalBlocker block(editor);
            editor->setText(current);
        }
    }
}

void TLumoStringGridAdapter::ColumnMoved(int from, int to)
{
    const int a = from - FixedCols;
    const int b = to - FixedCols;
    const int n = int(m_headers.size());
    if (a < 0 || b < 0 || a >= n || b >= n || a == b)
        return;
    // The columns between the two places shift by one, which is why all widths are set again
    // below.
    moveElement(m_headers, a, b);
    if (m_grid) {
        // The width travels with its column.
        std::vector<int> widths;
        for (int c = 0; c < m_grid->columnCount(); ++c)
            widths.push_back(m_grid->columnWidth(c));
        // A grid not yet refreshed may have fewer columns than there are headers.
        if (a < int(widths.size()) && b < int(widths.size())) {
            moveElement(widths, a, b);
            for (size_t c = 0; c < widths.size(); ++c)
                m_grid->setColumnWidth(int(c), widths[c]);
        }
    }
    Refresh();
}

void TLumoStringGridAdapter::RowMoved(int from, int to)
{
    const int a = from - FixedRows;
    const int b = to - FixedRows;
    if (a < 0 || b < 0 || a >= Count() || b >= Count() || a == b)
        return;
    m_items->Move(a, b);
    Refresh();
}

void TLumoStringGridAdapter::Append()
{
    m_items->AppendNew();
    Refresh();
}

void TLumoStringGridAdapter::InsertAfter(int index)
{
    // With 3 items, index 1 inserts at 2, index -1 at the front and index 9 at the end.
    const int at = Count() == 0 ? 0 : qBound(0, index + 1, Count());
    m_items->Insert(at, m_items->NewItem());
    Refresh();
    // Selected after Refresh, because the row may not exist in the table before it. The current
    // column is kept.
    if (m_grid)
        Select(m_grid, Col(m_grid), at + FixedRows);
}

void TLumoStringGridAdapter::InsertAtSelection()
{
    // Row gives at least 1, so without a current cell the new item goes after the first one.
    if (m_grid)
        InsertAfter(Row(m_grid) - FixedRows);
}

void TLumoStringGridAdapter::Delete(int index)
{
    // Also covers DeleteAtSelection on an empty list, where the blank row gives index 0 with no
    // item behind it.
    if (index < 0 || index >= Count())
        return;
    m_items->Delete(index);
    Refresh();
}

void TLumoStringGridAdapter::DeleteAtSelection()
{
    if (m_grid)
        Delete(Row(m_grid) - FixedRows);
}
