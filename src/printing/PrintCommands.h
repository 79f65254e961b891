#pragma once

#include "persistence/Student.h"
#include "printing/PrintCheckForm.h"
#include "printing/ReportCallbacks.h"
#include "report/engine/FrReport.h"

#include <QObject>
#include <functional>

class IGraduateHost;
struct TPrintDocument;
struct TPrintOutcome;

// The print commands of the main window. Owns the report component every command loads its
// template into, with its callbacks and data sets, and the graduate being printed.
class TPrintCommands : public QObject
{
    Q_OBJECT

public:
    using PreviewRunner = std::function<void(fr::FrReport &)>;
    // Shows the findings of the checks before printing on blanks; true prints anyway.
    using CheckRunner = std::function<bool(const QList<TPrintFinding> &, const TPrintCheckForm::CardOpener &)>;

    explicit TPrintCommands(IGraduateHost &host);

    fr::FrReport &frxReport1() { return m_report; }
    TReportCallbacks &Callbacks() { return m_callbacks; }
    // Tests look at the prepared pages instead of a modal preview.
    void SetPreviewRunner(PreviewRunner runner) { m_preview = std::move(runner); }
    void SetCheckRunner(CheckRunner runner) { m_checks = std::move(runner); }

    // The graduates a per-graduate document prints: the ticked rows, else the selected one.
    QList<int> RowsToPrint() const;
    // What the checks before printing on blanks find for those graduates (on the last document
    // asked for, its fit on the blank included).
    QList<TPrintFinding> CheckRowsToPrint();

public slots:
    // The command of a print action, by the action's name.
    void PrintExecute(const QString &action);

private:
    void report(const TPrintOutcome &outcome);
    // The preview's title (the document and how many graduates) and its PDF file name.
    void nameOutput(const TPrintDocument &document, const TPrintOutcome &outcome);
    bool passChecks();

    IGraduateHost &m_form;
    TStudent m_current;   // the graduate being printed
    fr::FrReport m_report;
    TReportCallbacks m_callbacks;
    PreviewRunner m_preview;
    CheckRunner m_checks;
    QString m_pdfName; // what the preview proposes for "Экспорт в PDF…"
    const TPrintDocument *m_checking = nullptr;   // the document the checks are for, once one was asked
};

// Creates the print commands as a child of the main window and connects the print actions.
TPrintCommands *InstallPrintCommands(IGraduateHost &host);
