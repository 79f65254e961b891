#pragma once

#include "card/GraduateHost.h"
#include "card/studentunit.h"
#include "persistence/GraduateStore.h"
#include "persistence/Student.h"
#include "templates/TemplatesForm.h"

#include <QObject>

// The graduate commands of the main window: add, edit, delete, apply the journal's template to
// chosen graduates, the template list, and loading the journal's template after each opening.
// It owns nothing but its two windows, which are children of the host window; the template
// list, built when first shown, edits a template in the same card.
class TGraduateCommands : public QObject, private ITemplatesHost
{
    Q_OBJECT

public:
    explicit TGraduateCommands(IGraduateHost &host);

    TStudentsForm *Card() const { return m_card; }
    TTemplatesForm *TemplatesForm();
    void SetModalRunner(TModalRunner runner);

    // Parts of the journal's template new graduates receive: AutoLoadStudent, AutoDisc,
    // AutoPrim, each exactly "1" to be on.
    TTemplateParts TemplatePartsFromSettings() const;
    // Loads the template the journal names (property templ) into the journal template record.
    // Nothing happens when it names none; a missing file is an error.
    void LoadJournalTemplate();

public slots:
    // Each runs as a command: an error ends it with the general error message.
    void StudentCreateExecute();
    void StudentEditExecute();
    void StudentDeleteExecute();
    void Action29Execute();
    void SpecEditExecute();
    // "Заполнить дательный падеж": the ticked graduates, else all, whose dative name is empty.
    void FillDativeExecute();

private:
    TGraduateStore store() const;

    // ITemplatesHost
    IPrompt &Prompt() override { return m_host.Prompt(); }
    void RunCommand(const std::function<void()> &command) override { m_host.RunCommand(command); }
    TSettings &AppSettings() override { return m_host.AppSettings(); }
    const TLumoMarksList &MarksVocabulary() const override { return m_host.MarksVocabulary(); }
    TStudent &CardRecord() override { return m_card->CurrentStudent(); }
    bool EditTemplate(const QString &caption) override;

    IGraduateHost &m_host;
    TStudentsForm *m_card;
    TTemplatesForm *m_templates = nullptr;
    TModalRunner m_runModal;
};

// Creates the card as a child of the host window and connects
// StudentCreate, StudentEdit, StudentDelete, Action29, SpecEdit, FillDative and the journal
// opening.
TGraduateCommands *InstallGraduateCommands(IGraduateHost &host);
