#include "persistence/GraduateStore.h"

#include "common/SharedTypes.h"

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

void TGraduateStore::LoadRows(TLumoObjectList &list, const TStudent &graduate) const
{
    const auto query = NewQuery();
    query->SetSQL(QStringLiteral("select * from %1 where student_id=%2").arg(list.TableName()).arg(graduate.id()));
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
    const auto query = NewQuery();
    TLumoTransaction transaction(*query);
    query->SetSQL(QStringLiteral("delete from %1 where student_id=%2;").arg(list.TableName()).arg(graduate.id()));
    query->ExecSQL();
    for (int i = 0; i < list.Count(); ++i) {
        TLumoObject *item = list.Item(i);
        item->SetPropertyValue(item->IndexOfProperty(QStringLiteral("student_id")), graduate.id());
        query->SetSQL(QStringLiteral("insert into %1 %2;").arg(list.TableName(), item->GetInsertSQL()));
        query->ExecSQL();
    }
    transaction.Commit();
}

void TGraduateStore::InsertGraduate(TStudent &graduate) const
{
    {
        const auto query = NewQuery();
        query->SetSQL(QStringLiteral("insert into students %1 ").arg(graduate.GetInsertSQL()));
        query->ExecSQL();
        graduate.Setid(query->GetLastInserId());
    }
    SaveRows(graduate.disciplines(), graduate);
    SaveRows(graduate.notes(), graduate);
}

void TGraduateStore::UpdateGraduate(TStudent &graduate) const
{
    {
        const auto query = NewQuery();
        query->SetSQL(QStringLiteral("UPDATE students set %1 where id=%2;").arg(graduate.GetUpdateSQL()).arg(graduate.id()));
        query->ExecSQL();
    }
    SaveRows(graduate.disciplines(), graduate);
    SaveRows(graduate.notes(), graduate);
}

void TGraduateStore::DeleteGraduate(int id) const
{
    const auto query = NewQuery();
    TLumoTransaction transaction(*query);
    const QString key = QString::number(id);
    for (const QString &sql : {QStringLiteral("delete  from disciplines where student_id=") + key + QLatin1Char(';'),
                               QStringLiteral("delete  from notes where student_id=") + key + QLatin1Char(';'),
                               QStringLiteral("delete from students where id=") + key + QLatin1Char(';')}) {
        query->SetSQL(sql);
        query->ExecSQL();
    }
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
