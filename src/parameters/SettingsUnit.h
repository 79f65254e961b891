#pragma once

#include "printing/ParameterOptions.h"

#include <QDialog>
#include <memory>

class ISettingsHost;
class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QTabWidget;
class TLayoutTab;
class IGraduateHost;
class TPrintCommands;

// The parameters dialog: the options read by template filling and printing, the Z strike of
// the attachment, the printer calibration and, on its second tab, the print layouts.
class TSettingsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TSettingsForm(ISettingsHost &host, QWidget *parent = nullptr);
    ~TSettingsForm() override;

    // Reads the options into the controls, shows the dialog modally and writes them back on "ОК".
    int SettingsExecute();

    // The steps of SettingsExecute, for whoever shows the dialog another way.
    void ReadOptions();
    void StartShowing();
    void WriteOptions();

    // The Z switches and measures from the controls straight into the application settings.
    void WriteZSettings();
    // "По умолчанию" for the Z group: switches on, measures at their defaults; nothing written.
    void RestoreZDefaults();

    TParameterOptions ControlsToOptions() const;
    void OptionsToControls(const TParameterOptions &options);

    TLayoutTab *LayoutTab() const { return m_layout; }
    QTabWidget *PageControl() const { return PageControl1; }

    // Every way of closing asks "Сохранить изменения?" first when the layout or the options
    // changed; confirmed options are written to the settings file at once.
    void done(int result) override;

private:
    QStringList optionsShown() const;
    QWidget *makeMainTab();
    QGroupBox *makeZGroup();
    void printCalibrationSheet();
    void updateCaption();

    ISettingsHost &m_host;
    TLayoutTab *m_layout = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QString m_layoutCaption;
    // The options as shown when the dialog opened: what "changed" is measured against.
    QStringList m_shownOptions;
    QList<QPair<QString, QCheckBox *>> m_switches;      // by key
    QList<QDoubleSpinBox *> m_measures;                 // SpinEdit1 … SpinEdit12
    QDoubleSpinBox *ShiftXEdit = nullptr;
    QDoubleSpinBox *ShiftYEdit = nullptr;
};

// Connects the action Settings to the dialog, built for the main window when first shown, and
// lets every print from a preview follow the printer calibration.
void InstallSettingsDialog(IGraduateHost &host, TPrintCommands &commands);
