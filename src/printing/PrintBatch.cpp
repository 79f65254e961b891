/*
 * Runs one print job from the command line: checks the arguments, opens the journal, loads the
 * subject template, chooses the rows, runs the checks, prepares the report and exports it to PDF.
 * Each step returns its own exit code on failure, so later steps can rely on the earlier ones. The
 * codes are 2 for bad arguments, 3 for a journal or subject template that does not load, 4 for
 * nothing to print or a report template problem, 5 for preparation errors or strict warnings, 6
 * for a failed export and 7 for strict check findings.
 */
#include "printing/PrintBatch.h"

#include "common/AppPaths.h"
#include "common/BatchPrompt.h"
#include "common/LumoError.h"
#include "common/MarksVocabulary.h"
#include "journal/Journal.h"
#include "persistence/GraduateStore.h"
#include "printing/DocumentCatalogue.h"
#include "printing/DocumentPrinter.h"
#include "printing/PrintChecks.h"
#include "printing/ReportCallbacks.h"
#include "printing/RegistrationNumbers.h"
#include "report/engine/FrReport.h"
#include "templates/TemplateUnit.h"

#include <QFileInfo>
#include <QTextStream>

namespace {

QString documentNames()
{
    QStringList names;
    for (const TPrintDocument &d : PrintDocuments())
        names << d.batchName;
    return names.join(QStringLiteral(", "));
}

} // namespace

// Each part between commas must be a number or a range. With a count of 5, "3,1-2,2" gives 3, 1,
// 2: the written order is kept and the second 2 is dropped. An empty part, as in "1,,3", or an
// open range such as "2-" fails the whole text.
QList<int> ParseRowList(const QString &text, int count, QString *error)
{
    QList<int> rows;
    // A failure returns a new empty list, so rows collected from earlier parts are never returned
    // with an error. The error pointer may be null.
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("Неверный список строк «%1»: %2").arg(text, why);
        return QList<int>();
    };
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString &raw : parts) {
        const QString part = raw.trimmed();
        const int dash = part.indexOf(QLatin1Char('-'));
        bool ok1 = false, ok2 = false;
        const int from = (dash < 0 ? part : part.left(dash)).trimmed().toInt(&ok1);
        // Splitting at the first dash makes "-3" fail on its empty left side and "1-2-3" fail on
        // "2-3". Without a dash ok2 stays false, which is why it is tested only for ranges.
        const int to = dash < 0 ? from : part.mid(dash + 1).trimmed().toInt(&ok2);
        if (!ok1 || (dash >= 0 && !ok2))
            return fail(QStringLiteral("«%1» не номер и не диапазон").arg(part));
        // Checked before the loop below, so a huge upper bound is refused instead of being
        // expanded.
        if (from < 1 || to > count || from > to)
            return fail(QStringLiteral("в журнале строки с 1 по %1").arg(count));
        for (int r = from; r <= to; ++r)
            if (!rows.contains(r))
                rows << r;
    }
    return rows;
}

int RunPrintBatch(const TPrintBatchOptions &options, QTextStream &err)
{
    const TPrintDocument *document = DocumentByBatchName(options.document);
    if (!document) {
        err << QStringLiteral("Неизвестный документ «%1». Допустимые: %2.").arg(options.document, documentNames()) << Qt::endl;
        return 2;
    }
    if (options.pdf.isEmpty()) {
        err << QStringLiteral("Не указан файл PDF (--pdf).") << Qt::endl;
        return 2;
    }

    TSettings settings;
    settings.LoadFromIni(AppPaths::SettingsFile(), QStringLiteral("main"));
    // Set after the ini file is loaded, so this folder replaces a templatepath that came from the
    // file.
    settings.SetValue(QStringLiteral("templatepath"), AppPaths::UserDataFolder() + QStringLiteral("Templates"));
    TSettings properties;
    TBatchPrompt prompt;
    TJournal journal(properties, prompt, nullptr, QStringLiteral("PrintBatchConnection"));
    try {
        // Printing only reads: a journal another user has open is printed as it is on disk.
        journal.OpenDatabase(options.journal, TJournalAccess::ReadOnly);
    } catch (const ELumoError &e) {
        err << e.message() << Qt::endl;
        return 3;
    }
    // Opening can also fail without an exception; the messages gathered by the prompt then explain
    // why.
    if (!journal.IsOpen()) {
        err << TJournal::NotOpenedText(options.journal, prompt.Messages().join(QLatin1Char(' '))) << Qt::endl;
        return 3;
    }

    // Holds the mark words: it starts with the built-in ones, is handed to the subject template
    // loader, and its list later serves as the marks for the checks and the report.
    TStudent journalTemplate;
    for (const auto &mark : BuiltInMarks())
        journalTemplate.markslist().AddMark(mark.first, mark.second);
    TStudent current;
    // Read only after the journal is open, because the properties object was handed to the journal
    // empty. An empty name means no subject template is loaded.
    const QString templ = properties.Value(QStringLiteral("templ"));
    if (!templ.isEmpty()) {
        try {
            TTemplateLoader(&current).Load(TemplateFileName(TemplateFolder(settings), templ), journalTemplate);
        } catch (const ELumoError &e) {
            err << QStringLiteral("Шаблон предметов «%1» не загружен: %2").arg(templ, e.message()) << Qt::endl;
            return 3;
        }
    }

    // Numbers given here live in the temporary copy only: the journal file is not written.
    TLumoZQuery &list = journal.ListQuery();
    QList<int> rows;
    // For a list document the rows option is not looked at, and rows stays empty.
    if (document->perGraduate) {
        if (options.rows.isEmpty()) {
            for (int i = 1; i <= list.RecordCount(); ++i)
                rows << i;
        } else {
            QString error;
            rows = ParseRowList(options.rows, list.RecordCount(), &error);
            // The text is not empty here and each accepted part adds or repeats a row, so an empty
            // result can only mean a parse error.
            if (rows.isEmpty()) {
                err << error << Qt::endl;
                return 2;
            }
        }
        if (rows.isEmpty()) {
            err << QStringLiteral("В журнале нет выпускников: печатать нечего.") << Qt::endl;
            return 4;
        }
    }

    const TGraduateStore store(journal.ConnectionName());
    TPrintSources sources;
    sources.listQuery = &list;
    sources.current = &current;
    sources.properties = &properties;
    sources.settings = &settings;
    sources.marks = &journalTemplate.markslist();
    // Captures local objects by reference and refills the one shared graduate for the requested
    // record. The sources also hold pointers to these locals, so they must outlive the callbacks
    // and the printer.
    sources.loadGraduate = [&](int n) { store.LoadGraduateOfRecord(list, n, current); };
    TReportCallbacks callbacks(sources);
    // The title checks the registration numbers it is about to give.
    PrepareRegistrationNumbers(*document, journal, callbacks);
    if (NeedsPrintChecks(*document)) {
        QList<int> checked = rows;
        // Here rows is empty, so this adds each record once.
        if (!document->perGraduate)   // a list document prints everybody
            for (int i = 1; i <= list.RecordCount(); ++i)
                checked << i;
        const QList<TPrintFinding> findings = CheckBeforeBlanks(*document, sources, store, checked);
        for (const TPrintFinding &f : findings)
            err << FindingLine(f) << Qt::endl;
        // Findings are printed in either mode, but only strict mode stops on them, and then
        // warnings count as well as errors.
        if (options.strict && BlockingCount(findings) > 0) {
            err << QStringLiteral("Проверка перед печатью не пройдена: документ не напечатан (--strict).")
                << Qt::endl;
            return 7;
        }
    }
    fr::FrReport report;
    callbacks.Attach(report);
    TDocumentPrinter printer(report, callbacks);
    const QString path = WorkingCopyPath(document->baseName);
    const TPrintOutcome outcome = document->perGraduate ? printer.PrintPerGraduate(path, rows, 0, NeedsPrintChecks(*document)) : printer.PrintList(path);

    if (!outcome.missingTemplate.isEmpty()) {
        err << MissingFileMessage(outcome.missingTemplate) << Qt::endl;
        return 4;
    }
    if (!outcome.loadError.isEmpty()) {
        err << outcome.loadError << Qt::endl;
        return 4;
    }
    // Warnings are written before the error test, so they are shown even when the run ends with
    // errors.
    for (const QString &w : outcome.warnings)
        err << QStringLiteral("Предупреждение: ") << w << Qt::endl;
    if (!outcome.errors.isEmpty()) {
        for (const QString &e : outcome.errors)
            err << QStringLiteral("Ошибка при подготовке документа: ") << e << Qt::endl;
        return 5;
    }
    if (options.strict && !outcome.warnings.isEmpty())
        return 5;
    // The title's graduate count is the number of runs for a per-graduate document and the size of
    // the whole list otherwise.
    const int graduates = document->perGraduate ? outcome.runs
                                                : (callbacks.Sources().listQuery ? callbacks.Sources().listQuery->RecordCount() : 0);
    report.setReportName(TDocumentPrinter::DocumentTitle(document->baseName, graduates));
    QString error;
    if (!report.exportPdf(options.pdf, &error)) {
        err << QStringLiteral("Не удалось записать «%1»: %2").arg(options.pdf, error) << Qt::endl;
        return 6;
    }
    return 0;
}
