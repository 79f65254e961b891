#include "persistence/GraduateStore.h"

#include "common/SharedTypes.h"
#include "persistence/UnderStudentObject.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

// The statements of one operation by their texts, each prepared once on the connection and
// reused with new values.
class TGraduateStatements
{
public:
    explicit TGraduateStatements(const QString &connectionName) : m_connectionName(connectionName) {}

    TLumoZQuery &Exec(const QString &sql, const QVariantList &values)
    {
        TLumoZQuery &query = statement(sql);
        query.BindValues(values);
        query.ExecSQL();
        return query;
    }

    // "insert into TABLE (...) values (...), (...)": rows of one class in one statement, its
    // text made once per class and number of rows, the values written straight into the
    // statement's own list.
    TLumoZQuery &InsertRows(const QString &table, const TLumoObject *const *rows, int count,
                            const QString &end = QString())
    {
        TInsert &insert = m_inserts[std::make_tuple(&rows[0]->Class(), table, count)];
        if (!insert.Query) {
            insert.Sql = QStringLiteral("insert into %1 %2").arg(table, rows[0]->GetInsertSQL(count)) + end;
            insert.Query = &statement(insert.Sql);
        }
        insert.Query->SetSQL(insert.Sql);
        QVariantList &values = insert.Query->BoundValues();
        for (int i = 0; i < count; ++i)
            rows[i]->AppendSQLValues(values);
        insert.Query->ExecSQL();
        return *insert.Query;
    }

    // A new graduate's row, then its key into id.
    void InsertGraduate(TStudent &graduate)
    {
        const TLumoObject *row = &graduate;
        graduate.Setid(InsertRows(QStringLiteral("students"), &row, 1, QStringLiteral(" ")).LastInsertRowId());
    }

    void UpdateGraduate(const TStudent &graduate)
    {
        QVariantList values = graduate.GetSQLValues();
        values << graduate.id();
        Exec(QStringLiteral("UPDATE students set %1 where id=?;").arg(graduate.GetUpdateSQL()), values);
    }

    // The list's items after its stored rows are gone, each with the graduate's key. A
    // statement takes many rows: each statement run costs SQLite more than a row does.
    void ReplaceRows(TLumoObjectList &list, const TStudent &graduate, bool deleteFirst)
    {
        if (deleteFirst)
            Exec(QStringLiteral("delete from %1 where student_id=?;").arg(list.TableName()), {graduate.id()});
        const int studentColumn = list.ItemClass().IndexOf(QStringLiteral("student_id"));
        std::vector<const TLumoObject *> rows;
        rows.reserve(size_t(list.Count()));
        for (int i = 0; i < list.Count(); ++i) {
            TLumoObject *item = list.Item(i);
            // The graduate's rows know their key directly; the generic setter converts a variant.
            if (auto *row = dynamic_cast<TUnderStudentObject *>(item))
                row->Setstudent_id(graduate.id());
            else
                item->SetPropertyValue(studentColumn, graduate.id());
            rows.push_back(item);
        }
        const QString table = list.TableName();
        for (size_t first = 0; first < rows.size(); first += RowsPerStatement)
            InsertRows(table, rows.data() + first, int(std::min(RowsPerStatement, rows.size() - first)),
                       QStringLiteral(";"));
    }

    void DeleteGraduate(int id)
    {
        Exec(QStringLiteral("delete  from disciplines where student_id=?;"), {id});
        Exec(QStringLiteral("delete  from notes where student_id=?;"), {id});
        Exec(QStringLiteral("delete from students where id=?;"), {id});
    }

private:
    // Well below SQLite's limit of bound values in one statement for any of our tables.
    static constexpr size_t RowsPerStatement = 50;

    struct TInsert
    {
        TLumoZQuery *Query = nullptr;
        QString Sql;
    };

    // The query of that text with no values bound yet.
    TLumoZQuery &statement(const QString &sql)
    {
        std::unique_ptr<TLumoZQuery> &query = m_queries[sql];
        if (!query)
            query = std::make_unique<TLumoZQuery>(m_connectionName);
        query->SetSQL(sql);
        return *query;
    }

    QString m_connectionName;
    std::map<QString, std::unique_ptr<TLumoZQuery>> m_queries;
    std::map<std::tuple<const TLumoClass *, QString, int>, TInsert> m_inserts;
};

TGraduateStore::TGraduateStore(const QString &connectionName) : m_connectionName(connectionName) {}

std::unique_ptr<TLumoZQuery> TGraduateStore::NewQuery() const
{
    return std::make_unique<TLumoZQuery>(m_connectionName);
}

void TGraduateStore::LoadGraduate(const TLumoZQuery &row, TStudent &graduate) const
{
    graduate.LoadFromDataSet(row);
    LoadRows(graduate.disciplines(), graduate);
    LoadRows(graduate.notes(), graduate);
}

void TGraduateStore::LoadCurrentGraduate(TLumoZQuery &listQuery, int n, TStudent &graduate) const
{
    listQuery.SetRecNo(n);
    LoadGraduate(listQuery, graduate);
}

bool TGraduateStore::LoadGraduateById(int id, TStudent &graduate) const
{
    const auto query = NewQuery();
    query->SetSQL(QStringLiteral("select * from students where id=?"));
    query->BindValue(0, id);
    query->Open();
    if (query->RecordCount() == 0)
        return false;
    LoadGraduate(*query, graduate);
    return true;
}

void TGraduateStore::LoadGraduateOfRecord(TLumoZQuery &listQuery, int n, TStudent &graduate) const
{
    listQuery.SetRecNo(n);
    const int id = listQuery.FieldValue(QStringLiteral("id")).toInt();
    if (!LoadGraduateById(id, graduate))
        throw ELumoError(QStringLiteral("Выпускник строки %1 списка больше не найден в журнале; обновите список.").arg(n));
}

void TGraduateStore::LoadRows(TLumoObjectList &list, const TStudent &graduate) const
{
    const auto query = NewQuery();
    query->SetSQL(QStringLiteral("select * from %1 where student_id=?").arg(list.TableName()));
    query->BindValue(0, graduate.id());
    query->Open();
    list.Clear();
    for (query->First(); !query->Eof(); query->Next()) {
        std::unique_ptr<TLumoObject> item = list.NewItem();
        item->LoadFromDataSet(*query);
        list.Append(std::move(item));
    }
    query->Close();
}

void TGraduateStore::SaveRows(TLumoObjectList &list, const TStudent &graduate) const
{
    const auto control = NewQuery();
    TLumoTransaction transaction(*control);
    TGraduateStatements(m_connectionName).ReplaceRows(list, graduate, true);
    transaction.Commit();
}

void TGraduateStore::InsertGraduate(TStudent &graduate) const
{
    TGraduateStatements(m_connectionName).InsertGraduate(graduate);
    SaveRows(graduate.disciplines(), graduate);
    SaveRows(graduate.notes(), graduate);
}

void TGraduateStore::UpdateGraduate(TStudent &graduate) const
{
    TGraduateStatements(m_connectionName).UpdateGraduate(graduate);
    SaveRows(graduate.disciplines(), graduate);
    SaveRows(graduate.notes(), graduate);
}

void TGraduateStore::DeleteGraduate(int id) const
{
    const auto control = NewQuery();
    TLumoTransaction transaction(*control);
    TGraduateStatements(m_connectionName).DeleteGraduate(id);
    transaction.Commit();
}

void TGraduateStore::ApplyTemplateToGraduate(TLumoZQuery &listQuery, int n, const TStudent &templ,
                                             TTemplateParts parts) const
{
    TStudent graduate;
    LoadCurrentGraduate(listQuery, n, graduate);
    graduate.ApplyTemplate(templ, parts);
    UpdateGraduate(graduate);
}

void TGraduateStore::setColumn(const char *column, const QList<QPair<int, QVariant>> &values) const
{
    // Only a column of the graduate's own record can be named.
    const int index = TStudent::StaticClass().IndexOf(QLatin1String(column));
    if (index < 0)
        throw ELumoError(QStringLiteral("Field %1 not found").arg(QLatin1String(column)));
    const QString sql = QStringLiteral("update students set %1=? where id=?").arg(TStudent::StaticClass().Property(index).Name);
    const auto control = NewQuery();
    TLumoTransaction transaction(*control);
    TGraduateStatements statements(m_connectionName);
    for (const auto &[id, value] : values)
        statements.Exec(sql, {SQLValue(value), id});
    transaction.Commit();
}

void TGraduateStore::SetDativeNames(const QList<QPair<int, QString>> &names) const
{
    QList<QPair<int, QVariant>> values;
    for (const auto &[id, name] : names)
        values.append({id, name});
    setColumn("dat_FIO", values);
}

void TGraduateStore::SetRegistrationNumbers(const QList<QPair<int, int>> &numbers) const
{
    QList<QPair<int, QVariant>> values;
    for (const auto &[id, number] : numbers)
        values.append({id, number});
    setColumn("diplom_regnum", values);
}

TTemplateParts TGraduateStore::TemplatePartsFromSettings(const TSettings &settings)
{
    TTemplateParts parts;
    if (settings.Value(QStringLiteral("AutoLoadStudent")) == QLatin1String("1"))
        parts |= tpGraduate;
    if (settings.Value(QStringLiteral("AutoDisc")) == QLatin1String("1"))
        parts |= tpDisciplines;
    if (settings.Value(QStringLiteral("AutoPrim")) == QLatin1String("1"))
        parts |= tpNotes;
    return parts;
}

// ---- TGraduateBatch

TGraduateBatch::TGraduateBatch(const TGraduateStore &store)
    : m_statements(std::make_unique<TGraduateStatements>(store.ConnectionName())), m_control(store.NewQuery())
{
    m_transaction = std::make_unique<TLumoTransaction>(*m_control);
}

TGraduateBatch::~TGraduateBatch()
{
    // The transaction rolls back first: the statements are still there to be reset by it.
    m_transaction.reset();
}

template <class Write>
void TGraduateBatch::whole(Write write)
{
    if (m_broken)
        throw ELumoError(QStringLiteral("The batch was not undone after an error"));
    m_statements->Exec(QStringLiteral("SAVEPOINT graduate"), {});
    try {
        write();
    } catch (const ELumoError &) {
        try {
            m_statements->Exec(QStringLiteral("ROLLBACK TO graduate"), {});
            m_statements->Exec(QStringLiteral("RELEASE graduate"), {});
        } catch (const ELumoError &) {
            m_broken = true;
        }
        throw;
    }
    m_statements->Exec(QStringLiteral("RELEASE graduate"), {});
}

void TGraduateBatch::Insert(TStudent &graduate, const QList<int> &replaced)
{
    if (!replaced.isEmpty()) {
        // The graduates replaced come back from a savepoint if the new one fails.
        whole([&] {
            for (const int id : replaced)
                m_statements->DeleteGraduate(id);
            m_statements->InsertGraduate(graduate);
            insertLists(graduate);
        });
        return;
    }
    // A graduate that only adds rows is undone by deleting them: its key is new, so no other
    // row carries it. This spares a savepoint's two statements and its journal of changed
    // pages for every graduate of a large file.
    if (m_broken)
        throw ELumoError(QStringLiteral("The batch was not undone after an error"));
    bool added = false;
    try {
        m_statements->InsertGraduate(graduate);
        added = true;
        insertLists(graduate);
    } catch (const ELumoError &) {
        if (added) {
            try {
                m_statements->DeleteGraduate(graduate.id());
            } catch (const ELumoError &) {
                m_broken = true;
            }
        }
        throw;
    }
}

void TGraduateBatch::insertLists(TStudent &graduate)
{
    m_statements->ReplaceRows(graduate.disciplines(), graduate, false);
    m_statements->ReplaceRows(graduate.notes(), graduate, false);
}

void TGraduateBatch::Commit()
{
    if (m_broken)
        throw ELumoError(QStringLiteral("The batch was not undone after an error"));
    m_transaction->Commit();
}
