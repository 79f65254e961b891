#include "persistence/Note.h"

const TLumoClass &TNote::StaticClass()
{
    static const TLumoClass cls("TNote", &TUnderStudentObject::StaticClass(), &LumoCreate<TNote>,
                                {LumoField("note", &TNote::m_note)});
    return cls;
}
