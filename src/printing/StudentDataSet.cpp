#include "printing/StudentDataSet.h"

#include "journal/LumoQueryUnit.h"

#include <QDate>
#include <QDateTime>

TStudentDataSet::TStudentDataSet(TLumoZQuery *query, Rows rows, Aliases aliases)
    : m_query(query), m_rows(rows), m_aliases(std::move(aliases))
{
}

namespace {
using A = TStudentDataSet::Aliases;

// A date never entered is stored as date zero (30.12.1899), or as the 01.01.1900 a date editor
// shows for it: it prints as nothing, as the report variables print it.
bool isUnsetDate(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate() <= QDate(1900, 1, 1);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date() <= QDate(1900, 1, 1);
    return false;
}

QPair<QString, QString> p(const char *column, const char *field)
{
    return {QString::fromUtf8(column), QString::fromUtf8(field)};
}
} // namespace

TStudentDataSet::Aliases TStudentDataSet::StudentAliases()
{
    return A{p("FIO", "ФИО"), p("dat_FIO", "ФИО_Дательный"), p("birth_date", "Дата_рождения"),
             p("in_test", "Входные_испытания"), p("diplom_sn", "Диплом_номер"),
             p("diplom_otl", "Диплом_с_отличием"), p("diplom_regnum", "Диплом_рег_номер"),
             p("diplom_dublikat", "Диплом_дубликат"), p("diplom_work", "Выпускная_работа"),
             p("diplom_mark", "Выпускная_работа_оценка"), p("gak", "ГАК"), p("gak_mark", "ГАК_Оценка"),
             p("dok_pred", "Документ_пред_обр"), p("dok_pred_num", "Номер_документа_о_пред_обр"),
             p("school", "Документ_пред_обр_выдан"), p("dok_pred_year", "Документ_пред_обр_год"),
             p("uz_postupil", "поступил_в"), p("uz_zakonchil", "закончил_в"),
             p("postupil_god", "поступил_год"), p("zakonchil_god", "закончил_год"),
             p("srok_obuch", "срок_обуч"), p("kvalify", "Квалификация"), p("specialnost", "Специальность"),
             p("specialize", "Специализация"), p("prikaz_date", "Дата_приказа_отчисл"),
             p("prikaz_num_text", "Номер_приказа_отчисл"), p("prikaz_num", "Номер_приказа_отчисл_1"),
             p("resh_date", "Дата_решения"), p("vid_date", "Дата_выдачи")};
}

TStudentDataSet::Aliases TStudentDataSet::PupilAliases()
{
    return A{p("FIO", "ФИО"), p("dat_FIO", "ФИО_Дательный"), p("birth_date", "Дата_рождения"),
             p("diplom_sn", "Диплом_номер"), p("uz_zakonchil", "закончил_в"),
             p("postupil_god", "поступил_год"), p("zakonchil_god", "закончил_год"),
             p("prikaz_date", "Дата_приказа_отчисл"), p("prikaz_num", "Номер_приказа_отчисл"),
             p("resh_date", "Дата_решения"), p("vid_date", "Дата_выдачи"), p("sex", "Пол")};
}

TStudentDataSet::Aliases TStudentDataSet::StudentListAliases()
{
    Aliases list = StudentAliases();
    for (auto it = list.begin(); it != list.end();) {
        if (it->first == QLatin1String("prikaz_num"))
            it = list.erase(it);
        else if (it->first == QLatin1String("prikaz_num_text"))
            (it++)->second = QStringLiteral("Номер_приказа_отчисл_1");
        else
            ++it;
    }
    return list;
}

void TStudentDataSet::moveToOrdered()
{
    if (m_index >= 0 && m_index < m_order.size())
        m_query->SetRecNo(m_order.at(m_index));
}

void TStudentDataSet::first()
{
    m_index = 0;
    if (m_rows == AllRecords && !m_order.isEmpty())
        moveToOrdered();
    else if (m_rows == AllRecords)
        m_query->First();
}

void TStudentDataSet::next()
{
    ++m_index;
    if (m_rows == AllRecords && !m_order.isEmpty())
        moveToOrdered();
    else if (m_rows == AllRecords)
        m_query->Next();
}

void TStudentDataSet::prior()
{
    if (m_rows == AllRecords && !m_order.isEmpty()) {
        if (m_index > 0) {
            --m_index;
            moveToOrdered();
        }
    } else if (m_rows == AllRecords) {
        if (m_query->RecNo() > 1)
            m_query->SetRecNo(m_query->RecNo() - 1);
    } else if (m_index > 0) {
        --m_index;
    }
}

bool TStudentDataSet::eof() const
{
    if (!m_query->Active() || m_query->RecordCount() == 0)
        return true;
    if (m_rows == AllRecords)
        return m_order.isEmpty() ? m_query->Eof() : m_index >= m_order.size();
    return m_index > 0;
}

QVariant TStudentDataSet::value(const QString &field) const
{
    for (const auto &alias : m_aliases) {
        if (alias.second.compare(field, Qt::CaseInsensitive) != 0)
            continue;
        const int column = m_query->FieldIndex(alias.first);
        if (column < 0)
            return QString();
        const QVariant v = m_query->ValueAt(column);
        if (v.isNull() || isUnsetDate(v))
            return QString();
        return v;
    }
    return QVariant();
}

QStringList TStudentDataSet::fields() const
{
    QStringList names;
    for (const auto &alias : m_aliases)
        names << alias.second;
    return names;
}
