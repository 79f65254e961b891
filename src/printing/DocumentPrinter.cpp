/*
 * Loads a template into a report owned by the caller and prepares it, once per graduate or once
 * for a whole list, gathering errors and warnings in a TPrintOutcome. Both print calls return
 * early when loading fails, which leaves runs at 0 and the preview closed.
 */
#include "printing/DocumentPrinter.h"

#include "journal/LumoQueryUnit.h"
#include "persistence/Student.h"
#include "printing/ReportCallbacks.h"
#include "report/engine/FrReport.h"

#include <QFileInfo>

TDocumentPrinter::TDocumentPrinter(fr::FrReport &report, TReportCallbacks &callbacks)
    : m_report(report), m_callbacks(callbacks)
{
}

bool TDocumentPrinter::load(const QString &templatePath, TPrintOutcome &outcome)
{
    // Existence is looked at only after loading failed, to tell a missing file from an unreadable
    // one.
    if (m_report.load(templatePath))
        return true;
    if (!QFileInfo::exists(templatePath))
        outcome.missingTemplate = templatePath;
    else
        outcome.loadError = QStringLiteral("Макет \"%1\" не прочитан: %2").arg(templatePath, m_report.errorString());
    return false;
}

void TDocumentPrinter::run(bool startAnew, TPrintOutcome &outcome)
{
    // Counted before preparing, so a run that raises errors still opens the preview.
    ++outcome.runs;
    m_report.prepare(startAnew);
    outcome.errors += m_report.errors();
    // The same template tends to repeat its warnings for each graduate, so equal texts are kept
    // once; errors are all kept.
    for (const QString &w : m_report.warnings())
        if (!outcome.warnings.contains(w))
            outcome.warnings << w;
}

TPrintOutcome TDocumentPrinter::PrintPerGraduate(const QString &templatePath, const QList<int> &ticked, int selected,
                                                 bool oneSheetEach)
{
    TPrintOutcome outcome;
    if (!load(templatePath, outcome))
        return outcome;
    const TPrintSources &src = m_callbacks.Sources();
    QList<int> rows = ticked;
    if (rows.isEmpty() && selected > 0)
        rows << selected;
    for (int row : std::as_const(rows)) {
        // A skipped row does not count as a run, so the first row that does print still starts the
        // report anew.
        if (!src.listQuery || row < 1 || row > src.listQuery->RecordCount())
            continue;
        src.loadGraduate(row);
        m_report.setReportName(PreviewTitle(src.current ? src.current->FIO() : QString()));
        // The first run counts from 0 because it discards pages of an earlier print. With 2 pages
        // before and 4 after a run, 4 > 3 cuts the list to 3, one sheet for this graduate.
        const int before = outcome.runs == 0 ? 0 : int(m_report.preparedPages().size());
        run(outcome.runs == 0, outcome);
        if (oneSheetEach && m_report.preparedPages().size() > before + 1)
            m_report.preparedPages().resize(before + 1);
    }
    return outcome;
}

QString TDocumentPrinter::DocumentTitle(const QString &document, int graduates)
{
    // 21 ends in 1 and gives "выпускник", while 11 and 111 both leave n = 11 and give
    // "выпускников".
    const int n = graduates % 100, last = graduates % 10;
    const QString word = n >= 11 && n <= 14 ? QStringLiteral("выпускников")
        : last == 1                         ? QStringLiteral("выпускник")
        : last >= 2 && last <= 4            ? QStringLiteral("выпускника")
                                            : QStringLiteral("выпускников");
    return QStringLiteral("%1 — %2 %3").arg(document).arg(graduates).arg(word);
}

TPrintOutcome TDocumentPrinter::PrintList(const QString &templatePath)
{
    TPrintOutcome outcome;
    const TPrintSources &src = m_callbacks.Sources();
    if (src.listQuery && src.listQuery->Active())
        src.listQuery->First();
    if (!load(templatePath, outcome))
        return outcome;
    run(true, outcome);
    return outcome;
}
