#include "shell/GraduateListModel.h"

#include "common/LumoError.h"
#include "common/ShownText.h"
#include "journal/LumoQueryUnit.h"
#include "persistence/LumoDateTime.h"

namespace {

// The query's columns behind list columns 1 to 5.
const char *const fieldNames[] = {"FIO", "birth_date", "diplom_sn", "vid_date", "resh_date"};

} // namespace

TGraduateListModel::TGraduateListModel(QObject *parent) : QAbstractTableModel(parent) {}

void TGraduateListModel::Reset(const TLumoZQuery *query, const QSet<qlonglong> &ticked)
{
    beginResetModel();
    m_query = query;
    m_ids.clear();
    m_ticked.clear();
    const int count = query && query->Active() ? query->RecordCount() : 0;
    // A column that cannot be read leaves the rest of the row empty.
    bool readable = true;
    for (int c = Name; c < ColumnCount; ++c) {
        m_fields[c] = readable && query ? query->FieldIndex(QLatin1String(fieldNames[c - Name])) : -1;
        readable = m_fields[c] >= 0;
    }
    const int idField = query ? query->FieldIndex(QStringLiteral("id")) : -1;
    m_ids.resize(count);
    m_ticked.resize(count);
    for (int i = 0; i < count; ++i) {
        const qlonglong id = idField >= 0 ? query->RecordValue(i + 1, idField).toLongLong() : -1;
        m_ids[i] = id;
        m_ticked[i] = id >= 0 && ticked.contains(id);
    }
    endResetModel();
}

void TGraduateListModel::Clear()
{
    Reset(nullptr);
}

qlonglong TGraduateListModel::IdOfRow(int row) const
{
    return row >= 0 && row < m_ids.size() ? m_ids.at(row) : -1;
}

int TGraduateListModel::RowOfId(qlonglong id) const
{
    return id < 0 ? -1 : int(m_ids.indexOf(id));
}

QString TGraduateListModel::Text(int row, int column) const
{
    if (row < 0 || row >= m_ids.size() || column < 0 || column >= ColumnCount)
        return QString();
    if (column == Number)
        return QString::number(row + 1);
    // The query may have been read again with fewer rows before the list is refilled.
    if (m_fields[column] < 0 || !m_query || row >= m_query->RecordCount())
        return QString();
    try {
        const QVariant value = m_query->RecordValue(row + 1, m_fields[column]);
        // Date zero is an unset date: empty, as the card shows it.
        if ((column == BirthDate || column == IssueDate || column == DecisionDate)
            && value.toDate() == TDateTime::ZeroDate())
            return QString();
        return ShownText(TLumoZQuery::ValueAsString(value));
    } catch (const ELumoError &) {
        return QString();
    }
}

bool TGraduateListModel::IsTicked(int row) const
{
    return row >= 0 && row < m_ticked.size() && m_ticked.at(row);
}

void TGraduateListModel::SetTicked(int row, bool ticked)
{
    if (row < 0 || row >= m_ticked.size() || m_ticked.at(row) == ticked)
        return;
    m_ticked[row] = ticked;
    const QModelIndex cell = index(row, Number);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
}

void TGraduateListModel::SetAllTicked(bool ticked)
{
    if (m_ticked.isEmpty())
        return;
    m_ticked.fill(ticked);
    emit dataChanged(index(0, Number), index(int(m_ticked.size()) - 1, Number), {Qt::CheckStateRole});
}

QList<int> TGraduateListModel::TickedRows() const
{
    QList<int> rows;
    for (int i = 0; i < m_ticked.size(); ++i)
        if (m_ticked.at(i))
            rows << i;
    return rows;
}

QSet<qlonglong> TGraduateListModel::TickedIds() const
{
    QSet<qlonglong> ids;
    for (int i = 0; i < m_ticked.size(); ++i)
        if (m_ticked.at(i) && m_ids.at(i) >= 0)
            ids.insert(m_ids.at(i));
    return ids;
}

int TGraduateListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

int TGraduateListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TGraduateListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_ids.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return Text(index.row(), index.column());
    case Qt::CheckStateRole:
        if (index.column() == Number)
            return m_ticked.at(index.row()) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    default:
        return QVariant();
    }
}

bool TGraduateListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != Number || index.row() >= m_ids.size())
        return false;
    SetTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TGraduateListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == Number)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TGraduateListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const captions[] = {"№ п/п", "Фамилия Имя Отчество", "Дата рождения", "Номер", "Дата выдачи",
                                           "resh_date"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(captions[section]) : QVariant();
}
