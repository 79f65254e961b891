#include "shell/RecoveryForm.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TRecoveryForm::TRecoveryForm(const QList<TLeftoverCopy> &copies, QWidget *parent) : QDialog(parent), m_copies(copies)
{
    setObjectName(QStringLiteral("RecoveryForm"));
    setWindowTitle(QStringLiteral("Несохранённая работа"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("Программа была закрыта, не сохранив работу с журналами. Выберите копию и "
                                            "нажмите «Восстановить» (журнал откроется с этой работой; файл журнала "
                                            "изменится, только когда вы его сохраните) или «Удалить»."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("CopiesList"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Журнал"), QStringLiteral("Последнее изменение"), QStringLiteral("Размер"),
                             QStringLiteral("Выпускников"), QStringLiteral("Примечание")});
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    for (const TLeftoverCopy &c : m_copies) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setText(0, c.journalPath.isEmpty() ? QStringLiteral("Новый журнал") : QFileInfo(c.journalPath).fileName());
        item->setToolTip(0, QDir::toNativeSeparators(c.journalPath));
        item->setText(1, ru.toString(c.lastChange, QStringLiteral("dd.MM.yyyy HH:mm")));
        item->setText(2, ru.formattedDataSize(c.size, 1, QLocale::DataSizeTraditionalFormat));
        item->setText(3, c.graduates < 0 ? QStringLiteral("не читается") : QString::number(c.graduates));
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(4, Recovery::NoteText(c));
        if (c.DeleteByDefault())
            item->setForeground(4, QColor(0xa0, 0x30, 0x00));
    }
    for (int i = 0; i < 4; ++i)
        m_list->resizeColumnToContents(i);
    layout->addWidget(m_list, 1);

    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    layout->addWidget(m_note);

    auto *buttons = new QHBoxLayout;
    m_restore = new QPushButton(QStringLiteral("&Восстановить"), this);
    m_delete = new QPushButton(QStringLiteral("&Удалить"), this);
    auto *later = new QPushButton(QStringLiteral("&Позже"), this);
    later->setToolTip(QStringLiteral("Оставить все копии до следующего запуска"));
    buttons->addStretch();
    buttons->addWidget(m_restore);
    buttons->addWidget(m_delete);
    buttons->addWidget(later);
    layout->addLayout(buttons);
    connect(m_restore, &QPushButton::clicked, this, [this] { choose(TRecoveryChoice::Restore); });
    connect(m_delete, &QPushButton::clicked, this, [this] { choose(TRecoveryChoice::Delete); });
    connect(later, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &TRecoveryForm::selectionChanged);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] {
        const int row = m_list->currentIndex().row();
        choose(row >= 0 && m_copies[row].DeleteByDefault() ? TRecoveryChoice::Delete : TRecoveryChoice::Restore);
    });

    resize(820, 320);
    m_list->setCurrentItem(m_list->topLevelItem(0));
    m_list->setFocus();
    selectionChanged();
}

void TRecoveryForm::selectionChanged()
{
    const int row = m_list->currentIndex().row();
    const bool any = row >= 0 && row < m_copies.size();
    m_restore->setEnabled(any);
    m_delete->setEnabled(any);
    if (!any)
        return;
    // Enter does what is safe: an older or superfluous copy is deleted, not brought back.
    const bool deleteFirst = m_copies[row].DeleteByDefault();
    m_restore->setDefault(!deleteFirst);
    m_delete->setDefault(deleteFirst);
    m_restore->setAutoDefault(!deleteFirst);
    m_delete->setAutoDefault(deleteFirst);
    const QString note = Recovery::NoteText(m_copies[row]);
    m_note->setText(note.isEmpty() ? QString() : QStringLiteral("Выбранная копия: ") + note + QLatin1Char('.'));
}

void TRecoveryForm::choose(TRecoveryChoice::Action action)
{
    m_choice.action = action;
    m_choice.index = m_list->currentIndex().row();
    accept();
}

TRecoveryWindow TRecoveryForm::Window(QWidget *parent)
{
    return [parent](const QList<TLeftoverCopy> &copies) {
        TRecoveryForm form(copies, parent);
        form.exec();
        return form.Choice();
    };
}
