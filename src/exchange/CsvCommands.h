#pragma once

#include "exchange/CsvExchange.h"

#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QProgressDialog;
class IGraduateHost;

// The four commands of the submenus "Экспорт выпускников" and "Импорт выпускников": they ask
// for the file, run the GUI-free work with a progress dialog on long files, and report.
class TCsvCommands : public QObject
{
    Q_OBJECT

public:
    explicit TCsvCommands(IGraduateHost &host);

    // More graduates than this show a progress dialog.
    static constexpr int ProgressThreshold = 300;
    // Called at every step the dialog shows; tests read and cancel it through this.
    void SetProgressObserver(std::function<void(QProgressDialog &)> observer) { m_observer = std::move(observer); }
    // The export submenu's check box: a first row of field captions.
    QAction *HeaderAction() const { return m_header; }

public slots:
    void CsvExportExecute();
    void ExportCSVFioExecute();
    void ImportCSVExecute();
    void ImportCSVDFExecute();

private:
    void exportGraduates(TCsvLayout layout);
    void importGraduates(TCsvLayout layout);
    TCsvProgress progress(std::unique_ptr<QProgressDialog> &dialog, const QString &label, bool cancellable);
    QString journalFolder() const;

    IGraduateHost &m_form;
    std::function<void(QProgressDialog &)> m_observer;
    QAction *m_header = nullptr;
    QAction *m_safeFormulas = nullptr;
};

// Connects CsvExport, ExportCSVFio, ImportCSV and ImportCSVDF of the main window.
TCsvCommands *InstallExchangeCommands(IGraduateHost &host);
