#pragma once

#include "report/engine/FrDataSet.h"

#include <QList>
#include <QPair>

class TLumoZQuery;

// A view of the graduate list query under Russian field names. It yields either the query's
// current record alone or every record, moving the query; columns it does not list are not
// exposed. A listed field whose column the journal lacks answers an empty text.
class TStudentDataSet : public fr::FrDataSet
{
public:
    enum Rows { CurrentRecord, AllRecords };
    // (column, field name) pairs in the order the designer lists them.
    using Aliases = QList<QPair<QString, QString>>;

    TStudentDataSet(TLumoZQuery *query, Rows rows, Aliases aliases);

    // The alias lists of "Student", "Учащийся" and "Student_list".
    static Aliases StudentAliases();
    static Aliases PupilAliases();
    static Aliases StudentListAliases();

    // In AllRecords mode, walk these records (1-based) instead of the query's order; empty: the query's.
    void SetOrder(const QList<int> &recNos) { m_order = recNos; }

    void first() override;
    void next() override;
    void prior() override;
    bool eof() const override;
    QVariant value(const QString &field) const override;
    QStringList fields() const override;

private:
    void moveToOrdered();

    TLumoZQuery *m_query;
    Rows m_rows;
    Aliases m_aliases;
    int m_index = 0;   // of the single row in CurrentRecord mode, of m_order otherwise
    QList<int> m_order;
};
