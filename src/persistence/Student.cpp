#include "persistence/Student.h"

#include "common/Snils.h"

#include <QJsonArray>

TStudent::TStudent()
    : m_disciplines(TDiscipline::StaticClass(), QStringLiteral("disciplines")),
      m_notes(TNote::StaticClass(), QStringLiteral("notes"))
{
    // A constant: the clock is not read for every record made.
    static const TDateTime defaultDate = ParseStoredDateTime(QStringLiteral("1980-01-01"), true, TDateTime());
    m_birth_date = defaultDate;
    m_vid_date = m_birth_date;
}

const TLumoClass &TStudent::StaticClass()
{
    static const TLumoClass cls("TStudent", &TLumoObject::StaticClass(), &LumoCreate<TStudent>,
                                {LumoField("id", &TStudent::m_id),
                                 LumoField("FIO", &TStudent::m_FIO),
                                 LumoField("birth_date", &TStudent::m_birth_date),
                                 LumoField("diplom_sn", &TStudent::m_diplom_sn),
                                 LumoField("dat_FIO", &TStudent::m_dat_FIO),
                                 LumoField("zakonchil_god", &TStudent::m_zakonchil_god),
                                 LumoField("vid_date", &TStudent::m_vid_date),
                                 LumoField("diplom_otl", &TStudent::m_diplom_otl),
                                 LumoField("diplom_dublikat", &TStudent::m_diplom_dublikat),
                                 LumoField("sex", &TStudent::m_sex),
                                 LumoField("klass", &TStudent::m_klass),
                                 LumoField("prikaz_date", &TStudent::m_prikaz_date),
                                 LumoField("prikaz_num_text", &TStudent::m_prikaz_num_text),
                                 LumoField("diplom_regnum", &TStudent::m_diplom_regnum),
                                 LumoProperty("snils", &TStudent::snils, &TStudent::Setsnils),
                                 LumoField("grazhdanstvo", &TStudent::m_grazhdanstvo),
                                 LumoField("orig_diplom_sn", &TStudent::m_orig_diplom_sn),
                                 LumoField("orig_vid_date", &TStudent::m_orig_vid_date),
                                 LumoField("orig_regnum", &TStudent::m_orig_regnum)});
    return cls;
}

void TStudent::Setsnils(const QString &value)
{
    m_snils = Snils::Formatted(value.trimmed());
}

bool TStudent::IsCopied(int index) const
{
    static const char *const personal[] = {"id", "FIO", "dat_FIO", "birth_date", "diplom_sn", "sex", "diplom_regnum",
                                           "snils", "grazhdanstvo", "orig_diplom_sn", "orig_vid_date", "orig_regnum"};
    const QString name = PropertyName(index);
    for (const char *p : personal)
        if (name.compare(QLatin1String(p), Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

namespace {
const QLatin1String MarksMember("markslist");
}

QJsonObject TStudent::SaveToJSONObject() const
{
    QJsonObject object = TLumoObject::SaveToJSONObject();
    object.insert(m_disciplines.TableName(), m_disciplines.SaveToJSONArray());
    object.insert(m_notes.TableName(), m_notes.SaveToJSONArray());
    object.insert(MarksMember, m_markslist.SaveToJSONArray());
    return object;
}

namespace {

QJsonArray requiredArray(const QJsonObject &object, const QString &name)
{
    const QJsonValue v = object.value(name);
    if (!v.isArray())
        throw ELumoError(QStringLiteral("Array %1 not found in json").arg(name));
    return v.toArray();
}

} // namespace

void TStudent::LoadFromJSONObject(const QJsonObject &object)
{
    TLumoObject::LoadFromJSONObject(object);
    m_disciplines.LoadFromJSONArray(requiredArray(object, m_disciplines.TableName()));
    m_notes.LoadFromJSONArray(requiredArray(object, m_notes.TableName()));
    try {
        m_markslist.LoadFromJSONArray(requiredArray(object, MarksMember));
    } catch (const ELumoError &) {
        m_markslist.Clear();
    }
}

void TStudent::Clear()
{
    TLumoObject::Clear();
    m_disciplines.Clear();
    m_notes.Clear();
    m_markslist.Clear();
}

void TStudent::ApplyTemplate(const TStudent &templ, TTemplateParts parts)
{
    if (parts.testFlag(tpGraduate))
        AssignCopied(templ);
    if (parts.testFlag(tpDisciplines))
        m_disciplines.Assign(templ.m_disciplines);
    if (parts.testFlag(tpNotes))
        m_notes.Assign(templ.m_notes);
    try {
        m_markslist.Assign(templ.m_markslist);
    } catch (const ELumoError &) {
        // The marks are a convenience of the template; the rest stands without them.
    }
}

void TStudent::AssignWithLists(const TStudent &source)
{
    Assign(source);
    m_disciplines.Assign(source.m_disciplines);
    m_notes.Assign(source.m_notes);
    try {
        m_markslist.Assign(source.m_markslist);
    } catch (const ELumoError &) {
    }
}
