/*
 * Tests the graduate card by itself, without the main window or a journal: a test fills the record
 * or works the controls, then compares the two and looks at the questions the fake prompt
 * recorded. The application folder with its help file and declension rules is built once for all
 * tests, while the prompt and the card are new for each one. Controls are found by their object
 * names. Grid cells are given as column, then row, in grid coordinates, where row 0 holds the
 * titles and column 0 the row numbers.
 */
#include "../common/FakePrompt.h"
#include "../common/GraduateRecords.h"
#include "../common/TypeText.h"
#include "../help/ChmFixture.h"

#include "card/studentunit.h"
#include "common/AppPaths.h"
#include "common/MarksVocabulary.h"
#include "help/HelpReader.h"
#include "persistence/DataTypesUnit.h"
#include "widgets/LumoDateEdit.h"
#include "widgets/LumoStringGrid.h"
#include "widgets/LumoStringGridAdapter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace LumoStringGrid;

namespace {

// Controls that belong to one graduate: template mode disables them, and journal kind 0 hides
// them.
const QStringList personal = {"edtFIO", "edtdat_FIO", "DatFIOButton", "edtSex", "edtbirth_date", "edtdiplom_sn",
                              "edtdiplom_otl", "edtdiplom_dublikat", "edtdiplom_regnum", "Label1", "Label2", "Label4", "Label6", "Label34",
                              "Label12", "edtsnils", "edtgrazhdanstvo", "edtorig_diplom_sn", "edtorig_vid_date",
                              "edtorig_regnum", "Label13", "Label14", "Label15", "Label16", "Label17", "Label18"};
// Controls a template can fill too: they stay enabled in template mode and visible for journal
// kind 0.
const QStringList common = {"edtvid_date", "edtzakonchil_god", "edtklass", "edtprikaz_date", "edtprikaz_num_text"};

// Changes the record only; the grid shows the new discipline after the next RefreshAll.
void addDiscipline(TStudent &s, const QString &name, int ball)
{
    auto *d = static_cast<TDiscipline *>(s.disciplines().AppendNew());
    d->Setname(name);
    d->Setball(ball);
}

} // namespace

class TestStudentsForm : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The card is constructed with this object, so init() assigns a fresh value to it instead of
    // making another prompt.
    FakePrompt m_prompt;
    // Exists from init() to cleanup(), so no test sees the edits or the mode of the one before.
    std::unique_ptr<TStudentsForm> m_card;

    TStudentsForm &card() { return *m_card; }
    // Finds a control by type and object name at any depth; the result is null when either does
    // not match.
    template <class T> T *w(const char *name) { return m_card->findChild<T *>(QLatin1String(name)); }
    QTabWidget *tabs() { return w<QTabWidget>("AllTab"); }
    QTableWidget *discGrid() { return w<QTableWidget>("DiscGrid"); }
    // Goes by the page's name, not by its index, so hidden tabs do not matter.
    void showPage(const char *name) { tabs()->setCurrentWidget(w<QWidget>(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        AppPaths::SetApplicationFolder(m_dir.path());
        // A help file with one short page per tab and mode.
        ChmFixture chm;
        // Four keys with two endings give eight pages, such as general.htm for a graduate and
        // general_1.htm for a template. Each text names its page, which is how tabHints tells
        // which one was shown.
        for (const char *k : {"general", "disc", "dopsved", "templset"})
            for (const char *suffix : {"", "_1"}) {
                const QByteArray page = QByteArray(k) + suffix;
                chm.pages.insert(QString::fromLatin1(page + ".htm"),
                                 "<html><head><meta charset=\"utf-8\"></head><body><p>Подсказка " + page
                                     + " | с чертой</p></body></html>");
            }
        QString error;
        const QString built = chm.Build(m_dir.path(), &error);
        QVERIFY2(!built.isEmpty(), qPrintable(error));
        // The card looks for the help under this fixed name in the application folder, so the
        // built file is renamed to it before the first card is made.
        QVERIFY(QFile::rename(built, m_dir.filePath(QLatin1String(HelpFileName))));
        // The declension rules the build placed beside the application.
        QVERIFY(QDir(m_dir.path()).mkpath("petrovich"));
        QVERIFY(QFile::copy(QStringLiteral(OSTREL_APP_DIR "/petrovich/rules.json"), m_dir.filePath("petrovich/rules.json")));
    }

    // The prompt is reset before the card is built, so no answers or questions are left over from
    // another test.
    void init()
    {
        m_prompt = FakePrompt();
        m_card = std::make_unique<TStudentsForm>(m_prompt);
    }
    void cleanup() { m_card.reset(); }

    // The second argument is the journal kind; here it changes the wording of the title,
    // "учащегося" for 1 and "студента" for 2.
    void graduateMode()
    {
        card().CurrentStudent().SetFIO(QStringLiteral("Иванов Иван Иванович"));
        card().RefreshAll();
        card().SetMode(TStudentsForm::GraduateMode, 1);
        QCOMPARE(card().windowTitle(), QStringLiteral("Карточка учащегося - Иванов Иван Иванович"));
        QCOMPARE(tabs()->tabText(0), QStringLiteral("Выпускник"));
        QVERIFY(!tabs()->isTabVisible(tabs()->indexOf(w<QWidget>("MarkTab"))));
        // The card is not shown in this test, so isVisible() would be false for every control;
        // isHidden() tells whether the control itself was hidden.
        QVERIFY(w<QWidget>("Panel6")->isHidden());
        QVERIFY(!w<QWidget>("Button8")->isHidden());
        for (const QString &n : personal + common) {
            QWidget *c = m_card->findChild<QWidget *>(n);
            // The pointer is tested first, so a name without a control fails with that name in the
            // message.
            QVERIFY2(c && c->isEnabled() && !c->isHidden(), qPrintable(n));
        }
        card().SetMode(TStudentsForm::GraduateMode, 2);
        QCOMPARE(card().windowTitle(), QStringLiteral("Карточка студента - Иванов Иван Иванович"));
    }

    // The mirror image of graduateMode: the marks tab and Panel6 appear, Button8 goes, and the
    // personal fields are disabled. Switching back has to enable them again, since one card can
    // change its mode.
    void templateMode()
    {
        card().SetMode(TStudentsForm::TemplateMode, 1);
        QCOMPARE(card().windowTitle(), QStringLiteral("Редактирование шаблона"));
        QVERIFY(tabs()->isTabVisible(tabs()->indexOf(w<QWidget>("MarkTab"))));
        QVERIFY(!w<QWidget>("Panel6")->isHidden());
        QVERIFY(w<QWidget>("Button8")->isHidden());
        for (const QString &n : personal)
            QVERIFY2(!m_card->findChild<QWidget *>(n)->isEnabled(), qPrintable(n));
        for (const QString &n : common)
            QVERIFY2(m_card->findChild<QWidget *>(n)->isEnabled(), qPrintable(n));
        // Back in graduate mode everything is open again.
        card().SetMode(TStudentsForm::GraduateMode, 1);
        for (const QString &n : personal)
            QVERIFY2(m_card->findChild<QWidget *>(n)->isEnabled(), qPrintable(n));
    }

    void tagBitHidesByKind()
    {
        // Bit k of a Tag hides the control for journal kind k: kind 0 would hide the personal fields.
        card().SetMode(TStudentsForm::GraduateMode, 0);
        // These controls are disabled as well as hidden, so both states are checked.
        for (const QString &n : personal) {
            QWidget *c = m_card->findChild<QWidget *>(n);
            QVERIFY2(c->isHidden() && !c->isEnabled(), qPrintable(n));
        }
        for (const QString &n : common)
            QVERIFY2(!m_card->findChild<QWidget *>(n)->isHidden(), qPrintable(n));
    }

    // In template mode the page name gets the ending "_1". The marks tab has no graduate row
    // because that mode hides it.
    void tabHints_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::newRow("student, graduate") << "StudentTab" << 1 << "Подсказка general | с чертой";
        QTest::newRow("student, template") << "StudentTab" << 2 << "Подсказка general_1 | с чертой";
        QTest::newRow("disciplines, graduate") << "DiscTab" << 1 << "Подсказка disc | с чертой";
        QTest::newRow("disciplines, template") << "DiscTab" << 2 << "Подсказка disc_1 | с чертой";
        QTest::newRow("notes, graduate") << "DopSvTab" << 1 << "Подсказка dopsved | с чертой";
        QTest::newRow("notes, template") << "DopSvTab" << 2 << "Подсказка dopsved_1 | с чертой";
        QTest::newRow("marks, template") << "MarkTab" << 2 << "Подсказка templset_1 | с чертой";
    }
    void tabHints()
    {
        QFETCH(QString, page);
        QFETCH(int, mode);
        QFETCH(QString, text);
        // The mode goes first: the marks tab can be chosen only after template mode has made it
        // visible.
        card().SetMode(mode, 1);
        tabs()->setCurrentWidget(m_card->findChild<QWidget *>(page));
        QCOMPARE(card().HelpText().trimmed(), text);
    }

    void missingHelpFileLeavesHintsEmpty()
    {
        QTemporaryDir other;
        AppPaths::SetApplicationFolder(other.path());
        // This local card hides the method card(). It is built while the folder has no help file,
        // and its hints stay empty after the folder is set back, so the help is looked up during
        // construction.
        TStudentsForm card(m_prompt);
        // Set back before the checks, because a failed check leaves the test at once and the other
        // tests need the shared folder.
        AppPaths::SetApplicationFolder(m_dir.path());
        QCOMPARE(card.HelpText().trimmed(), QString());
        QCOMPARE(card.PageHint(card.findChild<QWidget *>("DiscTab")), (QPair<QString, QString>()));
    }

    // Showing the card resets the page, whatever was open before, and puts the focus into the
    // name. In template mode the name is disabled and cannot take it.
    void showingOpensFirstPageWithFocusInName()
    {
        showPage("DopSvTab");
        card().show();
        QCOMPARE(tabs()->currentIndex(), 0);
        // focusWidget() of the window names the control that has the focus within it, even when
        // the window is not the active one.
        QCOMPARE(card().focusWidget(), card().edtFIO());
        QVERIFY(card().HelpText().contains("general"));
        card().hide();
        card().SetMode(TStudentsForm::TemplateMode, 1);
        card().show();
        QVERIFY(card().focusWidget() != card().edtFIO());
    }

    // The third name gives no sex, which the list and the record hold as "-" and not as an empty
    // text.
    void sexFollowsName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sex");
        QTest::newRow("male") << "Иванов Иван Иванович" << "М";
        QTest::newRow("female") << "Петрова Анна Сергеевна" << "Ж";
        QTest::newRow("undetermined") << "Qwerty" << "-";
    }
    void sexFollowsName()
    {
        QFETCH(QString, name);
        QFETCH(QString, sex);
        typeText(card().edtFIO(), name);
        QCOMPARE(card().CurrentStudent().FIO(), name);
        QCOMPARE(w<QComboBox>("edtSex")->currentText(), sex);
        QCOMPARE(card().CurrentStudent().sex(), sex);
    }

    // A name that reads as male is stored with "Ж": loading a record must show the stored value
    // and leave it, since only an edit of the name may set the sex anew.
    void refreshShowsStoredSexNotDetected()
    {
        card().CurrentStudent().SetFIO(QStringLiteral("Иванов Иван Иванович"));
        card().CurrentStudent().Setsex(QStringLiteral("Ж"));
        card().RefreshAll();
        QCOMPARE(w<QComboBox>("edtSex")->currentText(), QStringLiteral("Ж"));
        QCOMPARE(card().CurrentStudent().sex(), QStringLiteral("Ж"));
    }

    void yearTakesDigitsOnly()
    {
        QLineEdit *year = w<QLineEdit>("edtzakonchil_god");
        year->selectAll();
        // The letters and the blank are dropped and the digits 2, 0, 2, 6 remain.
        typeText(year, QStringLiteral("2x0 2б6"));
        QCOMPARE(year->text(), QStringLiteral("2026"));
        QCOMPARE(card().CurrentStudent().zakonchil_god(), 2026);
        // An emptied year is refused at once: the field shows the year again.
        year->selectAll();
        // Everything is selected, so this one key would empty the field.
        QTest::keyClick(year, Qt::Key_Backspace);
        QCOMPARE(year->text(), QStringLiteral("2026"));
        QCOMPARE(card().CurrentStudent().zakonchil_god(), 2026);
        // A number too big for a year field is refused the same way.
        year->setText(QStringLiteral("99999999999"));
        QCOMPARE(year->text(), QStringLiteral("2026"));
    }

    // Zero is a year the record can hold after Clear(), and the field shows it as "0"; an empty
    // field is no valid state, as yearTakesDigitsOnly shows.
    void newGraduateYearShowsZero()
    {
        card().CurrentStudent().Clear();
        card().RefreshAll();
        QCOMPARE(w<QLineEdit>("edtzakonchil_god")->text(), QStringLiteral("0"));
    }

    // Typed letters become capitals in the field and in the record alike; the blank and the digits
    // pass unchanged.
    void documentNumberInCapitals()
    {
        typeText(w<QLineEdit>("edtdiplom_sn"), QStringLiteral("аб 1234567"));
        QCOMPARE(w<QLineEdit>("edtdiplom_sn")->text(), QStringLiteral("АБ 1234567"));
        QCOMPARE(card().CurrentStudent().diplom_sn(), QStringLiteral("АБ 1234567"));
    }

    void datesAndFlagsReachRecord()
    {
        // Nothing but the controls is touched here: their change signals have to carry the values
        // into the record without a further call.
        w<TLumoDateEdit>("edtvid_date")->setDate(QDate(2026, 6, 30));
        w<QCheckBox>("edtdiplom_otl")->setChecked(true);
        QCOMPARE(card().CurrentStudent().vid_date().ToDate(), QDate(2026, 6, 30));
        QVERIFY(card().CurrentStudent().diplom_otl());
        // Date zero shows empty, and an emptied field stores date zero.
        card().CurrentStudent().Setprikaz_date(TDateTime());
        card().RefreshAll();
        QCOMPARE(w<TLumoDateEdit>("edtprikaz_date")->text(), QString());
        // The Delete key empties the whole date field, not one digit of it.
        QTest::keyClick(w<TLumoDateEdit>("edtvid_date"), Qt::Key_Delete);
        QCOMPARE(card().CurrentStudent().vid_date().ToDate(), TDateTime::ZeroDate());
    }

    // Walks one grid through moving, adding and deleting; each step starts from the order and the
    // selection the step before has left, so the steps cannot be rearranged.
    void rowActionsWorkOnTheDisciplineGrid()
    {
        TStudent &s = card().CurrentStudent();
        addDiscipline(s, "Русский язык", 5);
        addDiscipline(s, "Литература", 4);
        addDiscipline(s, "Физика", 3);
        card().RefreshAll();
        card().show();
        showPage("DiscTab");
        QCOMPARE(card().ActiveGridAdapter(), card().DiscAdapter());
        QVERIFY(card().Action("AddItem")->isEnabled());
        QCOMPARE(Cell(discGrid(), 0, 0), QStringLiteral("№ п/п"));
        // Data row k is grid row k + 1, so the third discipline stands in row 3 and carries the
        // number 3.
        QCOMPARE(Cell(discGrid(), 0, 3), QStringLiteral("3"));
        QCOMPARE(Cell(discGrid(), 2, 0), QStringLiteral("Итог. оценка"));
        const int widths[] = {40, 400, 75, 95, 70};
        for (int c = 0; c < 5; ++c)
            QCOMPARE(ColWidth(discGrid(), c), widths[c]);

        // The first row cannot go up and the last one, below, cannot go down: both calls leave the
        // order as it is.
        Select(discGrid(), 1, 1);
        card().UpItemExecute();
        QCOMPARE(disciplineNames(s), QStringList({"Русский язык", "Литература", "Физика"}));
        card().DownItemExecute();
        QCOMPARE(disciplineNames(s), QStringList({"Литература", "Русский язык", "Физика"}));
        // The selection moves with the discipline: "Русский язык" went from row 1 to row 2.
        QCOMPARE(Row(discGrid()), 2);
        Select(discGrid(), 1, 3);
        card().DownItemExecute();
        QCOMPARE(disciplineNames(s), QStringList({"Литература", "Русский язык", "Физика"}));
        card().UpItemExecute();
        QCOMPARE(disciplineNames(s), QStringList({"Литература", "Физика", "Русский язык"}));
        QCOMPARE(Row(discGrid()), 2);

        // Row 2, item 1, is selected, so the new discipline becomes item 2 and its row 3 is
        // selected.
        card().AddItemExecute();
        QCOMPARE(s.disciplines().Count(), 4);
        QCOMPARE(s.disciplines().ItemAs<TDiscipline>(2)->name(), QString());
        // The mark of 4 is the new item's own default; "Физика" above it has 3.
        QCOMPARE(s.disciplines().ItemAs<TDiscipline>(2)->ball(), 4);
        QCOMPARE(Row(discGrid()), 3);

        m_prompt.answers << IPrompt::No;
        card().DeleteItemExecute();
        QCOMPARE(s.disciplines().Count(), 4);
        QCOMPARE(m_prompt.questions.last(), QStringLiteral("Удаление|Вы действительно хотите удалить данную строку?"));
        m_prompt.answers << IPrompt::Yes;
        // Deletes the selected row, which is still the empty discipline added above, so the three
        // named ones remain.
        card().DeleteItemExecute();
        QCOMPARE(disciplineNames(s), QStringList({"Литература", "Физика", "Русский язык"}));
    }

    // Visiting the grid's page and leaving it again must take the active grid away, or Ins and Del
    // in a text field would change the disciplines.
    void rowActionsDoNothingOffTheGrid()
    {
        addDiscipline(card().CurrentStudent(), "Физика", 3);
        card().RefreshAll();
        card().show();
        showPage("DiscTab");
        showPage("StudentTab");
        QCOMPARE(card().ActiveGridAdapter(), nullptr);
        QVERIFY(!card().Action("AddItem")->isEnabled());
        QVERIFY(!card().Action("DeleteItem")->isEnabled());
        card().edtFIO()->setFocus();
        QTest::keyClick(card().edtFIO(), Qt::Key_Insert);
        QTest::keyClick(card().edtFIO(), Qt::Key_Delete);
        // Called directly, past the disabled actions, to show that the methods themselves do
        // nothing without an active grid.
        card().AddItemExecute();
        card().UpItemExecute();
        QCOMPARE(card().CurrentStudent().disciplines().Count(), 1);
        QVERIFY(m_prompt.questions.isEmpty());
    }

    // Column 2 is the final mark, which starts at 3, and column 3 the last-year mark, which starts
    // at 0. A refused key leaves both as they were; "52" ends as 2 because the cell holds one
    // digit and the second key replaces the first.
    void markColumnsTakeOneDigit_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("ball");
        QTest::addColumn<int>("lastYear");
        QTest::newRow("letter in final mark") << 2 << "a" << 3 << 0;
        QTest::newRow("zero in final mark") << 2 << "0" << 3 << 0;
        QTest::newRow("blank in final mark") << 2 << " " << 3 << 0;
        QTest::newRow("digit replaces final mark") << 2 << "5" << 5 << 0;
        QTest::newRow("second digit replaces the first") << 2 << "52" << 2 << 0;
        QTest::newRow("digit in last-year mark") << 3 << "4" << 3 << 4;
        QTest::newRow("letter in last-year mark") << 3 << "x" << 3 << 0;
    }
    void markColumnsTakeOneDigit()
    {
        QFETCH(int, col);
        QFETCH(QString, keys);
        QFETCH(int, ball);
        QFETCH(int, lastYear);
        addDiscipline(card().CurrentStudent(), "Физика", 3);
        card().RefreshAll();
        card().show();
        showPage("DiscTab");
        Select(discGrid(), col, 1);
        for (const QChar c : keys) {
            // The first accepted key opens an editor, and the following ones have to go there;
            // after a refused key there is none, and the grid gets the next key as well.
            QLineEdit *editor = IsEditing(discGrid()) ? discGrid()->viewport()->findChild<QLineEdit *>() : nullptr;
            // The cast gives both branches of the conditional a common type, QWidget.
            typeText(editor ? static_cast<QWidget *>(editor) : discGrid(), QString(c));
        }
        auto *d = card().CurrentStudent().disciplines().ItemAs<TDiscipline>(0);
        // No Enter was sent, so the editor may still be open: the record has to follow each key
        // and not wait for the end of the edit.
        QCOMPARE(d->ball(), ball);
        QCOMPARE(d->last_year_ball(), lastYear);
        QCOMPARE(d->name(), QStringLiteral("Физика"));
    }

    void insAndDelReachTheCellEditor()
    {
        addDiscipline(card().CurrentStudent(), "Физика", 3);
        addDiscipline(card().CurrentStudent(), "Химия", 4);
        card().RefreshAll();
        card().show();
        // Without an active window QApplication::focusWidget() below would have no editor to
        // return.
        QApplication::setActiveWindow(&card());
        showPage("DiscTab");
        QCOMPARE(card().Action("AddItem")->shortcut(), QKeySequence(Qt::Key_Insert));
        Select(discGrid(), 1, 1);
        // The table counts from 0 without the titles, so its item (0, 0) is the cell that Select
        // calls column 1, row 1.
        discGrid()->editItem(discGrid()->item(0, 0));
        QTRY_VERIFY(IsEditing(discGrid()));
        // An action's shortcut would take the key before the editor sees it, so Ins and Del lose
        // their shortcuts for as long as a cell is being edited.
        QVERIFY(card().Action("AddItem")->shortcut().isEmpty());
        QVERIFY(card().Action("DeleteItem")->shortcut().isEmpty());
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        // Puts the cursor before the first letter and drops any selection, so that Del removes
        // just the "Ф".
        editor->setCursorPosition(0);
        QTest::keyClick(editor, Qt::Key_Insert);
        QTest::keyClick(editor, Qt::Key_Delete);
        QCOMPARE(editor->text(), QStringLiteral("изика"));
        // The record already has the shortened name while the editor is open, and there are still
        // two disciplines: neither key reached a row action.
        QCOMPARE(disciplineNames(card().CurrentStudent()), QStringList({"изика", "Химия"}));
        QVERIFY(m_prompt.questions.isEmpty());
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!IsEditing(discGrid()));
        QCOMPARE(card().Action("DeleteItem")->shortcut(), QKeySequence(Qt::Key_Delete));
    }

    // Clearing is not a full reset: name, number, class and the honours flag go, the sex and the
    // year stay, and the birth date becomes today's.
    void clearControlsEmptiesGraduateFields()
    {
        TStudent &s = card().CurrentStudent();
        s.SetFIO(QStringLiteral("Иванов Иван Иванович"));
        s.Setdiplom_sn(QStringLiteral("02 1234"));
        s.Setsex(QStringLiteral("М"));
        s.Setzakonchil_god(2026);
        s.Setklass(QStringLiteral("11А"));
        s.Setdiplom_otl(true);
        addDiscipline(s, "Физика", 5);
        addDiscipline(s, "Химия", 5);
        card().RefreshAll();
        card().ClearControls();
        QCOMPARE(card().edtFIO()->text(), QString());
        QCOMPARE(s.FIO(), QString());
        QCOMPARE(s.diplom_sn(), QString());
        QCOMPARE(s.klass(), QString());
        QVERIFY(!s.diplom_otl());
        QCOMPARE(s.sex(), QStringLiteral("М"));
        QCOMPARE(w<QComboBox>("edtSex")->currentText(), QStringLiteral("М"));
        QCOMPARE(s.zakonchil_god(), 2026);
        QCOMPARE(w<QLineEdit>("edtzakonchil_god")->text(), QStringLiteral("2026"));
        QCOMPARE(s.birth_date().ToDate(), QDate::currentDate());
        // RowCount includes the title row, so 2 means the titles and one empty row: the grid is
        // cleared although the record still holds two disciplines.
        QCOMPARE(RowCount(discGrid()), 2);
        QCOMPARE(s.disciplines().Count(), 2); // the list itself is the caller's to reload
    }

    void fromTemplateAppliesChosenParts()
    {
        TStudent templ;
        templ.Setklass(QStringLiteral("11А"));
        addDiscipline(templ, "Астрономия", 5);
        templ.markslist().AddMark(5, QStringLiteral("отлично"));
        TTemplateParts parts = tpDisciplines;
        // The card gets a pointer to the template and a function to ask for the parts, so templ
        // and parts have to live until the last click.
        card().SetTemplateSource(&templ, nullptr, [&parts] { return parts; });
        card().CurrentStudent().SetFIO(QStringLiteral("Иванов Иван"));
        card().RefreshAll();
        w<QPushButton>("Button8")->click();
        QCOMPARE(disciplineNames(card().CurrentStudent()), QStringList({"Астрономия"}));
        // The class belongs to the graduate part, which was not chosen, so it stays empty although
        // the template has one.
        QCOMPARE(card().CurrentStudent().klass(), QString());
        QCOMPARE(card().CurrentStudent().FIO(), QStringLiteral("Иванов Иван"));
        // The marks come along even though only the disciplines were chosen.
        QCOMPARE(card().CurrentStudent().markslist().Count(), 1);
        QCOMPARE(Cell(discGrid(), 1, 1), QStringLiteral("Астрономия"));
        // The parts are asked for at each click, so the change takes effect without another
        // SetTemplateSource.
        parts = tpGraduate;
        w<QPushButton>("Button8")->click();
        QCOMPARE(w<QLineEdit>("edtklass")->text(), QStringLiteral("11А"));
    }

    void defaultsRestoreBuiltInMarks()
    {
        TLumoMarksList vocabulary;
        for (const auto &m : BuiltInMarks())
            vocabulary.AddMark(m.first, m.second);
        card().SetTemplateSource(nullptr, &vocabulary, nullptr);
        // A mark of the user's own under code 5; the button has to replace it, not to add to it.
        card().CurrentStudent().markslist().AddMark(5, QStringLiteral("пять"));
        card().SetMode(TStudentsForm::TemplateMode, 1);
        w<QPushButton>("Button10")->click();
        const TLumoMarksList &marks = card().CurrentStudent().markslist();
        QCOMPARE(marks.Count(), 28);
        // The codes run from 2 to 29: item 0 has code 2 and item 27 has code 29.
        for (int i = 0; i < 28; ++i)
            QCOMPARE(marks.ItemAs<TMark>(i)->number(), i + 2);
        QCOMPARE(marks.MarkText(5), QStringLiteral("отлично"));
        auto *grid = w<QTableWidget>("MarkListGrid");
        // Russian titles, and the code column shows the codes, not the row numbers.
        QCOMPARE(Cell(grid, 0, 0), QStringLiteral("№ п/п"));
        QCOMPARE(Cell(grid, 1, 0), QStringLiteral("Код"));
        QCOMPARE(Cell(grid, 2, 0), QStringLiteral("Оценка словами"));
        QCOMPARE(Cell(grid, 1, 1), QStringLiteral("2"));
        QCOMPARE(Cell(grid, 2, 1), QStringLiteral("неудовлетворительно"));
        // The 28 marks and the title row.
        QCOMPARE(RowCount(grid), 29);
    }

    // Each line of the memo is one note. Row actions are off on this page, so Del stays a plain
    // editing key in the memo.
    void notesFollowTheMemo()
    {
        card().show();
        showPage("DopSvTab");
        auto *memo = w<QPlainTextEdit>("DopSvMemo");
        memo->setPlainText(QStringLiteral("Первая строка\nВторая строка"));
        QCOMPARE(card().CurrentStudent().notes().Count(), 2);
        QCOMPARE(card().CurrentStudent().notes().ItemAs<TNote>(1)->note(), QStringLiteral("Вторая строка"));
        QVERIFY(!card().Action("DeleteItem")->isEnabled());
    }

    // Goes through the three states: the dative name follows the full name, an edit by hand stops
    // that, and the button declines the name again and lets it follow once more.
    void dativeFollowsNameUntilEditedByHand()
    {
        card().show();
        auto *fio = card().edtFIO();
        auto *dat = w<QLineEdit>("edtdat_FIO");
        typeText(fio, QStringLiteral("Иванова Анна Ивановна"));
        QCOMPARE(dat->text(), QStringLiteral("Ивановой Анне Ивановне"));
        QCOMPARE(card().CurrentStudent().dat_FIO(), QStringLiteral("Ивановой Анне Ивановне"));

        dat->setFocus();
        // Moves the cursor to the end without selecting, so the typed text is added and does not
        // replace the dative name.
        dat->end(false);
        typeText(dat, QStringLiteral(" (вручную)"));
        QVERIFY(!card().DativeFollowsName());
        fio->setText(QStringLiteral("Петрова Анна Ивановна"));
        QCOMPARE(card().CurrentStudent().dat_FIO(), QStringLiteral("Ивановой Анне Ивановне (вручную)"));

        w<QToolButton>("DatFIOButton")->click();
        QCOMPARE(card().CurrentStudent().dat_FIO(), QStringLiteral("Петровой Анне Ивановне"));
        QVERIFY(card().DativeFollowsName());
        fio->setText(QStringLiteral("Петрова Анна Петровна"));
        QCOMPARE(dat->text(), QStringLiteral("Петровой Анне Петровне"));
    }

    // A loaded dative name that is not the declined full name was made by hand and stays.
    void loadedDativeName_data()
    {
        // The first stored text is exactly what declining the name gives, so it goes on following;
        // the second differs by "-младшему" and must survive both showing the card and renaming
        // the graduate.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("follows");
        QTest::addColumn<QString>("afterRename");
        QTest::newRow("declined") << "Иванову Ивану Ивановичу" << true << "Сидорову Ивану Ивановичу";
        QTest::newRow("made by hand") << "Иванову Ивану Ивановичу-младшему" << false
                                      << "Иванову Ивану Ивановичу-младшему";
    }
    void loadedDativeName()
    {
        QFETCH(QString, stored);
        QFETCH(bool, follows);
        QFETCH(QString, afterRename);
        TStudent &s = card().CurrentStudent();
        s.SetFIO(QStringLiteral("Иванов Иван Иванович"));
        s.Setsex(QStringLiteral("М"));
        s.Setdat_FIO(stored);
        card().RefreshAll();
        QCOMPARE(w<QLineEdit>("edtdat_FIO")->text(), stored);
        QCOMPARE(card().DativeFollowsName(), follows);
        card().show();
        QCOMPARE(s.dat_FIO(), stored);
        card().edtFIO()->setText(QStringLiteral("Сидоров Иван Иванович"));
        QCOMPARE(s.dat_FIO(), afterRename);
    }

    // RefreshAll leaves an empty dative name empty, and only showing the card fills it. The
    // filling does not count as an edit, or closing an untouched card would ask whether to save.
    void emptyDativeFilledWhenShown()
    {
        TStudent &s = card().CurrentStudent();
        s.SetFIO(QStringLiteral("Гусейнов Рашид Эльдар оглы"));
        card().RefreshAll();
        QCOMPARE(s.dat_FIO(), QString());
        card().show();
        QCOMPARE(s.dat_FIO(), QStringLiteral("Гусейнову Рашиду Эльдар оглы"));
        QVERIFY(!card().HasUnsavedEdits());
    }

    // A sex the name does not tell is chosen in the list, and the name declines for it.
    void sexChosenByHandDeclinesAgain()
    {
        card().show();
        card().edtFIO()->setText(QStringLiteral("Ковальчук Саша"));
        auto *sex = w<QComboBox>("edtSex");
        const int male = sex->findText(QStringLiteral("М"));
        sex->setCurrentIndex(male);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the test emits it itself.
        emit sex->activated(male);
        // The surname tells the two apart: "Ковальчук" is declined for a man and stays unchanged
        // for a woman, while "Саша" becomes "Саше" for both.
        QCOMPARE(card().CurrentStudent().dat_FIO(), QStringLiteral("Ковальчуку Саше"));
        const int female = sex->findText(QStringLiteral("Ж"));
        sex->setCurrentIndex(female);
        emit sex->activated(female);
        QCOMPARE(card().CurrentStudent().dat_FIO(), QStringLiteral("Ковальчук Саше"));
    }

    // A text that is not the declined name marks the dative as made by hand; clearing the card has
    // to drop that mark together with the text.
    void clearControlsFollowsAgain()
    {
        card().CurrentStudent().SetFIO(QStringLiteral("Иванов Иван"));
        card().CurrentStudent().Setdat_FIO(QStringLiteral("вручную"));
        card().RefreshAll();
        QVERIFY(!card().DativeFollowsName());
        card().ClearControls();
        QCOMPARE(card().CurrentStudent().dat_FIO(), QString());
        QVERIFY(card().DativeFollowsName());
    }

    void missingRulesAreReportedByTheButtonOnly()
    {
        QTemporaryDir bare;
        // The card was made with the shared folder; the change afterwards still matters, so the
        // rules are looked for when a name is to be declined.
        AppPaths::SetApplicationFolder(bare.path());
        card().show();
        card().edtFIO()->setText(QStringLiteral("Иванов Иван"));
        QCOMPARE(card().CurrentStudent().dat_FIO(), QString());
        // Typing a name must not be interrupted by the missing file; the user is told only on
        // asking for the dative name with the button.
        QVERIFY(m_prompt.errors.isEmpty());
        w<QToolButton>("DatFIOButton")->click();
        AppPaths::SetApplicationFolder(m_dir.path());
        QCOMPARE(m_prompt.errors.size(), 1);
        QVERIFY(m_prompt.errors.first().startsWith(QStringLiteral("Не найден файл правил склонения имён")));
    }

    void escapeAsksBeforeThrowingEditsAway_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("result");
        // The queued answer is not used in this row: without edits Esc closes the card and asks
        // nothing.
        QTest::newRow("no edits") << false << int(IPrompt::Cancel) << false << false << int(QDialog::Rejected);
        QTest::newRow("save") << true << int(IPrompt::Yes) << true << false << int(QDialog::Accepted);
        QTest::newRow("throw away") << true << int(IPrompt::No) << true << false << int(QDialog::Rejected);
        QTest::newRow("stay") << true << int(IPrompt::Cancel) << true << true << -1;
    }
    void escapeAsksBeforeThrowingEditsAway()
    {
        QFETCH(bool, edit);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, open);
        QFETCH(int, result);
        card().CurrentStudent().SetFIO(QStringLiteral("Иванов Иван Иванович"));
        card().RefreshAll();
        // A value that is neither Accepted (1) nor Rejected (0), so a card that stays open can be
        // told from one that was closed.
        card().setResult(-1);
        card().show();
        if (edit)
            w<QLineEdit>("edtklass")->setText(QStringLiteral("11Б"));
        // The data table holds the answer as an int, and it is turned back into the enum here.
        m_prompt.answers = {IPrompt::Answer(answer)};
        QTest::keyClick(card().edtFIO(), Qt::Key_Escape);
        QCOMPARE(m_prompt.questions.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(m_prompt.questions.first(), QStringLiteral("Сохранить|Сохранить изменения в карточке?"));
        QCOMPARE(card().isVisible(), open);
        QCOMPARE(card().result(), result);
    }

    // Unlike Esc, this button is a plain decision to drop the edits, so it closes the card without
    // a question even though there are some.
    void cancelButtonThrowsEditsAwayWithoutAsking()
    {
        card().show();
        card().edtFIO()->setText(QStringLiteral("Иванов Иван"));
        QVERIFY(card().HasUnsavedEdits());
        w<QPushButton>("Button2")->click();
        QVERIFY(m_prompt.questions.isEmpty());
        QCOMPARE(card().result(), int(QDialog::Rejected));
    }

    // Clicked anywhere in a date field, a typed date fills it from the day on.
    void dateTypedWhereverClicked_data()
    {
        // The place of the click as a share of the field's width; the rows aim at the day, the
        // month and the year.
        QTest::addColumn<double>("at");
        QTest::addColumn<QDate>("before"); // null: the empty date
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("after");
        const QDate march(2008, 3, 7), april(2008, 4, 15);
        QTest::newRow("on the day") << 0.1 << march << "20.05.2026" << QDate(2026, 5, 20);
        QTest::newRow("on the month") << 0.35 << march << "20.05.2026" << QDate(2026, 5, 20);
        QTest::newRow("on the year") << 0.6 << march << "20.05.2026" << QDate(2026, 5, 20);
        QTest::newRow("empty date") << 0.6 << QDate() << "20.05.2026" << QDate(2026, 5, 20);
        QTest::newRow("one-digit day and month") << 0.6 << march << "5.5.2026" << QDate(2026, 5, 5);
        QTest::newRow("day 1") << 0.6 << march << "1.12.1999" << QDate(1999, 12, 1);
        // April has no day 31, so the typed day cannot be applied to 15.04.2008 at once. The field
        // has to hold it until the month 05 arrives, and must not cut it to 30 or drop it.
        QTest::newRow("31 over April") << 0.6 << april << "31.05.2026" << QDate(2026, 5, 31);
        QTest::newRow("31 alone over April: waits for the month") << 0.1 << april << "31" << april;
        QTest::newRow("31 into an empty date") << 0.1 << QDate() << "31.12.2026" << QDate(2026, 12, 31);
        // A single 9 leaves the date at 07.03.2008: a day alone is not yet a date.
        QTest::newRow("day alone: waits for the rest") << 0.6 << march << "9" << march;
    }
    void dateTypedWhereverClicked()
    {
        QFETCH(double, at);
        QFETCH(QDate, before);
        QFETCH(QString, typed);
        QFETCH(QDate, after);
        // A null date in the table stands for date zero, which the field shows as empty.
        card().CurrentStudent().Setbirth_date(before.isValid() ? TDateTime::FromDate(before) : TDateTime(0));
        card().RefreshAll();
        card().show();
        QVERIFY(QTest::qWaitForWindowExposed(&card()));
        auto *date = w<TLumoDateEdit>("edtbirth_date");
        QTest::mouseClick(date, Qt::LeftButton, Qt::NoModifier, QPoint(int(date->width() * at), date->height() / 2));
        // Work the click has put off has to be done before the first key is sent.
        QCoreApplication::processEvents();
        QVERIFY(date->hasFocus());
        QTest::keyClicks(date, typed);
        QCOMPARE(date->date(), after);
        QCOMPARE(card().CurrentStudent().birth_date().ToDate(), after);
    }

    // The same card is shown three times and the expected results alternate, so no check can pass
    // on the result the step before has left. Esc asks nothing here because nothing was edited.
    void okAndCancel()
    {
        card().show();
        w<QPushButton>("Button1")->click();
        QCOMPARE(card().result(), int(QDialog::Accepted));
        card().show();
        QTest::keyClick(card().edtFIO(), Qt::Key_Escape);
        QCOMPARE(card().result(), int(QDialog::Rejected));
        card().show();
        card().Action("OKAction")->trigger();
        QCOMPARE(card().result(), int(QDialog::Accepted));
        QCOMPARE(card().Action("OKAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
    }

    // Enter confirms the card from its fields; inside a grid cell being typed it ends the cell.
    void enterConfirms()
    {
        card().show();
        QVERIFY(QTest::qWaitForWindowExposed(&card()));
        QCOMPARE(w<QPushButton>("Button1")->text(), QStringLiteral("OK"));
        QCOMPARE(w<QPushButton>("Button2")->text(), QStringLiteral("Отмена"));
        // The default button of a dialog is the one that Enter in a text field presses.
        QVERIFY(w<QPushButton>("Button1")->isDefault());
        card().edtFIO()->setFocus();
        QTest::keyClick(card().edtFIO(), Qt::Key_Return);
        QVERIFY(!card().isVisible());
        QCOMPARE(card().result(), int(QDialog::Accepted));

        addDiscipline(card().CurrentStudent(), "Физика", 3);
        card().RefreshAll();
        card().show();
        QVERIFY(QTest::qWaitForWindowExposed(&card()));
        showPage("DiscTab");
        Select(discGrid(), 1, 1);
        discGrid()->setFocus();
        QTest::keyClick(discGrid(), Qt::Key_F2);
        QLineEdit *editor = nullptr;
        // The grid may have more than one line edit among its children, so the visible one is
        // taken.
        for (QLineEdit *e : discGrid()->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                editor = e;
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        // Enter was used up by the cell: the editor gets it and the default button does not.
        QVERIFY(card().isVisible());
        w<QPushButton>("Button2")->click();
    }

    // Ctrl+PgDn / Ctrl+PgUp and Ctrl+Tab move between the tabs, from the grids too.
    void tabsByKeyboard_data()
    {
        // Keys and modifiers are kept as ints in the table and cast back for keyClick. Shift with
        // Tab arrives in Qt as Key_Backtab, so the last row uses that key.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("step");
        QTest::newRow("Ctrl+PgDn") << int(Qt::Key_PageDown) << int(Qt::ControlModifier) << 1;
        QTest::newRow("Ctrl+PgUp") << int(Qt::Key_PageUp) << int(Qt::ControlModifier) << -1;
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << 1;
        QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << -1;
    }
    void tabsByKeyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, step);
        card().show();
        QVERIFY(QTest::qWaitForWindowExposed(&card()));
        // This page has a neighbour on either side, so a step of 1 and a step of -1 both lead to
        // another tab.
        showPage("DiscTab");
        const int from = tabs()->currentIndex();
        // The grid has the focus and handles paging and Tab keys itself, so this is where the tab
        // keys could get lost.
        discGrid()->setFocus();
        QTest::keyClick(discGrid(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(tabs()->currentIndex(), from + step);
        w<QPushButton>("Button2")->click();
    }
};

// The class is declared in a source file, so the generated .moc has to be included below it for
// the signals and slots to link.
QTEST_MAIN(TestStudentsForm)
#include "tst_studentsform.moc"
