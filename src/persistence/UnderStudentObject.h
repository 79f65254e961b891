#pragma once

#include "persistence/LumoObject.h"

// The base of the rows that belong to one graduate: the row key and the graduate's key.
class TUnderStudentObject : public TLumoObject
{
public:
    static const TLumoClass &StaticClass();
    const TLumoClass &Class() const override { return StaticClass(); }

    // The grids of the card never show the two keys.
    bool IsColumn(int index) const override;

    int id() const { return m_id; }
    void Setid(int value) { m_id = value; }
    int student_id() const { return m_student_id; }
    void Setstudent_id(int value) { m_student_id = value; }

private:
    int m_id = 0;
    int m_student_id = 0;
};
