#pragma once

#include "persistence/UnderStudentObject.h"

// One row of the table disciplines: a discipline with its mark codes.
class TDiscipline : public TUnderStudentObject
{
public:
    static const TLumoClass &StaticClass();
    const TLumoClass &Class() const override { return StaticClass(); }

    QString name() const { return m_name; }
    void Setname(const QString &value) { m_name = value; }
    int ball() const { return m_ball; }
    // Refuses a code outside 0..29 and keeps the old one.
    void Setball(int value) { m_ball = CheckMark(value); }
    int last_year_ball() const { return m_last_year_ball; }
    void Setlast_year_ball(int value) { m_last_year_ball = value; }
    int ege_ball() const { return m_ege_ball; }
    void Setege_ball(int value) { m_ege_ball = value; }

private:
    QString m_name;
    int m_ball = 4;
    int m_last_year_ball = 0;
    int m_ege_ball = 0;
};
