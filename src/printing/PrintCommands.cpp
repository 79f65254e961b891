/*
 * Takes a print action from its trigger to the preview: the action's name picks a document,
 * missing registration numbers are given out, findings are shown where the document calls for
 * checks, and the pages are prepared and reported on. One report, one set of callbacks and one
 * graduate record serve all the commands, so each run leaves its traces there for the next. The
 * steps depend on their order: numbering reloads the list that the checks read, and the output is
 * named before the preview opens, because the preview takes its PDF name from here.
 */
#include "printing/PrintCommands.h"
#include "common/ActionNames.h"

#include "card/GraduateHost.h"
#include "journal/Journal.h"
#include "persistence/GraduateStore.h"
#include "printing/DocumentCatalogue.h"
#include "printing/DocumentPrinter.h"
#include "printing/RegistrationNumbers.h"
#include "report/preview/FrPreviewWindow.h"

#include <QAction>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
// Printing reads each graduate from the journal into a record of its own: the card and the
// window are not touched while a document prints.
TPrintSources sourcesOf(IGraduateHost &form, TStudent &current)
{
    TPrintSources s;
    s.listQuery = &form.Journal().ListQuery();
    s.current = &current;
    s.properties = &form.JournalProperties();
    s.settings = &form.AppSettings();
    s.marks = &form.JournalTemplate().markslist();
    TJournal &journal = form.Journal();
    // The connection name and the list query are asked for at each call, while the journal and the
    // record are held by reference and must outlive the callbacks.
    s.loadGraduate = [&journal, &current](int n) {
        TGraduateStore(journal.ConnectionName()).LoadGraduateOfRecord(journal.ListQuery(), n, current);
    };
    return s;
}
} // namespace

// Members are initialised in the order the class declares them: m_current has to stay ahead of
// m_callbacks, whose sources keep its address. The preview lambda reads m_pdfName when it runs, so
// it gets the name of the latest document.
TPrintCommands::TPrintCommands(IGraduateHost &form)
    : QObject(form.HostWindow()), m_form(form), m_callbacks(sourcesOf(form, m_current)),
      m_preview([this, &form](fr::FrReport &r) { fr::FrPreviewWindow::showReport(r, form.HostWindow(), m_pdfName); }),
      m_checks([&form](const QList<TPrintFinding> &findings, const TPrintCheckForm::CardOpener &openCard) {
          TPrintCheckForm window(form.HostWindow());
          window.SetCardOpener(openCard);
          window.SetFindings(findings);
          return window.exec() == QDialog::Accepted;
      })
{
    setObjectName(QStringLiteral("PrintCommands"));
    m_callbacks.Attach(m_report);
}

void TPrintCommands::PrintExecute(const QString &action)
{
    const TPrintDocument *document = DocumentByAction(action);
    if (!document)
        return;
    m_form.RunCommand([this, document] {
        if (PrepareRegistrationNumbers(*document, m_form.Journal(), m_callbacks) > 0)
            m_form.LoadList();
        // Set before the checks, since RowsToPrint and CheckRowsToPrint both read it. It stays set
        // after the command, so a later call from outside answers for this document.
        m_checking = document;
        if (NeedsPrintChecks(*document) && !passChecks())
            return;
        TDocumentPrinter printer(m_report, m_callbacks);
        const QString path = WorkingCopyPath(document->baseName);
        const TPrintOutcome outcome = document->perGraduate
            ? printer.PrintPerGraduate(path, m_form.CheckedRows(), m_form.SelectedRow(), NeedsPrintChecks(*document))
            : printer.PrintList(path);
        nameOutput(*document, outcome);
        report(outcome);
    });
}

void TPrintCommands::nameOutput(const TPrintDocument &document, const TPrintOutcome &outcome)
{
    const QAction *action = m_form.Action(document.action);
    const QString caption = action ? action->text() : document.baseName;
    // A per-graduate document counts the runs made; a list counts the records of the list query.
    const int graduates = document.perGraduate ? outcome.runs : m_form.Journal().ListQuery().RecordCount();
    m_report.setReportName(TDocumentPrinter::DocumentTitle(caption, graduates));
    // "<документ> <класс>.pdf" beside the journal; the class of the graduate printed last, or
    // the journal's name for a list.
    const TStudent *current = m_callbacks.Sources().current;
    QString klass = document.perGraduate && current ? current->klass().simplified() : QString();
    const QFileInfo journal(m_form.Journal().CurrentPath());
    if (klass.isEmpty())
        klass = journal.completeBaseName();
    QString name = (caption + QLatin1Char(' ') + klass).simplified();
    // Characters that Windows bars from file names become underscores, so class 11/2 gives 11_2.
    // This happens before the folder is put in front, whose slashes must survive.
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
    m_pdfName = (journal.absolutePath().isEmpty() || m_form.Journal().CurrentPath().isEmpty()
                     ? name
                     : journal.absolutePath() + QLatin1Char('/') + name)
        + QStringLiteral(".pdf");
}

QList<int> TPrintCommands::RowsToPrint() const
{
    QList<int> rows;
    // A list document prints everybody.
    if (m_checking && !m_checking->perGraduate) {
        for (int i = 1; i <= m_form.Journal().ListQuery().RecordCount(); ++i)
            rows << i;
        return rows;
    }
    rows = m_form.CheckedRows();
    // With nothing ticked and no selected row the result is empty.
    if (rows.isEmpty() && m_form.SelectedRow() > 0)
        rows << m_form.SelectedRow();
    return rows;
}

QList<TPrintFinding> TPrintCommands::CheckRowsToPrint()
{
    const TGraduateStore store(m_form.Journal().ConnectionName());
    if (m_checking)
        return CheckBeforeBlanks(*m_checking, m_callbacks.Sources(), store, RowsToPrint());
    return CheckPrintRows(m_form.Journal().ListQuery(), store, RowsToPrint(), *m_callbacks.Sources().marks);
}

bool TPrintCommands::passChecks()
{
    // Any finding opens the window, a mere note included; without findings nobody is asked.
    const QList<TPrintFinding> findings = CheckRowsToPrint();
    if (findings.isEmpty())
        return true;
    // The card edits the selected row; afterwards the checks run again on the reloaded list.
    auto openCard = [this](int row) {
        // The record has to move first, because the id is read from the current one. A row outside
        // the list leaves the selection alone, and the card opens on whoever is selected.
        TLumoZQuery &list = m_form.Journal().ListQuery();
        if (row >= 1 && row <= list.RecordCount()) {
            list.SetRecNo(row);
            m_form.SelectGraduate(list.FieldValue(QStringLiteral("id")).toInt());
        }
        m_form.Action(Actions::StudentEdit)->trigger();
        return CheckRowsToPrint();
    };
    return m_checks(findings, openCard);
}

void TPrintCommands::report(const TPrintOutcome &outcome)
{
    // A missing template or a failed load ends the report here with its own message. Errors met
    // while preparing pages are shown too, but the preview may still follow them.
    if (!outcome.missingTemplate.isEmpty()) {
        m_form.Prompt().Error(MissingFileMessage(outcome.missingTemplate));
        return;
    }
    if (!outcome.loadError.isEmpty()) {
        m_form.Prompt().Error(outcome.loadError);
        return;
    }
    if (!outcome.errors.isEmpty())
        m_form.Prompt().Error(QStringLiteral("При подготовке документа возникли ошибки:\n") + outcome.errors.join(QLatin1Char('\n')));
    if (outcome.ShowPreview())
        m_preview(m_report);
}

TPrintCommands *InstallPrintCommands(IGraduateHost &form)
{
    auto *commands = new TPrintCommands(form);
    for (const TPrintDocument &d : PrintDocuments()) {
        const QString action = d.action;
        QObject::connect(form.Action(action), &QAction::triggered, commands,
                         [commands, action] { commands->PrintExecute(action); });
    }
    return commands;
}
