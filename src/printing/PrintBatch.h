#pragma once

#include <QList>
#include <QString>

class QTextStream;

// Printing a document from the command line: the same preparation as the menu command, into a
// PDF, without a window. The journal is opened through its temporary copy and never written.
struct TPrintBatchOptions
{
    QString journal;
    QString document;   // "title", "attachment-front", ... (see the document catalogue)
    QString pdf;
    QString rows;       // "1,3-5"; empty: every graduate
    bool strict = false;  // warnings and the findings of the checks before printing fail the run
};

// Returns the exit code; every failure is a Russian message on err.
int RunPrintBatch(const TPrintBatchOptions &options, QTextStream &err);

// "1,3-5" → 1, 3, 4, 5, in the order written, each once; positions from 1 to count.
// Empty list and error text on a bad list.
QList<int> ParseRowList(const QString &text, int count, QString *error);
