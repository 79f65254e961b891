#pragma once

#include <QList>
#include <QString>
#include <functional>

class IPrompt;
class QAction;
class QMenu;
class QObject;
class QWidget;
class TJournal;
class TLumoMarksList;
class TSettings;
class TStudent;

// What the commands of the card, printing, exchange and parameters need of the main window,
// which implements it; they never see the window itself.
class IGraduateHost
{
public:
    virtual ~IGraduateHost() = default;

    // The parent of the card and the template list.
    virtual QWidget *HostWindow() = 0;
    virtual QAction *Action(const QString &name) const = 0;
    // handler runs after each opening of a journal, as long as context lives.
    virtual void WhenJournalOpened(QObject *context, std::function<void()> handler) = 0;

    virtual IPrompt &Prompt() = 0;
    virtual TSettings &AppSettings() = 0;
    virtual TSettings &JournalProperties() = 0;
    virtual TJournal &Journal() = 0;
    virtual TStudent &JournalTemplate() = 0;
    virtual const TLumoMarksList &MarksVocabulary() const = 0;

    // List row n (from 1) shows record n of the journal's list query.
    virtual int SelectedRow() const = 0;
    virtual QList<int> CheckedRows() const = 0;
    // Queries the list again; the selection and ticks stay with their graduates.
    virtual void LoadList() = 0;
    // Selects the row of the graduate of that key and scrolls it into view; none, nothing.
    virtual void SelectGraduate(int id) = 0;
    virtual void RunCommand(const std::function<void()> &command) = 0;

    // The "Экспорт" menu, for the options of the exports.
    virtual QMenu *ExportMenu() const = 0;
    // The application settings' file; empty when they are not kept in one.
    virtual QString IniPath() const = 0;
    // The open journal's kind has no use for the kind-specific switches.
    virtual bool HideKindOptions() const = 0;
};
