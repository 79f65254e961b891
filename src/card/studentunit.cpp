/*
 * Shows and edits one record, either a graduate's or a template's, held in m_current. Adapters tie
 * the controls, both grids and the notes to that record, so after the record is changed from
 * outside RefreshAll must run to show it. SetMode decides which controls and tabs are seen, and
 * showing the card takes a snapshot that reject later compares to find unsaved edits. The sex and
 * the dative name follow the full name until the dative is typed by hand. The card does not store
 * anything itself: the caller acts on Accepted.
 */
#include "card/studentunit.h"

#include "common/AppPaths.h"
#include "common/Countries.h"
#include "common/DialogButtons.h"
#include "common/Icons.h"
#include "common/LumoError.h"
#include "common/Prompt.h"
#include "common/Snils.h"
#include "help/HelpReader.h"
#include "help/HelpWindow.h"
#include "names/NameRules.h"
#include "names/Padeg.h"
#include "templates/TemplateUnit.h"
#include "widgets/LumoControlAdapter.h"
#include "widgets/LumoDateEdit.h"
#include "widgets/LumoMemoAdapter.h"
#include "widgets/LumoStringGrid.h"
#include "widgets/LumoStringGridAdapter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QJsonDocument>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace LumoStringGrid;

namespace {

// SetMode reads this number in two ways. A value of exactly 1 marks a field of one graduate,
// disabled while a template is edited; as a bit mask, bit n hides the control in journals of kind
// n.
const char TagProperty[] = "Tag";
// Names a page's help: F1 opens the topic of this name, and buildHints reads the page's tips from
// files named after it.
const char KeywordProperty[] = "HelpKeyword";

// The series and number of a document are printed in capitals, whatever is typed.
class TUpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        // The line edit takes over the changed text, so lower case never remains in the field;
        // nothing is refused.
        input = input.toUpper();
        return Acceptable;
    }
};

QTableWidget *newGrid(QWidget *parent, const QString &name)
{
    auto *grid = new QTableWidget(parent);
    grid->setObjectName(name);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Tab leaves the grid for the next control instead of walking through the cells.
    grid->setTabKeyNavigation(false);
    grid->setWordWrap(false);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter | Qt::Alignment(Qt::TextWordWrap));
    grid->horizontalHeader()->setMinimumHeight(36);
    return grid;
}

// A mark code is one digit 1 to 9; a digit typed into a cell replaces the code there.
class TMarkCodeValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override
    {
        // An empty cell is allowed, so a mark can be removed.
        if (input.isEmpty())
            return Acceptable;
        // The cursor stands just after the typed character. With "4" in the cell, typing 5 behind
        // it gives "45" and pos 2, so '5' is taken; typed in front it gives "54" and pos 1, again
        // '5'. The bounds cover a cursor at 0.
        const QChar typed = input.at(qBound(0, pos - 1, int(input.size()) - 1));
        // Refusing the input leaves the cell as it was, for 0 and letters alike.
        if (typed < QLatin1Char('1') || typed > QLatin1Char('9'))
            return Invalid;
        input = typed;
        pos = 1;
        return Acceptable;
    }
};

} // namespace

TStudentsForm::TStudentsForm(IPrompt &prompt, QWidget *parent) : QDialog(parent), m_prompt(prompt)
{
    setObjectName(QStringLiteral("StudentsForm"));
    setWindowTitle(QStringLiteral("Карточка учащегося"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    // Comes first, since the adapters below attach to the grids and fields made here.
    createControls();

    // The adapters keep the addresses of lists inside m_current, so the record is always changed
    // in place and never replaced by another object.
    m_discAdapter = new TLumoStringGridAdapter(&m_current.disciplines(), this);
    m_discAdapter->SetCaptions({{QStringLiteral("name"), QStringLiteral("Наименование")},
                                {QStringLiteral("ball"), QStringLiteral("Итог. оценка")},
                                {QStringLiteral("last_year_ball"), QStringLiteral("Оценка посл.год")},
                                {QStringLiteral("ege_ball"), QStringLiteral("Оценка ЕГЭ")}});
    m_discAdapter->AttachGrid(m_discGrid);
    auto *markCode = new TMarkCodeValidator(this);
    // Column 0 holds the row number, so the captions above start at 1: name 1, final mark 2, last
    // year 3, ЕГЭ 4. The ЕГЭ column gets no validator, so it is not held to one digit.
    m_discAdapter->SetColumnValidator(2, markCode);   // the final mark
    m_discAdapter->SetColumnValidator(3, markCode);   // last year's mark

    m_marksAdapter = new TLumoStringGridAdapter(&m_current.markslist(), this);
    m_marksAdapter->SetCaptions({{QStringLiteral("text"), QStringLiteral("Оценка словами")},
                                 {QStringLiteral("number"), QStringLiteral("Код")}});
    m_marksAdapter->AttachGrid(m_markGrid);
    m_marksAdapter->ColumnMoved(2, 1);   // the code before its wording
    for (TLumoStringGridAdapter *adapter : {m_discAdapter, m_marksAdapter}) {
        connect(adapter, &TLumoStringGridAdapter::OnActivate, this, [this](TLumoStringGridAdapter *a) {
            m_active = a;
            UpdateRowShortcuts();
        });
        // Only the active grid's editor counts; an editor closing in the other grid must not give
        // the shortcuts back.
        connect(adapter, &TLumoStringGridAdapter::EditingChanged, this, [this, adapter](bool editing) {
            if (adapter == m_active)
                setRowShortcuts(editing);
        });
    }

    m_notesAdapter = new TLumoMemoAdapter(&m_current.notes(), QStringLiteral("note"), this);
    m_notesAdapter->AttachMemo(m_dopSvMemo);

    // The sex follows the name; connected before the binding so it runs first.
    connect(m_edtFIO, &QLineEdit::textChanged, this, &TStudentsForm::edtFIOChange);
    m_fieldAdapter = new TLumoControlAdapter(&m_current, this);
    // A control is matched to a record field by its name without the prefix: "edtFIO" belongs to
    // FIO. Renaming a control therefore breaks its binding.
    m_fieldAdapter->SetPrefix(QStringLiteral("edt"));
    m_fieldAdapter->Bind(m_studentTab);

    buildHints();
    RefreshAll();
    SetCell(m_discGrid, 0, 0, QStringLiteral("№ п/п"));
    const int discWidths[] = {40, 400, 75, 95, 70};
    for (int c = 0; c < 5; ++c)
        SetColWidth(m_discGrid, c, discWidths[c]);
    SetCell(m_markGrid, 0, 0, QStringLiteral("№ п/п"));
    SetColWidth(m_markGrid, 0, 40);
    // Widths follow the order after the column move: 1 is the code, 2 the wording.
    SetColWidth(m_markGrid, 1, 60);
    SetColWidth(m_markGrid, 2, 400);

    // Gives the card a consistent state before its first use; callers set the real mode and
    // journal kind before showing it.
    SetMode(GraduateMode, 1);
}

TStudentsForm::~TStudentsForm() = default;

QAction *TStudentsForm::addAction(const QString &name, const QString &caption, const QKeySequence &shortcut)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    // The action is added to the dialog itself, so its shortcut works wherever the focus is in the
    // card. The base class is named because this method hides its addAction.
    QDialog::addAction(a);
    m_actions.insert(name, a);
    return a;
}

void TStudentsForm::createControls()
{
    connect(addAction(QStringLiteral("AddItem"), QStringLiteral("Добавить"), QKeySequence(Qt::Key_Insert)),
            &QAction::triggered, this, &TStudentsForm::AddItemExecute);
    connect(addAction(QStringLiteral("DeleteItem"), QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete)),
            &QAction::triggered, this, &TStudentsForm::DeleteItemExecute);
    connect(addAction(QStringLiteral("UpItem"), QStringLiteral("На строку вверх"), QKeySequence()),
            &QAction::triggered, this, &TStudentsForm::UpItemExecute);
    connect(addAction(QStringLiteral("DownItem"), QStringLiteral("На строку вниз"), QKeySequence()),
            &QAction::triggered, this, &TStudentsForm::DownItemExecute);
    QAction *ok = addAction(QStringLiteral("OKAction"), QStringLiteral("ОК"), QKeySequence());
    // Return is the main key and Enter the one on the number pad; Qt tells them apart, so both are
    // listed.
    ok->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    connect(ok, &QAction::triggered, this, &QDialog::accept);
    for (const char *n : {"AddItem", "DeleteItem", "UpItem", "DownItem"})
        Action(QLatin1String(n))->setIcon(RowIcon(QLatin1String(n)));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    m_panel6 = new QWidget(this);
    m_panel6->setObjectName(QStringLiteral("Panel6"));
    auto *panelLayout = new QHBoxLayout(m_panel6);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto *nameLabel = new QLabel(QStringLiteral("Имя шаблона:"), m_panel6);
    m_templNameEdit = new QLineEdit(m_panel6);
    m_templNameEdit->setObjectName(QStringLiteral("TemplNameEdit"));
    m_templNameEdit->setReadOnly(true);
    m_templNameEdit->setFocusPolicy(Qt::ClickFocus);
    nameLabel->setBuddy(m_templNameEdit);
    panelLayout->addWidget(nameLabel);
    panelLayout->addWidget(m_templNameEdit, 1);
    layout->addWidget(m_panel6);

    m_allTab = new QTabWidget(this);
    m_allTab->setObjectName(QStringLiteral("AllTab"));
    m_allTab->setDocumentMode(false);
    m_studentTab = createStudentTab();
    // The tool bar of this tab is filled from the row actions, which is why they are created
    // before the tabs.
    m_discTab = createDiscTab();
    m_dopSvTab = createDopSvTab();
    m_markTab = createMarkTab();
    m_allTab->addTab(m_studentTab, QStringLiteral("Студент"));
    m_allTab->addTab(m_discTab, QStringLiteral("Дисциплины"));
    m_allTab->addTab(m_dopSvTab, QStringLiteral("Дополнительные сведения"));
    m_allTab->addTab(m_markTab, QStringLiteral("Настройки шаблона"));
    // Connected only after the tabs are in: adding the first one changes the current page, and
    // pageShown would then use m_staticText, which is created further down.
    connect(m_allTab, &QTabWidget::currentChanged, this, &TStudentsForm::pageShown);
    layout->addWidget(m_allTab, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("Panel2"));
    auto *bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    m_staticText = new QTextBrowser(bottom);
    m_staticText->setObjectName(QStringLiteral("StaticText1"));
    m_staticText->setReadOnly(true);
    // A click on a link must not replace the tip with another page.
    m_staticText->setOpenLinks(false);
    m_staticText->setFocusPolicy(Qt::NoFocus);
    m_staticText->setFixedHeight(86);
    m_staticText->setStyleSheet(QStringLiteral("QTextBrowser#StaticText1 { background: #FFFFCF; }"));
    bottomLayout->addWidget(m_staticText);
    auto *buttons = new QHBoxLayout;
    m_button8 = new QPushButton(QStringLiteral("Из шаблона"), bottom);
    m_button8->setObjectName(QStringLiteral("Button8"));
    m_button8->setToolTip(QStringLiteral("Заполнить карточку из шаблона журнала"));
    // Otherwise Enter could press this button while it has the focus, instead of confirming the
    // card.
    m_button8->setAutoDefault(false);
    connect(m_button8, &QPushButton::clicked, this, &TStudentsForm::Button8Click);
    // Enter confirms the card, except in a grid cell being typed and in the multi-line fields,
    // which take it themselves; Ctrl+Enter confirms from anywhere.
    QDialogButtonBox *okCancel = OkCancelButtons(this, false, TEnterKey::PressesOk);
    QPushButton *button1 = OkButton(okCancel);
    button1->setText(QStringLiteral("OK"));
    button1->setObjectName(QStringLiteral("Button1"));
    button1->setToolTip(QStringLiteral("Сохранить карточку (Enter, Ctrl+Enter)"));
    CancelButton(okCancel)->setAutoDefault(false);
    m_button8->setAutoDefault(false);
    CancelButton(okCancel)->setObjectName(QStringLiteral("Button2"));
    for (QPushButton *b : {m_button8, button1, CancelButton(okCancel)})
        b->setMinimumWidth(100);
    // An explicit "Отмена" throws the edits away without asking.
    disconnect(okCancel, &QDialogButtonBox::rejected, this, nullptr);
    // done() goes past reject(), which asks about unsaved edits and still serves Esc and the
    // window's close button. The earlier connection is removed first, or the question would come
    // up as well.
    connect(okCancel, &QDialogButtonBox::rejected, this, [this] { done(QDialog::Rejected); });
    buttons->addWidget(m_button8);
    buttons->addStretch(1);
    buttons->addWidget(okCancel);
    bottomLayout->addLayout(buttons);
    layout->addWidget(bottom);

    // The tabs follow Ctrl+PgDn / Ctrl+PgUp and Ctrl+Tab / Ctrl+Shift+Tab wherever the focus is,
    // the grids included.
    auto stepTab = [this](int step) {
        const int count = m_allTab->count();
        for (int i = 1; i < count; ++i) {
            // Skips hidden tabs and wraps round. With four tabs and the last hidden, a step
            // forward from 2 tries 3 and then lands on 0; a step back from 0 tries 3 and lands on
            // 2. Adding count keeps the sum from going negative, as step * i is at least -3.
            const int index = (m_allTab->currentIndex() + step * i + count) % count;
            if (m_allTab->isTabVisible(index) && m_allTab->isTabEnabled(index)) {
                m_allTab->setCurrentIndex(index);
                return;
            }
        }
    };
    auto *nextTab = new QAction(this);
    nextTab->setObjectName(QStringLiteral("NextTabAction"));
    nextTab->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_PageDown), QKeySequence(Qt::CTRL | Qt::Key_Tab)});
    connect(nextTab, &QAction::triggered, this, [stepTab] { stepTab(1); });
    auto *previousTab = new QAction(this);
    previousTab->setObjectName(QStringLiteral("PreviousTabAction"));
    // With Shift held, Tab usually arrives as Backtab, so both forms are registered.
    previousTab->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_PageUp), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)});
    connect(previousTab, &QAction::triggered, this, [stepTab] { stepTab(-1); });
    QWidget::addAction(nextTab);
    QWidget::addAction(previousTab);

    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] {
        const QWidget *page = m_allTab->currentWidget();
        const QString keyword = page ? page->property(KeywordProperty).toString() : QString();
        // A page without a keyword still gets help, opened by context number.
        if (keyword.isEmpty())
            ShowHelpContext(this, 1);
        else
            ShowHelpTopic(this, keyword);
    });

    resize(760, 680);
}

QWidget *TStudentsForm::createStudentTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("StudentTab"));
    tab->setProperty(KeywordProperty, QStringLiteral("general"));
    auto *grid = new QGridLayout(tab);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnMinimumWidth(2, 120);

    // Fields are direct children of the sheet: the binding finds them there by name.
    auto label = [tab, grid](const char *name, const QString &caption, int tag, int row, int col, QWidget *buddy) {
        auto *l = new QLabel(caption, tab);
        l->setObjectName(QLatin1String(name));
        // A label carries the same tag as its field, so SetMode hides or disables the two
        // together.
        l->setProperty(TagProperty, tag);
        l->setBuddy(buddy);
        grid->addWidget(l, row, col);
        return l;
    };
    auto field = [tab](QWidget *w, const char *name, int tag) {
        // Sets the parent before the layout does, so a field put into a nested row is still a
        // direct child of the tab.
        w->setParent(tab);
        w->setObjectName(QLatin1String(name));
        w->setProperty(TagProperty, tag);
        return w;
    };
    auto dateEdit = [&field](const char *name, int tag) {
        auto *d = new TLumoDateEdit;
        field(d, name, tag);
        return d;
    };

    m_edtFIO = static_cast<QLineEdit *>(field(new QLineEdit, "edtFIO", 1));
    // The connection below uses textEdited, which comes from typing alone, so the text set by
    // declineName does not count as typed by hand.
    m_edtDatFIO = static_cast<QLineEdit *>(field(new QLineEdit, "edtdat_FIO", 1));
    m_datButton = static_cast<QToolButton *>(field(new QToolButton, "DatFIOButton", 1));
    m_datButton->setText(QStringLiteral("Склонить"));
    m_datButton->setToolTip(QStringLiteral("Просклонять фамилию, имя и отчество в дательный падеж заново"));
    connect(m_datButton, &QToolButton::clicked, this, &TStudentsForm::DatFIOButtonClick);
    // Typed by hand, the dative name is kept whatever happens to the full name.
    connect(m_edtDatFIO, &QLineEdit::textEdited, this, [this] { m_datFollows = false; });
    m_edtSex = static_cast<QComboBox *>(field(new QComboBox, "edtSex", 1));
    // edtFIOChange looks these entries up by text, so the two places must agree. The activated
    // signal below comes only from the user's own choice, so setting the sex from the name does
    // not decline twice.
    m_edtSex->addItems({QStringLiteral("Ж"), QStringLiteral("М"), QStringLiteral("-")});
    m_edtSex->setMinimumWidth(80);
    // A sex chosen by hand declines the name anew.
    connect(m_edtSex, &QComboBox::activated, this, [this] { declineName(false); });
    TLumoDateEdit *birth = dateEdit("edtbirth_date", 1);
    auto *sn = static_cast<QLineEdit *>(field(new QLineEdit, "edtdiplom_sn", 1));
    sn->setValidator(new TUpperCaseValidator(sn));
    TLumoDateEdit *vid = dateEdit("edtvid_date", 0);
    m_edtYear = static_cast<QLineEdit *>(field(new QLineEdit, "edtzakonchil_god", 0));
    // Empty text passes this pattern, which matters: editingFinished is not sent while the text is
    // unacceptable, and the handler below has to see the empty field to put 1900 there.
    m_edtYear->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edtYear));
    connect(m_edtYear, &QLineEdit::editingFinished, this, [this] {
        if (m_edtYear->text().isEmpty())
            m_edtYear->setText(QStringLiteral("1900"));
    });
    auto *klass = static_cast<QLineEdit *>(field(new QLineEdit, "edtklass", 0));
    auto *otl = static_cast<QCheckBox *>(field(new QCheckBox(QStringLiteral("С отличием")), "edtdiplom_otl", 1));
    auto *dub = static_cast<QCheckBox *>(field(new QCheckBox(QStringLiteral("Дубликат")), "edtdiplom_dublikat", 1));
    TLumoDateEdit *prikazDate = dateEdit("edtprikaz_date", 0);
    auto *prikazNum = static_cast<QLineEdit *>(field(new QLineEdit, "edtprikaz_num_text", 0));
    // 0 is a number not given yet: the first print of the title or the register gives one.
    auto *regnum = new QSpinBox;
    // The special text replaces the lowest value of the range, so the range has to begin at 0.
    regnum->setRange(0, 999999);
    regnum->setSpecialValueText(QStringLiteral("не присвоен"));
    regnum->setMinimumWidth(130);
    field(regnum, "edtdiplom_regnum", 1);
    auto *snils = static_cast<QLineEdit *>(field(new QLineEdit, "edtsnils", 1));
    // Fourteen characters are just enough for the form 000-000-000 00: eleven digits, two dashes
    // and a space.
    snils->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 -]{0,14}")), snils));
    snils->setPlaceholderText(QStringLiteral("000-000-000 00"));
    // Shown as it is stored once the user leaves the field.
    connect(snils, &QLineEdit::editingFinished, this, [snils] {
        const QString shown = Snils::Formatted(snils->text().trimmed());
        // Unchanged text is not set again, so passing through the field does not send a needless
        // change.
        if (shown != snils->text())
            snils->setText(shown);
    });
    auto *country = static_cast<QLineEdit *>(field(new QLineEdit, "edtgrazhdanstvo", 1));
    country->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), country));
    country->setMaximumWidth(60);
    auto *countryName = new QLabel(tab);
    countryName->setObjectName(QStringLiteral("CountryName"));
    // textChanged also comes when the program fills the field, so the country's name appears for a
    // loaded record too. An empty code clears the label rather than reporting an unknown country.
    connect(country, &QLineEdit::textChanged, countryName, [countryName](const QString &code) {
        const QString name = CountryName(code);
        countryName->setText(name.isEmpty() && !code.isEmpty() ? QStringLiteral("нет страны с таким кодом") : name);
    });
    auto *origSn = static_cast<QLineEdit *>(field(new QLineEdit, "edtorig_diplom_sn", 1));
    origSn->setValidator(new TUpperCaseValidator(origSn));
    TLumoDateEdit *origDate = dateEdit("edtorig_vid_date", 1);
    auto *origRegnum = static_cast<QLineEdit *>(field(new QLineEdit, "edtorig_regnum", 1));

    label("Label1", QStringLiteral("Фамилия, имя и отчество:"), 1, 0, 0, m_edtFIO);
    grid->addWidget(m_edtFIO, 0, 1, 1, 3);
    label("Label2", QStringLiteral("ФИО в дательном падеже:"), 1, 1, 0, m_edtDatFIO);
    // A plain layout rather than a panel, because a panel would become the parent of the field and
    // hide it from the binding and from SetMode. The country row below follows the same rule.
    auto *datRow = new QHBoxLayout;
    datRow->setSpacing(4);
    datRow->addWidget(m_edtDatFIO, 1);
    datRow->addWidget(m_datButton);
    grid->addLayout(datRow, 1, 1, 1, 3);
    label("Label4", QStringLiteral("Пол"), 1, 2, 0, m_edtSex);
    grid->addWidget(m_edtSex, 2, 1, Qt::AlignLeft);
    label("Label6", QStringLiteral("Дата рождения:"), 1, 2, 2, birth);
    grid->addWidget(birth, 2, 3, Qt::AlignLeft);
    label("Label34", QStringLiteral("Серия и номер документа:"), 1, 3, 0, sn);
    grid->addWidget(sn, 3, 1);
    label("Label7", QStringLiteral("Дата выдачи:"), 0, 3, 2, vid);
    grid->addWidget(vid, 3, 3, Qt::AlignLeft);
    label("Label8", QStringLiteral("Год окончания:"), 0, 4, 0, m_edtYear);
    grid->addWidget(m_edtYear, 4, 1);
    label("Label9", QStringLiteral("Класс:"), 0, 4, 2, klass);
    grid->addWidget(klass, 4, 3);
    grid->addWidget(otl, 5, 1);
    grid->addWidget(dub, 5, 3);
    label("Label10", QStringLiteral("Дата приказа:"), 0, 6, 0, prikazDate);
    grid->addWidget(prikazDate, 6, 1, Qt::AlignLeft);
    label("Label11", QStringLiteral("Номер приказа:"), 0, 6, 2, prikazNum);
    grid->addWidget(prikazNum, 6, 3);
    label("Label12", QStringLiteral("Регистрационный номер:"), 1, 7, 0, regnum);
    grid->addWidget(regnum, 7, 1, Qt::AlignLeft);
    label("Label13", QStringLiteral("СНИЛС:"), 1, 8, 0, snils);
    grid->addWidget(snils, 8, 1);
    label("Label14", QStringLiteral("Гражданство (код):"), 1, 8, 2, country);
    auto *countryRow = new QHBoxLayout;
    countryRow->setSpacing(6);
    countryRow->addWidget(country);
    countryRow->addWidget(countryName, 1);
    grid->addLayout(countryRow, 8, 3);
    auto *origTitle = new QLabel(QStringLiteral("<b>Для дубликата — данные оригинала</b>"), tab);
    origTitle->setObjectName(QStringLiteral("Label15"));
    origTitle->setProperty(TagProperty, 1);
    grid->addWidget(origTitle, 9, 0, 1, 4);
    label("Label16", QStringLiteral("Серия и номер оригинала:"), 1, 10, 0, origSn);
    grid->addWidget(origSn, 10, 1);
    label("Label17", QStringLiteral("Дата выдачи оригинала:"), 1, 10, 2, origDate);
    grid->addWidget(origDate, 10, 3, Qt::AlignLeft);
    label("Label18", QStringLiteral("Рег. номер оригинала:"), 1, 11, 0, origRegnum);
    grid->addWidget(origRegnum, 11, 1);
    grid->setRowStretch(12, 1);

    // Keyboard order follows the form from top to bottom.
    QWidget *order[] = {m_edtFIO, m_edtDatFIO, m_datButton, m_edtSex,    birth,  sn,      vid,     m_edtYear,
                        klass,    otl,         dub,         prikazDate, prikazNum, regnum, snils, country,
                        origSn,   origDate,    origRegnum};
    // Links each field to the one before it. A new field has to be entered in the array as well,
    // or Tab reaches it out of place.
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    return tab;
}

QWidget *TStudentsForm::createDiscTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("DiscTab"));
    tab->setProperty(KeywordProperty, QStringLiteral("disc"));
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(6, 6, 6, 6);
    auto *bar = new QToolBar(tab);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
    // The buttons share the actions' state, so when pageShown disables an action its button goes
    // grey and its shortcut stops together.
    for (const char *n : {"AddItem", "DeleteItem", "UpItem", "DownItem"})
        bar->addAction(Action(QLatin1String(n)));
    layout->addWidget(bar);
    m_discGrid = newGrid(tab, QStringLiteral("DiscGrid"));
    layout->addWidget(m_discGrid, 1);
    return tab;
}

QWidget *TStudentsForm::createDopSvTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("DopSvTab"));
    tab->setProperty(KeywordProperty, QStringLiteral("dopsved"));
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(6, 6, 6, 6);
    auto *label = new QLabel(QStringLiteral("Дополнительные сведения"), tab);
    m_dopSvMemo = new QPlainTextEdit(tab);
    m_dopSvMemo->setObjectName(QStringLiteral("DopSvMemo"));
    m_dopSvMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next control instead of putting a tab character into the notes.
    m_dopSvMemo->setTabChangesFocus(true);
    label->setBuddy(m_dopSvMemo);
    layout->addWidget(label);
    layout->addWidget(m_dopSvMemo, 1);
    return tab;
}

QWidget *TStudentsForm::createMarkTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("MarkTab"));
    tab->setProperty(KeywordProperty, QStringLiteral("templset"));
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(6, 6, 6, 6);
    auto *label = new QLabel(QStringLiteral("Оценки"), tab);
    m_markGrid = newGrid(tab, QStringLiteral("MarkListGrid"));
    label->setBuddy(m_markGrid);
    auto *button10 = new QPushButton(QStringLiteral("По умолчанию"), tab);
    button10->setObjectName(QStringLiteral("Button10"));
    button10->setAutoDefault(false);
    button10->setToolTip(QStringLiteral("Вернуть встроенные формулировки оценок"));
    connect(button10, &QPushButton::clicked, this, &TStudentsForm::Button10Click);
    layout->addWidget(label);
    layout->addWidget(m_markGrid, 1);
    auto *row = new QHBoxLayout;
    row->addWidget(button10);
    row->addStretch(1);
    layout->addLayout(row);
    return tab;
}

void TStudentsForm::buildHints()
{
    const QString helpFile = AppPaths::ApplicationFolder() + QLatin1String(HelpFileName);
    for (QWidget *page : {m_studentTab, m_discTab, m_dopSvTab, m_markTab}) {
        // Each page has two tips, the plain one for graduates and the "_1" one for templates:
        // "disc" gives disc.htm and disc_1.htm. They are read once here because showHelpText runs
        // at every change of tab.
        const QString keyword = page->property(KeywordProperty).toString();
        m_hints.insert(page, {ReadHelpPage(helpFile, keyword + QStringLiteral(".htm")),
                              ReadHelpPage(helpFile, keyword + QStringLiteral("_1.htm"))});
    }
}

void TStudentsForm::SetTemplateSource(const TStudent *journalTemplate, const TLumoMarksList *vocabulary,
                                      std::function<TTemplateParts()> parts)
{
    // Only the addresses are kept, so the caller must keep both objects alive. The parts function
    // is called anew at each press of Button8.
    m_journalTemplate = journalTemplate;
    m_vocabulary = vocabulary;
    m_parts = std::move(parts);
}

void TStudentsForm::SetMode(int mode, int journalKind)
{
    m_allTab->setTabText(m_allTab->indexOf(m_studentTab), QStringLiteral("Выпускник"));
    m_mode = mode;
    // Kind 1 gives bit value 2 and kind 3 gives 8. A kind outside 0 to 30 gives 0 and hides
    // nothing, which also keeps the shift out of the sign bit.
    const int kindBit = journalKind >= 0 && journalKind < 31 ? 1 << journalKind : 0;
    const bool graduate = mode == GraduateMode;
    m_button8->setVisible(graduate);
    m_allTab->setTabVisible(m_allTab->indexOf(m_markTab), !graduate);
    m_panel6->setVisible(!graduate);
    if (graduate)
        setWindowTitle(journalKind == 1 ? QStringLiteral("Карточка учащегося") : QStringLiteral("Карточка студента"));
    else
        setWindowTitle(QStringLiteral("Редактирование шаблона"));
    // Direct children only, so the inner parts of compound controls, such as the editor inside a
    // spin box, are left to their owners.
    const auto controls = m_studentTab->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *control : controls) {
        const int tag = control->property(TagProperty).toInt();
        // Each control is first set for the mode and shown, which undoes what an earlier call hid,
        // and then the kind has its say. A control tagged 1, in a template of a kind 1 journal,
        // has 1 & 2 = 0, so it stays visible but disabled.
        control->setEnabled(graduate || tag != 1);
        control->setVisible(true);
        if (tag & kindBit) {
            control->setEnabled(false);
            control->setVisible(false);
        }
    }
    // Takes the name from the field rather than the record, so the title is right only if the
    // fields were refreshed before this call.
    if (graduate && !m_edtFIO->text().isEmpty())
        setWindowTitle(windowTitle() + QStringLiteral(" - ") + m_edtFIO->text());
    if (!graduate)
        m_templNameEdit->clear();
    showHelpText();
}

void TStudentsForm::SetTemplateName(const QString &name)
{
    m_templNameEdit->setText(name);
}

void TStudentsForm::ClearControls()
{
    // Emptying the fields sends textChanged; the flag keeps edtFIOChange and declineName from
    // reacting to it.
    m_clearing = true;
    const auto controls = m_studentTab->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *control : controls) {
        if (auto *e = qobject_cast<TLumoDateEdit *>(control))
            e->setDate(QDate::currentDate());
        else if (auto *e = qobject_cast<QLineEdit *>(control))
            e->clear();
        else if (auto *e = qobject_cast<QPlainTextEdit *>(control))
            e->clear();
        else if (auto *e = qobject_cast<QCheckBox *>(control))
            e->setChecked(false);
    }
    m_clearing = false;
    // With no dative name left there is nothing typed by hand to protect, so the next full name is
    // declined again.
    m_datFollows = true;
    // The count includes the heading, so this leaves one empty row below it.
    SetRowCount(m_discGrid, 2);
}

void TStudentsForm::RefreshAll()
{
    // Filling the name field triggers edtFIOChange, and without the flag declineName would write
    // over the stored dative name.
    m_refreshing = true;
    m_fieldAdapter->Refresh();
    m_refreshing = false;
    // A stored dative name that is not the declined full name was made by hand.
    const QString dative = m_current.dat_FIO();
    // An empty dative follows the full name, and so does one equal to the declined name; a
    // different one is kept. If the declension fails, the flag stays false and the stored text is
    // left alone.
    m_datFollows = dative.isEmpty();
    if (!m_datFollows) {
        try {
            m_datFollows = dative == DativeName(m_current.FIO(), m_current.sex());
        } catch (const ELumoError &) {
        }
    }
    m_discAdapter->Refresh();
    m_notesAdapter->Refresh();
    m_marksAdapter->Refresh();
}

// The leading :: is needed because the member of the same name hides the free function. Only the
// record is passed, so the controls show the result after RefreshAll; the same holds for
// LoadLegacySettings.
void TStudentsForm::LoadLegacyMarks(const TSettings &settings)
{
    ::LoadLegacyMarks(m_current, settings);
}

void TStudentsForm::LoadLegacySettings(const TSettings &settings)
{
    ::LoadLegacySettings(m_current, settings);
}

QString TStudentsForm::HelpText() const
{
    return m_staticText->toPlainText();
}

void TStudentsForm::showHelpText()
{
    // A page not in the map gives an empty pair, and with it an empty tip text.
    const QPair<QString, QString> hint = m_hints.value(m_allTab->currentWidget());
    m_staticText->setHtml(HelpTipHtml(m_mode == TemplateMode ? hint.second : hint.first));
}

void TStudentsForm::pageShown(int index)
{
    QWidget *page = m_allTab->widget(index);
    const bool rows = page == m_discTab;
    // With no active grid the row commands return at once, so they cannot change a list on a tab
    // the user has left. On the marks tab the grid makes itself active through OnActivate.
    if (!rows)
        m_active = nullptr;
    Action(QStringLiteral("AddItem"))->setEnabled(rows);
    Action(QStringLiteral("DeleteItem"))->setEnabled(rows);
    showHelpText();
    if (rows) {
        // A grid that was never entered has current row -1; the first cell is chosen so that the
        // row commands have a row to work on.
        if (m_discGrid->currentRow() < 0 && m_discGrid->rowCount() > 0)
            m_discGrid->setCurrentCell(0, 0);
        m_discGrid->setFocus();
        // Set after the focus call, so the discipline list is active whether or not the grid
        // reported its activation.
        m_active = m_discAdapter;
    }
    UpdateRowShortcuts();
}

void TStudentsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A graduate stored without a dative name gets one as the card opens.
    if (m_mode == GraduateMode && m_datFollows && m_edtDatFIO->text().isEmpty())
        declineName(false);
    // Taken after the dative name is filled in, so that a name the card declined by itself does
    // not lead to a question about unsaved changes.
    m_shownState = stateText();
    // The tab widget reports only a real change of page, so when the first tab is already current
    // pageShown is called by hand.
    if (m_allTab->currentIndex() != 0)
        m_allTab->setCurrentIndex(0);
    else
        pageShown(0);
    // While a template is edited the name field is disabled and cannot take the focus.
    if (m_edtFIO->isEnabled())
        m_edtFIO->setFocus();
    UpdateRowShortcuts();
}

void TStudentsForm::UpdateRowShortcuts()
{
    setRowShortcuts(m_active && m_active->Grid() && IsEditing(m_active->Grid()));
}

void TStudentsForm::setRowShortcuts(bool cellEditing)
{
    // While a cell is being typed in, both keys belong to its editor: Delete has to erase a
    // character there and not ask to delete the row.
    const QKeySequence ins = cellEditing ? QKeySequence() : QKeySequence(Qt::Key_Insert);
    const QKeySequence del = cellEditing ? QKeySequence() : QKeySequence(Qt::Key_Delete);
    // Only a real change is set: every change repaints the tool bar.
    if (Action(QStringLiteral("AddItem"))->shortcut() != ins)
        Action(QStringLiteral("AddItem"))->setShortcut(ins);
    if (Action(QStringLiteral("DeleteItem"))->shortcut() != del)
        Action(QStringLiteral("DeleteItem"))->setShortcut(del);
}

void TStudentsForm::edtFIOChange(const QString &text)
{
    if (m_clearing)
        return;
    const char *sex = nullptr;
    // Results 0, 1 and -1 choose an entry; any other leaves both the sex and the dative name as
    // they are.
    switch (GetSex(text)) {
    case 0: sex = "Ж"; break;
    case 1: sex = "М"; break;
    case -1: sex = "-"; break;
    default: return;
    }
    m_edtSex->setCurrentIndex(m_edtSex->findText(QString::fromUtf8(sex)));
    // Runs after the sex is set, because declineName reads it from the box.
    declineName(false);
}

void TStudentsForm::declineName(bool report)
{
    // Nothing is declined while the program itself fills or empties the fields, or once the user
    // has typed a dative name.
    if (m_clearing || m_refreshing || !m_datFollows)
        return;
    try {
        m_edtDatFIO->setText(DativeName(m_edtFIO->text(), m_edtSex->currentText()));
    } catch (const ELumoError &e) {
        // Calls made while typing or opening stay silent, since a message at each key would block
        // the work; only the button reports. In both cases the field keeps its former text.
        if (report)
            m_prompt.Error(e.message());
    }
}

void TStudentsForm::DatFIOButtonClick()
{
    // Pressing the button gives up a dative typed by hand, and from then on the field follows the
    // full name again.
    m_datFollows = true;
    declineName(true);
}

QString TStudentsForm::stateText() const
{
    // Compares by content: whatever SaveToJSONObject writes counts as an edit, and an edit taken
    // back by hand gives the same text and no question.
    return QString::fromUtf8(QJsonDocument(m_current.SaveToJSONObject()).toJson(QJsonDocument::Compact));
}

bool TStudentsForm::HasUnsavedEdits() const
{
    // A card that is not on screen has no edits to lose, and before its first showing there is no
    // snapshot to compare with.
    return isVisible() && !m_shownState.isEmpty() && stateText() != m_shownState;
}

void TStudentsForm::reject()
{
    if (HasUnsavedEdits()) {
        const QString text = m_mode == TemplateMode ? QStringLiteral("Сохранить изменения в шаблоне?")
                                                    : QStringLiteral("Сохранить изменения в карточке?");
        // Yes ends the dialog as accepted, so the caller stores the record just as after OK.
        // Cancel returns without closing, and No goes on to the plain rejection below.
        switch (m_prompt.Question(text, QStringLiteral("Сохранить"), true)) {
        case IPrompt::Yes: accept(); return;
        case IPrompt::No: break;
        case IPrompt::Cancel: return;
        }
    }
    QDialog::reject();
}

TLumoObjectList *TStudentsForm::listOf(const TLumoStringGridAdapter *adapter)
{
    if (adapter == m_discAdapter)
        return &m_current.disciplines();
    if (adapter == m_marksAdapter)
        return &m_current.markslist();
    return nullptr;
}

void TStudentsForm::AddItemExecute()
{
    if (!m_active)
        return;
    m_active->InsertAtSelection();
    m_active->Grid()->setFocus();
}

void TStudentsForm::DeleteItemExecute()
{
    if (!m_active)
        return;
    // Turns the grid row, which counts the heading, into an index in the list.
    const int k = Row(m_active->Grid()) - FixedRows;
    if (k < 0 || k >= m_active->Count())
        return; // the empty row of an empty list holds nothing to delete
    if (m_prompt.Question(QStringLiteral("Вы действительно хотите удалить данную строку?"), QStringLiteral("Удаление"),
                          false)
        != IPrompt::Yes)
        return;
    m_active->DeleteAtSelection();
}

void TStudentsForm::moveRow(int delta)
{
    if (!m_active)
        return;
    TLumoObjectList *list = listOf(m_active);
    QTableWidget *grid = m_active->Grid();
    const int row = Row(grid);
    const int k = row - FixedRows;
    const int other = k + delta;
    // A move past either end does nothing: in a list of three, index 0 with delta -1 gives -1, and
    // index 2 with delta 1 gives 3. The empty row of an empty list stops here too.
    if (!list || k < 0 || k >= list->Count() || other < 0 || other >= list->Count())
        return;
    // The list is changed first and the grid redrawn from it. The selection then moves by delta in
    // the same column, so repeated moves carry the same item along.
    list->Exchange(k, other);
    m_active->Refresh();
    Select(grid, Col(grid), row + delta);
}

void TStudentsForm::UpItemExecute()
{
    moveRow(-1);
}

void TStudentsForm::DownItemExecute()
{
    moveRow(1);
}

void TStudentsForm::Button8Click()
{
    if (!m_journalTemplate)
        return;
    // Writes into the record without renewing the snapshot, so closing the card afterwards asks
    // about the change. With no parts function given, a default TTemplateParts is used.
    m_current.ApplyTemplate(*m_journalTemplate, m_parts ? m_parts() : TTemplateParts());
    RefreshAll();
}

void TStudentsForm::Button10Click()
{
    // Without a vocabulary from SetTemplateSource the record's marks stay as they are and the
    // controls are merely refreshed.
    if (m_vocabulary)
        m_current.markslist().Assign(*m_vocabulary);
    RefreshAll();
}
