#pragma once

#include <QString>

class QCommandLineParser;
class QTextStream;

// The command-line CSV work: ostrel JOURNAL --export-csv OUT.csv [--split-names] [--header] and
// ostrel JOURNAL --import-csv IN.csv [--split-names]. It builds no window.
struct TCsvBatchOptions
{
    QString Journal;
    QString ExportPath;
    QString ImportPath;
    bool SplitNames = false;
    bool Header = false; // export: a first row of field captions
    bool SafeFormulas = false; // export: an apostrophe before values a spreadsheet would run
};

void AddCsvBatchOptions(QCommandLineParser &parser);
// True when the arguments name any CSV option; wrong combinations are reported by the run.
bool CsvBatchRequested(const QCommandLineParser &parser);
TCsvBatchOptions CsvBatchOptionsFrom(const QCommandLineParser &parser, const QString &journal);

// 0 on success; otherwise a Russian message on err and a non-zero code (2 for wrong arguments).
// Export never writes the journal; import saves it atomically, and only when the whole file
// went in.
int RunCsvBatch(const TCsvBatchOptions &options, QTextStream &out, QTextStream &err);
// The same on standard output and standard error.
int RunCsvBatch(const QCommandLineParser &parser, const QString &journal);
