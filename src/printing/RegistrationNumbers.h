#pragma once

#include <QList>
#include <QString>

class TJournal;
class TLumoZQuery;
class TReportCallbacks;
struct TPrintDocument;

// A registration number is the graduate's line in the register book and is printed on the
// title: it is stored with the graduate, so sorting the list on screen never changes it.

// The full name as the alphabet orders it: upper case, «Ё» read as «Е».
QString AlphabeticalKey(const QString &fullName);

// Numbers every graduate who has none, in the alphabetical order of full names, after the
// highest number already given and never below the journal's first number (at least 1).
// Returns how many were numbered.
int AssignRegistrationNumbers(const QString &connectionName, int firstNumber);

// The list's records (1-based) in the order of their numbers; unnumbered ones last, in list order.
// The query's record is left where it was.
QList<int> RecordsByRegistrationNumber(TLumoZQuery &listQuery);

// Before a document prints: the title, the front of the attachment and the register number the
// graduates that need it (the
// list is read anew when any was numbered); the register then walks the list by number, every
// other document in the list's order. Returns how many were numbered.
int PrepareRegistrationNumbers(const TPrintDocument &document, TJournal &journal, TReportCallbacks &callbacks);
