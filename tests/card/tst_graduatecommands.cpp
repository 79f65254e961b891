/*
 * Runs the commands that create, edit, delete and fill graduate cards through the main window's
 * actions, on a real SQLite journal in a temporary folder. Each test builds a Fixture, which
 * writes a template and a journal, opens the journal and swaps the modal loop for a callback. The
 * test then triggers an action, the callback plays the user inside the card, and the checks read
 * the journal's connection, the list model and what the fake prompt recorded. The card answers
 * Rejected unless a test sets cardAnswer to Accepted, so a test that expects stored data has to
 * set it before it triggers the action.
 */
#include "../common/FakePrompt.h"
#include "../common/JournalFiles.h"
#include "../common/SqlValues.h"
#include "../common/TypeText.h"

#include "card/GraduateCommands.h"
#include "card/studentunit.h"
#include "common/AppPaths.h"
#include "common/ShownText.h"
#include "persistence/DataTypesUnit.h"
#include "shell/mainunit.h"
#include "templates/TemplatesForm.h"
#include "templates/TemplateUnit.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

namespace {

// The texts go into the SQL as they are, so a name with an apostrophe would end the literal early.
// No id is given: the tests count on the first three rows of the journal getting the ids 1, 2 and
// 3. The class "11Б" differs from the template's "11А", which lets a test see whether the
// template's graduate part was applied.
QString studentRow(const QString &fio, const QString &sn)
{
    // Both texts go through one arg call, which replaces %1 and %2 in a single pass; chained calls
    // would also replace a "%2" that came in with the name.
    return QStringLiteral("insert into students (FIO, birth_date, diplom_sn, vid_date, klass) values ('%1', '2008-03-07', '%2', '2026-06-30', '11Б')")
        .arg(fio, sn);
}

// The main window on a journal of three graduates whose template is "Выпуск".
struct Fixture
{
    // Members are destroyed in reverse order, so the folder stands first to outlive the form and
    // the journal files the form has open.
    QTemporaryDir dir;
    // Stands before the form, which is given its address and uses it for as long as it lives.
    FakePrompt prompt;
    TMainForm form{&prompt};
    TGraduateCommands *commands = nullptr;
    // Counts graduate cards only; other dialogs that pass through the runner leave it alone.
    int cardShown = 0;
    // The runner reads this when a card is run, so it can be changed between two commands of one
    // test.
    int cardAnswer = QDialog::Rejected;
    // Plays the user while the card is open; an empty function leaves the card as the command
    // filled it.
    std::function<void(TStudentsForm &)> onCard;

    // The argument templ is only the name stored in the journal; the file written is "Выпуск"
    // whatever it says, so another name gives a journal that points to a missing template. The
    // statements in extra run after the standard ones and can therefore update the three graduates
    // or add triggers that do not disturb their insertion.
    explicit Fixture(const QStringList &extra = {}, const QString &templ = QStringLiteral("Выпуск"))
    {
        AppPaths::SetApplicationFolder(dir.path());
        qputenv("OSTREL_USER_DATA_PATH", dir.path().toUtf8());
        QDir(dir.path()).mkpath("Templates");
        form._FormCreate(dir.filePath("lumo.ini"));
        commands = InstallGraduateCommands(form);
        // The lambda keeps this, not copies, and so sees the cardAnswer and onCard a test sets
        // later. Both of its returns must have the type int, hence the cast of the enum value.
        commands->SetModalRunner([this](QDialog &d) {
            auto *card = qobject_cast<TStudentsForm *>(&d);
            // A dialog that is not a graduate card is accepted at once; the SpecEdit test needs no
            // callback for that reason.
            if (!card)
                return int(QDialog::Accepted);
            ++cardShown;
            // Runs before the answer is returned, so the command finds the callback's edits
            // already in the card.
            if (onCard)
                onCard(*card);
            return cardAnswer;
        });
        // The template has to be on disk before OpenDatabase below, because opening a journal
        // loads the template it names.
        writeTemplate("Выпуск", "Русский язык", "Проект «Мосты»");
        // All three parts of the template are switched on as the common start; a test turns off
        // the one it is about.
        for (const char *key : {"AutoLoadStudent", "AutoDisc", "AutoPrim"})
            form.AppSettings().SetValue(key, "1");
        const QString path = dir.filePath("journal.db3");
        // The graduates come first so that they get the ids 1 to 3 the later statements refer to:
        // the discipline "Химия" belongs to student_id 1, Андреев.
        MakeJournalFile(path, QStringList{studentRow("Андреев Олег Петрович", "001"),
                                      studentRow("Борисова Анна Ивановна", "002"),
                                      studentRow("Вяткин Иван Сергеевич", "003"),
                                      "insert into disciplines (student_id, name, ball) values (1, 'Химия', 3)",
                                      QStringLiteral("update properties set template_name='%1'").arg(templ)}
                              + extra);
        form.Journal().SetTempFolder(dir.path());
        form.Journal().OpenDatabase(path);
    }

    // Builds a whole student in memory and writes it as a template file; called again with the
    // same name it replaces the content, which the reload tests use. The sample name "Образец" is
    // there to be left behind: tests check that neither a new card nor an existing graduate takes
    // it over.
    void writeTemplate(const QString &name, const QString &discipline, const QString &note)
    {
        TStudent t;
        t.SetFIO("Образец");
        t.Setklass("11А");
        t.Setzakonchil_god(2026);
        // AppendNew returns the base type, and the cast holds only because this list makes
        // TDiscipline items. The list keeps the item, so nothing is deleted here.
        auto *d = static_cast<TDiscipline *>(t.disciplines().AppendNew());
        d->Setname(discipline);
        d->Setball(5);
        static_cast<TNote *>(t.notes().AppendNew())->Setnote(note);
        t.markslist().AddMark(5, "отлично");
        WriteTemplateFile(dir.filePath("Templates/" + name + ".dtmpl"), t);
    }

    // The leading :: is needed because the member hides the free function of the same name. The
    // query runs on the journal's own connection and shows what a command left there, before any
    // FileSave.
    QVariant scalar(const QString &sql) { return ::scalar(form.Journal().ConnectionName(), sql); }
    // The default condition 1=1 keeps the statement valid when no filter is given.
    int count(const QString &table, const QString &where = "1=1")
    {
        return scalar(QStringLiteral("select count(*) from %1 where %2").arg(table, where)).toInt();
    }
    QStringList column(const QString &sql) { return ::column(form.Journal().ConnectionName(), sql); }
    // Rows are counted from 1, as SelectedRow() counts them, and the model from 0: select(3) makes
    // model row 2 current.
    void select(int row) { form.ListView()->setCurrentIndex(form.ListView()->model()->index(row - 1, 0)); }
    // Sets the check mark through the model and leaves the selection alone, so a row can be
    // ticked, selected or both.
    void tick(int row) { form.ListView()->model()->setData(form.ListView()->model()->index(row - 1, 0), Qt::Checked, Qt::CheckStateRole); }
};

} // namespace

// No state passes from one test to the next, since every test makes its own Fixture with a fresh
// folder, journal and prompt.
class TestGraduateCommands : public QObject
{
    Q_OBJECT

private slots:
    // The counts of 1 are the single discipline and the single mark that writeTemplate stores; the
    // empty error list shows that the template file was found.
    void journalTemplateLoadedOnOpening()
    {
        Fixture f;
        QVERIFY(f.prompt.errors.isEmpty());
        QCOMPARE(f.form.JournalTemplate().disciplines().Count(), 1);
        QCOMPARE(f.form.JournalTemplate().markslist().Count(), 1);
        QCOMPARE(f.form.ListView()->model()->rowCount(), 3);
    }

    // The second journal gets no template name from the test, and the single discipline of the
    // first one's template must still be loaded after the change. The queued No is there for a
    // question that closing may ask.
    void journalWithoutTemplateKeepsThePrevious()
    {
        Fixture f;
        f.prompt.answers << IPrompt::No;
        QVERIFY(f.form.Journal().FileClose());
        const QString other = f.dir.filePath("other.db3");
        MakeJournalFile(other, {});
        f.form.Journal().OpenDatabase(other);
        QCOMPARE(f.form.JournalTemplate().disciplines().Count(), 1);
    }

    // A missing template is an error for the user but no reason to refuse the journal: one message
    // with the file name, "Нет такого" plus ".dtmpl", and the journal is open all the same.
    void missingTemplateIsReportedOnOpening()
    {
        Fixture f({}, "Нет такого");
        QCOMPARE(f.prompt.errors.size(), 1);
        QVERIFY(f.prompt.errors.first().contains("Нет такого.dtmpl"));
        QVERIFY(f.form.Journal().IsOpen());
    }

    // Follows a new card from the template to the database: class, year, discipline and note come
    // from the template, while the personal fields start empty.
    void createWithEveryPart()
    {
        Fixture f;
        f.cardAnswer = QDialog::Accepted;
        f.onCard = [](TStudentsForm &card) {
            // A failed check inside the callback returns from the lambda only; the test is marked
            // as failed, but the command goes on.
            QCOMPARE(card.windowTitle(), QStringLiteral("Добавить карточку выпускника"));
            QCOMPARE(card.Mode(), int(TStudentsForm::GraduateMode));
            const TStudent &s = card.CurrentStudent();
            QCOMPARE(s.FIO(), QString());
            QCOMPARE(s.diplom_sn(), QString());
            QCOMPARE(s.sex(), QString());
            QCOMPARE(s.birth_date().ToDate(), QDate(1980, 1, 1));
            QCOMPARE(s.klass(), QStringLiteral("11А"));
            QCOMPARE(s.zakonchil_god(), 2026);
            QCOMPARE(s.disciplines().Count(), 1);
            QCOMPARE(s.notes().Count(), 1);
            QCOMPARE(card.edtFIO()->text(), QString());
            // The sex is still empty at this point; typing the name is what makes the card fill it
            // in, and the stored "М" below comes from there.
            typeText(card.edtFIO(), QStringLiteral("Григорьев Пётр Андреевич"));
        };
        f.form.Action("StudentCreate")->trigger();
        QCOMPARE(f.cardShown, 1);
        QVERIFY(f.prompt.errors.isEmpty());
        QCOMPARE(f.count("students"), 4);
        const int id = f.scalar("select id from students where FIO='Григорьев Пётр Андреевич'").toInt();
        // A name that was not stored would give 0 here, so the comparison also proves that the row
        // exists, besides telling it from the three graduates of the Fixture.
        QVERIFY(id > 3);
        QCOMPARE(f.scalar(QStringLiteral("select sex from students where id=%1").arg(id)).toString(), QStringLiteral("М"));
        QCOMPARE(f.scalar(QStringLiteral("select klass from students where id=%1").arg(id)).toString(), QStringLiteral("11А"));
        QCOMPARE(f.column(QStringLiteral("select name from disciplines where student_id=%1").arg(id)),
                 QStringList({"Русский язык"}));
        QCOMPARE(f.count("notes", QStringLiteral("student_id=%1").arg(id)), 1);
        QCOMPARE(f.form.ListView()->model()->rowCount(), 4);
    }

    // Without the template's own graduate part, a new card takes the year the wizard gave the
    // journal; once added, the graduate is selected in the list and in view.
    void createTakesTheJournalsYearAndIsSelected()
    {
        QStringList many{"update properties set end_year = 2027"};
        // Sixty more graduates make a list that does not fit into the 400 pixel window, so the new
        // row is in view only if the list was scrolled. The numbers are padded to two digits,
        // "Ученик 00" to "Ученик 59".
        for (int i = 0; i < 60; ++i)
            many << studentRow(QStringLiteral("Ученик %1").arg(i, 2, 10, QLatin1Char('0')), "");
        Fixture f(many);
        // With this part on, the year would be the template's 2026 and the journal's 2027 could
        // not be told apart from a failure.
        f.form.AppSettings().SetValue("AutoLoadStudent", "0");
        f.form.resize(800, 400);
        f.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.form));
        // Starts from the top of the list, far from the place where a name with "Я" is sorted in.
        f.select(1);
        f.cardAnswer = QDialog::Accepted;
        f.onCard = [](TStudentsForm &card) {
            QCOMPARE(card.CurrentStudent().zakonchil_god(), 2027);
            QCOMPARE(card.findChild<QLineEdit *>("edtzakonchil_god")->text(), QStringLiteral("2027"));
            typeText(card.edtFIO(), QStringLiteral("Яковлев Пётр Андреевич"));
        };
        f.form.Action("StudentCreate")->trigger();
        QCOMPARE(f.scalar("select zakonchil_god from students where FIO='Яковлев Пётр Андреевич'").toInt(), 2027);
        const QModelIndex current = f.form.ListView()->currentIndex();
        QVERIFY(current.isValid());
        QCOMPARE(current.siblingAtColumn(1).data().toString(), QStringLiteral("Яковлев Пётр Андреевич"));
        // Lets pending layout and scrolling finish before the position is measured.
        QCoreApplication::processEvents();
        const QRect shown = f.form.ListView()->visualRect(current);
        // visualRect is in viewport coordinates: a negative top lies above the visible part, a
        // bottom at or past the height lies below it.
        QVERIFY(shown.top() >= 0 && shown.bottom() < f.form.ListView()->viewport()->height());
    }

    // Each row turns off one part and expects only that part to be absent: without AutoDisc the
    // card has 0 disciplines but still 1 note and the class "11А".
    void createWithPartsOff_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("disciplines");
        QTest::addColumn<int>("notes");
        QTest::addColumn<QString>("klass");
        QTest::newRow("AutoDisc 0") << "AutoDisc" << 0 << 1 << "11А";
        QTest::newRow("AutoPrim 0") << "AutoPrim" << 1 << 0 << "11А";
        QTest::newRow("AutoLoadStudent 0") << "AutoLoadStudent" << 1 << 1 << "";
    }
    void createWithPartsOff()
    {
        QFETCH(QString, key);
        QFETCH(int, disciplines);
        QFETCH(int, notes);
        QFETCH(QString, klass);
        Fixture f;
        f.form.AppSettings().SetValue(key, "0");
        // Capturing by reference is fine here because the callback runs inside trigger(), while
        // the fetched values are still in scope.
        f.onCard = [&](TStudentsForm &card) {
            QCOMPARE(card.CurrentStudent().disciplines().Count(), disciplines);
            QCOMPARE(card.CurrentStudent().notes().Count(), notes);
            QCOMPARE(card.CurrentStudent().klass(), klass);
            QCOMPARE(card.CurrentStudent().markslist().Count(), 1); // the marks always come along
        };
        f.form.Action("StudentCreate")->trigger();
        QCOMPARE(f.cardShown, 1);
        QCOMPARE(f.count("students"), 3); // cancelled: nothing stored
    }

    // The template in memory still says "Русский язык" when the file is rewritten, so "Физика" in
    // the card shows that the command reads the file again.
    void createReloadsTheTemplateFile()
    {
        Fixture f;
        f.writeTemplate("Выпуск", "Физика", "x");
        f.onCard = [](TStudentsForm &card) {
            QCOMPARE(card.CurrentStudent().disciplines().ItemAs<TDiscipline>(0)->name(), QStringLiteral("Физика"));
        };
        f.form.Action("StudentCreate")->trigger();
        QCOMPARE(f.cardShown, 1);
    }

    // The template loaded on opening is still in memory, yet the command does not fall back to it:
    // it reports one error and shows no card.
    void createStopsWhenTemplateIsMissing()
    {
        Fixture f;
        QFile::remove(f.dir.filePath("Templates/Выпуск.dtmpl"));
        f.form.Action("StudentCreate")->trigger();
        QCOMPARE(f.cardShown, 0);
        QCOMPARE(f.prompt.errors.size(), 1);
    }

    // Changes one thing through the record and one through a control; both must reach the
    // database, while the untouched number "001" stays. Clearing the list in the card has to
    // remove the stored discipline row as well.
    void editStoresChanges()
    {
        Fixture f;
        f.select(1);
        f.cardAnswer = QDialog::Accepted;
        f.onCard = [](TStudentsForm &card) {
            QCOMPARE(card.windowTitle(), QStringLiteral("Редактировать карточку выпускника - Андреев Олег Петрович"));
            TStudent &s = card.CurrentStudent();
            QCOMPARE(s.disciplines().Count(), 1);
            QCOMPARE(s.klass(), QStringLiteral("11Б"));
            s.disciplines().Clear();
            card.RefreshAll();
            card.edtFIO()->setText(QStringLiteral("Андреев Олег Павлович"));
        };
        f.form.Action("StudentEdit")->trigger();
        QVERIFY(f.prompt.errors.isEmpty());
        QCOMPARE(f.scalar("select FIO from students where id=1").toString(), QStringLiteral("Андреев Олег Павлович"));
        QCOMPARE(f.scalar("select diplom_sn from students where id=1").toString(), QStringLiteral("001"));
        QCOMPARE(f.count("disciplines", "student_id=1"), 0);
        QCOMPARE(f.form.SelectedRow(), 1);
    }

    // Every sort column is paired with every edited field, 16 rows in all, so both cases occur:
    // the edit changes the sort key, or it leaves the order alone.
    void editKeepsTheGraduateSelected_data()
    {
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<QString>("field");
        const struct { int column; const char *name; } sorts[] = {
            {1, "ФИО"}, {2, "дата рождения"}, {3, "номер"}, {4, "дата выдачи"}};
        for (const auto &sort : sorts)
            for (const char *field : {"FIO", "birth_date", "diplom_sn", "vid_date"})
                QTest::addRow("sorted by %s, %s edited", sort.name, field) << sort.column << QString::fromLatin1(field);
    }

    // The edit moves the graduate to the end of the sorted list when it changes the sort key;
    // the selection goes with the graduate, not with the row number.
    void editKeepsTheGraduateSelected()
    {
        QFETCH(int, sortColumn);
        QFETCH(QString, field);
        Fixture f;
        f.form.ListView1ColumnClick(sortColumn);
        TLumoZQuery &list = f.form.Journal().ListQuery();
        // The second graduate, wherever the sort order puts it.
        int row = 0;
        // Record numbers start at 1, so 0 can mean "not found yet" and also ends the loop at the
        // first match. The search is needed because the three graduates share both dates, and a
        // sort by date alone does not say which of them comes second.
        for (int n = 1; n <= list.RecordCount() && row == 0; ++n) {
            list.SetRecNo(n);
            if (list.FieldValue("id").toInt() == 2)
                row = n;
        }
        f.select(row);
        f.cardAnswer = QDialog::Accepted;
        f.onCard = [&](TStudentsForm &card) {
            TStudent &s = card.CurrentStudent();
            QCOMPARE(s.id(), 2);
            // Each new value is greater than those of the other two graduates, for example "999"
            // against "001" and "003", so an ascending sort on that field moves the graduate last.
            if (field == "FIO")
                s.SetFIO(QStringLiteral("Яковлева Анна Ивановна"));
            else if (field == "birth_date")
                s.Setbirth_date(TDateTime::FromDate(QDate(2011, 1, 1)));
            else if (field == "diplom_sn")
                s.Setdiplom_sn(QStringLiteral("999"));
            else
                s.Setvid_date(TDateTime::FromDate(QDate(2027, 1, 1)));
        };
        f.form.Action("StudentEdit")->trigger();
        QVERIFY(f.prompt.errors.isEmpty());
        // Checked first because the next line uses the number as a record number, and those start
        // at 1.
        QVERIFY(f.form.SelectedRow() > 0);
        list.SetRecNo(f.form.SelectedRow());
        QCOMPARE(list.FieldValue("id").toInt(), 2);
        QCOMPARE(f.form.ListView()->selectionModel()->selectedRows().size(), 1);
    }

    // The card is edited but answers Rejected, the Fixture's default, so the name and the
    // discipline in the database must be the old ones.
    void editCancelledStoresNothing()
    {
        Fixture f;
        f.select(1);
        f.onCard = [](TStudentsForm &card) { card.edtFIO()->setText(QStringLiteral("Другой")); };
        f.form.Action("StudentEdit")->trigger();
        QCOMPARE(f.cardShown, 1);
        QCOMPARE(f.scalar("select FIO from students where id=1").toString(), QStringLiteral("Андреев Олег Петрович"));
        QCOMPARE(f.count("disciplines", "student_id=1"), 1);
    }

    void editWithoutSelectionDoesNothing()
    {
        Fixture f;
        f.form.ListView()->clearSelection();
        f.form.Action("StudentEdit")->trigger();
        QCOMPARE(f.cardShown, 0);
    }

    // Saving writes the disciplines as new rows instead of updating the old ones. If the first
    // save left the ids 2 and 3, the second has to start at 4 or higher; sorting by id must still
    // give the order of the list.
    void everySaveGivesNewDisciplineKeys()
    {
        Fixture f;
        f.cardAnswer = QDialog::Accepted;
        f.onCard = [](TStudentsForm &card) {
            auto *d = static_cast<TDiscipline *>(card.CurrentStudent().disciplines().AppendNew());
            d->Setname(QStringLiteral("Физика"));
        };
        f.select(1);
        f.form.Action("StudentEdit")->trigger();
        const QStringList first = f.column("select id from disciplines where student_id=1 order by id");
        QCOMPARE(f.column("select name from disciplines where student_id=1 order by id"),
                 QStringList({"Химия", "Физика"}));
        // Without a callback the second card is accepted unchanged, which shows that even such a
        // save renews the keys.
        f.onCard = nullptr;
        f.select(1);
        f.form.Action("StudentEdit")->trigger();
        const QStringList second = f.column("select id from disciplines where student_id=1 order by id");
        QCOMPARE(second.size(), 2);
        QVERIFY(second.first().toInt() > first.last().toInt());
        QCOMPARE(f.column("select name from disciplines where student_id=1 order by id"),
                 QStringList({"Химия", "Физика"}));
    }

    void failingListIsRolledBack()
    {
        // A note the journal refuses: the graduate's notes stay as they were, and the user is told.
        Fixture f({"insert into notes (student_id, note) values (1, 'Старая строка')",
                   "CREATE TRIGGER refuse BEFORE INSERT ON notes WHEN NEW.note = 'нельзя' "
                   "BEGIN SELECT RAISE(ABORT, 'строка отклонена'); END"});
        f.cardAnswer = QDialog::Accepted;
        f.onCard = [](TStudentsForm &card) {
            TStudent &s = card.CurrentStudent();
            static_cast<TNote *>(s.notes().AppendNew())->Setnote(QStringLiteral("Новая строка"));
            // The trigger fires on this second new note, after "Новая строка" has gone in.
            // RAISE(ABORT) undoes only the statement that failed, so getting back the old notes
            // takes a rollback of the whole save.
            static_cast<TNote *>(s.notes().AppendNew())->Setnote(QStringLiteral("нельзя"));
        };
        f.select(1);
        f.form.Action("StudentEdit")->trigger();
        QCOMPARE(f.prompt.errors.size(), 1);
        QVERIFY(f.prompt.errors.first().contains("строка отклонена"));
        QCOMPARE(f.column("select note from notes where student_id=1"), QStringList({"Старая строка"}));
    }

    void longTextsShownCut()
    {
        // A 10 MB name and note written by another tool: the list and the card show the
        // beginning with "…", and an accepted card stores the whole values back.
        const QString big = QStringLiteral("replace(hex(zeroblob(5000000)), '0', 'я')");
        // zeroblob(5000000) gives 10,000,000 hex digits "0", each replaced by one letter. With the
        // 9 characters of "Борисова " in front, the name has 10,000,009 characters.
        Fixture f({"update students set FIO = 'Борисова ' || " + big + " where id=2",
                   "insert into notes (student_id, note) values (2, " + big + ")"});
        const QString name = f.form.ListView()->model()->index(1, 1).data().toString();
        QVERIFY(name.startsWith(QStringLiteral("Борисова яяя")));
        QVERIFY(name.endsWith(QStringLiteral("…")));
        // The one extra character is the "…" that follows the cut text.
        QVERIFY(name.size() <= ShownTextLimit + 1);
        f.cardAnswer = QDialog::Accepted;
        f.onCard = [](TStudentsForm &card) {
            for (const QString &text : {card.edtFIO()->text(), card.windowTitle(),
                                        card.findChild<QPlainTextEdit *>("DopSvMemo")->toPlainText()}) {
                QVERIFY2(text.endsWith(QStringLiteral("…")), qPrintable(text.left(40)));
                // The 40 leave room for the window title, whose text before the name,
                // "Редактировать карточку выпускника - ", takes 36 characters, and for the "…".
                QVERIFY(text.size() <= ShownTextLimit + 40);
            }
            // Only the controls show a cut text; the record behind them keeps the full length, and
            // it is the record that is stored.
            QCOMPARE(card.CurrentStudent().FIO().size(), 9 + 10000000);
            // Another line typed into the notes leaves the cut one whole.
            card.findChild<QPlainTextEdit *>("DopSvMemo")->appendPlainText(QStringLiteral("Вторая строка"));
        };
        f.select(2);
        f.form.Action("StudentEdit")->trigger();
        QCOMPARE(f.cardShown, 1);
        QVERIFY(f.prompt.errors.isEmpty());
        QCOMPARE(f.scalar("select length(FIO) from students where id=2").toInt(), 9 + 10000000);
        // The first note keeps its full length, and 13 is the length of "Вторая строка".
        QCOMPARE(f.column("select length(note) from notes where student_id=2 order by id"),
                 QStringList({"10000000", "13"}));
        QVERIFY(f.form.Journal().FileSave());
        // A second connection under its own name reads the saved file itself, independently of the
        // journal's connection.
        QSqlDatabase saved = QSqlDatabase::addDatabase("QSQLITE", "saved");
        saved.setDatabaseName(f.dir.filePath("journal.db3"));
        QVERIFY(saved.open());
        QSqlQuery q(saved);
        QVERIFY(q.exec("select length(FIO) from students where id=2") && q.next());
        QCOMPARE(q.value(0).toInt(), 9 + 10000000);
    }

    // The prompt records a question as title and text joined by a bar. Confirming removes the
    // graduate together with the disciplines that belong to it, and the list loses the row.
    void deleteConfirmed()
    {
        Fixture f;
        f.select(1);
        f.prompt.answers << IPrompt::Yes;
        f.form.Action("StudentDelete")->trigger();
        QCOMPARE(f.prompt.questions, QStringList({"Удаление|Удалить карточку выпускника «Андреев Олег Петрович»?"}));
        QCOMPARE(f.count("students", "id=1"), 0);
        QCOMPARE(f.count("disciplines", "student_id=1"), 0);
        QCOMPARE(f.count("students"), 2);
        QCOMPARE(f.form.ListView()->model()->rowCount(), 2);
    }

    // The second trigger has no selected row and must return before asking: the number of
    // questions stays at the 1 from the refused deletion.
    void deleteRefusedOrWithoutSelection()
    {
        Fixture f;
        f.select(2);
        f.prompt.answers << IPrompt::No;
        f.form.Action("StudentDelete")->trigger();
        QCOMPARE(f.count("students"), 3);
        f.form.ListView()->clearSelection();
        f.form.Action("StudentDelete")->trigger();
        QCOMPARE(f.prompt.questions.size(), 1);
        QCOMPARE(f.count("students"), 3);
    }

    // The trigger refuses the graduate's row after the discipline rows have already been deleted,
    // so the discipline count shows whether both deletions are one transaction.
    void deleteFailureIsRolledBackAndShown()
    {
        Fixture f({"CREATE TRIGGER keep BEFORE DELETE ON students BEGIN SELECT RAISE(ABORT, 'удаление запрещено'); END"});
        f.select(1);
        f.prompt.answers << IPrompt::Yes;
        f.form.Action("StudentDelete")->trigger();
        QCOMPARE(f.prompt.errors.size(), 1);
        QVERIFY(f.prompt.errors.first().contains("удаление запрещено"));
        QVERIFY(f.prompt.errors.first().contains("осталась"));
        QCOMPARE(f.count("students"), 3);
        QCOMPARE(f.count("disciplines", "student_id=1"), 1); // the first delete was rolled back
        QCOMPARE(f.form.ListView()->model()->rowCount(), 3);
    }

    // Graduates 1 and 3 get the template's discipline in place of their own, "Химия" included, and
    // its class "11А"; number 2 keeps "11Б". Names and document numbers are personal and stay, and
    // no notes arrive because AutoPrim is off.
    void applyToTickedAndSelected()
    {
        Fixture f;
        f.form.AppSettings().SetValue("AutoPrim", "0");
        f.tick(1);
        f.tick(3);
        f.select(3); // ticked and selected: once
        f.form.Action("Action29")->trigger();
        QVERIFY(f.prompt.errors.isEmpty());
        QCOMPARE(f.column("select name from disciplines where student_id=1"), QStringList({"Русский язык"}));
        QCOMPARE(f.column("select name from disciplines where student_id=3"), QStringList({"Русский язык"}));
        QCOMPARE(f.count("disciplines", "student_id=2"), 0);
        QCOMPARE(f.count("notes"), 0);
        QCOMPARE(f.column("select FIO from students order by id"),
                 QStringList({"Андреев Олег Петрович", "Борисова Анна Ивановна", "Вяткин Иван Сергеевич"}));
        QCOMPARE(f.column("select diplom_sn from students order by id"), QStringList({"001", "002", "003"}));
        QCOMPARE(f.column("select klass from students order by id"), QStringList({"11А", "11Б", "11А"}));
    }

    // With nothing ticked the selected row is used, so graduate 1 keeps "Химия" and only graduate
    // 2 gets the template's discipline.
    void applyUsesSelectedRowAlone()
    {
        Fixture f;
        f.select(2);
        f.form.Action("Action29")->trigger();
        QCOMPARE(f.column("select name from disciplines order by student_id"), QStringList({"Химия", "Русский язык"}));
    }

    // The file is changed behind the program's back and the template dialog is accepted unseen;
    // afterwards the journal's template must be the one on disk.
    void templateListReloadsJournalTemplate()
    {
        Fixture f;
        f.writeTemplate("Выпуск", "Физика", "x");
        f.form.Action("SpecEdit")->trigger();
        QCOMPARE(f.form.JournalTemplate().disciplines().ItemAs<TDiscipline>(0)->name(), QStringLiteral("Физика"));
    }

    // Only empty dative names are filled: of the ticked graduates, else of all.
    void fillDative_data()
    {
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<QStringList>("datives");
        QTest::addColumn<QString>("message");
        QTest::newRow("none ticked: all") << QList<int>() << QStringList({"Андрееву Олегу Петровичу", "вручную",
                                                                          "Вяткину Ивану Сергеевичу"})
                                          << "Дательный падеж заполнен у выпускников: 2.";
        QTest::newRow("ticked only") << QList<int>({3}) << QStringList({"", "вручную", "Вяткину Ивану Сергеевичу"})
                                     << "Дательный падеж заполнен у выпускников: 1.";
        // A tick limits the command even when it leaves nothing to do: graduates 1 and 3 stay
        // empty, and the message says so instead of counting 0.
        QTest::newRow("ticked, none empty") << QList<int>({2}) << QStringList({"", "вручную", ""})
                                            << "У отмеченных выпускников дательный падеж уже заполнен.";
    }
    void fillDative()
    {
        QFETCH(QList<int>, ticked);
        QFETCH(QStringList, datives);
        QFETCH(QString, message);
        Fixture f({"update students set dat_FIO='вручную' where id=2"});
        QDir(f.dir.path()).mkpath("petrovich");
        // The rules are copied after the main window has been created and the journal opened, so
        // the command has to look for them when it runs.
        QVERIFY(QFile::copy(OSTREL_APP_DIR "/petrovich/rules.json", f.dir.filePath("petrovich/rules.json")));
        QAction *fill = f.form.Action("FillDative");
        QVERIFY(fill && fill->isEnabled());
        QCOMPARE(fill->text(), QStringLiteral("Заполнить дательный падеж"));
        for (int row : ticked)
            f.tick(row);
        fill->trigger();
        QVERIFY2(f.prompt.errors.isEmpty(), qPrintable(f.prompt.errors.join('\n')));
        // coalesce makes an absent value compare as an empty text.
        QCOMPARE(f.column("select coalesce(dat_FIO, '') from students order by id"), datives);
        QCOMPARE(f.prompt.informations, QStringList({message}));
    }

    // The Fixture puts no rules file into its folder. Only the start of the message is compared,
    // and no dative name may have been written.
    void fillDativeWithoutRulesChangesNothing()
    {
        Fixture f;
        f.form.Action("FillDative")->trigger();
        QCOMPARE(f.prompt.errors.size(), 1);
        QVERIFY(f.prompt.errors.first().startsWith(QStringLiteral("Не найден файл правил склонения имён")));
        QCOMPARE(f.count("students", "coalesce(dat_FIO, '') <> ''"), 0);
    }
};

// Makes the application object and runs the private slots in the order of their declaration; a
// slot with a matching _data slot runs once per row.
QTEST_MAIN(TestGraduateCommands)
#include "tst_graduatecommands.moc"
