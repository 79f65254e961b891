#pragma once

#include "printing/PrintCheckForm.h"

#include <QObject>

#include <functional>

class IGraduateHost;
class TFrdoProfile;

// «Файл → Экспорт для ФИС ФРДО…»: the ticked graduates (else all) checked, then written to the
// register's spreadsheet through the profile of the user data folder.
class TFrdoCommands : public QObject
{
    Q_OBJECT

public:
    // The findings window: true when the user chooses to export anyway.
    using ChecksWindow = std::function<bool(const QList<TPrintFinding> &, const TPrintCheckForm::CardOpener &)>;

    explicit TFrdoCommands(IGraduateHost &form);
    void SetChecksWindow(ChecksWindow window) { m_checks = std::move(window); }

public slots:
    void ExportFrdoExecute();

private:
    QList<int> rowsToExport() const;
    QList<TPrintFinding> check(const QList<int> &rows, const TFrdoProfile &profile);

    IGraduateHost &m_form;
    ChecksWindow m_checks;
};

// Connects ExportFrdo of the main window.
TFrdoCommands *InstallFrdoCommands(IGraduateHost &form);
