#pragma once

#include <QString>

// Sex from a Russian full name, "Фамилия Имя Отчество" (the name-first order is understood
// too): 1 male, 0 female, -1 undetermined. The patronymic decides (-ович, -ич, "оглы" male;
// -овна, -ична, -инишна, "кызы" female), then the first name, then the surname's ending.
int GetSex(const QString &fullName);
