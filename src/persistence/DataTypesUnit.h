#pragma once

// The persistent objects and graduate records in one include.
#include "persistence/Discipline.h"
#include "persistence/LumoDateTime.h"
#include "persistence/LumoMarksList.h"
#include "persistence/LumoObject.h"
#include "persistence/LumoObjectList.h"
#include "persistence/Mark.h"
#include "persistence/Note.h"
#include "persistence/Student.h"
#include "persistence/UnderStudentObject.h"
