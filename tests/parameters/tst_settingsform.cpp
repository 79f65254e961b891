/*
 * Drives the real settings dialog against a fake host and template files in a temporary folder.
 * Fixture sets up the paths, a working copy and a factory copy; a test then prepares settings or
 * files, calls open and acts on the controls by their object names. The fake prompt hands out
 * answers queued beforehand and records questions and errors, while the host counts saves and
 * previews. Results are read from the controls, from the host's settings and from the files on
 * disk, so a test can tell what is only shown from what is stored.
 */
#include "../common/FakePrompt.h"

#include "common/AppPaths.h"
#include "common/SharedTypes.h"
#include "parameters/LayoutTab.h"
#include "parameters/SettingsHost.h"
#include "parameters/SettingsUnit.h"
#include "printing/DocumentCatalogue.h"
#include "report/engine/FrReport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The name under which both the working and the factory copy of this template are found.
const QString Title = QStringLiteral("Титул аттестата");

// The position of Fio tells the templates apart: the default 37.795 units show as 10,0 in the
// grid, 75.59 as 20,0. The second memo keeps its fixed place.
QByteArray titleTemplate(double leftUnits = 37.795)
{
    // The plain place marker writes the number with a decimal point even under the Russian default
    // locale, as the template needs.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage Name=\"Page1\" LeftMargin=\"5\""
                          " TopMargin=\"6\" RightMargin=\"7\" BottomMargin=\"8\">"
                          "<TfrxMemoView Name=\"Fio\" Left=\"%1\" Top=\"75.59\" Width=\"189\" Height=\"18.9\" Text=\"[Фамилия]\"/>"
                          "<TfrxMemoView Name=\"School\" Left=\"0\" Top=\"0\" Width=\"189\" Height=\"18.9\" Text=\"Школа\"/>"
                          "</TfrxReportPage></TfrxReport>")
        .arg(leftUnits)
        .toUtf8();
}

// Creates the parent folders first, so callers may name a path in a folder that does not exist
// yet. The file is closed when the function returns. QVERIFY records a failure but leaves only
// this helper, not the test that called it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty bytes.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stands in for the application around the dialog. Settings stay in memory unless iniPath is set,
// and the counters and the loaded list show which services the dialog asked for and how often.
struct FakeHost : ISettingsHost
{
    TSettings settings;
    FakePrompt prompt;
    fr::FrReport report;
    int graduates = 3;
    int selected = 0;
    bool hideKind = false;
    QList<int> loaded;
    int previews = 0, sheets = 0, designs = 0;
    QString iniPath; // where SaveAppSettings writes, when set
    int saves = 0;

    TSettings &AppSettings() override { return settings; }
    void SaveAppSettings() override
    {
        // Counted even when no file is written, so tests without iniPath can still check that a
        // save was requested.
        ++saves;
        if (!iniPath.isEmpty())
            QVERIFY(settings.SaveToIni(iniPath, QStringLiteral("main")));
    }
    IPrompt &Prompt() override { return prompt; }
    fr::FrReport &Report() override { return report; }
    int GraduateCount() const override { return graduates; }
    int SelectedGraduate() const override { return selected; }
    void SelectGraduate(int row) override { selected = row; }
    void LoadGraduate(int row) override { loaded << row; }
    bool HideKindOptions() const override { return hideKind; }
    void ShowPreview(fr::FrReport &) override { ++previews; }
    void ShowPages(const QVector<fr::FrPreparedPage> &, const QString &) override { ++sheets; }
    void Design(fr::FrReport &, const QString &) override { ++designs; }
};

// The member order matters: the form keeps using the host, so the host is built before it and
// destroyed after it, and the folder outlives both.
struct Fixture
{
    QTemporaryDir dir;
    FakeHost host;
    TSettingsForm form{host};
    Fixture()
    {
        // The form already exists when this body runs, so the paths and templates only have to be
        // ready by open. The environment variable and the application folder belong to the whole
        // process; each new fixture points them at its own folder.
        qputenv("OSTREL_USER_DATA_PATH", dir.path().toUtf8());
        AppPaths::SetApplicationFolder(dir.path());
        writeFile(WorkingCopyPath(Title), titleTemplate());
        writeFile(FactoryCopyPath(Title), titleTemplate(75.59));
    }
    TLayoutTab &tab() { return *form.LayoutTab(); }
    QTableWidget &grid() { return *tab().Grid(); }
    // Gives null when the name or the widget type does not match, so a renamed control has to be
    // renamed here as well.
    template <class T> T *control(const char *name) { return form.findChild<T *>(QLatin1String(name)); }
    void click(const char *name) { control<QPushButton>(name)->click(); }
    QString cell(int row, int column) { return grid().item(row, column)->text(); }
    // Stored settings and template files must be in place before this call, as the dialog takes
    // them up here. A template file changed later is loaded with Button3Click.
    void open()
    {
        form.ReadOptions();
        form.StartShowing();
        form.show();
    }
};

} // namespace

class TestSettingsForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void closingQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Да saves and closes") << int(IPrompt::Yes) << true << true;
        QTest::newRow("Нет closes") << int(IPrompt::No) << true << false;
        QTest::newRow("Отмена stays open") << int(IPrompt::Cancel) << false << false;
    }
    void closingQuestion()
    {
        // The edited cell makes the dialog ask, and the template on disk shows whether the edit
        // was saved. Да and Нет both end with Accepted, because the dialog was left through
        // accept; Отмена leaves it open with result 0.
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, saved);
        Fixture f;
        f.open();
        f.grid().item(0, LayoutModel::ColX)->setText(QStringLiteral("11,5"));
        f.host.prompt.answers << IPrompt::Answer(answer);
        f.form.accept();
        QCOMPARE(f.host.prompt.questions, QStringList{QStringLiteral("Сохранить|Сохранить изменения?")});
        QCOMPARE(!f.form.isVisible(), closed);
        QCOMPARE(f.form.result(), closed ? int(QDialog::Accepted) : 0);
        fr::FrReport back;
        QVERIFY(back.load(WorkingCopyPath(Title)));
        // The left position in the file equals 11.5 mm in units only if the edit was written;
        // otherwise it is still the 37.795 of the template.
        QCOMPARE(back.findObject(QStringLiteral("Fio"))->left() == 11.5 * LayoutModel::UnitsPerMm, saved);
        // Escape and the close box ask too.
        if (!closed) {
            // The first answer has been used up, so the second attempt to close needs one of its
            // own.
            f.host.prompt.answers << IPrompt::No;
            f.form.reject();
            QVERIFY(!f.form.isVisible());
            QCOMPARE(f.host.prompt.questions.size(), 2);
        }
    }

    // "ОК" is the default button: it and Enter close with OK, "Отмена" and Escape with Cancel;
    // with nothing changed none of them asks.
    void buttonRow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        // Key 0 means that the named button is clicked; otherwise the button is empty and the key
        // goes to the form itself.
        QTest::newRow("ОК") << "Button1" << 0 << int(QDialog::Accepted);
        QTest::newRow("Отмена") << "Button2" << 0 << int(QDialog::Rejected);
        QTest::newRow("Enter") << "" << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Escape") << "" << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }
    void buttonRow()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(int, result);
        Fixture f;
        f.open();
        QCOMPARE(f.control<QPushButton>("Button1")->text(), QStringLiteral("ОК"));
        QCOMPARE(f.control<QPushButton>("Button2")->text(), QStringLiteral("Отмена"));
        QVERIFY(f.control<QPushButton>("Button1")->isDefault());
        QVERIFY(!f.control<QPushButton>("Button2")->isDefault());
        if (key)
            QTest::keyClick(&f.form, Qt::Key(key));
        else
            f.click(qPrintable(button));
        QCOMPARE(f.host.prompt.questions, QStringList());
        QVERIFY(!f.form.isVisible());
        QCOMPARE(f.form.result(), result);
        // Closing without changes must not write the settings either, even with ОК.
        QCOMPARE(f.host.saves, 0);
    }

    // A changed option is asked about on every way out, and "Да" (or "ОК" answered "Нет") writes
    // the settings file before the dialog is gone.
    void confirmedOptionsWrittenAtOnce_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("written");
        QTest::newRow("ОК, Да") << true << int(IPrompt::Yes) << true;
        QTest::newRow("ОК, Нет: the options still go") << true << int(IPrompt::No) << true;
        QTest::newRow("Escape, Да") << false << int(IPrompt::Yes) << true;
        QTest::newRow("Escape, Нет") << false << int(IPrompt::No) << false;
    }
    void confirmedOptionsWrittenAtOnce()
    {
        QFETCH(bool, ok);
        QFETCH(int, answer);
        QFETCH(bool, written);
        Fixture f;
        // With a path set, the save reaches a real file. That file does not exist before, so in
        // the row where nothing is written the keys read as empty, not as the 100 stored in
        // memory.
        f.host.iniPath = f.dir.filePath(QStringLiteral("lumo.ini"));
        f.host.settings.SetValue(QStringLiteral("DiscZLW"), QStringLiteral("100"));
        f.open();
        // SpinEdit1 shows DiscZLW, so 90 against the stored 100 counts as a change. The printer
        // shift is changed too, to show that it is saved along with the measures.
        f.control<QDoubleSpinBox>("SpinEdit1")->setValue(90);
        f.control<QDoubleSpinBox>("ShiftXEdit")->setValue(1.5);
        f.host.prompt.answers << IPrompt::Answer(answer);
        if (ok)
            f.form.accept();
        else
            f.form.reject();
        QCOMPARE(f.host.prompt.questions, QStringList{QStringLiteral("Сохранить|Сохранить изменения?")});
        QVERIFY(!f.form.isVisible());
        TSettings onDisk;
        onDisk.LoadFromIni(f.host.iniPath, QStringLiteral("main"));
        // Refusing the question with ОК drops only layout edits, so 90 is expected on disk;
        // leaving by Escape with Нет writes nothing.
        QCOMPARE(onDisk.Value(QStringLiteral("DiscZLW")), written ? QStringLiteral("90") : QString());
        QCOMPARE(onDisk.Value(QStringLiteral("PrintShiftX")), written ? QStringLiteral("1,5") : QString());
    }

    void optionsReadAndWritten()
    {
        Fixture f;
        f.host.settings.SetValue(QStringLiteral("AutoDisc"), QStringLiteral("1"));
        f.host.settings.SetValue(QStringLiteral("AutoGos"), QStringLiteral("1"));
        f.host.settings.SetValue(QStringLiteral("DiscZLW"), QStringLiteral("12,5"));
        f.host.settings.SetValue(QStringLiteral("DiscZLH"), QStringLiteral("7.5"));
        // Too large for a double, so reading the measures stops here. The 4 stored for the next
        // measure is readable but must not be taken over.
        f.host.settings.SetValue(QStringLiteral("DiscZLT"), QStringLiteral("1e309"));
        f.host.settings.SetValue(QStringLiteral("DiscZLL"), QStringLiteral("4"));
        f.host.settings.SetValue(QStringLiteral("PrintShiftX"), QStringLiteral("-1,5"));
        f.host.hideKind = true;
        // Set before open, because a measure that is not read keeps what its box shows, and these
        // values are what the test looks for.
        f.control<QDoubleSpinBox>("SpinEdit3")->setValue(3.3);
        f.control<QDoubleSpinBox>("SpinEdit4")->setValue(4.4);
        f.open();
        QVERIFY(f.control<QCheckBox>("CheckBox2")->isChecked());
        QVERIFY(f.control<QCheckBox>("CheckBox5")->isChecked());
        // isHidden tells whether the box itself was hidden, so a box that is out of sight merely
        // because its tab is not in front does not count.
        QVERIFY(f.control<QCheckBox>("CheckBox5")->isHidden());
        QVERIFY(!f.control<QCheckBox>("CheckBox1")->isChecked());
        QCOMPARE(f.control<QDoubleSpinBox>("SpinEdit1")->value(), 12.5);
        QCOMPARE(f.control<QDoubleSpinBox>("SpinEdit2")->value(), 7.5);
        // Reading stopped at the overflowing measure: it and the next keep what they showed.
        QCOMPARE(f.control<QDoubleSpinBox>("SpinEdit3")->value(), 3.3);
        QCOMPARE(f.control<QDoubleSpinBox>("SpinEdit4")->value(), 4.4);
        // The shift is read apart from the measures, so their early stop does not affect it.
        QCOMPARE(f.control<QDoubleSpinBox>("ShiftXEdit")->value(), -1.5);

        f.form.WriteOptions();
        QCOMPARE(f.host.settings.Value(QStringLiteral("AutoGos")), QStringLiteral("1"));   // hidden, still written
        // Writing replaces the unreadable stored text with the value on show, so the next reading
        // gets past this measure.
        QCOMPARE(f.host.settings.Value(QStringLiteral("DiscZLT")), QStringLiteral("3,3"));
        QCOMPARE(f.host.settings.Value(QStringLiteral("DiscZLW")), QStringLiteral("12,5"));
        QCOMPARE(f.host.settings.Value(QStringLiteral("PrintShiftX")), QStringLiteral("-1,5"));
        QCOMPARE(f.host.settings.Value(QStringLiteral("PrintShiftY")), QStringLiteral("0"));
    }

    // The button replaces the template file at once but only shows the Z defaults. Leaving with
    // Нет therefore keeps the new file, while the stored 5 stays in the settings.
    void defaultsThenCancelKeepsSettings()
    {
        Fixture f;
        f.host.settings.SetValue(QStringLiteral("DiscZRW"), QStringLiteral("5"));
        f.open();
        // Makes the working copy differ from the factory copy, so the comparison below shows that
        // it was really replaced.
        writeFile(WorkingCopyPath(Title), titleTemplate(1));
        f.host.prompt.answers << IPrompt::Yes;
        f.click("Button9");
        QVERIFY2(f.host.prompt.questions.first().startsWith(QStringLiteral("По умолчанию|Заменить рабочий макет")),
                 qPrintable(f.host.prompt.questions.first()));
        // The factory copy is the working copy again, and the Z group shows its defaults.
        QCOMPARE(readFile(WorkingCopyPath(Title)), readFile(FactoryCopyPath(Title)));
        // 75.59 units from the factory copy. The grid was reloaded without a separate command, as
        // the working copy had shown 10,0 on opening.
        QCOMPARE(f.cell(0, LayoutModel::ColX), QStringLiteral("20,0"));
        QVERIFY(f.control<QCheckBox>("CheckBox10")->isChecked());
        QCOMPARE(f.control<QDoubleSpinBox>("SpinEdit5")->value(), 130.0);
        f.host.prompt.answers << IPrompt::No;
        f.form.reject();
        QCOMPARE(f.host.settings.Value(QStringLiteral("DiscZRW")), QStringLiteral("5"));
    }

    void defaultsAskedAndCancelled()
    {
        Fixture f;
        f.open();
        writeFile(WorkingCopyPath(Title), titleTemplate(1));
        // Loads the file just written, so the grid matches the disk before the question is
        // refused.
        f.tab().Button3Click();
        f.host.prompt.answers << IPrompt::No;
        f.click("Button9");
        QCOMPARE(f.host.prompt.questions.size(), 1);
        // Нет must stop both halves of the command: the file keeps its own bytes and the Z
        // switches stay off.
        QCOMPARE(readFile(WorkingCopyPath(Title)), titleTemplate(1));
        QVERIFY(!f.control<QCheckBox>("CheckBox10")->isChecked());
    }

    void defaultsThenSaveWritesZ()
    {
        Fixture f;
        f.open();
        f.host.prompt.answers << IPrompt::Yes;
        f.click("Button9");
        f.click("Button4");
        // Exactly one save, made by Button4, which stores the Z group together with the layout.
        // The defaults button on its own saves no settings.
        QCOMPARE(f.host.saves, 1);
        QCOMPARE(f.host.settings.Value(QStringLiteral("DiscZRW")), QStringLiteral("130"));
        QCOMPARE(f.host.settings.Value(QStringLiteral("DopsvZ")), QStringLiteral("1"));
        QVERIFY(!f.host.settings.HasName(QStringLiteral("AutoDisc")));   // only "ОК" writes the others
    }

    void captionFollowsTab()
    {
        Fixture f;
        f.open();
        // The dialog opens on the layout tab, index 1. Only there does the caption carry the
        // document's full name, which is longer than the name used for its file.
        QCOMPARE(f.form.PageControl()->currentIndex(), 1);
        QCOMPARE(f.form.windowTitle(),
                 QStringLiteral("Параметры - Титул аттестата об основном общем и среднем (полном) общем образовании"));
        f.form.PageControl()->setCurrentIndex(0);
        QCOMPARE(f.form.windowTitle(), QStringLiteral("Параметры"));
        f.form.PageControl()->setCurrentIndex(1);
        QVERIFY(f.form.windowTitle().startsWith(QStringLiteral("Параметры - Титул")));
    }

    void gridAndPreview()
    {
        Fixture f;
        f.open();
        QCOMPARE(f.grid().rowCount(), 2);
        // Named by what it shows; the expression itself is the tooltip.
        QCOMPARE(f.cell(0, LayoutModel::ColText), QStringLiteral("Фамилия"));
        QCOMPARE(f.grid().item(0, LayoutModel::ColText)->toolTip(), QStringLiteral("[Фамилия]"));
        QCOMPARE(f.cell(0, LayoutModel::ColX), QStringLiteral("10,0"));
        QCOMPARE(f.control<QDoubleSpinBox>("MLeftEdit")->value(), 5.0);
        QCOMPARE(f.host.selected, 1);   // the first graduate was selected for the preview
        // A selection changed by the host after opening must count: the preview loads the graduate
        // selected at that moment, not the one chosen at the start.
        f.host.selected = 2;
        f.tab().PreviewAction()->trigger();
        QCOMPARE(f.host.loaded, QList<int>{2});
        QCOMPARE(f.host.previews, 1);
    }

    void badCellsRestored_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");    // the cell after pasting the whole text
        QTest::addColumn<QString>("keyed");     // the editor after typing it key by key
        QTest::newRow("point") << "1.5" << "1,5" << "1,5";
        // Pasted as a whole the text is refused and the cell returns to 10,0. Typed, only the
        // second comma is refused and the digit after it still arrives, which gives 12,34.
        QTest::newRow("two separators") << "12,3,4" << "10,0" << "12,34";
        QTest::newRow("exponent") << "1e5" << "10,0" << "15";
        // Typing stops having an effect after six digits, while the pasted text is refused in one
        // piece.
        QTest::newRow("2000 characters") << QString(2000, QLatin1Char('9')) << "10,0" << "999999";
    }
    void badCellsRestored()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, keyed);
        Fixture f;
        f.open();
        // Setting the item's text stands for a paste: the whole text is judged at once, and the
        // shown cell and the stored row must agree afterwards.
        f.grid().item(0, LayoutModel::ColX)->setText(typed);
        QCOMPARE(f.cell(0, LayoutModel::ColX), pasted);
        QCOMPARE(f.tab().Rows().at(0)[LayoutModel::ColX], pasted);

        // Every key is checked at once: a rejected one gives way to the last valid text.
        f.grid().item(0, LayoutModel::ColX)->setText(QStringLiteral("10,0"));
        f.grid().setCurrentCell(0, LayoutModel::ColX);
        f.grid().editItem(f.grid().item(0, LayoutModel::ColX));
        // The table makes its cell editor a child of the viewport, and it exists only while a cell
        // is being edited.
        auto *editor = f.grid().viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        // With the old text selected, the first key replaces 10,0 instead of being added to it.
        editor->selectAll();
        // 40 keys are well past the six that fit, so typing all 2000 would prove nothing more.
        QTest::keyClicks(editor, typed.left(40));
        QCOMPARE(editor->text(), keyed);
    }

    void missingOrBrokenTemplateDisablesCommands()
    {
        Fixture f;
        // Removed after the fixture wrote it and before open, so the first load already fails.
        QFile::remove(WorkingCopyPath(Title));
        f.open();
        QCOMPARE(f.host.prompt.errors.size(), 1);
        QVERIFY(f.host.prompt.errors.first().contains(QStringLiteral("не найден, переустановите приложение")));
        QVERIFY(!f.control<QPushButton>("Button4")->isEnabled());
        QVERIFY(!f.control<QPushButton>("Button5")->isEnabled());
        QVERIFY(!f.control<QPushButton>("Button6")->isEnabled());
        QVERIFY(!f.tab().PreviewAction()->isEnabled());

        writeFile(WorkingCopyPath(Title), "<TfrxReport><broken");
        f.tab().Button3Click();
        QCOMPARE(f.host.prompt.errors.size(), 2);
        // A file that exists but cannot be parsed is told as a second error and must leave the
        // commands disabled too.
        QVERIFY(!f.control<QPushButton>("Button4")->isEnabled());
        // The closing question's Да has nothing to write into and still closes.
        f.host.prompt.answers << IPrompt::Yes;
        f.form.accept();
        QVERIFY(!f.form.isVisible());
        QCOMPARE(f.host.prompt.errors.size(), 2);
    }

    void copiesToAndFromFiles()
    {
        Fixture f;
        f.open();
        // "Сохранить в файл" copies the stored working copy, without unsaved edits.
        f.grid().item(0, LayoutModel::ColX)->setText(QStringLiteral("33,3"));
        const QString target = f.dir.filePath(QStringLiteral("copy"));
        f.host.prompt.saveFiles << target;
        f.click("Button7");
        // The name was given without an extension and .fr3 is added to it. Equal bytes show that
        // the unsaved 33,3 stayed out of the copy.
        QCOMPARE(readFile(target + QStringLiteral(".fr3")), readFile(WorkingCopyPath(Title)));
        // A place that cannot be written: the reason is told.
        f.host.prompt.saveFiles << f.dir.filePath(QStringLiteral("no/such/folder/x.fr3"));
        f.click("Button7");
        // Errors pile up over the whole test, so the expected counts grow from 1 to 3 and the last
        // entry is the one just caused.
        QCOMPARE(f.host.prompt.errors.size(), 1);
        QVERIFY(f.host.prompt.errors.last().contains(QStringLiteral("не существует")));

        // "Загрузить из файла" with something that is not a template keeps the working copy.
        const QByteArray before = readFile(WorkingCopyPath(Title));
        const QString junk = f.dir.filePath(QStringLiteral("junk.fr3"));
        writeFile(junk, "PK\x03\x04 not a template");
        f.host.prompt.openFiles << junk;
        f.click("Button8");
        QCOMPARE(f.host.prompt.errors.size(), 2);
        QVERIFY(f.host.prompt.errors.last().contains(QStringLiteral("не изменён")));
        // The chosen file has to be checked before it is copied, as a later check would come when
        // the working copy is already lost.
        QCOMPARE(readFile(WorkingCopyPath(Title)), before);
        // A real template replaces it and is loaded.
        const QString other = f.dir.filePath(QStringLiteral("other.fr3"));
        writeFile(other, titleTemplate(3.7795 * 42));
        f.host.prompt.openFiles << other;
        f.click("Button8");
        // 3.7795 * 42 units show as 42,0, which is neither the 10,0 of the old working copy nor
        // the unsaved 33,3.
        QCOMPARE(f.cell(0, LayoutModel::ColX), QStringLiteral("42,0"));

        // "По умолчанию" without a factory copy says so and keeps the working copy.
        QFile::remove(FactoryCopyPath(Title));
        f.host.prompt.answers << IPrompt::Yes;
        f.click("Button9");
        QCOMPARE(f.host.prompt.errors.size(), 3);
        QVERIFY(f.host.prompt.errors.last().contains(QStringLiteral("исходный файл не найден")));
        // The confirmed command fails on the missing source before it touches anything, so the
        // grid still shows the template loaded from the file.
        QCOMPARE(f.cell(0, LayoutModel::ColX), QStringLiteral("42,0"));
    }

    void lineSpacingBadNumber()
    {
        Fixture f;
        // The back side of the attachment needs its own template here, as the fixture writes only
        // the title. Its second inscription ends in x where a number belongs.
        writeFile(WorkingCopyPath(QStringLiteral("Приложение к аттестату обратная сторона")),
                  QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage Name=\"P\">"
                                    "<TfrxMemoView Name=\"A\" Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\" Text=\"[Дисциплина_назв_1]\"/>"
                                    "<TfrxMemoView Name=\"B\" Left=\"0\" Top=\"20\" Width=\"10\" Height=\"10\" Text=\"[Дисциплина_назв_x]\"/>"
                                    "</TfrxReportPage></TfrxReport>"));
        f.open();
        // Index 2 of the list is this back side; Button3Click then loads its template into the
        // grid.
        f.control<QComboBox>("BlankBox")->setCurrentIndex(2);
        f.tab().Button3Click();
        // Asks whether the group with the line spacing buttons belongs to what the form shows for
        // this document.
        QVERIFY(f.control<QGroupBox>("GroupBox3")->isVisibleTo(&f.form));
        const QString before = f.cell(1, LayoutModel::ColY);
        f.click("Button10");
        QCOMPARE(f.host.prompt.errors.size(), 1);
        QVERIFY(f.host.prompt.errors.first().contains(QStringLiteral("[Дисциплина_назв_x]")));
        // Row 1 is the inscription with the bad number. The refusal comes from checking the rows
        // first, so the grid is left unchanged.
        QCOMPARE(f.cell(1, LayoutModel::ColY), before);
    }

    void calibrationSheetWritesShift()
    {
        Fixture f;
        f.open();
        f.control<QDoubleSpinBox>("ShiftYEdit")->setValue(2.5);
        // The shift is stored and saved by this button alone, without ОК and without a question,
        // and the sheet is shown once.
        f.click("CalibrationButton");
        QCOMPARE(f.host.sheets, 1);
        QCOMPARE(f.host.settings.Value(QStringLiteral("PrintShiftY")), QStringLiteral("2,5"));
        QCOMPARE(f.host.saves, 1);
    }
};

// The dialog is made of widgets, which need the full application object.
QTEST_MAIN(TestSettingsForm)
#include "tst_settingsform.moc"
