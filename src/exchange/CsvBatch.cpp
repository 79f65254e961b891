/*
 * Runs one CSV export or import from the command line and turns its outcome into an exit code. The
 * parsed arguments become a TCsvBatchOptions, and RunCsvBatch checks them, opens the journal and
 * then takes either the export or the import path. Results go to out, while errors and warnings go
 * to err. Code 2 means wrong arguments; 1 means that the journal, the export, the import or the
 * save failed. Import changes reach the journal file only through FileSave at the very end, so
 * each earlier return leaves it unchanged.
 */
#include "exchange/CsvBatch.h"

#include "common/AppPaths.h"
#include "common/BatchPrompt.h"
#include "common/LumoError.h"
#include "common/SharedTypes.h"
#include "exchange/CsvExchange.h"
#include "journal/Journal.h"

#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>

#include <cstdio>

namespace {

const QString ExportOption = QStringLiteral("export-csv");
const QString ImportOption = QStringLiteral("import-csv");
const QString SplitOption = QStringLiteral("split-names");
const QString HeaderOption = QStringLiteral("header");
const QString SafeFormulasOption = QStringLiteral("safe-formulas");

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

} // namespace

void AddCsvBatchOptions(QCommandLineParser &parser)
{
    // The third element names a value, which makes this option take an argument; options without
    // it are plain flags.
    parser.addOption({ExportOption, QStringLiteral("Выгрузить выпускников журнала в файл CSV и выйти."),
                      QStringLiteral("OUT.csv")});
    parser.addOption({ImportOption, QStringLiteral("Загрузить выпускников из файла CSV в журнал, сохранить его и выйти."),
                      QStringLiteral("IN.csv")});
    parser.addOption({SplitOption, QStringLiteral("В файле CSV фамилия, имя и отчество в разных полях.")});
    parser.addOption({HeaderOption, QStringLiteral("При выгрузке первой строкой записать названия полей.")});
    parser.addOption({SafeFormulasOption, QStringLiteral("При выгрузке поставить апостроф перед значениями, которые "
                                                         "начинаются с =, +, - или @ (чтобы электронная таблица не "
                                                         "считала их формулой).")});
}

bool CsvBatchRequested(const QCommandLineParser &parser)
{
    // A modifier alone counts too: with just --header, RunCsvBatch finds no file and answers with
    // code 2 instead of the option being ignored.
    return parser.isSet(ExportOption) || parser.isSet(ImportOption) || parser.isSet(SplitOption)
        || parser.isSet(HeaderOption) || parser.isSet(SafeFormulasOption);
}

TCsvBatchOptions CsvBatchOptionsFrom(const QCommandLineParser &parser, const QString &journal)
{
    TCsvBatchOptions options;
    options.Journal = journal;
    // An option that was not given yields an empty string here, and RunCsvBatch tells export from
    // import by which path is not empty.
    options.ExportPath = parser.value(ExportOption);
    options.ImportPath = parser.value(ImportOption);
    options.SplitNames = parser.isSet(SplitOption);
    options.Header = parser.isSet(HeaderOption);
    options.SafeFormulas = parser.isSet(SafeFormulasOption);
    return options;
}

int RunCsvBatch(const TCsvBatchOptions &options, QTextStream &out, QTextStream &err)
{
    const bool exporting = !options.ExportPath.isEmpty(), importing = !options.ImportPath.isEmpty();
    // Equal flags mean both paths were given or neither was; the message depends on which. Past
    // this point exactly one is set, so testing exporting alone is enough.
    if (exporting == importing) {
        err << (exporting ? QStringLiteral("Укажите что-то одно: --export-csv или --import-csv.")
                          : QStringLiteral("Укажите файл CSV: --export-csv ФАЙЛ или --import-csv ФАЙЛ."))
            << Qt::endl;
        return 2;
    }
    if (options.Journal.isEmpty()) {
        err << QStringLiteral("Не указан журнал: ostrel ЖУРНАЛ.db3 %1 ФАЙЛ.csv")
                   .arg(exporting ? QStringLiteral("--export-csv") : QStringLiteral("--import-csv"))
            << Qt::endl;
        return 2;
    }
    const TCsvLayout layout = options.SplitNames ? TCsvLayout::SplitNames : TCsvLayout::FullName;

    // Locals are destroyed in reverse order, so the journal goes before the prompt and the
    // settings it was built with.
    TBatchPrompt prompt(&err);
    TSettings properties;
    TJournal journal(properties, prompt, nullptr, QStringLiteral("CsvBatch"));
    try {
        journal.SetBackupFolder(AppPaths::UserDataFolder() + QStringLiteral("Backups"));
        // Export asks for read-only access, since it has nothing to save.
        journal.OpenDatabase(options.Journal, exporting ? TJournalAccess::ReadOnly : TJournalAccess::Write);
    } catch (const ELumoError &e) {
        err << e.message() << Qt::endl;
        return 1;
    }
    // Opening can also fail without an exception, so the state is checked as well.
    if (!journal.IsOpen()) {
        err << TJournal::NotOpenedText(options.Journal, QString()).trimmed() << Qt::endl; // the prompt said why
        return 1;
    }

    // Leaving without a save closes the journal and drops its temporary copy.
    if (exporting) {
        try {
            // The empty braces stand for no progress callback.
            const TCsvExportResult r = ExportGraduatesToCsv(journal, options.ExportPath, layout, options.Header, {},
                                                            options.SafeFormulas);
            out << QStringLiteral("Выгружено выпускников: %1 в файл «%2».").arg(r.Graduates).arg(native(options.ExportPath))
                << Qt::endl;
            // Replaced characters are only a warning: the file is written and the code stays 0.
            if (r.Lossy)
                err << QStringLiteral("Некоторые знаки не представимы в кодировке Windows-1251 и записаны как «?».")
                    << Qt::endl;
        } catch (const ELumoError &e) {
            err << ReadableErrorText(e.message()) << Qt::endl;
            return 1;
        }
        return 0;
    }

    // Graduates the journal already holds are left out and counted.
    const TCsvImportResult r =
        ImportGraduatesFromCsv(journal.ConnectionName(), options.ImportPath, layout, TCsvDuplicates::Skip);
    // Import failures arrive in the result, not as an exception caught here. Problems found in the
    // file are reported first, then a stop at a known line, then a bare error. Returning before
    // FileSave is what makes the "not changed" message true.
    if (!r.Complete()) {
        if (!r.Problems.isEmpty())
            err << r.Message() << Qt::endl;
        else if (r.StoppedAtLine > 0)
            err << QStringLiteral("Импорт остановлен на строке %1: %2").arg(r.StoppedAtLine).arg(ReadableErrorText(r.Error)) << Qt::endl;
        else
            err << ReadableErrorText(r.Error) << Qt::endl;
        err << QStringLiteral("Журнал «%1» не изменён.").arg(native(options.Journal)) << Qt::endl;
        return 1;
    }
    // With nothing added, for example when each row was a duplicate, the save is skipped and the
    // run still counts as a success.
    if (r.Imported == 0) {
        out << r.Message() << QStringLiteral(" Журнал «%1» не изменён.").arg(native(options.Journal)) << Qt::endl;
        return 0;
    }
    if (!journal.FileSave())
        return 1; // the save said why; the file is as it was
    out << r.Message() << QStringLiteral(" Журнал «%1» сохранён.").arg(native(options.Journal)) << Qt::endl;
    return 0;
}

int RunCsvBatch(const QCommandLineParser &parser, const QString &journal)
{
    // Both streams are locals, so what they still buffer is flushed when they are destroyed on
    // return.
    QTextStream out(stdout), err(stderr);
    return RunCsvBatch(CsvBatchOptionsFrom(parser, journal), out, err);
}
