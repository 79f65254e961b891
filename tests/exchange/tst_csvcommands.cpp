// The four menu commands, answered through the fake prompt: file names, the overwrite question,
// the list after an import that stopped, and the progress dialog of long files.
#include "ExchangeFixture.h"

#include "common/AppPaths.h"
#include "exchange/CsvCommands.h"
#include "shell/mainunit.h"

#include <QAction>
#include <QProgressDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The main window on a journal of three graduates, with the CSV commands installed.
struct Fixture
{
    QTemporaryDir dir;
    FakePrompt prompt;
    TMainForm form{&prompt};
    TCsvCommands *commands = nullptr;

    Fixture()
    {
        AppPaths::SetApplicationFolder(dir.path());
        qputenv("OSTREL_USER_DATA_PATH", dir.path().toUtf8());
        form._FormCreate(dir.filePath("lumo.ini"));
        commands = InstallExchangeCommands(form);
        const QString path = dir.filePath("11А.db3");
        QStringList rows;
        for (const char *fio : {"Андреев Олег Петрович", "Борисова Анна Ивановна", "Вяткин Иван Сергеевич"})
            rows << QStringLiteral("insert into students (FIO, birth_date) values ('%1', '2008-03-07')").arg(fio);
        MakeJournalFile(path, rows);
        form.Journal().SetTempFolder(dir.path());
        form.Journal().OpenDatabase(path);
    }

    void trigger(const char *action) { form.Action(QLatin1String(action))->trigger(); }
    int listed() const { return form.ListView()->topLevelItemCount(); }
    QString file(const QString &name) const { return dir.filePath(name); }
};

QString manyGraduates(int count)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("Выпускник %1;07.03.2008;;;;;;;;;;;Химия;5\r\n").arg(i);
    return text;
}

} // namespace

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
    f.prompt.saveFiles << f.file("выпуск.txt");
    f.trigger(action.toLatin1());
    QVERIFY(!QFile::exists(f.file("выпуск.txt")));
    const QStringList lines = SplitCsvLines(DecodeCsvBytes(readFile(f.file("выпуск.csv"))));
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
    QCOMPARE(readFile(f.file("выпуск.csv")) != "старое", written);
    QCOMPARE(readFile(f.file("выпуск.txt")).isEmpty(), existing != "выпуск.txt");
}

void TestCsvCommands::cancelledDialogsDoNothing()
{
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
    QTest::newRow("ImportCSV") << "ImportCSV" << "Ким Анна;01.02.2008\r\nЛи Юн\r\n" << 5
                               << "Импортировано выпускников: 2." << "";
    QTest::newRow("ImportCSVDF") << "ImportCSVDF" << "Ким;Анна;Ли\r\n" << 4 << "Импортировано выпускников: 1." << "";
    // The list shows the two graduates that went in before the stop.
    QTest::newRow("ImportCSVDF stopped at line 3")
        << "ImportCSVDF" << "Ким;Анна;Ли\r\nПак;Ольга;Сергеевна\r\nОдно поле\r\nЮн;Ли;Ким\r\n" << 5 << ""
        << "Импорт остановлен на строке 3: в строке меньше трёх полей (фамилия, имя, отчество)\n"
           "Импортировано выпускников до неё: 2.";
}

void TestCsvCommands::importReportsAndLists()
{
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(int, listed);
    QFETCH(QString, information);
    QFETCH(QString, error);
    Fixture f;
    writeFile(f.file("в.csv"), text.toUtf8());
    f.prompt.openFiles << f.file("в.csv");
    f.trigger(action.toLatin1());
    QCOMPARE(f.listed(), listed);
    QCOMPARE(f.form.Journal().ListQuery().RecordCount(), listed);
    QCOMPARE(f.prompt.informations, information.isEmpty() ? QStringList() : QStringList{information});
    QCOMPARE(f.prompt.errors, error.isEmpty() ? QStringList() : QStringList{error});
}

void TestCsvCommands::longImportShowsCancellableProgress()
{
    Fixture f;
    writeFile(f.file("много.csv"), cp1251(manyGraduates(TCsvCommands::ProgressThreshold + 100)));
    f.prompt.openFiles << f.file("много.csv");
    QStringList seen;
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
    QCOMPARE(f.listed(), 53);
    QVERIFY(!f.form.findChild<QProgressDialog *>());

    // A short file shows none.
    writeFile(f.file("мало.csv"), cp1251(manyGraduates(TCsvCommands::ProgressThreshold)));
    f.prompt.openFiles << f.file("мало.csv");
    seen.clear();
    f.trigger("ImportCSV");
    QVERIFY(seen.isEmpty());
    QCOMPARE(f.listed(), 53 + TCsvCommands::ProgressThreshold);
}

void TestCsvCommands::longExportShowsProgress()
{
    Fixture f;
    writeFile(f.file("много.csv"), cp1251(manyGraduates(TCsvCommands::ProgressThreshold)));
    f.prompt.openFiles << f.file("много.csv");
    f.trigger("ImportCSV");
    int steps = 0;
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

QTEST_MAIN(TestCsvCommands)
#include "tst_csvcommands.moc"
