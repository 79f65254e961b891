#include "parameters/SettingsUnit.h"
#include "common/ActionNames.h"

#include "card/studentunit.h"
#include "common/DialogButtons.h"
#include "common/Prompt.h"
#include "common/SharedTypes.h"
#include "parameters/CalibrationSheet.h"
#include "parameters/LayoutTab.h"
#include "parameters/SettingsHost.h"
#include "printing/PrintCommands.h"
#include "report/designer/FrDesigner.h"
#include "report/preview/FrPreviewWindow.h"
#include "card/GraduateHost.h"
#include "journal/Journal.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QCheckBox *checkBox(QWidget *parent, const QString &name, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QDoubleSpinBox *tenths(QWidget *parent, const QString &name, double minimum, double maximum)
{
    auto *edit = new QDoubleSpinBox(parent);
    edit->setObjectName(name);
    edit->setDecimals(1);
    edit->setSingleStep(0.1);
    edit->setRange(minimum, maximum);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

} // namespace

TSettingsForm::TSettingsForm(ISettingsHost &host, QWidget *parent) : QDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Параметры"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    QWidget *mainTab = makeMainTab();
    mainTab->setObjectName(QStringLiteral("TabSheet1"));
    m_layout = new TLayoutTab(host, makeZGroup(), PageControl1);
    m_layout->setObjectName(QStringLiteral("TabSheet2"));
    m_layout->SetZHandlers([this] { WriteZSettings(); }, [this] { RestoreZDefaults(); });
    PageControl1->addTab(mainTab, QStringLiteral("Основные настройки"));
    PageControl1->addTab(m_layout, QStringLiteral("Настройка печатных макетов"));
    PageControl1->setCurrentIndex(1);
    layout->addWidget(PageControl1, 1);

    QDialogButtonBox *buttons = OkCancelButtons(this);
    OkButton(buttons)->setObjectName(QStringLiteral("Button1"));
    CancelButton(buttons)->setObjectName(QStringLiteral("Button2"));
    CancelButton(buttons)->setAutoDefault(false);
    layout->addWidget(buttons);

    connect(m_layout, &TLayoutTab::captionChanged, this, [this](const QString &caption) {
        m_layoutCaption = caption;
        updateCaption();
    });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        m_layoutCaption = QStringLiteral("Параметры - ") + m_layout->DocumentText();
        updateCaption();
    });

    // The designed client area; larger only where this system's fonts need the room.
    resize(sizeHint().expandedTo(QSize(763, 577)));
}

TSettingsForm::~TSettingsForm() = default;

QWidget *TSettingsForm::makeMainTab()
{
    auto *tab = new QWidget(this);
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(new QLabel(QStringLiteral("Автоматически загружать из шаблона при создании новой карточки:"), tab));
    auto *indented = new QVBoxLayout;
    indented->setContentsMargins(24, 0, 0, 0);
    const QList<QPair<QString, QCheckBox *>> templateSwitches = {
        {QStringLiteral("AutoLoadStudent"), checkBox(tab, QStringLiteral("CheckBox1"), QStringLiteral("Выпускник"))},
        {QStringLiteral("AutoDisc"), checkBox(tab, QStringLiteral("CheckBox2"), QStringLiteral("Дисциплины"))},
        {QStringLiteral("AutoPrim"), checkBox(tab, QStringLiteral("CheckBox6"), QStringLiteral("Дополнительные сведения"))},
        {QStringLiteral("AutoKurs"), checkBox(tab, QStringLiteral("CheckBox3"), QStringLiteral("Курсовые работы"))},
        {QStringLiteral("AutoPract"), checkBox(tab, QStringLiteral("CheckBox4"), QStringLiteral("Практики"))},
        {QStringLiteral("AutoGos"), checkBox(tab, QStringLiteral("CheckBox5"), QStringLiteral("Государственные экзамены"))},
    };
    for (const auto &s : templateSwitches)
        indented->addWidget(s.second);
    layout->addLayout(indented);
    layout->addSpacing(16);
    const QList<QPair<QString, QCheckBox *>> backSwitches = {
        {QStringLiteral("KursOborot"),
         checkBox(tab, QStringLiteral("CheckBox7"), QStringLiteral("Печатать курсовые работы на обороте"))},
        {QStringLiteral("GosOborot"),
         checkBox(tab, QStringLiteral("CheckBox8"), QStringLiteral("Печатать курсовые государственные экзамены на обороте"))},
        {QStringLiteral("PractOborot"), checkBox(tab, QStringLiteral("CheckBox9"), QStringLiteral("Печатать практики на обороте"))},
    };
    for (const auto &s : backSwitches)
        layout->addWidget(s.second);
    m_switches += templateSwitches;
    m_switches += backSwitches;
    layout->addSpacing(16);

    auto *calibration = new QGroupBox(QStringLiteral("Калибровка принтера"), tab);
    calibration->setObjectName(QStringLiteral("CalibrationBox"));
    auto *grid = new QGridLayout(calibration);
    auto *hint = new QLabel(QStringLiteral("Принтер и бланк могут сдвигать печать на несколько миллиметров. Напечатайте "
                                           "калибровочный лист, измерьте линейкой положение креста А и введите сдвиг: "
                                           "положительный — вправо и вниз, отрицательный — влево и вверх. Сдвиг применяется "
                                           "к каждой странице, отправленной на принтер из просмотра; экран и PDF не сдвигаются."),
                            calibration);
    hint->setWordWrap(true);
    grid->addWidget(hint, 0, 0, 1, 4);
    ShiftXEdit = tenths(calibration, QStringLiteral("ShiftXEdit"), -50, 50);
    ShiftYEdit = tenths(calibration, QStringLiteral("ShiftYEdit"), -50, 50);
    ShiftXEdit->setSuffix(QStringLiteral(" мм"));
    ShiftYEdit->setSuffix(QStringLiteral(" мм"));
    auto *xLabel = new QLabel(QStringLiteral("Сдвиг по &горизонтали:"), calibration);
    xLabel->setBuddy(ShiftXEdit);
    auto *yLabel = new QLabel(QStringLiteral("Сдвиг по &вертикали:"), calibration);
    yLabel->setBuddy(ShiftYEdit);
    grid->addWidget(xLabel, 1, 0);
    grid->addWidget(ShiftXEdit, 1, 1);
    grid->addWidget(yLabel, 2, 0);
    grid->addWidget(ShiftYEdit, 2, 1);
    auto *sheet = new QPushButton(QStringLiteral("Печать &калибровочного листа"), calibration);
    sheet->setObjectName(QStringLiteral("CalibrationButton"));
    sheet->setAutoDefault(false);
    grid->addWidget(sheet, 1, 3, 2, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->setColumnMinimumWidth(2, 24);
    grid->setColumnStretch(3, 1);
    connect(sheet, &QPushButton::clicked, this, &TSettingsForm::printCalibrationSheet);
    layout->addWidget(calibration);
    layout->addStretch(1);
    return tab;
}

QGroupBox *TSettingsForm::makeZGroup()
{
    auto *group = new QGroupBox(QStringLiteral("Характеристики прочерка Z"), this);
    group->setObjectName(QStringLiteral("GroupBox2"));
    auto *grid = new QGridLayout(group);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    const QStringList labels = {QStringLiteral("Ширина Z, мм"), QStringLiteral("Отступ снизу Z, мм"),
                                QStringLiteral("Отступ сверху Z, мм"), QStringLiteral("Гор. отступ Z, мм")};
    for (int i = 0; i < labels.size(); ++i) {
        auto *label = new QLabel(labels.at(i), group);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        grid->addWidget(label, 0, i + 1);
    }
    const QString z = QStringLiteral("\"Z\"");
    struct Row { const char *key, *name; QString caption; const char *lineKey, *lineName; QString lineCaption; };
    const Row rows[] = {
        {"DiscZLeft", "CheckBox10", QStringLiteral("Печатать ") + z + QStringLiteral(" в списке дисциплин (слева) "), "DiscLineZ",
         "CheckBox14", QStringLiteral("Z в каждой строке предметов")},
        {"DiscZRight", "CheckBox12", QStringLiteral("Печатать ") + z + QStringLiteral(" в списке дисциплин (справа)"), nullptr,
         nullptr, QString()},
        {"DopsvZ", "CheckBox11", QStringLiteral("Печатать ") + z + QStringLiteral(" в доп. сведениях"), "DopsvLineZ", "CheckBox15",
         QStringLiteral("Z в каждой строке доп. сведений")},
    };
    int gridRow = 1;
    for (int r = 0; r < 3; ++r) {
        auto *box = checkBox(group, QLatin1String(rows[r].name), rows[r].caption);
        m_switches << qMakePair(QLatin1String(rows[r].key), box);
        grid->addWidget(box, gridRow, 0);
        for (int i = 0; i < 4; ++i) {
            const int index = r * 4 + i;
            auto *edit = tenths(group, QStringLiteral("SpinEdit%1").arg(index + 1),
                                TParameterOptions::MeasureHasFloor(index) ? 0 : -99999.9, 99999.9);
            edit->setAccessibleName(rows[r].caption.trimmed() + QStringLiteral(": ") + labels.at(i));
            edit->setMinimumWidth(72);
            m_measures << edit;
            grid->addWidget(edit, gridRow, i + 1);
        }
        ++gridRow;
        if (rows[r].lineKey) {
            auto *line = checkBox(group, QLatin1String(rows[r].lineName), rows[r].lineCaption);
            m_switches << qMakePair(QLatin1String(rows[r].lineKey), line);
            grid->addWidget(line, gridRow, 0);
            ++gridRow;
        }
    }
    grid->setRowStretch(gridRow, 1);
    return group;
}

TParameterOptions TSettingsForm::ControlsToOptions() const
{
    TParameterOptions o;
    for (const auto &s : m_switches)
        o.SetSwitch(s.first, s.second->isChecked());
    for (int i = 0; i < m_measures.size(); ++i)
        o.SetMeasure(i, m_measures.at(i)->value());
    return o;
}

void TSettingsForm::OptionsToControls(const TParameterOptions &options)
{
    for (const auto &s : m_switches)
        s.second->setChecked(options.Switch(s.first));
    for (int i = 0; i < m_measures.size(); ++i)
        m_measures.at(i)->setValue(options.Measure(i));
}

void TSettingsForm::ReadOptions()
{
    TParameterOptions o = ControlsToOptions();
    o.ReadSwitches(m_host.AppSettings());
    o.ReadMeasures(m_host.AppSettings());
    OptionsToControls(o);
    const QPointF shift = PrintShift::Read(m_host.AppSettings());
    ShiftXEdit->setValue(shift.x());
    ShiftYEdit->setValue(shift.y());
    if (m_host.HideKindOptions())
        for (const char *name : {"CheckBox3", "CheckBox4", "CheckBox5", "CheckBox7", "CheckBox8", "CheckBox9"})
            findChild<QCheckBox *>(QLatin1String(name))->hide();
}

void TSettingsForm::StartShowing()
{
    m_shownOptions = optionsShown();
    m_layout->StartShowing();
    updateCaption();
}

void TSettingsForm::WriteOptions()
{
    ControlsToOptions().WriteAll(m_host.AppSettings());
    PrintShift::Write(m_host.AppSettings(), QPointF(ShiftXEdit->value(), ShiftYEdit->value()));
}

int TSettingsForm::SettingsExecute()
{
    ReadOptions();
    StartShowing();
    return exec();
}

QStringList TSettingsForm::optionsShown() const
{
    TSettings shown;
    ControlsToOptions().WriteAll(shown);
    QStringList values;
    for (int i = 0; i < shown.Count(); ++i)
        values << shown.Name(i) + QLatin1Char('=') + shown.ValueAt(i);
    return values << QString::number(ShiftXEdit->value()) << QString::number(ShiftYEdit->value());
}

void TSettingsForm::WriteZSettings()
{
    ControlsToOptions().WriteZ(m_host.AppSettings());
    m_host.SaveAppSettings();
}

void TSettingsForm::RestoreZDefaults()
{
    TParameterOptions o = ControlsToOptions();
    o.RestoreZDefaults();
    OptionsToControls(o);
}

void TSettingsForm::updateCaption()
{
    setWindowTitle(PageControl1->currentIndex() == 1 && !m_layoutCaption.isEmpty() ? m_layoutCaption
                                                                                   : QStringLiteral("Параметры"));
}

void TSettingsForm::done(int result)
{
    // Asked only when there is something to lose or keep.
    const bool layoutChanged = m_layout->HasChanges();
    const bool optionsChanged = optionsShown() != m_shownOptions;
    bool writeOptions = result == QDialog::Accepted;
    if (layoutChanged || optionsChanged) {
        switch (m_host.Prompt().Question(QStringLiteral("Сохранить изменения?"), QStringLiteral("Сохранить"), true)) {
        case IPrompt::Yes:
            // A save that failed was reported; the dialog stays open so nothing is lost.
            if (layoutChanged && !m_layout->SaveChanges())
                return;
            writeOptions = true;
            break;
        case IPrompt::No:
            break;
        case IPrompt::Cancel:
            setResult(0);
            return;
        }
    }
    // Confirmed options reach the settings file at once, not at the program's exit.
    if (writeOptions) {
        WriteOptions();
        if (optionsChanged)
            m_host.SaveAppSettings();
    }
    QDialog::done(result);
}

void TSettingsForm::printCalibrationSheet()
{
    // The sheet prints with the shift the fields show, so it is written at once.
    const QPointF shift(ShiftXEdit->value(), ShiftYEdit->value());
    PrintShift::Write(m_host.AppSettings(), shift);
    m_host.SaveAppSettings();
    m_host.ShowPages({CalibrationSheet::Make(shift)}, QStringLiteral("Калибровочный лист"));
}

namespace {

// The main window, its print commands and the card as the dialog sees them.
class TMainSettingsHost : public ISettingsHost
{
public:
    TMainSettingsHost(IGraduateHost &form, TPrintCommands &commands) : m_form(form), m_commands(commands) {}
    void SetDialog(QWidget *dialog) { m_dialog = dialog; }

    TSettings &AppSettings() override { return m_form.AppSettings(); }
    void SaveAppSettings() override
    {
        QString why, notice;
        if (!m_form.IniPath().isEmpty() && TSettings::BackUpUnreadableIni(m_form.IniPath(), &notice))
            m_form.Prompt().Information(notice);
        if (!m_form.IniPath().isEmpty() && !m_form.AppSettings().SaveToIni(m_form.IniPath(), QStringLiteral("main"), &why))
            m_form.Prompt().Error(QStringLiteral("Настройки программы не сохранены: %1.").arg(why));
    }
    IPrompt &Prompt() override { return m_form.Prompt(); }
    fr::FrReport &Report() override { return m_commands.frxReport1(); }
    int GraduateCount() const override
    {
        return m_form.Journal().IsOpen() ? m_form.Journal().ListQuery().RecordCount() : 0;
    }
    int SelectedGraduate() const override { return m_form.SelectedRow(); }
    void SelectGraduate(int row) override
    {
        TLumoZQuery &list = m_form.Journal().ListQuery();
        if (row >= 1 && row <= list.RecordCount()) {
            list.SetRecNo(row);
            m_form.SelectGraduate(list.FieldValue(QStringLiteral("id")).toInt());
        }
    }
    void LoadGraduate(int row) override
    {
        if (m_commands.Callbacks().Sources().loadGraduate)
            m_commands.Callbacks().Sources().loadGraduate(row);
    }
    bool HideKindOptions() const override { return m_form.HideKindOptions(); }
    void ShowPreview(fr::FrReport &report) override { fr::FrPreviewWindow::showReport(report, m_dialog); }
    void ShowPages(const QVector<fr::FrPreparedPage> &pages, const QString &title) override
    {
        fr::FrPreviewWindow window(pages, title, m_dialog);
        window.exec();
    }
    void Design(fr::FrReport &report, const QString &file) override { fr::DesignReport(report, file, {}, m_dialog); }

private:
    IGraduateHost &m_form;
    TPrintCommands &m_commands;
    QWidget *m_dialog = nullptr;
};

// The host lives as long as the dialog that uses it.
class TOwnedSettingsForm : public TSettingsForm
{
public:
    TOwnedSettingsForm(std::unique_ptr<TMainSettingsHost> host, QWidget *parent)
        : TSettingsForm(*host, parent), m_host(std::move(host))
    {
        m_host->SetDialog(this);
    }

private:
    std::unique_ptr<TMainSettingsHost> m_host;
};

} // namespace

void InstallSettingsDialog(IGraduateHost &form, TPrintCommands &commands)
{
    // The dialog is built on first use and kept, so that start-up does not pay for it.
    QObject::connect(form.Action(Actions::Settings), &QAction::triggered, form.HostWindow(),
                     [&form, &commands, dialog = static_cast<TSettingsForm *>(nullptr)]() mutable {
                         if (!dialog)
                             dialog = new TOwnedSettingsForm(std::make_unique<TMainSettingsHost>(form, commands), form.HostWindow());
                         dialog->SettingsExecute();
                     });
    fr::FrPreviewWindow::setPrintShiftSource([&form] { return PrintShift::Read(form.AppSettings()); });
}
