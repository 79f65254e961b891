#pragma once

#include "exchange/LumoCSVUnit.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class TJournal;
class TStudent;

// Layout A holds the full name in one field; layout B in three (surname, first name, patronymic).
enum class TCsvLayout { FullName, SplitNames };

// Called now and then with the records done and the total; returning false asks to stop.
using TCsvProgress = std::function<bool(int done, int total)>;

// One graduate as the fields of its line: the record's fields, in layout B the name in three
// fields, then each discipline's name and mark number.
QStringList CsvFieldsOfGraduate(const TLumoCSVFilter &filter, const TStudent &graduate, TCsvLayout layout);
// A graduate from one line: fields in order, then disciplines from name/mark pairs; a pair whose
// mark is not a mark number is dropped. Throws ELumoError when a layout-B line has fewer than
// three fields.
void GraduateFromCsvLine(const TLumoCSVFilter &filter, const QString &line, TCsvLayout layout,
                         TStudent &graduate);

// UTF-8 when the bytes start with its byte-order mark, or are valid UTF-8 with letters beyond
// ASCII; Windows-1251 otherwise.
QString DecodeCsvBytes(const QByteArray &bytes);
// Lines end with CR, LF or CR LF; the break after the last line starts no new one.
QStringList SplitCsvLines(const QString &text);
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

// All graduates of the journal in the list's order, written to the file through a temporary
// file, so a failure leaves any earlier file whole. Throws ELumoError on failure.
TCsvExportResult ExportGraduatesToCsv(TJournal &journal, const QString &path, TCsvLayout layout,
                                      const TCsvProgress &progress = {});

struct TCsvImportResult
{
    int Lines = 0;
    int Imported = 0;
    int StoppedAtLine = 0; // from 1; 0 when no line stopped the import
    QString Error;         // empty when nothing stopped it
    bool Cancelled = false;

    bool Complete() const { return Error.isEmpty() && !Cancelled; }
    // The Russian report for the user.
    QString Message() const;
};

// Inserts a graduate with its disciplines per line into the journal on the connection. Each
// graduate goes in whole or not at all; the graduates before a stop (an error or a cancel) stay.
TCsvImportResult ImportGraduatesFromCsv(const QString &connectionName, const QString &path, TCsvLayout layout,
                                        const TCsvProgress &progress = {});
