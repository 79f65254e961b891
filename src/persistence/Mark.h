#pragma once

#include "persistence/LumoObject.h"

// One entry of a marks list: the wording of a mark code.
class TMark : public TLumoObject
{
public:
    static const TLumoClass &StaticClass();
    const TLumoClass &Class() const override { return StaticClass(); }

    QString text() const { return m_text; }
    void Settext(const QString &value) { m_text = value; }
    int number() const { return m_number; }
    void Setnumber(int value) { m_number = value; }

private:
    QString m_text;
    int m_number = 0;
};
