#pragma once

#include <QDate>
#include <QList>
#include <QString>

class TGraduateStore;
class TLumoMarksList;
class TLumoZQuery;
class TStudent;
struct TPrintDocument;

// One thing wrong with a graduate about to be printed on a numbered blank.
struct TPrintFinding
{
    // A note is worth a look but holds nothing up.
    enum Severity { Error, Warning, Note };
    int row = 0;            // list row, from 1
    QString graduate;       // the full name as the list shows it
    Severity severity = Error;
    QString text;
};

// Whole years of age on a date.
int FullYears(const QDate &birth, const QDate &at);

// The title and both sides of the attachment go on numbered state blanks: a wrong letter or an
// empty field spoils one, so these are checked before printing; the register book, a record kept
// for good, for what its lines would not hold. Drafts and lists are not.
bool NeedsPrintChecks(const TPrintDocument &document);

// What is wrong with one graduate, leaving out the duplicate numbers (they need the journal).
QList<TPrintFinding> CheckGraduate(const TStudent &graduate, const TLumoMarksList &marks);

// Every given list row's graduate, loaded through the store, plus its document number against
// every other graduate of the list. The list query's record is left where it was.
QList<TPrintFinding> CheckPrintRows(TLumoZQuery &listQuery, const TGraduateStore &store, const QList<int> &rows,
                                    const TLumoMarksList &marks);

// CheckPrintRows and, for each row, what would not fit the document's blank (FitChecks.h), row by
// row; for the register only the latter.
struct TPrintSources;
QList<TPrintFinding> CheckBeforeBlanks(const TPrintDocument &document, const TPrintSources &sources,
                                       const TGraduateStore &store, const QList<int> &rows);

// "Строка 3, Иванов Иван Иванович: ошибка: ..." one line per finding, for the command line.
QString FindingLine(const TPrintFinding &finding);
int ErrorCount(const QList<TPrintFinding> &findings);
// Errors and warnings: what --strict refuses to print with.
int BlockingCount(const QList<TPrintFinding> &findings);
