// The command-line runs: exit codes, Russian messages, and a journal file left exactly as it
// was unless a whole import went in.
#include "ExchangeFixture.h"

#include "exchange/CsvBatch.h"
#include "exchange/CsvExchange.h"

#include <QProcess>
#include <QTextStream>
#include <QtTest>

namespace {

// What one run gave back. The code starts at -1, which no test here expects, so a result that was
// not set cannot pass for a success.
struct Run
{
    int code = -1;
    QString out, err;
};

Run run(const TCsvBatchOptions &options)
{
    Run r;
    // Both streams write straight into the strings of the result, so the texts come back together
    // with the exit code.
    QTextStream out(&r.out), err(&r.err);
    r.code = RunCsvBatch(options, out, err);
    return r;
}

// A journal file of two graduates, the first with two disciplines; closed, so only its bytes count.
QString makeJournal(const QString &folder)
{
    const QString path = folder + QStringLiteral("/11А.db3");
    // The disciplines name student 1, so they count on the first insert getting key 1 in the fresh
    // journal. The second graduate has no disciplines.
    MakeJournalFile(path, {"insert into students (FIO, birth_date) values ('Андреев Олег Петрович', '2008-03-07')",
                           "insert into students (FIO, birth_date) values ('Ким Анна', '2008-05-01')",
                           "insert into disciplines (student_id, name, ball) values (1, 'Химия', 3)",
                           "insert into disciplines (student_id, name, ball) values (1, 'Физика', 5)"});
    return path;
}

} // namespace

// Runs the CSV batch mode against journal files and compares exit code, messages and bytes. Most
// tests call RunCsvBatch inside the test process through run(); one starts the built program. Each
// test works in a temporary folder of its own, so the slots do not depend on their order.
class TestCsvBatch : public QObject
{
    Q_OBJECT

private slots:
    void wrongArguments_data();
    void wrongArguments();
    void exportLeavesTheJournalAlone_data();
    void exportLeavesTheJournalAlone();
    void importSavesTheJournal();
    void stoppedImportSavesNothing_data();
    void stoppedImportSavesNothing();
    void theProgramItself();
    void brokenJournalRefused_data();
    void brokenJournalRefused();
};

// Code 2 stands for arguments that do not make a job: no CSV file, both directions at once, or no
// journal. Code 1 is for a job that was well stated but could not be done, such as a journal that
// does not exist.
void TestCsvBatch::wrongArguments_data()
{
    QTest::addColumn<QString>("journal");
    QTest::addColumn<QString>("exportPath");
    QTest::addColumn<QString>("importPath");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("no file") << "j.db3" << "" << "" << 2 << "Укажите файл CSV";
    QTest::newRow("both") << "j.db3" << "a.csv" << "b.csv" << 2 << "Укажите что-то одно";
    QTest::newRow("no journal") << "" << "a.csv" << "" << 2 << "Не указан журнал";
    QTest::newRow("journal not found") << "нет.db3" << "a.csv" << "" << 1 << "не найден";
}

void TestCsvBatch::wrongArguments()
{
    QFETCH(QString, journal);
    QFETCH(QString, exportPath);
    QFETCH(QString, importPath);
    QFETCH(int, code);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // Empty arguments are passed on empty. dir.filePath("") would give the folder itself, and the
    // run would then see a path where the row means none.
    const Run r = run({journal.isEmpty() ? journal : dir.filePath(journal),
                       exportPath.isEmpty() ? exportPath : dir.filePath(exportPath),
                       importPath.isEmpty() ? importPath : dir.filePath(importPath), false});
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // Three of the rows name a.csv as the export target; a refused run must not leave even an
    // empty file there.
    QVERIFY(!QFile::exists(dir.filePath("a.csv")));
}

void TestCsvBatch::exportLeavesTheJournalAlone_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<QString>("start");
    QTest::newRow("one field") << false << "Андреев Олег Петрович;07.03.2008;";
    QTest::newRow("three fields") << true << "Андреев;Олег;Петрович;07.03.2008;";
}

void TestCsvBatch::exportLeavesTheJournalAlone()
{
    QFETCH(bool, split);
    QFETCH(QString, start);
    QTemporaryDir dir;
    const QString journal = makeJournal(dir.path());
    // Comparing bytes, not rows, also catches a write that changes no graduate.
    const QByteArray before = readFile(journal);
    const Run r = run({journal, dir.filePath("out.csv"), QString(), split});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    QVERIFY(r.out.startsWith(QStringLiteral("Выгружено выпускников: 2")));
    const QStringList lines = SplitCsvLines(DecodeCsvBytes(readFile(dir.filePath("out.csv"))));
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.first().startsWith(start), qPrintable(lines.first()));
    // The pairs come in the order they were inserted. Sorting by name would put Физика before
    // Химия and fail here.
    QVERIFY(lines.first().endsWith(QStringLiteral(";Химия;3;Физика;5")));
    QCOMPARE(readFile(journal), before);
}

// Imports three lines in the layout with split names, where a graduate has 14 fields of its own
// and the first discipline follows as the fifteenth. The journal starts with two graduates.
void TestCsvBatch::importSavesTheJournal()
{
    QTemporaryDir dir;
    const QString journal = makeJournal(dir.path());
    // Ким Анна, born 01.05.2008, is in the journal already: skipped and counted.
    writeFile(dir.filePath("in.csv"), cp1251("Ли;Юн;;01.09.2008;;;;;;;;;;;Химия;4\r\nПак;Ольга;Сергеевна;;;;;;;;;;;\r\n"
                                             "Ким;Анна;;01.05.2008;;;;;;;;;;\r\n"));
    const Run r = run({journal, QString(), dir.filePath("in.csv"), true});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.startsWith(QStringLiteral("Импортировано выпускников: 2.\nПропущено выпускников, которые уже есть "
                                             "в журнале: 1.")),
             qPrintable(r.out));
    JournalSession check(dir.path(), "check"); // a scratch journal, to reach the saved one's rows
    // Opens the imported file in place of the scratch one; count and load ask for the connection
    // name on each call, so from here they read the saved journal.
    check.journal.OpenDatabase(journal);
    // Two graduates were there and two came in, which makes 4. Rows load in key order, so index 2
    // is the first line of the file.
    QCOMPARE(check.graduates(), 4);
    QCOMPARE(check.load().at(2)->FIO(), QStringLiteral("Ли Юн"));
    QCOMPARE(disciplineText(*check.load().at(2)), QStringLiteral("Химия=4"));
}

void TestCsvBatch::stoppedImportSavesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("split");
    QTest::addColumn<QString>("message");
    QTest::newRow("short line in layout B") << cp1251("Ли;Юн;Ким;;;;;;;;;;;\r\nОдно поле\r\n") << true
                                            << "Строка 2 — полей 1, а нужно не меньше 14";
    QTest::newRow("birth date 35.13.2008")
        << cp1251("Ли Юн;01.09.2008;;;;;;;;;;\r\nСмирнов Алексей;35.13.2008;;;;;;;;;;\r\n") << false
        << "Строка 2, поле «Дата рождения»: «35.13.2008» — нет такой даты";
    // The line has 12 fields of its own and one discipline pair, 14 in all, just enough for the
    // split layout. So the length check passes, and the fault shows in the contents: the fifth
    // field, 2027, is read as the blank number.
    QTest::newRow("one-field file read as split names")
        << cp1251("Смирнов Алексей Викторович;15.03.2009;06924000012345;;2027;;False;False;М;11 А;;;Химия;5\r\n") << true
        << "Строка 1, поле «Номер бланка»: «2027»";
    // The length is given because the data starts with a zero byte; taken as a plain C string it
    // would be empty.
    QTest::newRow("binary file") << QByteArray("\x00\x01\x02\xFF", 4) << false << "не является текстовым файлом CSV";
    QTest::newRow("no such file") << QByteArray() << false << "Не удалось открыть файл";
}

void TestCsvBatch::stoppedImportSavesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, split);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString journal = makeJournal(dir.path());
    const QByteArray before = readFile(journal);
    // Empty bytes mean that no file is made, so the import has to fail on opening it.
    if (!bytes.isEmpty())
        writeFile(dir.filePath("in.csv"), bytes);
    const Run r = run({journal, QString(), dir.filePath("in.csv"), split});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // The message promises an unchanged journal, and the byte comparison below holds it to that.
    QVERIFY2(r.err.contains(QStringLiteral("не изменён")), qPrintable(r.err));
    QCOMPARE(readFile(journal), before);
}

// Starts the built application as a child process, once for a good export and once for an import
// that must fail. This covers what the other tests skip: reading the command line and passing the
// exit code to the system.
void TestCsvBatch::theProgramItself()
{
    const QString program = QStringLiteral(OSTREL_APP_DIR "/ostrel");
    if (!QFile::exists(program))
        QSKIP("the application is not built");
    QTemporaryDir dir;
    const QString journal = makeJournal(dir.path());
    const QByteArray before = readFile(journal);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM"); // a batch run needs no display
    env.remove("DISPLAY");
    env.insert("OSTREL_USER_DATA_PATH", dir.path());
    // The environment stays set on the process object, so both starts below use it.
    p.setProcessEnvironment(env);
    p.start(program, {journal, "--export-csv", dir.filePath("out.csv"), "--split-names"});
    // False when the child does not start or is still running after 60 seconds, so a program
    // waiting on a window fails the test instead of hanging it.
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(QFile::exists(dir.filePath("out.csv")));

    writeFile(dir.filePath("bad.csv"), cp1251("Ли;Юн;Ким;;;;;;;;;;;\r\nОдно поле\r\n"));
    p.start(program, {journal, "--import-csv", dir.filePath("bad.csv"), "--split-names"});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("Строка 2")), qPrintable(err));
    QCOMPARE(readFile(journal), before);
}

// Creates an application object without a GUI, so these tests run where there is no display.
QTEST_GUILESS_MAIN(TestCsvBatch)
#include "tst_csvbatch.moc"

// A damaged journal or a file that is not one: one Russian wording, a non-zero exit, no file
// written and the journal left as it was, whichever command it is.
void TestCsvBatch::brokenJournalRefused_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<bool>("exporting");
    QTest::addColumn<QString>("reason");
    QTest::newRow("damaged pages, export") << true << true << "Файл журнала повреждён";
    QTest::newRow("damaged pages, import") << true << false << "Файл журнала повреждён";
    QTest::newRow("no graduates table, export") << false << true << "нет таблицы «students»";
    QTest::newRow("no graduates table, import") << false << false << "нет таблицы «students»";
}

void TestCsvBatch::brokenJournalRefused()
{
    QFETCH(bool, damaged);
    QFETCH(bool, exporting);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString journal = dir.filePath("broken.db3");
    if (damaged) {
        MakeDamagedJournal(journal);
    } else {
        // A sound SQLite database that lacks the graduates table, so it opens without trouble and
        // must be refused for its contents.
        MakeDatabase(journal, {"create table properties (template_name, uz_name, listtype)"});
    }
    writeFile(dir.filePath("in.csv"), cp1251("Ли Юн;01.09.2008;;;;;;;;;;\r\n"));
    const QByteArray before = readFile(journal);
    // Just one of the two paths is filled, since giving both would end in the argument error and
    // not reach the journal.
    const Run r = run({journal, exporting ? dir.filePath("out.csv") : QString(), exporting ? QString() : dir.filePath("in.csv"),
                       false});
    QCOMPARE(r.code, 1);
    // The message names the journal by its full path in the platform's separators, so the expected
    // text is built the same way.
    QVERIFY2(r.err.startsWith(QStringLiteral("Журнал «%1» не открыт.").arg(QDir::toNativeSeparators(journal))), qPrintable(r.err));
    QVERIFY2(r.err.contains(reason), qPrintable(r.err));
    QVERIFY(!QFile::exists(dir.filePath("out.csv")));
    QCOMPARE(readFile(journal), before);
}
