#pragma once

#include <QString>

class QTextStream;

// ostrel JOURNAL --export-frdo OUT.xlsx [--strict]: every graduate of the journal, in list order,
// into the register's spreadsheet. The checks' findings go to err; with strict, errors or
// warnings write nothing (exit code 7). Never writes the journal.
struct TFrdoBatchOptions
{
    QString journal;
    QString output;
    QString profile; // empty: the user data folder's, else the shipped one
    bool strict = false;
};

int RunFrdoBatch(const TFrdoBatchOptions &options, QTextStream &out, QTextStream &err);
