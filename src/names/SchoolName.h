#pragma once

#include <QString>

// A school's name as the journal keeps it for the title (nominative, which for "учреждение" is
// also the accusative) turned into the prepositional case for «обучался в …»: the words before the
// first noun and the noun itself are declined («муниципальное бюджетное общеобразовательное
// учреждение» → «муниципальном бюджетном общеобразовательном учреждении»); what stands in quotes
// and everything after the noun stays as written. A proposal: the journal keeps what the user edits.
QString ProposePrepositionalSchoolName(const QString &name);
