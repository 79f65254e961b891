#pragma once

#include "common/ActionMap.h"
#include "common/SharedTypes.h"
#include "persistence/Student.h"

#include <QDialog>
#include <QHash>
#include <QPair>
#include <functional>

class IPrompt;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTextBrowser;
class QToolButton;
class TLumoControlAdapter;
class TLumoMemoAdapter;
class TLumoStringGridAdapter;

// Shows a modal window and gives its result; tests answer it without an event loop.
using TModalRunner = std::function<int(QDialog &)>;

// The graduate card: the one modal window in which a graduate is edited, and, in template
// mode, a discipline template. It owns the current graduate; every field is bound to it, so
// the record follows each keystroke. The card never stores anything: its callers do on OK.
class TStudentsForm : public QDialog
{
    Q_OBJECT

public:
    enum { GraduateMode = 1, TemplateMode = 2 };

    explicit TStudentsForm(IPrompt &prompt, QWidget *parent = nullptr);
    ~TStudentsForm() override;

    TStudent &CurrentStudent() { return m_current; }

    // What "Из шаблона" applies and what "По умолчанию" restores; none of them owned.
    void SetTemplateSource(const TStudent *journalTemplate, const TLumoMarksList *vocabulary,
                           std::function<TTemplateParts()> parts);

    void SetMode(int mode, int journalKind);
    int Mode() const { return m_mode; }
    // Empties the graduate fields (and through the bindings the record's), cuts the
    // discipline grid back to one row; the sex stays.
    void ClearControls();
    // Shows the current graduate in every control.
    void RefreshAll();
    void LoadLegacyMarks(const TSettings &settings);
    void LoadLegacySettings(const TSettings &settings);
    // Shown read-only in template mode, so the user sees which template is open.
    void SetTemplateName(const QString &name);

    // Help texts of a page: graduate mode first, template mode second.
    QPair<QString, QString> PageHint(const QWidget *page) const { return m_hints.value(page); }
    QString HelpText() const;
    TLumoStringGridAdapter *ActiveGridAdapter() const { return m_active; }
    TLumoStringGridAdapter *DiscAdapter() const { return m_discAdapter; }
    TLumoStringGridAdapter *MarksAdapter() const { return m_marksAdapter; }
    QAction *Action(const QString &name) const { return FindAction(m_actions, name); }
    // Window titles are built from the name field's text.
    QLineEdit *edtFIO() const { return m_edtFIO; }
    // The dative name follows the full name until it is edited by hand.
    bool DativeFollowsName() const { return m_datFollows; }
    // Whether the current graduate differs from what the window showed when it opened.
    bool HasUnsavedEdits() const;

public slots:
    void AddItemExecute();
    void DeleteItemExecute();
    void UpItemExecute();
    void DownItemExecute();
    void Button8Click();
    void Button10Click();
    // Declines the full name into the dative field again; it follows the name from then on.
    void DatFIOButtonClick();
    // Esc and the window's close box ask before edits are thrown away; "Отмена" does not.
    void reject() override;
    // Ins and Del add and delete rows, except while a cell editor of the active grid is open:
    // then they belong to the editor.
    void UpdateRowShortcuts();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    QWidget *createStudentTab();
    QWidget *createDiscTab();
    QWidget *createDopSvTab();
    QWidget *createMarkTab();
    QAction *addAction(const QString &name, const QString &caption, const QKeySequence &shortcut);
    void buildHints();
    void pageShown(int index);
    void showHelpText();
    void edtFIOChange(const QString &text);
    // Puts the declined full name into the dative field while it follows the name; with
    // report, a failure to read the rules is shown.
    void declineName(bool report);
    QString stateText() const;
    void setRowShortcuts(bool cellEditing);
    void moveRow(int delta);
    TLumoObjectList *listOf(const TLumoStringGridAdapter *adapter);

    IPrompt &m_prompt;
    TStudent m_current;
    int m_mode = GraduateMode;
    bool m_clearing = false;
    bool m_refreshing = false;
    bool m_datFollows = true;
    QString m_shownState;

    const TStudent *m_journalTemplate = nullptr;
    const TLumoMarksList *m_vocabulary = nullptr;
    std::function<TTemplateParts()> m_parts;

    TLumoStringGridAdapter *m_discAdapter = nullptr;
    TLumoStringGridAdapter *m_marksAdapter = nullptr;
    TLumoMemoAdapter *m_notesAdapter = nullptr;
    TLumoControlAdapter *m_fieldAdapter = nullptr;
    TLumoStringGridAdapter *m_active = nullptr;

    TActionMap m_actions;
    QHash<const QWidget *, QPair<QString, QString>> m_hints;

    QWidget *m_panel6 = nullptr;
    QLineEdit *m_templNameEdit = nullptr;
    QTabWidget *m_allTab = nullptr;
    QWidget *m_studentTab = nullptr;
    QWidget *m_discTab = nullptr;
    QWidget *m_dopSvTab = nullptr;
    QWidget *m_markTab = nullptr;
    QLineEdit *m_edtFIO = nullptr;
    QLineEdit *m_edtDatFIO = nullptr;
    QToolButton *m_datButton = nullptr;
    QComboBox *m_edtSex = nullptr;
    QLineEdit *m_edtYear = nullptr;
    QTableWidget *m_discGrid = nullptr;
    QTableWidget *m_markGrid = nullptr;
    QPlainTextEdit *m_dopSvMemo = nullptr;
    QTextBrowser *m_staticText = nullptr;
    QPushButton *m_button8 = nullptr;
};
