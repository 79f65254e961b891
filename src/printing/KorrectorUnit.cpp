/*
 * Runs the corrector's dialog, in which an inscription is edited, stored in the template's working
 * copy, and then previewed or opened in the designer. FormShow carries the inscription from the
 * report into the fields and saveInscription carries it back and saves the file, so m_report is
 * the link between window and template. m_hasMemo records whether the last reading found the memo
 * and decides if the designer button saves first. The window is reused, and Execute therefore
 * refreshes the fields at each opening.
 */
#include "printing/KorrectorUnit.h"
#include "common/ActionNames.h"

#include "common/AppPaths.h"
#include "common/Prompt.h"
#include "help/HelpReader.h"
#include "printing/Corrector.h"
#include "printing/DocumentCatalogue.h"
#include "report/designer/FrDesigner.h"
#include "report/preview/FrPreviewWindow.h"
#include "card/GraduateHost.h"
#include "journal/Journal.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
QSpinBox *millimetres(QWidget *parent, const QString &name)
{
    auto *edit = new QSpinBox(parent);
    edit->setObjectName(name);
    edit->setRange(-99999, 99999);   // no bounds of its own: the sheet is the user's
    edit->setSuffix(QStringLiteral(" мм"));
    edit->setAlignment(Qt::AlignRight);
    return edit;
}
} // namespace

// Builds the widgets but leaves the fields without the template's values; FormShow fills them, so
// the window is to be opened through Execute(). The preview and designer functions capture this
// window and must not be called after it is gone.
TKorrectorForm::TKorrectorForm(IPrompt &prompt, TLumoZQuery *listQuery, QWidget *parent)
    : QDialog(parent), m_prompt(prompt),
      m_student(listQuery, TStudentDataSet::CurrentRecord, TStudentDataSet::StudentAliases()),
      m_preview([this](fr::FrReport &r) { fr::FrPreviewWindow::showReport(r, this); }),
      m_design([this](fr::FrReport &r) {
          fr::DesignReport(r, WorkingCopyPath(CorrectorBaseName()), {}, this);
      })
{
    setObjectName(QStringLiteral("KorrectorForm"));
    setWindowTitle(QStringLiteral("Корректор"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_report.registerDataSet(QStringLiteral("Student"), &m_student);
    // Gives the report something to show and save when no working copy exists, since FormShow then
    // skips loading.
    Corrector::MakeBuiltInDesign(m_report);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    layout->addLayout(top);

    auto *textBox = new QGroupBox(QStringLiteral("&Надпись"), this);
    auto *textLayout = new QVBoxLayout(textBox);
    KorrMemo = new QPlainTextEdit(textBox);
    KorrMemo->setObjectName(QStringLiteral("KorrMemo"));
    // Tab moves on to the next field instead of entering a tab character into the inscription.
    KorrMemo->setTabChangesFocus(true);
    KorrMemo->setMinimumSize(300, 150);
    textLayout->addWidget(KorrMemo);
    top->addWidget(textBox, 1);

    auto *placeBox = new QGroupBox(QStringLiteral("Шрифт и место на листе"), this);
    auto *form = new QFormLayout(placeBox);
    FontBox = new QComboBox(placeBox);
    FontBox->setObjectName(QStringLiteral("FontBox"));
    FontBox->setMinimumWidth(180);
    FontSizeEdit = new QSpinBox(placeBox);
    FontSizeEdit->setObjectName(QStringLiteral("FontSizeEdit"));
    // A spin box clamps whatever it is given, so a narrow range would silently change a template's
    // value on display and the next save would store the changed one.
    FontSizeEdit->setRange(-9999, 9999);
    FontSizeEdit->setSuffix(QStringLiteral(" пт"));
    FontSizeEdit->setAlignment(Qt::AlignRight);
    XEdit = millimetres(placeBox, QStringLiteral("XEdit"));
    YEdit = millimetres(placeBox, QStringLiteral("YEdit"));
    WEdit = millimetres(placeBox, QStringLiteral("WEdit"));
    HEdit = millimetres(placeBox, QStringLiteral("HEdit"));
    form->addRow(QStringLiteral("&Шрифт:"), FontBox);
    form->addRow(QStringLiteral("&Размер:"), FontSizeEdit);
    form->addRow(QStringLiteral("&X:"), XEdit);
    form->addRow(QStringLiteral("&Y:"), YEdit);
    form->addRow(QStringLiteral("&Ширина:"), WEdit);
    form->addRow(QStringLiteral("&Высота:"), HEdit);
    top->addWidget(placeBox);

    StaticText1 = new QTextBrowser(this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setReadOnly(true);
    StaticText1->setOpenLinks(false);
    StaticText1->setFocusPolicy(Qt::NoFocus);
    StaticText1->setFixedHeight(96);
    StaticText1->setStyleSheet(QStringLiteral("QTextBrowser#StaticText1 { background: #FFFFCF; }"));
    layout->addWidget(StaticText1);

    auto *buttons = new QHBoxLayout;
    auto *button1 = new QPushButton(QStringLiteral("&Печать"), this);
    button1->setObjectName(QStringLiteral("Button1"));
    auto *button2 = new QPushButton(QStringLiteral("&Редактор"), this);
    button2->setObjectName(QStringLiteral("Button2"));
    auto *button3 = new QPushButton(QStringLiteral("&Закрыть"), this);
    button3->setObjectName(QStringLiteral("Button3"));
    // Enter prints from the single-line fields; in the memo it still starts a new line.
    button1->setDefault(true);
    buttons->addWidget(button1);
    buttons->addWidget(button2);
    buttons->addStretch(1);
    buttons->addWidget(button3);
    layout->addLayout(buttons);
    connect(button1, &QPushButton::clicked, this, &TKorrectorForm::Button1Click);
    connect(button2, &QPushButton::clicked, this, &TKorrectorForm::Button2Click);
    connect(button3, &QPushButton::clicked, this, &QDialog::reject);

    // Measured after all widgets are in the layout. The larger of each dimension is taken: a hint
    // of 540 by 410 gives 600 by 410.
    setFixedSize(sizeHint().expandedTo(QSize(600, 380)));
}

void TKorrectorForm::Execute()
{
    FormShow();
    exec();
}

void TKorrectorForm::selectFont(const QString &name)
{
    // This match ignores case, so "arial" in a template finds "Arial".
    int i = FontBox->findText(name, Qt::MatchFixedString);
    // A font the system stands in for (Arial by its metric twin) is still the template's font:
    // offering it keeps the next print from writing an empty font name.
    if (i < 0 && !name.isEmpty()) {
        FontBox->insertItem(0, name);
        i = 0;
    }
    // For an empty name i stays -1, which leaves the box without a selection; saveInscription
    // turns that back into an empty name.
    FontBox->setCurrentIndex(i);
}

void TKorrectorForm::FormShow()
{
    // The window is shown repeatedly, so the list is rebuilt; this also removes names that
    // selectFont inserted for an earlier template.
    FontBox->clear();
    FontBox->addItems(QFontDatabase::families());
    const QString path = WorkingCopyPath(CorrectorBaseName());
    // A missing file is no error: the test stops before load() and the report keeps the design it
    // has. Only a file that exists and fails to load counts as broken.
    const bool broken = QFileInfo::exists(path) && !m_report.load(path);
    if (broken)
        m_prompt.Error(QStringLiteral("Макет \"%1\" не прочитан: %2").arg(path, m_report.errorString()));
    Corrector::TInscription in;
    m_hasMemo = Corrector::Read(m_report, &in);
    // After a failed load the user has already had a message, so the absent memo is not reported
    // on top of it.
    if (!m_hasMemo && !broken)
        m_prompt.Error(Corrector::NoMainMemoMessage());
    selectFont(in.fontName);
    FontSizeEdit->setValue(in.fontSize);
    KorrMemo->setPlainText(in.lines.join(QLatin1Char('\n')));
    XEdit->setValue(in.x);
    YEdit->setValue(in.y);
    WEdit->setValue(in.width);
    HEdit->setValue(in.height);
    StaticText1->setHtml(HelpTipHtml(ReadHelpPage(AppPaths::ApplicationFolder() + QLatin1String(HelpFileName), QStringLiteral("korrector.htm"))));
}

bool TKorrectorForm::saveInscription()
{
    Corrector::TInscription in;
    in.fontName = FontBox->currentIndex() >= 0 ? FontBox->currentText() : QString();
    in.fontSize = FontSizeEdit->value();
    const QString text = KorrMemo->toPlainText();
    // split() on an empty text would return one empty line, so that case is made an empty list. A
    // text ending in a line break keeps its empty last line.
    in.lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    in.x = XEdit->value();
    in.y = YEdit->value();
    in.width = WEdit->value();
    in.height = HEdit->value();
    // This changes only the report in memory. If saving then fails, the report holds the new
    // values while the file may not, and the caller stops because of the false result.
    if (!Corrector::Write(m_report, in)) {
        m_prompt.Error(Corrector::NoMainMemoMessage());
        return false;
    }
    const QString path = WorkingCopyPath(CorrectorBaseName());
    QString error;
    if (!m_report.save(path, &error)) {
        m_prompt.Error(QStringLiteral("Не удалось сохранить макет \"%1\": %2").arg(path, error));
        return false;
    }
    return true;
}

void TKorrectorForm::Button1Click()
{
    // Saved before preparing, so the preview shows the same inscription as the stored template.
    if (!saveInscription())
        return;
    m_report.prepare(true);
    // Errors are shown but do not stop the preview, which opens as long as at least one page was
    // prepared.
    if (!m_report.errors().isEmpty())
        m_prompt.Error(QStringLiteral("При подготовке документа возникли ошибки:\n") + m_report.errors().join(QLatin1Char('\n')));
    if (m_report.preparedPageCount() > 0)
        m_preview(m_report);
}

void TKorrectorForm::Button2Click()
{
    // Without "MainMemo" there is nothing to save first; the designer is how to add one.
    if (m_hasMemo && !saveInscription())
        return;
    m_design(m_report);
    // Reads the working copy again, because the designer may have changed it; this refreshes the
    // fields and m_hasMemo alike.
    FormShow();
}

// The lambda is mutable so that its pointer survives from one trigger to the next. The host window
// is the dialog's parent and deletes it, and as the connection's context it also ends the
// connection. The form is captured by reference and has to live as long as the action can fire.
void InstallCorrector(IGraduateHost &form)
{
    // The window is built on first use and kept, so that start-up does not pay for it.
    QObject::connect(form.Action(Actions::KorrectorAction), &QAction::triggered, form.HostWindow(),
                     [&form, korrector = static_cast<TKorrectorForm *>(nullptr)]() mutable {
                         if (!korrector)
                             korrector = new TKorrectorForm(form.Prompt(), &form.Journal().ListQuery(), form.HostWindow());
                         korrector->Execute();
                     });
}
