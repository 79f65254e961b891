/*
 * Looks up a cell of the current row by column name, giving null when the row or column is
 * missing.
 */
#include "report/engine/FrTableDataSet.h"

#include <QRegularExpression>

namespace fr {

QVariant FrTableDataSet::value(const QString &field) const
{
    if (m_index < 0 || m_index >= m_rows.size())
        return {};
    int col = m_fields.indexOf(field);
    // Escaped, so that a name like "Sum(1)" is matched as text and not as a pattern.
    if (col < 0)
        col = m_fields.indexOf(QRegularExpression(QRegularExpression::escape(field),
                                                  QRegularExpression::CaseInsensitiveOption));
    const QVariantList &row = m_rows.at(m_index);
    return col >= 0 && col < row.size() ? row.at(col) : QVariant();
}

} // namespace fr
