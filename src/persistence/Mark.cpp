#include "persistence/Mark.h"

const TLumoClass &TMark::StaticClass()
{
    static const TLumoClass cls("TMark", &TLumoObject::StaticClass(), &LumoCreate<TMark>,
                                {LumoField("text", &TMark::m_text), LumoField("number", &TMark::m_number)});
    return cls;
}
