/*
 * Drives the template list window as a user would, then checks the files in a temporary folder and
 * the messages a fake prompt recorded. A Fixture made afresh in each test ties the main form, the
 * graduate commands and the list window together. Answers for the prompt and the card are set
 * before the action that asks for them. Modal dialogs wait for nobody: the runner given to the
 * commands hands a graduate card to onCard and returns cardAnswer. Files put directly into the
 * folder are listed by another FormShow() before a test selects them.
 */
#include "../common/FakePrompt.h"

#include "card/GraduateCommands.h"
#include "card/studentunit.h"
#include "common/AppPaths.h"
#include "persistence/DataTypesUnit.h"
#include "shell/mainunit.h"
#include "templates/TemplatesForm.h"
#include "templates/TemplateUnit.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Gives an empty array when the file cannot be opened, so comparing two results proves something
// only if one of the files is known to exist.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList captions(const QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

// The main window with the graduate commands and a template folder of its own.
struct Fixture
{
    // Members are built from top to bottom: prompt must stand above form, which takes its address,
    // and dir comes first so that its folder is removed only after the form is gone.
    QTemporaryDir dir;
    FakePrompt prompt;
    TMainForm form{&prompt};
    TGraduateCommands *commands = nullptr;
    TTemplatesForm *list = nullptr;
    QList<int> cardModes;
    int cardAnswer = QDialog::Rejected;
    // Plays the user while the card is open. It runs before cardAnswer is returned, so its changes
    // are in place when the caller acts on the answer.
    std::function<void(TStudentsForm &)> onCard;

    Fixture()
    {
        // The application folder, the user data path and Templates are set up before _FormCreate()
        // runs, so it starts with paths inside the temporary folder.
        AppPaths::SetApplicationFolder(dir.path());
        qputenv("OSTREL_USER_DATA_PATH", dir.path().toUtf8());
        QDir(dir.path()).mkpath(QStringLiteral("Templates"));
        form._FormCreate(dir.filePath(QStringLiteral("lumo.ini")));
        commands = InstallGraduateCommands(form);
        list = commands->TemplatesForm();
        // Other dialogs count as accepted. A card leaves its mode in cardModes, so an empty
        // cardModes means that no card was opened.
        commands->SetModalRunner([this](QDialog &d) {
            auto *card = qobject_cast<TStudentsForm *>(&d);
            if (!card)
                return int(QDialog::Accepted);
            cardModes << card->Mode();
            if (onCard)
                onCard(*card);
            return cardAnswer;
        });
        list->FormShow();
    }
    QString file(const QString &name) const { return dir.filePath(QStringLiteral("Templates/") + name + ".dtmpl"); }
    QStringList names() const { return captions(list->List()); }
    void select(const QString &name) { QVERIFY(list->SelectTemplate(name)); }
};

} // namespace

class TestTemplatesForm : public QObject
{
    Q_OBJECT

private slots:
    void windowLooksAsDesigned()
    {
        Fixture f;
        QCOMPARE(f.list->windowTitle(), QStringLiteral("Список шаблонов"));
        const QList<QPair<QString, QString>> actions = {{"CreateTmpl", "Создать шаблон"},
                                                        {"EditTmpl", "Редактировать шаблон"},
                                                        {"CopyTmpl", "Копировать шаблон"},
                                                        {"DeleteTmpl", "Удалить шаблон"},
                                                        {"actRename", "Переименовать шаблон"},
                                                        {"Action1", "Закрыть"}};
        for (const auto &a : actions)
            QCOMPARE(f.list->Action(a.first)->text(), a.second);
        // With nothing selected only creating and closing make sense.
        QVERIFY(f.list->Action("CreateTmpl")->isEnabled());
        QVERIFY(!f.list->Action("EditTmpl")->isEnabled());
        QVERIFY(!f.list->Action("DeleteTmpl")->isEnabled());
    }

    // Three creations give the plain name, then the suffixes 1 and 2. Once the plain name is
    // deleted, the next creation takes it again instead of going on to 3.
    void creationsTakeTheFirstFreeName()
    {
        Fixture f;
        for (int i = 0; i < 3; ++i)
            f.list->CreateTmplExecute();
        QCOMPARE(f.names(), QStringList({"Новый шаблон", "Новый шаблон 1", "Новый шаблон 2"}));
        f.select("Новый шаблон");
        f.prompt.answers << IPrompt::Yes;
        f.list->DeleteTmplExecute();
        QCOMPARE(f.prompt.questions.last(), QStringLiteral("Удаление|Вы действительно хотите удалить шаблон Новый шаблон?"));
        QVERIFY(!QFile::exists(f.file("Новый шаблон")));
        f.list->CreateTmplExecute();
        QVERIFY(QFile::exists(f.file("Новый шаблон")));
        QCOMPARE(f.names().size(), 3);
        QVERIFY(f.prompt.errors.isEmpty());
    }

    // MarkText() takes the mark's code, not its position: the list holds 28 marks, yet code 29 has
    // a text.
    void newTemplateHasBuiltInMarksAndDefaults()
    {
        Fixture f;
        f.list->CreateTmplExecute();
        TStudent t;
        TTemplateLoader().Load(f.file("Новый шаблон"), t);
        QCOMPARE(t.markslist().Count(), 28);
        QCOMPARE(t.markslist().MarkText(2), QStringLiteral("неудовлетворительно"));
        QCOMPARE(t.markslist().MarkText(29), QStringLiteral("Пользовательское 29"));
        QCOMPARE(t.disciplines().Count(), 0);
        QCOMPARE(t.notes().Count(), 0);
        QCOMPARE(t.birth_date().ToDate(), QDate(1980, 1, 1));
        QCOMPARE(t.vid_date().ToDate(), QDate(1980, 1, 1));
    }

    // The first copy gets the prefix alone, the second adds (1). The expected order is by name,
    // not by time of creation, and a bracket sorts before a Cyrillic letter, so the second copy
    // stands first.
    void copiesTakeTheFirstFreeName()
    {
        Fixture f;
        f.list->CreateTmplExecute();
        f.select("Новый шаблон");
        f.list->CopyTmplExecute();
        f.select("Новый шаблон");
        f.list->CopyTmplExecute();
        QCOMPARE(f.names(), QStringList({"Копия (1) Новый шаблон", "Копия Новый шаблон", "Новый шаблон"}));
        QCOMPARE(readBytes(f.file("Копия (1) Новый шаблон")), readBytes(f.file("Новый шаблон")));
    }

    void deleteAnsweredNoKeepsTheFile()
    {
        Fixture f;
        f.list->CreateTmplExecute();
        f.select("Новый шаблон");
        f.prompt.answers << IPrompt::No;
        f.list->DeleteTmplExecute();
        QVERIFY(QFile::exists(f.file("Новый шаблон")));
        QCOMPARE(f.names(), QStringList({"Новый шаблон"}));
    }

    // Path separators are dropped from the typed name, not refused: ../Физмат becomes ..Физмат and
    // stays in the folder. An empty name, two dots and the name of another template are refused;
    // in those rows fileName is the old name.
    void renames_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("fileName"); // the file that holds the template afterwards
        QTest::addColumn<QString>("message");
        QTest::newRow("plain") << "11 класс" << true << "11 класс" << "";
        QTest::newRow("backslash") << "Физ\\мат" << true << "Физмат" << "";
        QTest::newRow("slash") << "../Физмат" << true << "..Физмат" << "";
        QTest::newRow("onto another") << "Другой" << false << "Новый шаблон"
                                      << "Шаблон Другой уже существует, выберите другое имя";
        QTest::newRow("empty") << "" << false << "Новый шаблон" << "Недопустимое имя шаблона";
        QTest::newRow("dots") << ".." << false << "Новый шаблон" << "Недопустимое имя шаблона";
        QTest::newRow("same name") << "Новый шаблон" << true << "Новый шаблон" << "";
    }
    void renames()
    {
        QFETCH(QString, caption);
        QFETCH(bool, accepted);
        QFETCH(QString, fileName);
        QFETCH(QString, message);
        Fixture f;
        f.list->CreateTmplExecute();
        QFile::copy(f.file("Новый шаблон"), f.file("Другой"));
        // The extra line end makes the second template differ from the first; with equal bytes an
        // overwritten file would go unnoticed.
        QFile other(f.file("Другой"));
        QVERIFY(other.open(QIODevice::Append));
        other.write("\r\n");
        other.close();
        const QByteArray mine = readBytes(f.file("Новый шаблон"));
        const QByteArray theirs = readBytes(f.file("Другой"));
        f.list->FormShow();
        f.select("Новый шаблон");
        QListWidgetItem *item = f.list->List()->currentItem();
        QCOMPARE(f.list->lvTemplatesEdited(item, caption), accepted);
        QCOMPARE(readBytes(f.file(fileName)), mine);
        QCOMPARE(readBytes(f.file("Другой")), theirs);
        if (fileName != "Новый шаблон")
            QVERIFY(!QFile::exists(f.file("Новый шаблон")));
        // Both kinds of message are joined: a row sets the text, not the kind of prompt that shows
        // it.
        const QStringList shown = f.prompt.informations + f.prompt.errors;
        QCOMPARE(shown, message.isEmpty() ? QStringList() : QStringList{message});
        // Nothing escaped the folder.
        QVERIFY(!QFile::exists(f.dir.filePath("Физмат.dtmpl")));
    }

    // Goes through the list's own line editor. The rename follows the closing of the editor, so
    // QTRY_VERIFY waits for the file and keeps events running meanwhile; a plain check could come
    // too early.
    void inPlaceEditRenamesAfterTheEditorCloses()
    {
        Fixture f;
        f.list->CreateTmplExecute();
        f.list->show();
        f.select("Новый шаблон");
        f.list->actRenameExecute();
        auto *editor = f.list->List()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText(QStringLiteral("Физ\\мат"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(QFile::exists(f.file("Физмат")));
        // The item shows what was typed until the list is listed again.
        QCOMPARE(f.names(), QStringList({"Физ\\мат"}));
        f.list->FormShow();
        QCOMPARE(f.names(), QStringList({"Физмат"}));
    }

    // The card's student is changed before the dialog is rejected, so there is something that
    // would reach the file if a cancelled edit were saved.
    void editCancelledLeavesTheFile()
    {
        Fixture f;
        f.list->CreateTmplExecute();
        const QByteArray before = readBytes(f.file("Новый шаблон"));
        f.select("Новый шаблон");
        f.onCard = [](TStudentsForm &card) {
            card.CurrentStudent().Setklass(QStringLiteral("11А"));
            QCOMPARE(card.windowTitle(), QStringLiteral("Редактирование шаблона"));
            QCOMPARE(card.findChild<QLineEdit *>("TemplNameEdit")->text(), QStringLiteral("Новый шаблон"));
            QVERIFY(!card.edtFIO()->isEnabled());
        };
        f.list->EditTmplExecute();
        // One recorded mode means that the card was opened once, and so that the checks in onCard
        // ran.
        QCOMPARE(f.cardModes, QList<int>{TStudentsForm::TemplateMode});
        QCOMPARE(readBytes(f.file("Новый шаблон")), before);
    }

    // The older form is INI text in windows-1251. Loading turns m5=5 отлично into code 5 with the
    // text отлично, without the leading digit. Confirming the card writes JSON under the same name
    // and keeps the old bytes in a file with .back added.
    void editConfirmedRewritesOlderFileAsJson()
    {
        Fixture f;
        QStringEncoder cp1251("windows-1251");
        QFile old(f.file("Старый"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(cp1251.encode(QStringLiteral("[student]\r\nDiscCount=1\r\nDisc_1_1=Физика\r\nm5=5 отлично\r\n")));
        old.close();
        const QByteArray original = readBytes(f.file("Старый"));
        f.list->FormShow();
        f.select("Старый");
        f.cardAnswer = QDialog::Accepted;
        f.onCard = [](TStudentsForm &card) {
            QCOMPARE(card.CurrentStudent().disciplines().Count(), 1);
            card.CurrentStudent().Setklass(QStringLiteral("11А"));
        };
        f.list->EditTmplExecute();
        QVERIFY(f.prompt.errors.isEmpty());
        const QByteArray written = readBytes(f.file("Старый"));
        QVERIFY(written.startsWith("{"));
        QCOMPARE(readBytes(f.file("Старый") + ".back"), original);
        TStudent t;
        TTemplateLoader().Load(f.file("Старый"), t);
        QCOMPARE(t.klass(), QStringLiteral("11А"));
        QCOMPARE(t.markslist().MarkText(5), QStringLiteral("отлично"));
        // The backup is no template of its own: the list shows only the template.
        QCOMPARE(f.names(), QStringList({"Старый"}));
    }

    // Here disciplines is a number where a list belongs. The file can still be listed and
    // selected; editing it gives one error that names the member, and no card opens.
    void brokenTemplateIsReportedAndNotOpened()
    {
        Fixture f;
        QFile bad(f.file("Сломанный"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("{\"disciplines\": 5, \"notes\": []}");
        bad.close();
        f.list->FormShow();
        f.select("Сломанный");
        f.list->EditTmplExecute();
        QVERIFY(f.cardModes.isEmpty());
        QCOMPARE(f.prompt.errors.size(), 1);
        QVERIFY(f.prompt.errors.first().contains("disciplines"));
    }

    // The setting changes after the fixture has listed its own folder, so the single error comes
    // from showing the window with the new path.
    void missingFolderIsReported()
    {
        Fixture f;
        f.form.AppSettings().SetValue("templatepath", f.dir.filePath("нет такой"));
        f.list->show();
        QCOMPARE(f.prompt.errors.size(), 1);
        QCOMPARE(f.list->List()->count(), 0);
    }
};

QTEST_MAIN(TestTemplatesForm)
#include "tst_templatesform.moc"
