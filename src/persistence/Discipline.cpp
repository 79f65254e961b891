#include "persistence/Discipline.h"

const TLumoClass &TDiscipline::StaticClass()
{
    static const TLumoClass cls("TDiscipline", &TUnderStudentObject::StaticClass(),
                                &LumoCreate<TDiscipline>,
                                {LumoField("name", &TDiscipline::m_name),
                                 LumoProperty("ball", &TDiscipline::ball, &TDiscipline::Setball),
                                 LumoField("last_year_ball", &TDiscipline::m_last_year_ball),
                                 LumoField("ege_ball", &TDiscipline::m_ege_ball)});
    return cls;
}
