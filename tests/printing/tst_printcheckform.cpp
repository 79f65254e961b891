/*
 * Triggers print actions on a real main window and checks that problems in the graduates' data are
 * shown before a blank goes to preview. The runners installed by the fixture stand in for the two
 * windows: one records the findings and takes an answer from a queue, the other counts previews. A
 * test therefore ticks rows and fills the queues first, triggers an action, then reads the
 * recorded lists and the counter. The last test works without the fixture, directly on the check
 * window with its tree, summary, buttons and card opener.
 */
#include "PrintFixture.h"

#include "card/GraduateCommands.h"
#include "card/studentunit.h"
#include "printing/PrintCheckForm.h"
#include "printing/PrintCommands.h"
#include "shell/mainunit.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The main window with its graduate and print commands on two graduates: Алексеева is sound,
// Борисов has no document number. The check window answers from a queue.
struct ChecksFixture
{
    // Members are destroyed in reverse order, so the form goes before the prompt it was given and
    // before the folder that holds its files.
    QTemporaryDir dir;
    FakePrompt prompt;
    TMainForm form{&prompt};
    TGraduateCommands *graduates = nullptr;
    TPrintCommands *commands = nullptr;
    int previews = 0;
    QList<QStringList> shown;   // the findings of each check window, as "row:text"
    QList<bool> answers;        // "Печатать" (true) or "Отмена"
    QList<int> cardRows;        // rows whose card the window opens before answering
    QStringList afterCard;      // findings after the card was closed

    // The folder paths are set before the form is created, and both sets of commands are installed
    // before the journal is opened. The runners capture this, so the fixture must stay at one
    // address while the commands can call them.
    ChecksFixture()
    {
        AppPaths::SetApplicationFolder(dir.path());
        qputenv("OSTREL_USER_DATA_PATH", dir.path().toUtf8());
        QDir(dir.path()).mkpath(QStringLiteral("Blanks"));
        form._FormCreate(dir.filePath(QStringLiteral("lumo.ini")));
        graduates = InstallGraduateCommands(form);
        commands = InstallPrintCommands(form);
        commands->SetPreviewRunner([this](fr::FrReport &) { ++previews; });
        commands->SetCheckRunner([this](const QList<TPrintFinding> &findings, const TPrintCheckForm::CardOpener &open) {
            // Recorded before any card opens, so shown keeps the findings as the window first got
            // them.
            shown << texts(findings);
            // At most one card is opened per window, and the opener returns the findings that
            // remain after the edit.
            if (!cardRows.isEmpty())
                afterCard = texts(open(cardRows.takeFirst()));
            // With no answer queued the print is cancelled, so an unexpected window also shows up
            // as a missing preview.
            return answers.isEmpty() ? false : answers.takeFirst();
        });
        const QString journal = dir.filePath(QStringLiteral("j.db3"));
        // Both graduates have one discipline with a mark. The empty third argument leaves Борисов
        // without a number, which is the only finding the blanks give on this data.
        MakeJournalFile(journal, {graduateRow(1, QStringLiteral("Алексеева Анна Ивановна")),
                                  disciplineRow(1, QStringLiteral("Химия"), 4),
                                  graduateRow(2, QStringLiteral("Борисов Борис Борисович"), QString()),
                                  disciplineRow(2, QStringLiteral("Химия"), 4)});
        form.Journal().SetTempFolder(dir.path());
        form.OpenFromCommandLine(journal);
        // One-memo templates are enough because previews are only counted. The register's template
        // is written by the test that needs it.
        for (const char *name : {"Титул аттестата", "Приложение к аттестату обратная сторона", "Контрольный черновик",
                                 "Список выпускников"}) {
            QFile f(dir.filePath(QStringLiteral("Blanks/") + QString::fromUtf8(name) + QStringLiteral(".fr3")));
            if (f.open(QIODevice::WriteOnly))
                f.write(memoTemplate({QStringLiteral("x")}).toUtf8());
        }
    }
    // Flattens findings so that whole lists can be compared at once; severity and the graduate's
    // name are dropped.
    static QStringList texts(const QList<TPrintFinding> &findings)
    {
        QStringList out;
        for (const TPrintFinding &f : findings)
            out << QStringLiteral("%1:%2").arg(f.row).arg(f.text);
        return out;
    }
    // Rows are counted from 1, as in the findings, while the model counts from 0: tick(2) checks
    // index 1.
    void tick(int row) { form.ListView()->model()->setData(form.ListView()->model()->index(row - 1, 0), Qt::Checked, Qt::CheckStateRole); }
};

const QString noNumber = QStringLiteral("2:Не указаны серия и номер документа");

} // namespace

class TestPrintCheckForm : public QObject
{
    Q_OBJECT

private slots:
    void blanksAskFirst_data();
    void blanksAskFirst();
    void soundGraduatesPrintStraightAway();
    void cardOpensOnTheProblemsRow();
    void registerChecksEveryLine();
    void window();
};

// In the rows without checks the print column is false, yet a preview is expected, because the
// queued answer is not asked for.
void TestPrintCheckForm::blanksAskFirst_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("print");
    QTest::addColumn<bool>("checked");
    QTest::newRow("title, Печатать") << "attestat" << true << true;
    QTest::newRow("title, Отмена") << "attestat" << false << true;
    QTest::newRow("attachment back, Отмена") << "attestat_pril" << false << true;
    QTest::newRow("draft: no checks") << "Action22" << false << false;
    QTest::newRow("list: no checks") << "students_list" << false << false;
}

void TestPrintCheckForm::blanksAskFirst()
{
    QFETCH(QString, action);
    QFETCH(bool, print);
    QFETCH(bool, checked);
    ChecksFixture f;
    // Both graduates are ticked, so the single finding also shows that Алексеева raises none.
    f.tick(1);
    f.tick(2);
    f.answers << print;
    f.form.Action(action)->trigger();
    QCOMPARE(f.shown.size(), checked ? 1 : 0);
    if (checked)
        QCOMPARE(f.shown.first(), QStringList{noNumber});
    // "title, Отмена" has checked true and print false, which gives 0 previews; the draft has
    // checked false, which gives 1 whatever the answer.
    QCOMPARE(f.previews, (!checked || print) ? 1 : 0);
    // Holds for the cancelled rows too: pressing "Отмена" is not reported as an error.
    QVERIFY(f.prompt.errors.isEmpty());
}

void TestPrintCheckForm::soundGraduatesPrintStraightAway()
{
    ChecksFixture f;
    // With no ticks the current row is what gets printed. No answer is queued either, so a window
    // here would cancel and leave previews at 0.
    f.form.ListView()->setCurrentIndex(f.form.ListView()->model()->index(0, 0));   // Алексеева, nothing ticked
    f.form.Action(QStringLiteral("attestat"))->trigger();
    QVERIFY(f.shown.isEmpty());
    QCOMPARE(f.previews, 1);
}

// "Открыть карточку" edits the problem's graduate; the window then shows what is left.
void TestPrintCheckForm::cardOpensOnTheProblemsRow()
{
    ChecksFixture f;
    f.tick(1);
    f.tick(2);
    int edited = 0;
    // Takes the place of the modal card: it edits the student the card was opened on and returns
    // as if the dialog had been accepted.
    f.graduates->SetModalRunner([&](QDialog &) {
        TStudent &s = f.graduates->Card()->CurrentStudent();
        ++edited;
        // The number is filled in only for Борисов, so a card opened on the wrong row would leave
        // the finding in place.
        if (s.FIO().startsWith(QStringLiteral("Борисов")))
            s.Setdiplom_sn(QStringLiteral("06924000000002"));
        return int(QDialog::Accepted);
    });
    f.cardRows << 2;
    f.answers << true;
    f.form.Action(QStringLiteral("attestat"))->trigger();
    // afterCard is empty from the start, so its check below means something only once this one
    // proves that the card was opened.
    QCOMPARE(edited, 1);
    QCOMPARE(f.shown, QList<QStringList>{{noNumber}});
    QCOMPARE(f.afterCard, QStringList{});
    QCOMPARE(f.form.CheckedRows(), (QList<int>{1, 2}));   // the reload kept the ticks
    QCOMPARE(f.form.SelectedRow(), 2);
    QCOMPARE(f.previews, 1);
}

// The register prints the whole journal, so every graduate's line is checked, whoever is ticked.
void TestPrintCheckForm::registerChecksEveryLine()
{
    ChecksFixture f;
    QFile book(f.dir.filePath(QStringLiteral("Blanks/Книга учета и записи выданных аттестатов.fr3")));
    QVERIFY(book.open(QIODevice::WriteOnly));
    // The Surname memo is only 30 wide, too narrow for either full name, so each line of the
    // register gives a finding. The quotes inside the Text attribute have to be written as &#34;
    // to keep the XML valid.
    book.write(memoTemplate({QStringLiteral("Книга")}, QStringLiteral("begin end."),
                            QStringLiteral("    <TfrxMasterData Name=\"Line\" Top=\"40\" Width=\"700\" Height=\"20\" "
                                           "DataSetName=\"Student_list\">\n"
                                           "      <TfrxMemoView Name=\"Surname\" Left=\"0\" Top=\"0\" Width=\"30\" Height=\"20\" "
                                           "Text=\"[Student_list.&#34;ФИО&#34;]\"/>\n"
                                           "    </TfrxMasterData>\n"))
                   .toUtf8());
    // Closing writes out the buffered text before the action reads the template.
    book.close();
    f.tick(1);
    f.answers << false;
    f.form.Action(QStringLiteral("Action27"))->trigger();
    QCOMPARE(f.shown.size(), 1);
    // One finding per graduate although only row 1 is ticked. Both are about the name: Борисов's
    // missing number is not reported for the register.
    QCOMPARE(f.shown.first().size(), 2);
    QVERIFY2(f.shown.first().at(0).startsWith(QStringLiteral("1:ФИО «Алексеева Анна Ивановна» не помещается в книге учёта")),
             qPrintable(f.shown.first().join(QLatin1Char('\n'))));
    QVERIFY(f.shown.first().at(1).startsWith(QStringLiteral("2:ФИО «Борисов")));
    QCOMPARE(f.previews, 0);
}

void TestPrintCheckForm::window()
{
    TPrintCheckForm w;
    // Two findings share row 2 and the third has no name, which covers both the grouping by
    // graduate and the placeholder for an empty name.
    TPrintFinding a{2, QStringLiteral("Борисов Борис"), TPrintFinding::Error, QStringLiteral("Нет ни одного предмета")};
    TPrintFinding b{2, QStringLiteral("Борисов Борис"), TPrintFinding::Warning, QStringLiteral("В ФИО нет отчества")};
    TPrintFinding c{5, QString(), TPrintFinding::Error, QStringLiteral("Не заполнены фамилия, имя и отчество")};
    w.SetFindings({a, b, c});
    QTreeWidget *tree = w.Findings();
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("2. Борисов Борис"));
    QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
    QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("5. (ФИО не заполнено)"));
    const QString summary = w.findChild<QLabel *>(QStringLiteral("SummaryLabel"))->text();
    // Errors a and c, warning b, and rows 2 and 5 make the counts 2, 1 and 2; the Russian word
    // endings must agree with them.
    QVERIFY2(summary.contains(QStringLiteral("2 ошибки и 1 предупреждение у 2 выпускников")), qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("исправьте данные")), qPrintable(summary));
    // Warnings alone may describe data that are right: no order to correct them.
    w.SetFindings({b});
    const QString warned = w.findChild<QLabel *>(QStringLiteral("SummaryLabel"))->text();
    QVERIFY2(!warned.contains(QStringLiteral("исправьте")) && warned.contains(QStringLiteral("могут оказаться верными")),
             qPrintable(warned));
    // Each call replaces the previous findings, so the tree goes from b alone back to two
    // graduates.
    w.SetFindings({a, b, c});
    QCOMPARE(w.SelectedRow(), 2);   // the first problem is selected
    QVERIFY(!w.CardButton()->isEnabled());   // no opener: nothing to open
    // "Отмена" is the default button, so pressing Enter does not start printing.
    QVERIFY(w.findChild<QPushButton *>(QStringLiteral("CancelButton"))->isDefault());

    int opened = 0;
    // The list returned by the opener becomes the window's new content, here b alone.
    w.SetCardOpener([&](int row) {
        opened = row;
        return QList<TPrintFinding>{b};
    });
    // Selects the finding itself, not the graduate's line above it; the opener must still receive
    // that graduate's row, 5.
    tree->setCurrentItem(tree->topLevelItem(1)->child(0));
    QVERIFY(w.CardButton()->isEnabled());
    QTest::mouseClick(w.CardButton(), Qt::LeftButton);
    QCOMPARE(opened, 5);
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("В ФИО нет отчества"));
}

// Q_OBJECT is used in a .cpp file, so the generated moc code has to be included after the class.
QTEST_MAIN(TestPrintCheckForm)
#include "tst_printcheckform.moc"
