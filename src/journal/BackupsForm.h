#pragma once

#include "journal/Backups.h"

#include <QDialog>

class IPrompt;
class TJournal;
class QTreeWidget;
class QPushButton;

// «Файл → Резервные копии…»: the open journal's backups with date, size and graduates; the
// chosen one is restored as a journal file of its own, and opened when the user wishes.
class TBackupsForm : public QDialog
{
    Q_OBJECT

public:
    TBackupsForm(TJournal &journal, IPrompt &prompt, QWidget *parent = nullptr);

private:
    void restoreSelected();

    TJournal &m_journal;
    IPrompt &m_prompt;
    QList<TBackup> m_backups;
    QTreeWidget *m_list;
    QPushButton *m_restore;
};
