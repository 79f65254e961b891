#include "journal/FilePropUnit.h"

#include "common/DialogButtons.h"
#include "journal/WizardUnit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>

TFilePropForm::TFilePropForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FilePropForm"));
    setWindowTitle(QStringLiteral("Свойства журнала"));
    auto *layout = new QVBoxLayout(this);

    auto *templLabel = new QLabel(QStringLiteral("Шаблон:"), this);
    m_templates = new QComboBox(this);
    m_templates->setObjectName(QStringLiteral("ComboBox1"));
    m_templates->setEditable(false);
    templLabel->setBuddy(m_templates);
    layout->addWidget(templLabel);
    layout->addWidget(m_templates);

    auto *dirLabel = new QLabel(QStringLiteral("ФИО Директора:"), this);
    m_dir = new QLineEdit(this);
    m_dir->setObjectName(QStringLiteral("Edit1"));
    dirLabel->setBuddy(m_dir);
    layout->addWidget(dirLabel);
    layout->addWidget(m_dir);

    auto *uzLabel = new QLabel(QStringLiteral("Полное наименование учебного заведения в винительном падеже: "), this);
    m_uz = new QPlainTextEdit(this);
    m_uz->setObjectName(QStringLiteral("UzMemo"));
    m_uz->setTabChangesFocus(true);
    m_uz->setMaximumHeight(110);
    uzLabel->setBuddy(m_uz);
    layout->addWidget(uzLabel);
    layout->addWidget(m_uz, 1);

    auto *prepLabel = new QLabel(QStringLiteral("Название школы (в предложном падеже):"), this);
    m_uzPrep = MakePrepositionalSchoolEdit(m_uz, this);
    prepLabel->setBuddy(m_uzPrep);
    layout->addWidget(prepLabel);
    layout->addWidget(m_uzPrep);

    auto *yearLabel = new QLabel(QStringLiteral("Год окончания:"), this);
    m_year = new QSpinBox(this);
    m_year->setObjectName(QStringLiteral("SpinEdit1"));
    m_year->setRange(0, 9999);
    m_year->setMinimumWidth(110);
    // The year every new card of the journal starts with.
    m_year->setToolTip(QStringLiteral("Год окончания, который получает каждая новая карточка выпускника"));
    yearLabel->setBuddy(m_year);
    auto *yearRow = new QHBoxLayout;
    yearRow->addWidget(yearLabel);
    yearRow->addWidget(m_year);
    yearRow->addStretch();
    layout->addLayout(yearRow);

    auto *numbers = new QHBoxLayout;
    auto *firstLabel = new QLabel(QStringLiteral("Начальный номер строки книги учёта выданных документов: "), this);
    m_first = new QSpinBox(this);
    m_first->setObjectName(QStringLiteral("SpinEdit2"));
    m_first->setRange(INT_MIN, INT_MAX);
    m_first->setValue(1);
    m_first->setMinimumWidth(110);
    firstLabel->setBuddy(m_first);
    numbers->addWidget(firstLabel);
    numbers->addWidget(m_first);
    numbers->addStretch();
    layout->addLayout(numbers);

    layout->addWidget(OkCancelButtons(this));
    resize(540, 400);
}

namespace {
// Text that is not a number shows as 0; the value is written back only when it was a number.
void setNumber(QSpinBox *box, const QString &text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    box->setValue(ok ? v : fallback);
    box->setProperty("original", text);
    box->setProperty("wasNumber", ok);
}

QString numberText(const QSpinBox *box)
{
    const QString original = box->property("original").toString();
    if (!box->property("wasNumber").toBool() && box->value() == 0)
        return original;
    return QString::number(box->value());
}
} // namespace

void TFilePropForm::Prepare(const QStringList &templateNames, const TSettings &properties)
{
    m_templates->clear();
    m_templates->addItems(templateNames);
    m_templates->setCurrentIndex(-1);
    const QString templ = properties.Value(QStringLiteral("templ"));
    m_storedTemplate = templ;
    for (int i = 0; i < templateNames.size(); ++i)
        if (templateNames.at(i).compare(templ, Qt::CaseInsensitive) == 0) {
            m_templates->setCurrentIndex(i);
            break;
        }
    QString uz = properties.Value(QStringLiteral("uz_name"));
    uz.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_uz->setPlainText(uz);
    SetPrepositionalSchoolName(m_uzPrep, m_uz, properties.Value(QStringLiteral("uz_name_prep")));
    setNumber(m_year, properties.Value(QStringLiteral("end_year")), 0);
    setNumber(m_first, properties.Value(QStringLiteral("first_number")), 0);
    m_dir->setText(properties.Value(QStringLiteral("fio_dir")));
    if (parentWidget() && parentWidget()->isVisible())
        move(parentWidget()->geometry().center() - rect().center());
}

void TFilePropForm::Store(TSettings &properties) const
{
    properties.SetValue(QStringLiteral("uz_name"), JoinLinesCrLf(m_uz->toPlainText()));
    properties.SetValue(QStringLiteral("fio_dir"), m_dir->text());
    properties.SetValue(QStringLiteral("uz_name_prep"), m_uzPrep->toPlainText().simplified());
    properties.SetValue(QStringLiteral("templ"), m_templates->currentIndex() >= 0 ? m_templates->currentText() : m_storedTemplate);
    properties.SetValue(QStringLiteral("end_year"), numberText(m_year));
    properties.SetValue(QStringLiteral("first_number"), numberText(m_first));
}
