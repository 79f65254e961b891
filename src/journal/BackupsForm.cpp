#include "journal/BackupsForm.h"

#include "common/LumoError.h"
#include "common/Prompt.h"
#include "journal/Journal.h"
#include "journal/JournalFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TBackupsForm::TBackupsForm(TJournal &journal, IPrompt &prompt, QWidget *parent)
    : QDialog(parent), m_journal(journal), m_prompt(prompt)
{
    setObjectName(QStringLiteral("BackupsForm"));
    setWindowTitle(QStringLiteral("Резервные копии"));
    const QString path = journal.CurrentPath();
    m_backups = Backups::List(journal.BackupFolder(), path);

    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(
        QStringLiteral("Копии журнала «%1», сделанные перед сохранениями, новые вверху. Хранятся последние %2 и по "
                       "одной за каждый из последних %3 дней; папка: %4")
            .arg(QFileInfo(path).fileName())
            .arg(Backups::KeepLatest)
            .arg(Backups::KeepDays)
            .arg(QDir::toNativeSeparators(journal.BackupFolder())),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("BackupsList"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Дата и время"), QStringLiteral("Размер"), QStringLiteral("Выпускников")});
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    for (const TBackup &b : std::as_const(m_backups)) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setText(0, ru.toString(b.made, QStringLiteral("dd.MM.yyyy HH:mm:ss")));
        item->setText(1, ru.formattedDataSize(b.size, 1, QLocale::DataSizeTraditionalFormat));
        const qint64 n = JournalFile::GraduateCount(b.path);
        item->setText(2, n < 0 ? QStringLiteral("не читается") : QString::number(n));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (m_backups.isEmpty()) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setText(0, QStringLiteral("Копий пока нет: они появятся при сохранении журнала."));
        item->setFlags(Qt::NoItemFlags);
        m_list->setFirstColumnSpanned(0, QModelIndex(), true);
    }
    m_list->resizeColumnToContents(0);
    m_list->resizeColumnToContents(1);
    layout->addWidget(m_list, 1);

    auto *buttons = new QHBoxLayout;
    m_restore = new QPushButton(QStringLiteral("&Восстановить в файл..."), this);
    m_restore->setToolTip(QStringLiteral("Записать выбранную копию в новый файл журнала"));
    m_restore->setEnabled(!m_backups.isEmpty());
    m_restore->setDefault(true);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    buttons->addStretch();
    buttons->addWidget(m_restore);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(m_restore, &QPushButton::clicked, this, &TBackupsForm::restoreSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TBackupsForm::restoreSelected);
    if (!m_backups.isEmpty())
        m_list->setCurrentItem(m_list->topLevelItem(0));
    resize(560, 360);
}

void TBackupsForm::restoreSelected()
{
    const int row = m_list->currentIndex().row();
    if (row < 0 || row >= m_backups.size())
        return;
    const TBackup &b = m_backups.at(row);
    const QString current = m_journal.CurrentPath();
    const QFileInfo journal(current);
    const QString initial = journal.absoluteDir().filePath(
        journal.completeBaseName() + QStringLiteral(" от ") + b.made.toString(QStringLiteral("dd.MM.yyyy HH-mm")) + QStringLiteral(".db3"));
    QString target = m_prompt.SaveFile(initial, QStringLiteral("Файл журналов (*.db3)"), journal.absolutePath());
    if (target.isEmpty())
        return;
    target = TJournal::WithJournalExtension(target);
    const bool overCurrent = QFileInfo(target) == journal;
    if (overCurrent
        && m_prompt.Question(QStringLiteral("Заменить открытый журнал %1 этой копией? Изменения, сделанные после неё, "
                                            "пропадут из файла (копия нынешнего файла останется в резервных копиях).")
                                 .arg(QDir::toNativeSeparators(target)),
                             QStringLiteral("Восстановление"), false)
               != IPrompt::Yes)
        return;
    if (!overCurrent && QFileInfo::exists(target)
        && m_prompt.Question(QStringLiteral("Файл %1 уже существует.\nЗаменить?").arg(QDir::toNativeSeparators(target)),
                             QStringLiteral("Подтвердите сохранение"), false)
               != IPrompt::Yes)
        return;
    try {
        if (QFileInfo::exists(target))
            Backups::Make(m_journal.BackupFolder(), target); // what is replaced is kept too
        Backups::Restore(b.path, target);
    } catch (const ELumoError &e) {
        m_prompt.Error(e.message());
        return;
    }
    accept();
    if (m_prompt.Question(QStringLiteral("Копия записана в файл %1.\nОткрыть этот журнал?").arg(QDir::toNativeSeparators(target)),
                          QStringLiteral("Восстановление"), false)
        != IPrompt::Yes)
        return;
    if (m_journal.IsOpen() && !m_journal.SavePrompt(true))
        return;
    try {
        m_journal.OpenDatabase(target);
    } catch (const ELumoError &e) {
        m_prompt.Error(e.message());
    }
}
