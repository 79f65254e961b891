/*
 * Drives the main window, the journal wizard, the start chooser and the properties dialog through
 * their widgets and commands, and checks what they show and store. FakePrompt takes the place of
 * the question and error boxes: a test queues answers before the step that asks and reads the
 * recorded questions and errors afterwards. Tests that need a journal build a small file of three
 * graduates, give the form a temporary folder and then open the file. The last test covers the
 * listing of template names.
 */
#include "../common/FakePrompt.h"
#include "../common/JournalFiles.h"

#include "card/GraduateCommands.h"
#include "common/AppPaths.h"
#include "common/LumoError.h"
#include "journal/FilePropUnit.h"
#include "journal/WizardUnit.h"
#include "parameters/SettingsUnit.h"
#include "printing/KorrectorUnit.h"
#include "printing/PrintCommands.h"
#include "shell/mainunit.h"
#include "shell/StartChooser.h"
#include "templates/TemplateFolder.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Expected to be disabled while no journal is open and enabled once one is. Action1 is kept out
// because it differs: it is enabled in a fresh window and disabled after a journal is closed.
const QStringList journalCommands = {"FileSave", "FileSaveAs", "FileClose", "FileProperties", "StudentCreate",
                                     "StudentEdit", "StudentDelete", "Action29", "Action27", "attestat",
                                     "attestat_obr", "attestat_pril", "students_list", "Action22", "KorrectorAction"};
// Checked in the fresh window, before any journal has been opened.
const QStringList alwaysEnabled = {"FileNew", "FileOpen", "FileExit", "Settings", "SpecEdit", "Help", "AboutAction"};

// A cell of the window's list as the view shows it, and a tick as a click on its box sets it.
QString text(const QTreeView *list, int row, int column) { return list->model()->index(row, column).data().toString(); }
// Sets the check state through the model, so the current row of the view stays where it was and
// ticks can be tested apart from the selection.
void tick(QTreeView *list, int row) { list->model()->setData(list->model()->index(row, 0), Qt::Checked, Qt::CheckStateRole); }

} // namespace

// The tests share m_dir, which holds the journals, the ini files and the Templates folder, while
// each test builds its own windows. A test that needs an ini file with known content uses a file
// name of its own.
class TestMainForm : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // Rebuilds the same three graduates on each call, so changes made by an earlier test do not
    // leak in. The insertion order Вяткин, Андреев, Борисова differs from the order by name and by
    // birth date (Андреев, Борисова, Вяткин), which lets the sorting tests tell them apart.
    QString demo()
    {
        const QString path = m_dir.filePath("demo.db3");
        QFile::remove(path);
        MakeJournalFile(path, {"insert into students (FIO, birth_date, diplom_sn, vid_date) values ('Вяткин Иван', '2005-03-07', '2', '2026-06-30')",
                           "insert into students (FIO, birth_date, diplom_sn, vid_date) values ('Андреев Олег', NULL, '1', '2026-06-20')",
                           "insert into students (FIO, birth_date, diplom_sn, vid_date) values ('Борисова Анна', '2004-12-31', '3', '2026-06-10')"});
        return path;
    }

private slots:
    // Qt Test runs this before the other tests. The application folder and the environment
    // variable hold for the whole process, so they must be set before the first form reads them;
    // both point to m_dir.
    void initTestCase()
    {
        AppPaths::SetApplicationFolder(m_dir.path());
        QDir(m_dir.path()).mkpath("Templates");
        // Opening the file for writing is enough to create it; an empty template will do, as these
        // tests use its name and not its content.
        QFile t(m_dir.filePath("Templates/Физмат.dtmpl"));
        QVERIFY(t.open(QIODevice::WriteOnly));
        qputenv("OSTREL_USER_DATA_PATH", m_dir.path().toUtf8());
    }

    // Takes one window through three states: fresh, with a journal open, and closed again. The
    // third is not the same as the first, since Action1 ends disabled and HideKindOptions stays
    // true.
    void commandStatesInBothWindowStates()
    {
        // Declared before the form so that it is destroyed after it: the form is given a pointer
        // to it.
        FakePrompt prompt;
        TMainForm form(&prompt);
        form._FormCreate(m_dir.filePath("lumo.ini"));
        QCOMPARE(form.windowTitle(), QString("Острел"));
        QVERIFY(form.ListView()->isHidden());
        for (const QString &n : journalCommands)
            QVERIFY2(!form.Action(n)->isEnabled(), qPrintable(n));
        // Enabled here although no journal is open; the loop after closing expects the opposite.
        QVERIFY(form.Action("Action1")->isEnabled());
        for (const QString &n : alwaysEnabled)
            QVERIFY2(form.Action(n)->isEnabled(), qPrintable(n));
        QVERIFY(!form.ExportMenu()->menuAction()->isVisible());
        QVERIFY(!form.ImportMenu()->menuAction()->isVisible());
        QVERIFY(!form.HideKindOptions());

        // The temporary folder is set before the journal is opened, in this test and in the others
        // that open one.
        form.Journal().SetTempFolder(m_dir.path());
        form.Journal().OpenDatabase(demo());
        QCOMPARE(form.windowTitle(), QString("Острел - [demo.db3]"));
        QVERIFY(!form.ListView()->isHidden());
        for (const QString &n : journalCommands + QStringList{"Action1"})
            QVERIFY2(form.Action(n)->isEnabled(), qPrintable(n));
        QVERIFY(form.ExportMenu()->menuAction()->isVisible());
        QVERIFY(form.HideKindOptions());
        for (const char *n : {"attestat", "attestat_obr", "attestat_pril", "students_list", "Action22"})
            QVERIFY2(form.Action(n)->isVisible(), n);

        // The answer must be queued before the command runs, because a question put during the
        // closing takes it from this list.
        prompt.answers << IPrompt::No;
        form.FileCloseExecute();
        QCOMPARE(form.windowTitle(), QString("Острел"));
        QVERIFY(form.ListView()->isHidden());
        // The rows must be gone as well as the view hidden, or graduates of a closed journal would
        // stay within reach of the code that reads the list.
        QCOMPARE(form.ListView()->model()->rowCount(), 0);
        for (const QString &n : journalCommands + QStringList{"Action1"})
            QVERIFY2(!form.Action(n)->isEnabled(), qPrintable(n));
        QVERIFY(!form.ExportMenu()->menuAction()->isVisible());
        QVERIFY(form.HideKindOptions()); // stays after closing
    }

    // An empty QKeySequence in a row means that the command must have no shortcut.
    void shortcuts_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("new") << "FileNew" << "Новый..." << QKeySequence("Ctrl+N");
        QTest::newRow("open") << "FileOpen" << "Открыть журнал" << QKeySequence("Ctrl+O");
        QTest::newRow("save") << "FileSave" << "Сохранить журнал" << QKeySequence("Ctrl+S");
        QTest::newRow("save as") << "FileSaveAs" << "Сохранить журнал как..." << QKeySequence();
        QTest::newRow("close") << "FileClose" << "Закрыть журнал" << QKeySequence("Ctrl+W");
        QTest::newRow("exit") << "FileExit" << "Выход" << QKeySequence("Alt+F4");
        QTest::newRow("add") << "StudentCreate" << "Добавить" << QKeySequence(Qt::Key_Insert);
        QTest::newRow("edit") << "StudentEdit" << "Редактировать" << QKeySequence(Qt::Key_Return);
        QTest::newRow("delete") << "StudentDelete" << "Удалить" << QKeySequence("Ctrl+Del");
        QTest::newRow("about") << "AboutAction" << "О программе" << QKeySequence();
        // The standard help key is looked up for the platform the test runs on, so the row names
        // no fixed key.
        QTest::newRow("help") << "Help" << "Справка" << QKeySequence(QKeySequence::HelpContents);
    }
    // Reads a form on which _FormCreate was not called, so captions and keys must be in place once
    // the constructor has run.
    void shortcuts()
    {
        QFETCH(QString, action);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, key);
        FakePrompt prompt;
        TMainForm form(&prompt);
        QCOMPARE(form.Action(action)->text(), caption);
        QCOMPARE(form.Action(action)->shortcut(), key);
    }

    // The kind is set directly, with no journal open, and the rule is applied by hand after each
    // change. Going from kind 2 to kind 1 also shows that hidden commands come back.
    void visibilityRuleByKind()
    {
        FakePrompt prompt;
        TMainForm form(&prompt);
        form.Journal().SetKind(2); // not supported: every tagged command hidden
        form.ApplyActionVisibility();
        QVERIFY(!form.Action("attestat")->isVisible());
        QVERIFY(!form.Action("students_list")->isVisible());
        QVERIFY(form.Action("Action27")->isVisible()); // Tag 0 untouched
        form.Journal().SetKind(1);
        form.ApplyActionVisibility();
        QVERIFY(form.Action("attestat")->isVisible());
        QVERIFY(form.Action("students_list")->isVisible());
    }

    // A click on a column heading must reorder the list, the query behind it and the stored sort
    // setting together.
    void sortingByColumnClick()
    {
        FakePrompt prompt;
        TMainForm form(&prompt);
        form._FormCreate(m_dir.filePath("lumo.ini"));
        form.Journal().SetTempFolder(m_dir.path());
        form.Journal().OpenDatabase(demo());
        QTreeView *list = form.ListView();
        QCOMPARE(list->model()->rowCount(), 3);
        QCOMPARE(text(list, 0, 1), QString("Вяткин Иван"));
        QCOMPARE(text(list, 0, 2), QString("07.03.2005"));
        // A missing date must show as an empty cell.
        QCOMPARE(text(list, 1, 2), QString()); // NULL date
        // Row 1 of the model is Андреев, who is record 2 as CheckedRows counts.
        tick(list, 1);

        // Sorts by birth date. SQLite puts NULL first in ascending order, so the list becomes
        // Андреев (NULL), Борисова (2004), Вяткин (2005).
        form.ListView1ColumnClick(2);
        QCOMPARE(form.JournalProperties().Value("sort"), QString("Birth_date"));
        // The first column shows the place in the list and not the key: Андреев was inserted
        // second, yet his row reads 1.
        QCOMPARE(text(list, 0, 0), QString("1"));
        QCOMPARE(text(list, 2, 1), QString("Вяткин Иван"));
        QCOMPARE(form.CheckedRows(), QList<int>{1}); // the tick follows Андреев (no birth date: first)
        // The list invariant: row i is record i.
        TLumoZQuery &q = form.Journal().ListQuery();
        // Records count from 1 and model rows from 0, so record 1 is compared with row 0. Code
        // that takes a row number to a record relies on this match.
        for (int i = 1; i <= 3; ++i) {
            q.SetRecNo(i);
            QCOMPARE(text(list, i - 1, 1), q.FieldAsString("FIO"));
        }
        // Reads the table with a second query on the same connection, which proves that the sort
        // reached the journal and not only the properties held in memory.
        TLumoZQuery props(form.Journal().ConnectionName());
        props.SetSQL("select sort from properties");
        props.Open();
        QCOMPARE(props.FieldAsString("sort"), QString("Birth_date"));

        // A click on the first column clears the sort, and the rows return to the order they were
        // inserted in: Вяткин, then Андреев.
        form.ListView1ColumnClick(0);
        QCOMPARE(form.JournalProperties().Value("sort"), QString());
        QCOMPARE(text(list, 0, 1), QString("Вяткин Иван"));
        QCOMPARE(text(list, 1, 1), QString("Андреев Олег"));
        form.ListView1ColumnClick(1);
        QCOMPARE(text(list, 0, 1), QString("Андреев Олег"));
    }

    // CheckedRows and SelectedRow give record numbers counted from 1, so SelectedRow can use 0 for
    // no selection.
    void checkedAndSelectedRows()
    {
        FakePrompt prompt;
        TMainForm form(&prompt);
        form.Journal().SetTempFolder(m_dir.path());
        form.Journal().OpenDatabase(demo());
        QTreeView *list = form.ListView();
        QCOMPARE(form.SelectedRow(), 0);
        // Ticked from the bottom up on purpose: the result must be in list order, 1 and 3,
        // whatever the order of the clicks.
        tick(list, 2);
        tick(list, 0);
        // Moves the current row only; model row 1 becomes record 2 and the ticks on 1 and 3 stay.
        list->setCurrentIndex(list->model()->index(1, 0));
        QCOMPARE(form.CheckedRows(), (QList<int>{1, 3}));
        QCOMPARE(form.SelectedRow(), 2);

        // Another journal opened over this one starts with nothing ticked, selected or filtered,
        // though its graduates carry the same keys: ticks of one class must not print another.
        form.SearchEdit()->setText("Анна");
        const QString other = m_dir.filePath("other.db3");
        // QFile::copy does not overwrite an existing file, so the target has to be out of the way
        // first.
        QFile::remove(other);
        QVERIFY(QFile::copy(demo(), other));
        form.Journal().OpenDatabase(other);
        QVERIFY(form.windowTitle().contains("other.db3"));
        QVERIFY(form.CheckedRows().isEmpty());
        QCOMPARE(form.SelectedRow(), 0);
        QVERIFY(form.SearchEdit()->text().isEmpty());
        // Row 0 is Вяткин, whom the search for "Анна" would hide. Seeing him shows that the filter
        // left the rows and not just the search field.
        QVERIFY(!list->isRowHidden(0, QModelIndex()));
    }

    // Ticks and the selection follow the graduates across reloads; Space and the two menu
    // commands tick; a save says so in the status bar.
    void ticksAndSave()
    {
        FakePrompt prompt;
        TMainForm form(&prompt);
        form.Journal().SetTempFolder(m_dir.path());
        form.Journal().OpenDatabase(demo());
        QTreeView *list = form.ListView();
        list->setCurrentIndex(list->model()->index(2, 1));   // Борисова, focus on the name cell
        // The box is in column 0 and the focus in column 1, so Space has to tick the row whichever
        // cell is current.
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(form.CheckedRows(), QList<int>{3});
        QCOMPARE(form.SelectedRow(), 3);

        // Adds a graduate behind the window's back. The list learns of him only when the next
        // column click reads the query again.
        TLumoZQuery q(form.Journal().ConnectionName());
        q.SetSQL("insert into students (FIO) values ('Абрамов Юрий')");
        q.ExecSQL();
        form.ListView1ColumnClick(1);   // Абрамов, Андреев, Борисова, Вяткин
        // Борисова is record 3 both before and after: she was inserted third, and by name she
        // comes after Абрамов and Андреев. The name is checked so that the number is known to mean
        // her.
        QCOMPARE(text(list, 2, 1), QString("Борисова Анна"));
        QCOMPARE(form.CheckedRows(), QList<int>{3});
        QCOMPARE(form.SelectedRow(), 3);
        // The same key on a ticked row takes the tick off.
        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(form.CheckedRows().isEmpty());

        form.Action("CheckAll")->trigger();
        QCOMPARE(form.CheckedRows(), (QList<int>{1, 2, 3, 4}));
        // Reads the query again with the order unchanged; all four ticks must survive the refill.
        form.LoadList();
        QCOMPARE(form.CheckedRows().size(), 4);
        form.Action("UncheckAll")->trigger();
        QVERIFY(form.CheckedRows().isEmpty());
        // The pop-up menu is found by its object name. It must hold the very same action objects
        // as the form, since contains compares pointers.
        QMenu *popup = form.findChild<QMenu *>("TBXPopupMenu1");
        QVERIFY(popup->actions().contains(form.Action("CheckAll")));
        QVERIFY(popup->actions().contains(form.Action("UncheckAll")));
        QVERIFY(form.StudentMenu()->actions().contains(form.Action("CheckAll")));

        // The label is empty until the save, so the text checked below can come only from that
        // command.
        auto *status = form.statusBar()->findChild<QLabel *>();
        QVERIFY(status->text().isEmpty());
        form.Action("FileSave")->trigger();
        QCOMPARE(status->text(), QString("Журнал сохранён"));
        QVERIFY(prompt.errors.isEmpty());
        QVERIFY(form.close());   // saved: no question
        QVERIFY(prompt.questions.isEmpty());
    }

    // Where the main menu and the pop-up menu name the same command, they name it alike.
    void menusNameCommandsAlike()
    {
        FakePrompt prompt;
        TMainForm form(&prompt);
        QMenu *popup = form.findChild<QMenu *>("TBXPopupMenu1");
        QHash<QString, QString> mainCaptions;
        const QList<QAction *> menus = form.menuBar()->actions();
        // Walks a menu and its submenus and files each caption under the object name without a
        // trailing "Item", so that FileSaveItem and FileSave would count as one command. It is a
        // std::function because the lambda calls itself, which it can do only through a variable
        // it captures by reference.
        std::function<void(QMenu *, QHash<QString, QString> &)> collect = [&](QMenu *m, QHash<QString, QString> &out) {
            for (QAction *a : m->actions()) {
                if (a->menu())
                    collect(a->menu(), out);
                else if (!a->isSeparator())
                    out.insert(a->objectName().remove(QRegularExpression("Item$")), a->text());
            }
        };
        // Entries of the menu bar that open no menu are passed over.
        for (QAction *m : menus)
            if (m->menu())
                collect(m->menu(), mainCaptions);
        QHash<QString, QString> popupCaptions;
        collect(popup, popupCaptions);
        // Without a lower bound an empty pop-up menu would pass, as the loop below would compare
        // nothing.
        QVERIFY(popupCaptions.size() >= 10);
        // A pop-up command that the main menu lacks fails here too: value() gives an empty string
        // for an unknown key.
        for (auto it = popupCaptions.cbegin(); it != popupCaptions.cend(); ++it)
            QCOMPARE(it.value(), mainCaptions.value(it.key()));
    }

    // A refused close must leave no ini file, while an accepted one writes the window size and the
    // template path.
    void closeWritesIniAndAsks()
    {
        FakePrompt prompt;
        const QString ini = m_dir.filePath("close.ini");
        {
            // The block destroys the form before the ini file is read, so the values come from the
            // file alone.
            TMainForm form(&prompt);
            form._FormCreate(ini);
            form.Journal().SetTempFolder(m_dir.path());
            form.Journal().OpenDatabase(demo());
            // A known size to look for in the file afterwards: 700 wide and 500 high.
            form.setGeometry(10, 20, 700, 500);
            form.ListView1ColumnClick(1);   // a change, so closing asks
            // Cancel keeps the window open. The settings must not be written yet, which is why the
            // file is looked for between the two attempts.
            prompt.answers << IPrompt::Cancel;
            QVERIFY(!form.close());
            QVERIFY(!QFile::exists(ini));
            // No drops the change but still lets the window close, and this time the ini file is
            // written.
            prompt.answers << IPrompt::No;
            QVERIFY(form.close());
        }
        TSettings s;
        s.LoadFromIni(ini, "main");
        QCOMPARE(s.Value("MainFormWidth"), QString("700"));
        QCOMPARE(s.Value("MainFormHeight"), QString("500"));
        QCOMPARE(s.Value("templatepath"), AppPaths::WithSlash(m_dir.path()) + "Templates");
    }

    // A template path left in the ini file must not win: _FormCreate replaces it with the
    // Templates folder under the user data path.
    void templatepathFollowsUserData()
    {
        const QString ini = m_dir.filePath("tp.ini");
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[main]\r\ntemplatepath=C:\\elsewhere\r\n");
        f.close();
        FakePrompt prompt;
        TMainForm form(&prompt);
        form._FormCreate(ini);
        QCOMPARE(form.AppSettings().Value("templatepath"), AppPaths::WithSlash(m_dir.path()) + "Templates");
    }

    // Goes through the three pages, reads the collected result, then prepares the same wizard
    // again.
    void wizardNavigation()
    {
        TWizardForm w;
        w.Prepare({"Физмат", "Гуманитарный"});
        QCOMPARE(w.CurrentPage(), 1);
        // Two template names make three items, because the blank journal comes first at index 0.
        QCOMPARE(w.JvImageListBox1()->count(), 3);
        QCOMPARE(w.JvImageListBox1()->item(0)->text(), QString("Пустой журнал"));
        QVERIFY(w.JvImageListBox1()->selectedItems().isEmpty());
        // No way back from page 1, no way on from page 3, and finishing on page 3 only.
        struct { int page; bool back, next, finish; } expect[] = {{1, false, true, false},
                                                                   {2, true, true, false},
                                                                   {3, true, false, true}};
        // Each pass checks one page and then moves on. The last pass does not click, so the wizard
        // is left on page 3 for the step back to page 2.
        for (const auto &e : expect) {
            QCOMPARE(w.CurrentPage(), e.page);
            QCOMPARE(w.Button2()->isEnabled(), e.back);
            QCOMPARE(w.Button1()->isEnabled(), e.next);
            QCOMPARE(w.Button3()->isEnabled(), e.finish);
            if (e.page < 3)
                QTest::mouseClick(w.Button1(), Qt::LeftButton);
        }
        QTest::mouseClick(w.Button2(), Qt::LeftButton);
        QCOMPARE(w.CurrentPage(), 2);

        // Nothing selected and the blank journal selected both give an empty string, so the two
        // cannot be told apart by this value.
        QCOMPARE(w.TemplateChoice(), QString());
        w.JvImageListBox1()->item(0)->setSelected(true);
        QCOMPARE(w.TemplateChoice(), QString());
        w.JvImageListBox1()->item(1)->setSelected(true);
        QCOMPARE(w.TemplateChoice(), QString("Физмат"));

        // The text box breaks lines with \n, while the result carries \r\n, the form in which the
        // journal properties hold this text.
        w.findChild<QPlainTextEdit *>("UZMemo")->setPlainText("школу\nномер 5");
        w.findChild<QLineEdit *>("DirFIOEdit")->setText("Анна Петровна Сидорова");
        const TWizardResult r = w.Result();
        QCOMPARE(r.uz_name, QString("школу\r\nномер 5"));
        // Left untouched, the year comes from today's date through SchoolYearEnd and the first
        // number is 0.
        QCOMPARE(r.end_year, QString::number(SchoolYearEnd(QDate::currentDate())));
        QCOMPARE(r.first_number, QString("0"));
        QCOMPARE(r.templ, QString("Физмат"));
        // A second showing starts on page 1 with the typed values kept.
        w.Prepare({});
        QCOMPARE(w.CurrentPage(), 1);
        // The list is rebuilt and not added to: with no template names only the blank journal
        // remains of the three items.
        QCOMPARE(w.JvImageListBox1()->count(), 1);
        QCOMPARE(w.Result().fio_dir, QString("Анна Петровна Сидорова"));
    }

    // Enter presses "Вперёд" on the first two pages and "Готово" on the last, from the fields too.
    void wizardEnter()
    {
        TWizardForm w;
        w.Prepare({"Физмат"});
        w.show();
        // The window has to be on screen before keys are sent to it.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.Button1()->isDefault());
        // The key goes to the list and not to the button; it must still reach the default button
        // and turn the page.
        QTest::keyClick(w.JvImageListBox1(), Qt::Key_Return);
        QCOMPARE(w.CurrentPage(), 2);
        QTest::keyClick(w.findChild<QLineEdit *>("DirFIOEdit"), Qt::Key_Return);
        QCOMPARE(w.CurrentPage(), 3);
        // The default has to move with the page, or Enter on the last page would press a disabled
        // button.
        QVERIFY(w.Button3()->isDefault() && !w.Button1()->isDefault());
        QTest::keyClick(&w, Qt::Key_Return);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(!w.isVisible());
    }

    // The search field filters the list by any part of the name as it is typed; Esc shows all.
    void searchFiltersTheList()
    {
        FakePrompt prompt;
        TMainForm form(&prompt);
        form.Journal().SetTempFolder(m_dir.path());
        // Shown before the journal is opened, because isVisible on the search field can be true
        // only inside a visible window.
        form.show();
        QLineEdit *search = form.SearchEdit();
        QVERIFY(search->isHidden());
        form.Journal().OpenDatabase(demo());
        QVERIFY(search->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // hasFocus is true only in the active window, so the focus checks below must wait for
        // activation.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTreeView *list = form.ListView();
        // Collects the names of the rows the view does not hide. The filter hides rows and does
        // not remove them from the model, so rowCount alone would not show its effect.
        auto shown = [list] {
            QStringList names;
            for (int i = 0; i < list->model()->rowCount(); ++i)
                if (!list->isRowHidden(i, QModelIndex()))
                    names << text(list, i, 1);
            return names;
        };
        list->setFocus();
        QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(search->hasFocus());
        // Matches all three without regard to case: Иван, Андреев and Анна each contain it.
        search->setText(QStringLiteral("ан"));
        QCOMPARE(shown().size(), 3);
        // The doubled space must not spoil the match: "ова" ends Борисова and "ан" begins Анна.
        search->setText(QStringLiteral("ова  ан"));
        QCOMPARE(shown(), QStringList{"Борисова Анна"});
        search->setText(QStringLiteral("олег"));
        QCOMPARE(shown(), QStringList{"Андреев Олег"});
        search->setText(QStringLiteral("ВЯТ"));
        QCOMPARE(shown(), QStringList{"Вяткин Иван"});
        // Down leaves the field for the list and selects the one graduate shown, Вяткин, who is
        // record 1.
        QTest::keyClick(search, Qt::Key_Down);
        QCOMPARE(form.SelectedRow(), 1);
        // A reload keeps the filter; Esc clears it.
        form.LoadList();
        QCOMPARE(shown(), QStringList{"Вяткин Иван"});
        search->setFocus();
        QTest::keyClick(search, Qt::Key_Escape);
        QCOMPARE(search->text(), QString());
        QCOMPARE(shown().size(), 3);
    }

    // The first choice must be set once the chooser is built, before it is shown or clicked.
    void startChooserFirstChoiceSelected()
    {
        TStartForm chooser;
        QCOMPARE(chooser.SelectedChoice(), TStartForm::CreateNew);
    }

    // The school year turns on 1 September. Through 31 August it ends in the current calendar
    // year, and a day later in the next, so the two middle rows move from 2026 to 2027.
    void schoolYearEnd_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("year");
        QTest::newRow("winter") << QDate(2026, 1, 15) << 2026;
        QTest::newRow("last day of August") << QDate(2026, 8, 31) << 2026;
        QTest::newRow("first of September") << QDate(2026, 9, 1) << 2027;
        QTest::newRow("December") << QDate(2026, 12, 31) << 2027;
    }
    void schoolYearEnd()
    {
        QFETCH(QDate, today);
        QFETCH(int, year);
        QCOMPARE(SchoolYearEnd(today), year);
    }

    // "Отмена" and Esc both close the wizard without "Готово"; number boxes refuse negatives.
    void wizardCancelAndNumbers()
    {
        TWizardForm w;
        w.Prepare({});
        auto *year = w.findChild<QSpinBox *>("YearEdit");
        auto *fn = w.findChild<QSpinBox *>("FnEdit");
        // A spin box pulls a value outside its range to the nearest bound, so -5 becoming 0 shows
        // that the lower bound is 0.
        year->setValue(-5);
        fn->setValue(-1);
        QCOMPARE(year->value(), 0);
        QCOMPARE(fn->value(), 0);
        QCOMPARE(w.CancelButton()->text(), QString("Отмена"));
        // exec() does not return until the dialog closes, so the click is queued first and runs
        // inside the dialog's own event loop.
        QTimer::singleShot(0, &w, [&w] { QTest::mouseClick(w.CancelButton(), Qt::LeftButton); });
        QCOMPARE(w.exec(), int(QDialog::Rejected));
        // The second run uses the same wizard, so it must also open and close properly after
        // having been cancelled.
        QTimer::singleShot(0, &w, [&w] { QTest::keyClick(&w, Qt::Key_Escape); });
        QCOMPARE(w.exec(), int(QDialog::Rejected));
    }

    // Prepare fills the dialog from the properties and Store writes them back. Values the dialog
    // does not edit, such as the sort, must come through unchanged.
    void propertiesDialog()
    {
        TFilePropForm d;
        TSettings props;
        // Differs from the list entry in case only. Prepare must still select the entry, and Store
        // then writes the name as the list spells it.
        props.SetValue("templ", "физмат");
        // Stored with \r\n, shown with \n, and put back to \r\n by Store, so an unedited text does
        // not change.
        props.SetValue("uz_name", "школу\r\n№ 5");
        props.SetValue("end_year", "2026");
        props.SetValue("first_number", "27");
        props.SetValue("fio_dir", "Ирина Соколова");
        props.SetValue("sort", "FIO");
        props.SetValue("listtype", "1");
        d.Prepare({"Гуманитарный", "Физмат"}, props);
        QCOMPARE(d.ComboBox1()->currentText(), QString("Физмат"));
        QCOMPARE(d.UzMemo()->toPlainText(), QString("школу\n№ 5"));
        QVERIFY(!d.SpinEdit1()->isHidden());
        QCOMPARE(d.SpinEdit1()->value(), 2026);
        d.SpinEdit1()->setValue(2027);
        d.SpinEdit2()->setValue(30);
        d.Store(props);
        QCOMPARE(props.Value("templ"), QString("Физмат"));
        QCOMPARE(props.Value("end_year"), QString("2027"));
        QCOMPARE(props.Value("first_number"), QString("30"));
        QCOMPARE(props.Value("uz_name"), QString("школу\r\n№ 5"));
        QCOMPARE(props.Value("sort"), QString("FIO"));

        // A template whose file is missing: nothing selected, and OK keeps the stored name
        // unless another one is chosen.
        props.SetValue("templ", "Удалённый");
        d.Prepare({"Гуманитарный"}, props);
        QCOMPARE(d.ComboBox1()->currentIndex(), -1);
        d.Store(props);
        QCOMPARE(props.Value("templ"), QString("Удалённый"));
        // Choosing an entry ends the protection of the stored name, and the next Store replaces
        // it.
        d.ComboBox1()->setCurrentIndex(0);
        d.Store(props);
        QCOMPARE(props.Value("templ"), QString("Гуманитарный"));
    }

    // The journal queries the list once per open; the window fills its list from that query.
    void openQueriesTheListOnce()
    {
        FakePrompt prompt;
        TMainForm form(&prompt);
        form.Journal().SetTempFolder(m_dir.path());
        form.Journal().OpenDatabase(demo());
        QCOMPARE(form.ListView()->model()->rowCount(), 3);
        // Deleting the rows here makes a repeated query visible: a list of 3 comes from the result
        // already read, a list of 0 from a new query.
        TLumoZQuery q(form.Journal().ConnectionName());
        q.SetSQL("delete from students");
        q.ExecSQL();
        form.JournalOpened();   // as the journal calls it after its query
        QCOMPARE(form.ListView()->model()->rowCount(), 3);
        form.LoadList();        // a reload queries again
        QCOMPARE(form.ListView()->model()->rowCount(), 0);
    }

    // A secondary window is built when its command first runs; the same window serves every
    // later run.
    void secondaryWindowsOnFirstUse_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("windowClass");
        QTest::newRow("parameters") << "Settings" << "TSettingsForm";
        QTest::newRow("corrector") << "KorrectorAction" << "TKorrectorForm";
        QTest::newRow("template list") << "SpecEdit" << "TTemplatesForm";
        QTest::newRow("journal properties") << "FileProperties" << "TFilePropForm";
    }

    // Runs a command twice and counts the windows of its class: none before the first run, and one
    // after both.
    void secondaryWindowsOnFirstUse()
    {
        QFETCH(QString, action);
        QFETCH(QString, windowClass);
        FakePrompt prompt;
        TMainForm form(&prompt);
        form._FormCreate(m_dir.filePath("lumo.ini"));
        InstallGraduateCommands(form);
        InstallCorrector(form);
        // The settings dialog is given the object that InstallPrintCommands returns, so the print
        // commands are installed first.
        InstallSettingsDialog(form, *InstallPrintCommands(form));
        form.Journal().SetTempFolder(m_dir.path());
        form.Journal().OpenDatabase(demo());
        // Counts the form's descendants of the named class, adding 1 for each match. A secondary
        // window has to be a child of the form to be found.
        auto built = [&] {
            int n = 0;
            for (const QWidget *w : form.findChildren<QWidget *>())
                n += w->inherits(qPrintable(windowClass));
            return n;
        };
        QCOMPARE(built(), 0);

        QList<QWidget *> shown;
        for (int run = 0; run < 2; ++run) {
            prompt.answers << IPrompt::No;   // the parameters dialog asks whether to save
            // trigger() blocks while the modal window is open, so the closing is queued
            // beforehand. The timer notes the window on top and rejects it; if there were none, a
            // null would be noted and the check on the first entry would fail.
            QTimer::singleShot(0, &form, [&shown] {
                QWidget *window = QApplication::activeModalWidget();
                shown << window;
                if (auto *dialog = qobject_cast<QDialog *>(window))
                    dialog->reject();
            });
            form.Action(action)->trigger();
        }
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.first() && shown.first()->inherits(qPrintable(windowClass)));
        // The same pointer both times means that the second run reused the window and did not
        // build another.
        QCOMPARE(shown.last(), shown.first());
        QCOMPARE(built(), 1);
    }

    // A path that does not exist must give one error naming the file, and leave the window as it
    // was with no journal open.
    void commandLineJournalMissing()
    {
        FakePrompt prompt;
        TMainForm form(&prompt);
        form.Journal().SetTempFolder(m_dir.path());
        QVERIFY(!form.OpenFromCommandLine(m_dir.filePath("нет такого.db3")));
        QCOMPARE(prompt.errors.size(), 1);
        QVERIFY(prompt.errors.first().contains("нет такого.db3"));
        QVERIFY(!form.Journal().IsOpen());
        QCOMPARE(form.windowTitle(), QString("Острел"));
        // The failed attempt must leave no working copy behind in the temporary folder.
        QVERIFY(QDir(m_dir.path()).entryList({"*.tmp"}).isEmpty());
    }

    void templateListing()
    {
        QTemporaryDir dir;
        // An empty folder is a normal case and gives an empty list, while a folder that does not
        // exist throws.
        QCOMPARE(ListTemplateNames(dir.path()), QStringList());
        // The unnamed QFile creates an empty file and closes it at the end of the statement.
        QFile(dir.filePath("a.dtmpl")).open(QIODevice::WriteOnly);
        QFile(dir.filePath("b.txt")).open(QIODevice::WriteOnly);
        // Only .dtmpl files count, and their names are given without the extension.
        QCOMPARE(ListTemplateNames(dir.path()), QStringList{"a"});
        QVERIFY_THROWS_EXCEPTION(ELumoError, ListTemplateNames(dir.filePath("missing")));
    }
};

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
