#pragma once

#include "persistence/UnderStudentObject.h"

// One line of a graduate's additional information, a row of the table notes.
class TNote : public TUnderStudentObject
{
public:
    static const TLumoClass &StaticClass();
    const TLumoClass &Class() const override { return StaticClass(); }

    QString note() const { return m_note; }
    void Setnote(const QString &value) { m_note = value; }

private:
    QString m_note;
};
