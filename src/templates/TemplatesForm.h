#pragma once

#include "common/ActionMap.h"

#include <QDialog>
#include <functional>

class IPrompt;
class QAction;
class QListWidget;
class QListWidgetItem;
class TLumoMarksList;
class TSettings;
class TStudent;

// What the template list needs of its owner: the settings that name the folder, the marks a new
// template starts with, the card that edits a template, and the way commands run and report.
class ITemplatesHost
{
public:
    virtual ~ITemplatesHost() = default;
    virtual IPrompt &Prompt() = 0;
    virtual void RunCommand(const std::function<void()> &command) = 0;
    virtual TSettings &AppSettings() = 0;
    virtual const TLumoMarksList &MarksVocabulary() const = 0;
    // The record the card shows; a template is loaded into it before EditTemplate.
    virtual TStudent &CardRecord() = 0;
    // Shows the card record as the template of that caption; true when the user accepted it.
    virtual bool EditTemplate(const QString &caption) = 0;
};

// "Список шаблонов": the discipline templates of the template folder, listed by name, with
// create, edit (in the card's template mode), copy, rename and delete. Templates are only
// files: every showing and every operation lists the folder anew.
class TTemplatesForm : public QDialog
{
    Q_OBJECT

public:
    explicit TTemplatesForm(ITemplatesHost &host, QWidget *parent = nullptr);

    QListWidget *List() const { return m_list; }
    QAction *Action(const QString &name) const { return FindAction(m_actions, name); }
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

    ITemplatesHost &m_host;
    QListWidget *m_list = nullptr;
    TActionMap m_actions;
};
