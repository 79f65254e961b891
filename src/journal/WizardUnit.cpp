/*
 * Runs a three-page dialog that collects a template, the school's details and the starting numbers
 * for a new journal. Prepare fills the template list and returns to the first page; page changes
 * go through SetPage, which clamps the number and lets setButtons match the buttons to the page.
 * After the dialog is accepted, Result reads the widgets into a plain structure. The second half
 * links two text fields, so that the prepositional school name follows the full name until the
 * user edits it; two dynamic properties on the edit carry that state.
 */
#include "journal/WizardUnit.h"

#include "common/Icons.h"
#include "names/SchoolName.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <climits>

namespace {

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 1.2);
    f.setBold(true);
    l->setFont(f);
    return l;
}

QSpinBox *numberBox(int value, QWidget *parent)
{
    auto *s = new QSpinBox(parent);
    // A year or a line number is never negative.
    s->setRange(0, INT_MAX);
    s->setValue(value);
    s->setMinimumWidth(110);
    s->setMaximumWidth(140);
    return s;
}

} // namespace

QLabel *MakeInfoBox(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setMargin(6);
    const QPalette pal = l->palette();
    // The tooltip colours are read once and written into the style sheet as text, so the box does
    // not follow a later palette change.
    l->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid #b9b39a; }")
                         .arg(pal.color(QPalette::ToolTipBase).name(), pal.color(QPalette::ToolTipText).name()));
    return l;
}

QString JoinLinesCrLf(const QString &plainText)
{
    QString t = plainText;
    // Existing CR LF pairs are reduced first, otherwise the split would leave a CR on the line and
    // the join would double it. "a\r\nb\nc" becomes "a\r\nb\r\nc".
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t.split(QLatin1Char('\n')).join(QLatin1String("\r\n"));
}

TWizardForm::TWizardForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WizardForm"));
    setWindowTitle(QStringLiteral("Мастер создания журнала"));
    auto *layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));

    // The pages are made without a parent; addWidget() hands them to the stack, which then owns
    // them.
    auto *page1 = new QWidget;
    page1->setObjectName(QStringLiteral("TabSheet1"));
    auto *l1 = new QVBoxLayout(page1);
    l1->addWidget(heading(QStringLiteral("Шаг 1: Выберите шаблон:"), page1));
    l1->addWidget(MakeInfoBox(QStringLiteral("Шаблон позволяет заполнить список предметов в новой карточке "
                                             "типовыми значениями, присущими группе выпускников"), page1));
    m_templates = new QListWidget(page1);
    m_templates->setObjectName(QStringLiteral("JvImageListBox1"));
    m_templates->setIconSize(QSize(24, 24));
    l1->addWidget(m_templates, 1);
    m_pages->addWidget(page1);

    auto *page2 = new QWidget;
    page2->setObjectName(QStringLiteral("TabSheet2"));
    auto *l2 = new QVBoxLayout(page2);
    l2->addWidget(heading(QStringLiteral("Шаг 2: Введите полное наименование учебного заведения,\n"
                                         "заполните данные руководителя и год окончания:"), page2));
    l2->addWidget(MakeInfoBox(QStringLiteral("Общая, для всех записей журнала, информация. Будет использоваться "
                                             "при печати документов. Эти сведения можно будет исправить в любое время."),
                              page2));
    l2->addWidget(new QLabel(QStringLiteral("Руководитель: Имя, Отчество, Фамилия:"), page2));
    m_dirFio = new QLineEdit(page2);
    m_dirFio->setObjectName(QStringLiteral("DirFIOEdit"));
    l2->addWidget(m_dirFio);
    l2->addWidget(new QLabel(QStringLiteral("Полное наименование учебного заведения (в винительном падеже):"), page2));
    m_uz = new QPlainTextEdit(page2);
    m_uz->setObjectName(QStringLiteral("UZMemo"));
    m_uz->setTabChangesFocus(true);
    l2->addWidget(m_uz, 1);
    l2->addWidget(new QLabel(QStringLiteral("Название школы (в предложном падеже):"), page2));
    // m_uz must exist by now: the new field listens to its changes and builds the proposal from
    // its text.
    m_uzPrep = MakePrepositionalSchoolEdit(m_uz, page2);
    l2->addWidget(m_uzPrep);
    auto *numbers = new QFormLayout;
    numbers->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    m_year = numberBox(SchoolYearEnd(QDate::currentDate()), page2);
    m_year->setObjectName(QStringLiteral("YearEdit"));
    m_fn = numberBox(0, page2);
    m_fn->setObjectName(QStringLiteral("FnEdit"));
    numbers->addRow(QStringLiteral("Год окончания:"), m_year);
    numbers->addRow(QStringLiteral("Начальный номер строки книги учёта выданных документов: "), m_fn);
    l2->addLayout(numbers);
    m_pages->addWidget(page2);

    auto *page3 = new QWidget;
    page3->setObjectName(QStringLiteral("TabSheet5"));
    auto *l3 = new QVBoxLayout(page3);
    l3->addWidget(heading(QStringLiteral("Шаг 3: Нажмите \"Готово\" для создания журнала"), page3));
    l3->addWidget(MakeInfoBox(
        QStringLiteral("Предварительные настройки сделаны. Теперь, после нажатия кнопки \"Готово\" введите "
                       "индивидуальные данные учеников (дата рождения, оценки и пр.). После этого можно приступить "
                       "к печати документов."),
        page3));
    l3->addStretch();
    m_pages->addWidget(page3);
    layout->addWidget(m_pages, 1);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    m_back = new QPushButton(QStringLiteral("< Назад"), this);
    m_back->setObjectName(QStringLiteral("Button2"));
    m_back->setText(QStringLiteral("Назад"));
    m_next = new QPushButton(QStringLiteral("Вперёд"), this);
    m_next->setObjectName(QStringLiteral("Button1"));
    m_finish = new QPushButton(QStringLiteral("Готово"), this);
    m_finish->setObjectName(QStringLiteral("Button3"));
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    // Push buttons in a dialog are auto-default, so a focused one would take Enter for itself.
    // Switching that off leaves Enter to the default button that setButtons picks.
    for (QPushButton *b : {m_back, m_next, m_finish}) {
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    m_cancel->setAutoDefault(false);
    bar->addSpacing(12);
    bar->addWidget(m_cancel);
    layout->addLayout(bar);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_back, &QPushButton::clicked, this, [this] { SetPage(CurrentPage() - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { SetPage(CurrentPage() + 1); });
    connect(m_finish, &QPushButton::clicked, this, &QDialog::accept);
    resize(660, 460);
    setSizeGripEnabled(false);
    setFixedSize(size());
    // Needs the pages and the buttons in place, because it reads the current page and then changes
    // three of the buttons.
    setButtons();
}

// Meant to be called before the dialog is shown. It resets the page and the template list only;
// the text and number fields keep their content.
void TWizardForm::Prepare(const QStringList &templateNames)
{
    m_pages->setCurrentIndex(0);
    m_templates->clear();
    const QIcon icon = TemplateIcon();
    // Row 0 is the blank journal, and TemplateChoice relies on that position rather than on the
    // text.
    m_templates->addItem(new QListWidgetItem(icon, QStringLiteral("Пустой журнал")));
    for (const QString &name : templateNames)
        m_templates->addItem(new QListWidgetItem(icon, name));
    m_templates->setCurrentItem(nullptr);
    m_templates->clearSelection();
    // The page was set directly on the stack, not through SetPage, so the buttons have to be
    // matched here.
    setButtons();
    if (parentWidget() && parentWidget()->isVisible())
        move(parentWidget()->geometry().center() - rect().center());
}

// Pages count from 1 here, while the stack's index counts from 0.
int TWizardForm::CurrentPage() const { return m_pages->currentIndex() + 1; }

void TWizardForm::SetPage(int page)
{
    // With three pages, 0 becomes page 1 (index 0) and 4 becomes page 3 (index 2), so the back and
    // next handlers can add or subtract one without a check.
    m_pages->setCurrentIndex(qBound(1, page, m_pages->count()) - 1);
    setButtons();
}

void TWizardForm::setButtons()
{
    const int p = CurrentPage();
    m_back->setEnabled(p == 2 || p == 3);
    m_next->setEnabled(p == 1 || p == 2);
    m_finish->setEnabled(p == 3);
    // Enter presses the button that goes on: "Вперёд", and "Готово" on the last page.
    m_next->setDefault(p != 3);
    m_finish->setDefault(p == 3);
    // The button just pressed may have been disabled by the page change, so focus moves to the one
    // that goes on.
    if (m_finish->isEnabled())
        m_finish->setFocus();
    else if (m_next->isEnabled())
        m_next->setFocus();
}

// Empty text stands for both no selection and the blank journal in row 0, so a caller cannot tell
// the two apart.
QString TWizardForm::TemplateChoice() const
{
    const QList<QListWidgetItem *> sel = m_templates->selectedItems();
    if (sel.isEmpty() || m_templates->row(sel.first()) == 0)
        return QString();
    return sel.first()->text();
}

TWizardResult TWizardForm::Result() const
{
    TWizardResult r;
    r.uz_name = JoinLinesCrLf(m_uz->toPlainText());
    r.fio_dir = m_dirFio->text();
    // simplified() turns line breaks and runs of spaces into single spaces, so this name is one
    // line, while uz_name above keeps its lines.
    r.uz_name_prep = m_uzPrep->toPlainText().simplified();
    r.templ = TemplateChoice();
    // value() still holds a number while the box is empty, so the shown text is tested first: an
    // emptied box gives empty text and a typed 0 gives "0".
    r.end_year = m_year->cleanText().isEmpty() ? QString() : QString::number(m_year->value());
    r.first_number = m_fn->cleanText().isEmpty() ? QString() : QString::number(m_fn->value());
    return r;
}

int SchoolYearEnd(const QDate &today)
{
    // The school year turns over in September: 1 September 2024 gives 2025, and 31 August 2025
    // gives 2025 too.
    return today.month() >= 9 ? today.year() + 1 : today.year();
}

namespace {
// Names of dynamic properties kept on the prepositional edit. One that was never set reads as
// false, so a new field starts out following the full name.
const char ByHand[] = "byHand";
const char Proposing[] = "proposing";

void propose(QPlainTextEdit *edit, QPlainTextEdit *accusative)
{
    // setPlainText() emits textChanged before it returns, so the flag is already up when the
    // handler runs and the proposal is not taken for typing by hand.
    edit->setProperty(Proposing, true);
    edit->setPlainText(ProposePrepositionalSchoolName(accusative->toPlainText()));
    edit->setProperty(Proposing, false);
}
} // namespace

QPlainTextEdit *MakePrepositionalSchoolEdit(QPlainTextEdit *accusative, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(QStringLiteral("UzPrepMemo"));
    edit->setTabChangesFocus(true);
    edit->setMaximumHeight(70);
    edit->setToolTip(QStringLiteral("Для справки об обучении: «обучался в …». Предлагается по полному наименованию; "
                                    "проверьте и исправьте при необходимости."));
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] {
        // Emptying the field, or leaving only spaces, clears the mark, so the next change of the
        // full name proposes a text again.
        if (!edit->property(Proposing).toBool())
            edit->setProperty(ByHand, !edit->toPlainText().trimmed().isEmpty());
    });
    // The edit is the context object, so the connection ends with it and the lambda never runs on
    // a deleted field.
    QObject::connect(accusative, &QPlainTextEdit::textChanged, edit, [edit, accusative] {
        if (!edit->property(ByHand).toBool())
            propose(edit, accusative);
    });
    return edit;
}

// Loads a saved name. Blank text returns the field to following the full name and proposes at
// once; any other text is marked as set by hand, so later changes of the full name leave it alone.
void SetPrepositionalSchoolName(QPlainTextEdit *edit, QPlainTextEdit *accusative, const QString &stored)
{
    if (stored.trimmed().isEmpty()) {
        edit->setProperty(ByHand, false);
        propose(edit, accusative);
    } else {
        edit->setProperty(Proposing, true);
        edit->setPlainText(stored);
        edit->setProperty(Proposing, false);
        // Set explicitly, because the handler skipped its own marking while Proposing was up.
        edit->setProperty(ByHand, true);
    }
}
