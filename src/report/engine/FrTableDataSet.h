/*
 * Walks rows kept in memory with a cursor that starts on the first row and is at the end once it
 * equals the row count.
 */
#pragma once

#include "report/engine/FrDataSet.h"

#include <QList>
#include <QVariantList>

namespace fr {

// Rows held in memory: for tests, benchmarks and small lists built by the application.
class FrTableDataSet : public FrDataSet
{
public:
    FrTableDataSet() = default;
    FrTableDataSet(const QStringList &fields, const QList<QVariantList> &rows)
        : m_fields(fields), m_rows(rows) {}

    void setFields(const QStringList &fields) { m_fields = fields; }
    // A row may be shorter than the field list: value() gives null for the cells it lacks.
    void addRow(const QVariantList &row) { m_rows.append(row); }
    int rowCount() const { return m_rows.size(); }
    int position() const { return m_index; }

    void first() override { m_index = 0; }
    void next() override { ++m_index; }
    // With three rows, goes from the end position 3 back to row 2, and stays on row 0.
    void prior() override { if (m_index > 0) --m_index; }
    // True at once for an empty table.
    bool eof() const override { return m_index >= m_rows.size(); }
    QVariant value(const QString &field) const override;
    QStringList fields() const override { return m_fields; }

private:
    QStringList m_fields;
    QList<QVariantList> m_rows;
    int m_index = 0;
};

} // namespace fr
