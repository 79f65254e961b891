#pragma once

#include "printing/PrintChecks.h"

// The subjects and marks of a graduate as the filling rules want them: real mark words, «С
// отличием» only with every mark «отлично», names with a capital letter and the language of a
// language subject in brackets. The graduate's name is left for the caller.
QList<TPrintFinding> CheckSubjects(const TStudent &graduate, const TLumoMarksList &marks);

// The allowed short form of a subject name («Физическая культура» → «Физкультура»); empty when none.
QString ShortSubjectName(const QString &name);

// A mark word that only stands in for a real one (an unfilled entry of the marks list).
bool IsPlaceholderMark(const QString &word);
