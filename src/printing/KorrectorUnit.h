#pragma once

#include "printing/StudentDataSet.h"
#include "report/engine/FrReport.h"

#include <QDialog>
#include <functional>

class IPrompt;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTextBrowser;
class TLumoZQuery;
class IGraduateHost;

// The corrector: a free inscription ("MainMemo" of the template "Корректор") placed in whole
// millimetres anywhere on a sheet and printed over a document already printed. The window has
// a report component of its own; only the data set "Student" is given to it.
class TKorrectorForm : public QDialog
{
    Q_OBJECT

public:
    using ReportRunner = std::function<void(fr::FrReport &)>;

    TKorrectorForm(IPrompt &prompt, TLumoZQuery *listQuery, QWidget *parent = nullptr);

    fr::FrReport &frxReport1() { return m_report; }
    // Tests replace the modal preview and designer.
    void SetPreviewRunner(ReportRunner runner) { m_preview = std::move(runner); }
    void SetDesignRunner(ReportRunner runner) { m_design = std::move(runner); }

    // Fills the controls from the working copy (or what the report holds), then shows the
    // window modally.
    void Execute();
    // The showing steps: fonts, template, controls, help text.
    void FormShow();

public slots:
    void Button1Click();   // "Печать"
    void Button2Click();   // "Редактор"

private:
    // Steps 1 to 4 of printing: controls into "MainMemo", then the working copy saved.
    bool saveInscription();
    void selectFont(const QString &name);

    IPrompt &m_prompt;
    fr::FrReport m_report;
    TStudentDataSet m_student;
    ReportRunner m_preview;
    ReportRunner m_design;
    bool m_hasMemo = false;

    QPlainTextEdit *KorrMemo = nullptr;
    QComboBox *FontBox = nullptr;
    QSpinBox *FontSizeEdit = nullptr;
    QSpinBox *XEdit = nullptr;
    QSpinBox *YEdit = nullptr;
    QSpinBox *WEdit = nullptr;
    QSpinBox *HEdit = nullptr;
    QTextBrowser *StaticText1 = nullptr;
};

// Connects KorrectorAction to the corrector window, built for the main window when first shown.
void InstallCorrector(IGraduateHost &host);
