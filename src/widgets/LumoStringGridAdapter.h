#pragma once

#include "persistence/LumoObjectList.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <vector>

class QLineEdit;
#include <QAbstractItemDelegate>
#include <QHash>
#include <QTableWidget>
#include <QValidator>
class QTableWidgetItem;

// One shown column of a string-grid adapter.
struct TSGColumnHeader
{
    QString PropName;
    QString Caption;
    int PropIndex = 0;
};

// Shows an object list in a string grid (LumoStringGrid.h: the title row and the number
// column are the table's headers), one row per item and one column per property whose
// IsColumn is true, and writes every change of a cell editor back into the item.
// All row and column numbers of this class are grid coordinates: data row k is grid row k + 1.
class TLumoStringGridAdapter : public QObject
{
    Q_OBJECT

public:
    // The list is not owned and must outlive the adapter.
    explicit TLumoStringGridAdapter(TLumoObjectList *items, QObject *parent = nullptr);
    ~TLumoStringGridAdapter() override;

    // Property name and column title; names without a non-empty title keep theirs.
    void SetCaptions(const QList<QPair<QString, QString>> &captions);
    // Takes over the grid's cell edits, header moves and focus.
    void AttachGrid(QTableWidget *grid);
    QTableWidget *Grid() const { return m_grid; }
    const std::vector<TSGColumnHeader> &Headers() const { return m_headers; }
    const TLumoClass &ItemClass() const { return m_items->ItemClass(); }
    // The cell editors of that grid column check their text with the validator, which is not
    // owned; a key it refuses on a cell that is not being edited opens no editor.
    void SetColumnValidator(int col, QValidator *validator) { m_validators.insert(col, validator); }

    // Rewrites the whole grid from the list; an empty list shows one empty data row.
    void Refresh();

    void Append();
    // Inserts a new item after item k and selects its row.
    void InsertAfter(int index);
    void InsertAtSelection();
    // An index outside the list (the empty row of an empty list) does nothing.
    void Delete(int index);
    void DeleteAtSelection();
    int Count() const { return m_items->Count(); }
    TLumoObject *Item(int index) const { return m_items->Item(index); }

    // The grid's notifications, in grid coordinates. A cell edit on the empty row of an empty
    // list appends the first item; a refused value puts the item's value back into the cell
    // (an emptied cell stays empty).
    void CellEdited(int col, int row, const QString &text);
    void ColumnMoved(int from, int to);
    void RowMoved(int from, int to);

signals:
    // The grid received the input focus.
    void OnActivate(TLumoStringGridAdapter *adapter);
    // A cell editor of the grid opened (true) or closed (false).
    void EditingChanged(bool editing);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TLumoGridEditDelegate;
    void cellEdited(int col, int row, const QString &text, QLineEdit *editor);
    void setCellQuietly(int col, int row, const QString &text);
    void detach();

    TLumoObjectList *m_items;
    std::vector<TSGColumnHeader> m_headers;
    QPointer<QTableWidget> m_grid;
    // The filtered object, compared by address only: events still arrive while the grid is
    // being destroyed, when it may no longer be treated as a table.
    const QObject *m_filtered = nullptr;
    QPointer<QAbstractItemDelegate> m_previousDelegate;
    QList<QMetaObject::Connection> m_connections;
    QHash<int, QPointer<QValidator>> m_validators; // by grid column
    bool m_writing = false; // the adapter itself is writing cells
};
