#include "persistence/UnderStudentObject.h"

const TLumoClass &TUnderStudentObject::StaticClass()
{
    static const TLumoClass cls("TUnderStudentObject", &TLumoObject::StaticClass(),
                                &LumoCreate<TUnderStudentObject>,
                                {LumoField("id", &TUnderStudentObject::m_id),
                                 LumoField("student_id", &TUnderStudentObject::m_student_id)});
    return cls;
}

bool TUnderStudentObject::IsColumn(int index) const
{
    const QString name = PropertyName(index);
    return name != QLatin1String("id") && name != QLatin1String("student_id");
}
