#include "shell/StartChooser.h"

#include "common/DialogButtons.h"
#include "common/Icons.h"

#include <QListWidget>
#include <QVBoxLayout>

TStartForm::TStartForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StartForm"));
    setWindowTitle(QStringLiteral("Острел"));
    auto *layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListBox1"));
    m_list->setIconSize(QSize(32, 32));
    m_list->setSpacing(4);
    m_list->addItem(new QListWidgetItem(CommandIcon(QStringLiteral("FileNew")), QStringLiteral("Создать новый журнал")));
    m_list->addItem(new QListWidgetItem(CommandIcon(QStringLiteral("FileOpen")),
                                        QStringLiteral("Открыть существующий журнал")));
    QFont f = m_list->font();
    f.setPointSizeF(f.pointSizeF() * 1.15);
    m_list->setFont(f);
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(OkCancelButtons(this));
    resize(360, 190);
    // Enter or "ОК" acts on the first choice straight away.
    m_list->setCurrentRow(0);
    m_list->setFocus();
}

TStartForm::Choice TStartForm::SelectedChoice() const
{
    const QList<QListWidgetItem *> sel = m_list->selectedItems();
    if (sel.isEmpty())
        return None;
    return m_list->row(sel.first()) == 0 ? CreateNew : OpenExisting;
}
