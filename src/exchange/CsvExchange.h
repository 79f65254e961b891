#pragma once

#include "exchange/LumoCSVUnit.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class TJournal;
class TStudent;

// Layout A holds the full name in one field; layout B in three (surname, first name, patronymic).
enum class TCsvLayout { FullName, SplitNames };

// Called now and then with the records done and the total; returning false asks to stop.
using TCsvProgress = std::function<bool(int done, int total)>;

// What an import does with a line whose graduate (same full name and birth date) is already in
// the journal.
enum class TCsvDuplicates { Skip, Replace, Add };

// One fault of a line that would lose or garble data if imported.
struct TCsvProblem
{
    int Line = 0; // from 1, as an editor counts the file's lines
    QString Field;
    QString Value;
    QString Reason;
};

// The optional first row: a caption per field of the graduate's own, then one discipline's.
QStringList CsvHeaderFields(TCsvLayout layout);
// True for a first line written with CsvHeaderFields (in either layout).
bool IsCsvHeader(const TLumoCSVFilter &filter, const QString &line);
// Every fault of one line: too few fields, no name, a date that does not
// exist or lies outside 1900–2100, a blank number that is not 14 digits, a year, flag or mark
// that does not read. Empty when the line imports whole.
QList<TCsvProblem> CheckCsvLine(const TLumoCSVFilter &filter, const QString &line, int lineNumber, TCsvLayout layout);
// The faults for the user: at most 20 of them, with the count of all.
QString CsvProblemsMessage(const QList<TCsvProblem> &problems);

// One graduate as the fields of its line: the record's fields, in layout B the name in three
// fields (every word after the first two in the third), then each discipline's name and mark
// number.
QStringList CsvFieldsOfGraduate(const TLumoCSVFilter &filter, const TStudent &graduate, TCsvLayout layout);
// A graduate from one line: fields in order, then disciplines from name/mark pairs; a pair whose
// mark is not a mark number is dropped. Throws ELumoError when a layout-B line has fewer than
// three fields.
void GraduateFromCsvLine(const TLumoCSVFilter &filter, const QString &line, TCsvLayout layout,
                         TStudent &graduate);

// UTF-8 when the bytes start with its byte-order mark, or are valid UTF-8 with letters beyond
// ASCII; Windows-1251 otherwise.
QString DecodeCsvBytes(const QByteArray &bytes);
// Lines end with CR, LF or CR LF; the break after the last line starts no new one. A break
// inside a quoted field belongs to the field (a quote left open to the end of the text does not
// swallow the lines after it). firstLines, when given, receives each line's number in the text.
QStringList SplitCsvLines(const QString &text, QList<int> *firstLines = nullptr);
// A line of nothing but separators, blanks and empty quotes holds no graduate.
bool IsEmptyCsvLine(const TLumoCSVFilter &filter, const QString &line);
// The longest value a text field (a name, a discipline's name) may have at import.
int CsvFieldLimit(const QString &propertyName);
// Windows-1251 lines, each ended by CR LF. lossy tells whether some character has no place in
// that code page and was written as a substitute.
QByteArray EncodeCsvLines(const QStringList &lines, bool *lossy = nullptr);
// "выпуск" and "выпуск.txt" both become "выпуск.csv".
QString WithCsvExtension(const QString &fileName);

struct TCsvExportResult
{
    int Graduates = 0;
    bool Lossy = false; // some characters were written as substitutes
};

// All graduates of the journal in the list's order, after the header row when asked, written to
// the file through a temporary file, so a failure leaves any earlier file whole. Throws
// ELumoError on failure. safeFormulas: see TLumoCSVFilter::SetSafeFormulas.
TCsvExportResult ExportGraduatesToCsv(TJournal &journal, const QString &path, TCsvLayout layout,
                                      bool header = false, const TCsvProgress &progress = {},
                                      bool safeFormulas = false);

// A file read and checked before anything is written.
struct TCsvFile
{
    QString Error;                    // the file could not be read
    QList<QPair<int, QString>> Lines; // the graduates' lines with their numbers; no header, no blank line
    QList<TCsvProblem> Problems;
    int Duplicates = 0;               // lines whose graduate the journal already holds
};
TCsvFile ReadCsvForImport(const QString &connectionName, const QString &path, TCsvLayout layout);

struct TCsvImportResult
{
    int Lines = 0;
    int Imported = 0;
    int Skipped = 0;  // already in the journal, left out
    int Replaced = 0; // already in the journal, replaced by the file's
    int StoppedAtLine = 0; // from 1; 0 when no line stopped the import
    QString Error;         // empty when nothing stopped it
    QList<TCsvProblem> Problems; // the file's bad lines: nothing was imported
    bool Cancelled = false;

    bool Complete() const { return Error.isEmpty() && Problems.isEmpty() && !Cancelled; }
    // The Russian report for the user.
    QString Message() const;
};

// Inserts a graduate with its disciplines per line into the journal on the connection. A file
// with any bad line imports nothing. Each graduate goes in whole or not at all; the graduates
// before a stop (an error or a cancel) stay.
TCsvImportResult ImportGraduatesFromCsv(const QString &connectionName, const QString &path, TCsvLayout layout,
                                        TCsvDuplicates duplicates = TCsvDuplicates::Skip,
                                        const TCsvProgress &progress = {});
