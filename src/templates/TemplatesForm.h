#pragma once

#include "card/studentunit.h"

#include <QDialog>
#include <QHash>

class QAction;
class QListWidget;
class QListWidgetItem;
class TMainForm;

// "Список шаблонов": the discipline templates of the template folder, listed by name, with
// create, edit (in the card's template mode), copy, rename and delete. Templates are only
// files: every showing and every operation lists the folder anew.
class TTemplatesForm : public QDialog
{
    Q_OBJECT

public:
    TTemplatesForm(TMainForm &form, TStudentsForm &card, QWidget *parent = nullptr);

    void SetModalRunner(TModalRunner runner) { m_runModal = std::move(runner); }
    QListWidget *List() const { return m_list; }
    QAction *Action(const QString &name) const { return m_actions.value(name); }
    QString Folder() const;
    // Selects the item of that caption; false when there is none.
    bool SelectTemplate(const QString &caption);

    // Lists the folder; an unreadable folder is an error.
    void FormShow();
    // The end of an in-place edit of a caption: true when the item may take the new caption.
    bool lvTemplatesEdited(QListWidgetItem *item, const QString &newCaption);

public slots:
    void CreateTmplExecute();
    void EditTmplExecute();
    void CopyTmplExecute();
    void DeleteTmplExecute();
    void actRenameExecute();
    void Action1Execute();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QAction *addAction(const QString &name, const QString &caption);
    QString selectedCaption() const;
    void run(const std::function<void()> &command);
    void updateActions();

    TMainForm &m_form;
    TStudentsForm &m_card;
    TModalRunner m_runModal;
    QListWidget *m_list = nullptr;
    QHash<QString, QAction *> m_actions;
};
