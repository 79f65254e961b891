#pragma once

#include "card/GraduateHost.h"
#include "common/ActionMap.h"
#include "common/SharedTypes.h"
#include "journal/Journal.h"
#include "persistence/Student.h"
#include "shell/QtPrompt.h"

#include <QHash>
#include <QMainWindow>
#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QTextBrowser;
class QToolBar;
class QModelIndex;
class QTreeView;
class TGraduateListModel;
class QLabel;
class TWizardForm;
class TFilePropForm;

// The main window: the graduate list of the open journal, the menus, the tool bar and the rules
// that enable and show commands.
class TMainForm : public QMainWindow, public IJournalHost, public IGraduateHost
{
    Q_OBJECT

public:
    explicit TMainForm(IPrompt *prompt = nullptr, QWidget *parent = nullptr);
    ~TMainForm() override;

    // The second creation step: application settings, template folder, hint text, marks.
    void _FormCreate(const QString &iniPath);
    TSettings &AppSettings() override { return m_appSettings; }
    TSettings &JournalProperties() override { return m_properties; }
    TJournal &Journal() override { return m_journal; }
    IPrompt &Prompt() override { return *m_prompt; }
    QString IniPath() const override { return m_iniPath; }
    // The journal's discipline template: new graduates start from it, its marks word the codes.
    TStudent &JournalTemplate() override { return m_journalTemplate; }
    // The built-in marks vocabulary, built once at start-up.
    const TLumoMarksList &MarksVocabulary() const override { return m_marksVocabulary; }

    QTreeView *ListView() const { return m_list; }
    QAction *Action(const QString &name) const override { return FindAction(m_actions, name); }
    QMenu *ExportMenu() const override { return m_exportMenu; }
    QMenu *ImportMenu() const { return m_importMenu; }
    QMenu *StudentMenu() const { return m_studentMenu; }
    QString HintText() const;
    bool HideKindOptions() const override { return m_hideKindOptions; }

    // Queries the journal's list again and fills the window's list from it.
    void LoadList() override;
    void SelectGraduate(int id) override;
    // Fills the window's list from the list query as it stands; row i shows record i.
    void FillList();
    QLineEdit *SearchEdit() const { return m_search; }
    // List rows that are ticked, in list order (1-based record numbers).
    QList<int> CheckedRows() const override;
    // 1-based row number of the selected row, 0 when none.
    int SelectedRow() const override;
    // "Отметить всех" and "Снять все отметки".
    void SetAllChecked(bool checked);
    // Space in the list.
    void ToggleSelectedTick();

    // The journal named on the command line; a failure is reported like the open command's.
    bool OpenFromCommandLine(const QString &path);
    // The start chooser, shown when no journal is open after start-up.
    void RunStartChooser();

    void ApplyActionVisibility();
    // Runs a command; an error ends it with the application's general error message.
    void RunCommand(const std::function<void()> &command) override;

    // IJournalHost
    void JournalOpened() override;
    void JournalClosed() override;
    void SetCaption(const QString &caption) override { setWindowTitle(caption); }
    bool RunWizard(TWizardResult &result) override;

    // IGraduateHost
    QWidget *HostWindow() override { return this; }
    void WhenJournalOpened(QObject *context, std::function<void()> handler) override;

signals:
    // A journal was opened and listed; its properties are read.
    void JournalOpenedSignal();
    void JournalClosedSignal();

public slots:
    void FileNewExecute();
    void FileOpenExecute();
    void FileSaveExecute();
    void FileSaveAsExecute();
    void FileBackupsExecute();
    void FileCloseExecute();
    void FileExitExecute();
    void FilePropertiesExecute();
    void HelpExecute();
    void AboutActionExecute();
    void ListView1ColumnClick(int column);
    void ListView1DblClick(const QModelIndex &index);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *addAction(const QString &name, const QString &caption, const QString &category,
                       const QKeySequence &shortcut = QKeySequence(), int tag = 0);
    void createActions();
    // Shows the list rows whose name holds the search text.
    void applySearch();
    // Makes a row (from 0) the selected one and shows it; nothing for a row not listed.
    void selectRow(int row);
    void createMenus();
    void createToolBar();
    void createListPopup();
    void addBlankItems(QMenu *menu);
    void setJournalCommandsEnabled(bool enabled);

    std::unique_ptr<TQtPrompt> m_ownPrompt;
    IPrompt *m_prompt;
    TSettings m_appSettings;
    TSettings m_properties;
    TJournal m_journal;
    TStudent m_journalTemplate;
    TLumoMarksList m_marksVocabulary;
    QString m_iniPath;
    bool m_hideKindOptions = false;

    QHash<QString, QAction *> m_actions;
    QTreeView *m_list = nullptr;
    TGraduateListModel *m_model = nullptr;
    QLineEdit *m_search = nullptr; // filters the list by any part of the name
    QTextBrowser *m_hint = nullptr;
    QLabel *m_statusPanel = nullptr;
    QMenu *m_exportMenu = nullptr;
    QMenu *m_importMenu = nullptr;
    QMenu *m_studentMenu = nullptr;
    QMenu *m_popup = nullptr;
    TWizardForm *m_wizard = nullptr;        // both built on first use
    TFilePropForm *m_fileProp = nullptr;
};
