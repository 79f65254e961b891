#pragma once

#include <QAbstractTableModel>
#include <QSet>
#include <QVector>

class TLumoZQuery;

// The window's graduate list over the list query: row i shows record i + 1. The texts are read
// from the query when the view asks for them, so a list of thousands fills at once; the model
// keeps only each row's key and tick.
class TGraduateListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Number, Name, BirthDate, DocumentNumber, IssueDate, DecisionDate, ColumnCount };

    explicit TGraduateListModel(QObject *parent = nullptr);

    // Shows the query's records as they stand; the graduates whose keys are given start ticked.
    void Reset(const TLumoZQuery *query, const QSet<qlonglong> &ticked = {});
    // No rows, no query.
    void Clear();

    // The key of a row (from 0), -1 when there is none; and the row of a key, -1 when not listed.
    qlonglong IdOfRow(int row) const;
    int RowOfId(qlonglong id) const;
    QString Text(int row, int column) const;
    bool IsTicked(int row) const;
    void SetTicked(int row, bool ticked);
    void SetAllTicked(bool ticked);
    // Ticked rows (from 0) in list order, and the keys of their graduates.
    QList<int> TickedRows() const;
    QSet<qlonglong> TickedIds() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const TLumoZQuery *m_query = nullptr;
    int m_fields[ColumnCount] = {}; // the query's column of each list column, -1 when missing
    QVector<qlonglong> m_ids;
    QVector<bool> m_ticked;
};
