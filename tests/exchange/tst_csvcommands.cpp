// The four menu commands, answered through the fake prompt: file names, the overwrite question,
// the list after an import that stopped, and the progress dialog of long files.
#include "ExchangeFixture.h"

#include "common/AppPaths.h"
#include "exchange/CsvCommands.h"
#include "shell/mainunit.h"

#include <QAction>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

namespace {

// The main window on a journal of three graduates, with the CSV commands installed.
struct Fixture
{
    // The order matters: the form takes the prompt's address, so the prompt is built first and
    // destroyed after it, and the folder outlives both.
    QTemporaryDir dir;
    FakePrompt prompt;
    TMainForm form{&prompt};
    TCsvCommands *commands = nullptr;

    Fixture()
    {
        // The application folder and the environment variable belong to the whole process, so each
        // new fixture points them at its own folder. Both are set before _FormCreate runs.
        AppPaths::SetApplicationFolder(dir.path());
        qputenv("OSTREL_USER_DATA_PATH", dir.path().toUtf8());
        form._FormCreate(dir.filePath("lumo.ini"));
        commands = InstallExchangeCommands(form);
        const QString path = dir.filePath("11А.db3");
        QStringList rows;
        for (const char *fio : {"Андреев Олег Петрович", "Борисова Анна Ивановна", "Вяткин Иван Сергеевич"})
            rows << QStringLiteral("insert into students (FIO, birth_date) values ('%1', '2008-03-07')").arg(fio);
        // The three share one birth date, 07.03.2008, so an imported line is a duplicate of one of
        // them as soon as its name matches too.
        MakeJournalFile(path, rows);
        form.Journal().SetTempFolder(dir.path());
        form.Journal().OpenDatabase(path);
    }

    // The command runs inside this call, dialogs included, so answers and file names must be
    // queued beforehand.
    void trigger(const char *action) { form.Action(QLatin1String(action))->trigger(); }
    // Counts the rows the user sees in the list, not the rows in the database.
    int listed() const { return form.ListView()->model()->rowCount(); }
    QString file(const QString &name) const { return dir.filePath(name); }
};

QString manyGraduates(int count)
{
    // The running number makes the names differ, so no line repeats another in the same file. Ten
    // empty fields follow the date, which puts the discipline right after the 12 fields of layout
    // A.
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("Выпускник %1;07.03.2008;;;;;;;;;;;Химия;5\r\n").arg(i);
    return text;
}

// A line of layout A: the name and birth date, the other fields of the graduate empty.
QString row(const QString &fio, const QString &birth = QString())
{
    // Name, birth date and ten empty fields make the 12 that layout A asks for; there is no
    // discipline.
    return fio + QLatin1Char(';') + birth + QStringLiteral(";;;;;;;;;;");
}

} // namespace

// Drives the menu commands on a real main window with a fake user. The usual course of a test is
// to build a Fixture, queue the answers, trigger an action by name, and then look at the list, the
// files and the logged messages.
class TestCsvCommands : public QObject
{
    Q_OBJECT

private slots:
    void exportWritesTheChosenLayout_data();
    void exportWritesTheChosenLayout();
    void overwriteIsAskedOnTheFinalName_data();
    void overwriteIsAskedOnTheFinalName();
    void cancelledDialogsDoNothing();
    void importReportsAndLists_data();
    void importReportsAndLists();
    void duplicatesAsked_data();
    void duplicatesAsked();
    void headerCheckBox();
    void submenusInOneOrder();
    void longImportShowsCancellableProgress();
    void longExportShowsProgress();
};

void TestCsvCommands::exportWritesTheChosenLayout_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("firstFields");
    QTest::newRow("CsvExport") << "CsvExport" << "Андреев Олег Петрович;07.03.2008";
    QTest::newRow("ExportCSVFio") << "ExportCSVFio" << "Андреев;Олег;Петрович;07.03.2008";
}

void TestCsvCommands::exportWritesTheChosenLayout()
{
    QFETCH(QString, action);
    QFETCH(QString, firstFields);
    Fixture f;
    // The user picks a .txt name, but the export goes to the same name with .csv, and nothing may
    // appear under the name picked.
    f.prompt.saveFiles << f.file("выпуск.txt");
    f.trigger(action.toLatin1());
    QVERIFY(!QFile::exists(f.file("выпуск.txt")));
    const QStringList lines = SplitCsvLines(DecodeCsvBytes(readFile(f.file("выпуск.csv"))));
    // One line for each graduate and no header, as the header option is off until someone checks
    // it.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.first().startsWith(firstFields), qPrintable(lines.first()));
    QVERIFY(f.prompt.errors.isEmpty());
    QCOMPARE(f.prompt.informations.size(), 1);
    QVERIFY(f.prompt.informations.first().startsWith(QStringLiteral("Выгружено выпускников: 3.")));
}

void TestCsvCommands::overwriteIsAskedOnTheFinalName_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("written");
    QTest::newRow("final name exists, Нет") << "выпуск.csv" << int(IPrompt::No) << true << false;
    QTest::newRow("final name exists, Да") << "выпуск.csv" << int(IPrompt::Yes) << true << true;
    // The file that exists is not the one to be written, so no question is asked; the queued No
    // stays unused and the export goes through.
    QTest::newRow("only the chosen name exists") << "выпуск.txt" << int(IPrompt::No) << false << true;
}

void TestCsvCommands::overwriteIsAskedOnTheFinalName()
{
    QFETCH(QString, existing);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, written);
    Fixture f;
    writeFile(f.file(existing), "старое");
    f.prompt.saveFiles << f.file("выпуск.txt");
    f.prompt.answers << IPrompt::Answer(answer);
    f.trigger("CsvExport");
    QCOMPARE(f.prompt.questions.size(), asked ? 1 : 0);
    if (asked)
        QVERIFY2(f.prompt.questions.first().contains(QDir::toNativeSeparators(f.file("выпуск.csv"))),
                 qPrintable(f.prompt.questions.first()));
    // The old text is still there only if the user refused. In the last row there was no .csv
    // before, so the new file differs from the old text as well.
    QCOMPARE(readFile(f.file("выпуск.csv")) != "старое", written);
    // A missing file reads as empty, so the .txt may have contents only in the row that created
    // it.
    QCOMPARE(readFile(f.file("выпуск.txt")).isEmpty(), existing != "выпуск.txt");
}

void TestCsvCommands::cancelledDialogsDoNothing()
{
    // No file names are queued, so each dialog returns an empty string, as a cancelled one does.
    // The commands must then end without a message, a file or a change in the list.
    Fixture f;
    for (const char *action : {"CsvExport", "ExportCSVFio", "ImportCSV", "ImportCSVDF"})
        f.trigger(action);
    QVERIFY(f.prompt.informations.isEmpty());
    QVERIFY(f.prompt.errors.isEmpty());
    QCOMPARE(QDir(f.dir.path()).entryList({"*.csv"}).size(), 0);
    QCOMPARE(f.listed(), 3);
}

void TestCsvCommands::importReportsAndLists_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("listed");
    QTest::addColumn<QString>("information");
    QTest::addColumn<QString>("error");
    QTest::newRow("ImportCSV") << "ImportCSV" << row("Ким Анна", "01.02.2008") + "\r\n" + row("Ли Юн") + "\r\n" << 5
                               << "Импортировано выпускников: 2." << "";
    QTest::newRow("ImportCSVDF") << "ImportCSVDF" << "Ким;Анна;Ли;;;;;;;;;;;\r\n" << 4 << "Импортировано выпускников: 1." << "";
    // A bad line anywhere: nothing goes in, and the message names it.
    QTest::newRow("ImportCSVDF, line 3 short")
        << "ImportCSVDF" << "Ким;Анна;Ли;;;;;;;;;;;\r\nПак;Ольга;Сергеевна;;;;;;;;;;;\r\nОдно поле\r\n" << 3 << ""
        << "Файл не импортирован: ошибок 1 в строках: 1. В журнал ничего не добавлено.\n"
           "Исправьте файл и повторите импорт.\n\n"
           "Строка 3 — полей 1, а нужно не меньше 14 (проверьте вид файла: ФИО в одном поле или в разных)";
}

void TestCsvCommands::importReportsAndLists()
{
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(int, listed);
    QFETCH(QString, information);
    QFETCH(QString, error);
    Fixture f;
    // Written as UTF-8 without a byte-order mark, while the long files below use Windows-1251; the
    // import has to tell them apart by itself.
    writeFile(f.file("в.csv"), text.toUtf8());
    f.prompt.openFiles << f.file("в.csv");
    f.trigger(action.toLatin1());
    QCOMPARE(f.listed(), listed);
    // The view and the journal's own query must agree, so an import that forgot to refresh either
    // would show here.
    QCOMPARE(f.form.Journal().ListQuery().RecordCount(), listed);
    // The whole log is compared, so one message too many fails just as a wrong one does.
    QCOMPARE(f.prompt.informations, information.isEmpty() ? QStringList() : QStringList{information});
    QCOMPARE(f.prompt.errors, error.isEmpty() ? QStringList() : QStringList{error});
}

// The choice is the index of the button pressed. Three graduates are in the journal, and the file
// holds one of them and one new: skipping or replacing gives 4, adding both gives 5, and index 3
// gives up the import and leaves 3.
void TestCsvCommands::duplicatesAsked_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("listed");
    QTest::addColumn<QString>("information");
    QTest::newRow("Пропустить") << 0 << 4 << "Импортировано выпускников: 1.\nПропущено выпускников, которые уже есть в журнале: 1.";
    QTest::newRow("Заменить") << 1 << 4 << "Импортировано выпускников: 2.\nИз них заменили прежние записи журнала: 1.";
    QTest::newRow("Добавить всё равно") << 2 << 5 << "Импортировано выпускников: 2.";
    QTest::newRow("closed") << 3 << 3 << "";
}

void TestCsvCommands::duplicatesAsked()
{
    QFETCH(int, choice);
    QFETCH(int, listed);
    QFETCH(QString, information);
    Fixture f;
    // The first name has two spaces between its words and still counts as the graduate in the
    // journal, since spacing is ignored in the comparison. The second line is new.
    writeFile(f.file("в.csv"), (row("Борисова  Анна Ивановна", "07.03.2008") + "\r\n" + row("Ким Анна") + "\r\n").toUtf8());
    f.prompt.openFiles << f.file("в.csv");
    f.prompt.choices << choice;
    f.trigger("ImportCSV");
    QCOMPARE(f.prompt.questions.size(), 1);
    QVERIFY2(f.prompt.questions.first().contains(QStringLiteral("с теми же ФИО и датой рождения, что в файле: 1.")),
             qPrintable(f.prompt.questions.first()));
    QCOMPARE(f.listed(), listed);
    QCOMPARE(f.prompt.informations, information.isEmpty() ? QStringList() : QStringList{information});
    QVERIFY(f.prompt.errors.isEmpty());
}

void TestCsvCommands::headerCheckBox()
{
    Fixture f;
    QAction *header = f.commands->HeaderAction();
    QVERIFY(header && header->isCheckable() && !header->isChecked());
    QVERIFY(f.form.ExportMenu()->actions().contains(header));
    header->setChecked(true);
    f.prompt.saveFiles << f.file("выпуск.csv");
    f.trigger("CsvExport");
    const QStringList lines = SplitCsvLines(DecodeCsvBytes(readFile(f.file("выпуск.csv"))));
    // The header and three graduates.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.first(), CsvHeaderFields(TCsvLayout::FullName).join(QLatin1Char(';')));
    // Read back, the header is no graduate; the three are already there and are skipped.
    f.prompt.openFiles << f.file("выпуск.csv");
    f.prompt.choices << 0;
    f.trigger("ImportCSV");
    QCOMPARE(f.listed(), 3);
    QVERIFY2(f.prompt.informations.last().contains(QStringLiteral("которые уже есть в журнале: 3.")),
             qPrintable(f.prompt.informations.last()));
}

void TestCsvCommands::submenusInOneOrder()
{
    Fixture f;
    // Keeps what follows the first bracket of each menu text that mentions a file, so export and
    // import entries can be compared although their first words differ. The closing bracket stays
    // in, as the expected texts show.
    auto layouts = [](const QMenu *menu) {
        QStringList texts;
        for (const QAction *a : menu->actions())
            if (a->text().contains(QStringLiteral("файл")))
                texts << a->text().section(QLatin1Char('('), 1);
        return texts;
    };
    QCOMPARE(layouts(f.form.ExportMenu()), (QStringList{"ФИО в одном поле)", "ФИО в разных полях)"}));
    QCOMPARE(layouts(f.form.ImportMenu()), layouts(f.form.ExportMenu()));
}

void TestCsvCommands::longImportShowsCancellableProgress()
{
    Fixture f;
    // The label expected below says 400, so the threshold has to be 300; changing it means
    // changing that text.
    writeFile(f.file("много.csv"), cp1251(manyGraduates(TCsvCommands::ProgressThreshold + 100)));
    f.prompt.openFiles << f.file("много.csv");
    QStringList seen;
    // The observer is called while the import runs. The second call comes at graduate 50, and
    // cancelling there ends the import with those 50 kept.
    f.commands->SetProgressObserver([&](QProgressDialog &d) {
        seen << d.labelText();
        QVERIFY(d.isVisible());
        QCOMPARE(d.windowTitle(), QStringLiteral("Импорт выпускников"));
        if (seen.size() == 2)
            d.cancel();
    });
    f.trigger("ImportCSV");
    QCOMPARE(seen.size(), 2);
    QVERIFY2(seen.last().endsWith(QStringLiteral("Выпускник 50 из 400")), qPrintable(seen.last()));
    QCOMPARE(f.prompt.informations, QStringList{"Импорт прерван. Импортировано выпускников: 50."});
    // Three from the fixture and the 50 that went in before the cancel.
    QCOMPARE(f.listed(), 53);
    QVERIFY(!f.form.findChild<QProgressDialog *>());

    // A short file shows none.
    writeFile(f.file("мало.csv"), cp1251(manyGraduates(TCsvCommands::ProgressThreshold)));
    f.prompt.openFiles << f.file("мало.csv");
    f.prompt.choices << 2; // the first 50 are there already: added all the same
    seen.clear();
    // The observer is still set, so an empty list proves that a file of exactly the threshold
    // opens no dialog; one has to go over it.
    f.trigger("ImportCSV");
    QVERIFY(seen.isEmpty());
    QCOMPARE(f.listed(), 53 + TCsvCommands::ProgressThreshold);
}

void TestCsvCommands::longExportShowsProgress()
{
    Fixture f;
    // A file of exactly the threshold imports without a dialog. With the fixture's three graduates
    // the journal then holds 303, just over the limit for the export.
    writeFile(f.file("много.csv"), cp1251(manyGraduates(TCsvCommands::ProgressThreshold)));
    f.prompt.openFiles << f.file("много.csv");
    f.trigger("ImportCSV");
    int steps = 0;
    // Starts as true so that the check below can pass only if the observer ran and found no
    // button: an export cannot be cancelled.
    bool cancelButton = true;
    f.commands->SetProgressObserver([&](QProgressDialog &d) {
        ++steps;
        cancelButton = d.findChild<QPushButton *>() != nullptr;
    });
    f.prompt.saveFiles << f.file("выход.csv");
    f.trigger("CsvExport");
    QVERIFY(steps > 0);
    QVERIFY(!cancelButton);
    QCOMPARE(SplitCsvLines(DecodeCsvBytes(readFile(f.file("выход.csv")))).size(), TCsvCommands::ProgressThreshold + 3);
}

// Creates a full QApplication, which the main window and the progress dialog need.
QTEST_MAIN(TestCsvCommands)
#include "tst_csvcommands.moc"
