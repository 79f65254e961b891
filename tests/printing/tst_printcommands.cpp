/*
 * Drives the print actions of a real main form from trigger to preview, on a journal file kept in
 * a temporary folder. The fixture installs the graduate and print commands and then replaces the
 * preview and check windows with lambdas, so a test triggers an action by name and reads the
 * outcome from the collected preview titles and from the messages held by the fake prompt. Each
 * test builds its own fixture and writes only the templates it needs before triggering.
 */
#include "PrintFixture.h"

#include "card/GraduateCommands.h"
#include "card/studentunit.h"
#include "printing/PrintCommands.h"
#include "shell/mainunit.h"

#include <QAction>
#include <QTreeView>
#include <QtTest>

// The print actions of the main window on a journal of three graduates.
struct CommandsFixture
{
    // Declared first and so destroyed last: the form, with a journal open in this folder, is gone
    // before the folder is removed.
    QTemporaryDir dir;
    // Has to stand before form, which is constructed with its address.
    FakePrompt prompt;
    TMainForm form{&prompt};
    TPrintCommands *commands = nullptr;
    QStringList previews;   // title and page count of each preview shown

    CommandsFixture()
    {
        AppPaths::SetApplicationFolder(dir.path());
        qputenv("OSTREL_USER_DATA_PATH", dir.path().toUtf8());
        QDir(dir.path()).mkpath(QStringLiteral("Blanks"));
        form._FormCreate(dir.filePath(QStringLiteral("lumo.ini")));
        InstallGraduateCommands(form);
        commands = InstallPrintCommands(form);
        commands->SetPreviewRunner([this](fr::FrReport &r) {
            previews << QStringLiteral("%1 (%2)").arg(r.reportName()).arg(r.preparedPageCount());
        });
        // These graduates have no disciplines; the checks have tests of their own.
        commands->SetCheckRunner([](const QList<TPrintFinding> &, const TPrintCheckForm::CardOpener &) { return true; });
        const QString journal = dir.filePath(QStringLiteral("j.db3"));
        MakeJournalFile(journal, {graduateRow(1, QStringLiteral("Алексеева Анна Ивановна")),
                                  graduateRow(2, QStringLiteral("Борисов Борис Борисович")),
                                  graduateRow(3, QStringLiteral("Волков Виктор Викторович"))});
        form.Journal().SetTempFolder(dir.path());
        form.OpenFromCommandLine(journal);
    }
    void blank(const QString &baseName, const QString &xml)
    {
        // A failed open is passed over here; the test then fails later, on the missing template.
        QFile f(dir.filePath(QStringLiteral("Blanks/") + baseName + QStringLiteral(".fr3")));
        if (f.open(QIODevice::WriteOnly))
            f.write(xml.toUtf8());
    }
    // Rows count from 1 here and from 0 in the model: tick(3) checks model row 2.
    void tick(int row) { form.ListView()->model()->setData(form.ListView()->model()->index(row - 1, 0), Qt::Checked, Qt::CheckStateRole); }
};

class TestPrintCommands : public QObject
{
    Q_OBJECT

private slots:
    void tickedGraduatesIntoOnePreview();
    void listDocument();
    void missingTemplateNamesThePath();
    void errorsInOneMessage();
};

void TestPrintCommands::tickedGraduatesIntoOnePreview()
{
    CommandsFixture f;
    QVERIFY(f.form.Journal().IsOpen());
    f.blank(QStringLiteral("Титул аттестата"), memoTemplate({QStringLiteral("[Фамилия_Именительный]")}));
    f.tick(1);
    f.tick(3);
    // The current row is the unticked second graduate, so a page for him would show that the ticks
    // were ignored.
    f.form.ListView()->setCurrentIndex(f.form.ListView()->model()->index(1, 0));
    f.form.Action(QStringLiteral("attestat"))->trigger();
    // The 2 in brackets is the page count, one page for each ticked graduate.
    QCOMPARE(f.previews, QStringList{QStringLiteral("Аттестат о среднем образовании — 2 выпускника (2)")});
    QVERIFY(f.prompt.errors.isEmpty());
}

void TestPrintCommands::listDocument()
{
    CommandsFixture f;
    f.blank(QStringLiteral("Список выпускников"), memoTemplate({QStringLiteral("x")}));
    // Nothing is ticked: a list document needs no chosen graduates.
    f.form.Action(QStringLiteral("students_list"))->trigger();
    QCOMPARE(f.previews.size(), 1);
}

void TestPrintCommands::missingTemplateNamesThePath()
{
    CommandsFixture f;
    f.tick(2);
    f.form.Action(QStringLiteral("attestat_obr"))->trigger();
    const QString path = f.dir.filePath(QStringLiteral("Blanks/Приложение к аттестату лицевая сторона.fr3"));
    QCOMPARE(f.prompt.errors, QStringList{QStringLiteral("Файл \"%1\" не найден, переустановите приложение").arg(path)});
    QVERIFY(f.previews.isEmpty());
}

void TestPrintCommands::errorsInOneMessage()
{
    CommandsFixture f;
    f.form.AppSettings().SetValue(QStringLiteral("DiscZLW"), QStringLiteral("abc"));
    f.blank(QStringLiteral("Контрольный черновик"), memoTemplate({QStringLiteral("[DiscZLW]")}));
    f.tick(1);
    f.tick(2);
    f.form.Action(QStringLiteral("Action22"))->trigger();
    QCOMPARE(f.prompt.errors.size(), 1);
    // The unreadable setting fails once for each of the two ticked graduates, and both failures
    // arrive in the one message.
    QCOMPARE(f.prompt.errors.first().count(QStringLiteral("abc")), 2);
    QCOMPARE(f.previews.size(), 1);   // the runs were started: the preview shows what was made
}

QTEST_MAIN(TestPrintCommands)
#include "tst_printcommands.moc"
