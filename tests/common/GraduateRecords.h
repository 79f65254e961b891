#pragma once

#include "persistence/Discipline.h"
#include "persistence/Student.h"

#include <QStringList>

// The names of a graduate's disciplines, in order.
inline QStringList disciplineNames(const TStudent &s)
{
    QStringList names;
    for (int i = 0; i < s.disciplines().Count(); ++i)
        names << s.disciplines().ItemAs<TDiscipline>(i)->name();
    return names;
}
