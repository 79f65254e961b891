/*
 * Exercises the adapters that tie records to Qt controls: one binds single controls to the
 * properties of a record, one shows a list as a grid, and one keeps a list item per memo line.
 * Refresh() carries values from the record to the screen; typing, clicks and changes made from
 * code must reach the record through the controls' signals. Where a value is refused, the tests
 * look at both the value kept and the text shown. Grid tests use LumoStringGrid coordinates, where
 * the column comes before the row, and row 0 and column 0 hold titles and numbers.
 */
#include "../common/ErrorOf.h"
#include "../common/GraduateRecords.h"
#include "../common/TypeText.h"
#include "persistence/DataTypesUnit.h"
#include "widgets/LumoControlAdapter.h"
#include "widgets/LumoMemoAdapter.h"
#include "widgets/LumoStringGrid.h"
#include "widgets/LumoStringGridAdapter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

using namespace LumoStringGrid;

namespace {

// The parent owns the control and deletes it. The object name is what Bind() matches against the
// properties, so it has to be set before binding.
template <class W>
W *addControl(QWidget *parent, const QString &name)
{
    auto *w = new W(parent);
    w->setObjectName(name);
    return w;
}

// The graduate sheet of the card, reduced to one control of each kind.
struct Sheet
{
    // Stands first because the initialisers below take its address as parent. The controls are its
    // direct children, which Bind() requires, and are deleted with it.
    QWidget page;
    QLineEdit *fio = addControl<QLineEdit>(&page, "edtFIO");
    QComboBox *sex = addControl<QComboBox>(&page, "edtSex");
    QDateEdit *birth = addControl<QDateEdit>(&page, "edtbirth_date");
    QDateEdit *prikaz = addControl<QDateEdit>(&page, "edtprikaz_date");
    QLineEdit *year = addControl<QLineEdit>(&page, "edtzakonchil_god");
    QCheckBox *otl = addControl<QCheckBox>(&page, "edtdiplom_otl");
    QPlainTextEdit *klass = addControl<QPlainTextEdit>(&page, "edtklass");

    Sheet()
    {
        sex->addItems({"Ж", "М", "-"});
        // A prepared picker can hold date zero, 30.12.1899, as its minimum date; setting that
        // minimum is how a user's empty date gets back into the record as 0.
        LumoPrepareDateEdit(birth);
        LumoPrepareDateEdit(prikaz);
    }
};

// Captures what the code under test writes to the standard output.
class StdoutCapture
{
public:
    explicit StdoutCapture(const QString &file) : m_file(file)
    {
        // Text already buffered goes to the old target first; otherwise it would end up in the
        // capture file.
        std::fflush(stdout);
        // Keeps a second descriptor for the original output, because freopen() closes the one
        // stdout uses. A value of -1 means that there is nothing to restore.
        m_saved = dup(fileno(stdout));
        if (!std::freopen(qPrintable(file), "w", stdout))
            m_saved = -1;
    }
    // Puts the standard output back and returns what was written in between. The destructor does
    // not restore anything, so a test has to call this.
    QString finish()
    {
        // The captured text must leave the buffer before the descriptor is switched back, or it
        // would be printed to the original output and be absent from the file.
        std::fflush(stdout);
        if (m_saved >= 0) {
            dup2(m_saved, fileno(stdout));
            close(m_saved);
        }
        QFile f(m_file);
        f.open(QIODevice::ReadOnly);
        return QString::fromLocal8Bit(f.readAll());
    }

private:
    QString m_file;
    int m_saved = -1;
};

// Item i gets the number i + 1 in its name and the mark 2 + i: for n = 2 these are Дисциплина 1
// with 2 and Дисциплина 2 with 3. Several tests count on these values.
void addDisciplines(TStudent &s, int n)
{
    for (int i = 0; i < n; ++i) {
        auto *d = static_cast<TDiscipline *>(s.disciplines().AppendNew());
        d->Setname(QStringLiteral("Дисциплина %1").arg(i + 1));
        d->Setball(2 + i);
    }
}

// Starts at row 0, so the first entry is the title; callers that want only the data drop it with
// mid(1).
QStringList column(const QTableWidget *grid, int col)
{
    QStringList cells;
    for (int row = 0; row < RowCount(grid); ++row)
        cells << Cell(grid, col, row);
    return cells;
}

// The cell editor the view opened, if any.
// Selects a cell of the shown grid and opens its editor with F2, as a user does.
QLineEdit *openEditor(QTableWidget *grid, int col, int row)
{
    Select(grid, col, row);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F2);
    // An editor closed earlier may still be waiting for its deletion as a hidden child, so only a
    // visible one counts. The grid itself must be shown, or no editor is visible and the result is
    // null.
    for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            return e;
    return nullptr;
}

} // namespace

class TestControlAdapters : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this once before the tests. Widgets made afterwards take the Russian locale,
    // whatever the machine is set to.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    // control adapter
    void bindingByName_data();
    void bindingByName();
    void refreshShowsEveryKind();
    void recordFollowsEveryChange();
    void refusedValueComesBack();
    void refreshNeverWritesTheRecord();
    void refreshReportsWhatCannotBeShown();
    void unsupportedControl();
    void earlierHandlersRunFirst();

    // string grid
    void gridHeaders();
    void gridCoordinates();
    void emptyListShowsOneEmptyRow();
    void typingIntoEmptyGridCreatesFirstItem();
    void refusedCellValue_data();
    void refusedCellValue();
    void editorKeepsTypingThroughRefresh();
    void insertAndDeleteAtSelection();
    void columnAndRowMoves();
    void focusRaisesOnActivate();

    // memo
    void memoUnknownProperty();
    void memoKeepsOneItemPerLine();
    void memoRefresh();
};

// The whole control name must equal prefix plus property name, with letter case ignored. One
// character too many or an absent prefix binds nothing.
void TestControlAdapters::bindingByName_data()
{
    QTest::addColumn<QString>("controlName");
    QTest::addColumn<QString>("property"); // empty: binds to nothing
    QTest::newRow("exact") << "edtFIO" << "FIO";
    QTest::newRow("all capitals") << "EDTFIO" << "FIO";
    QTest::newRow("lower case") << "edtfio" << "FIO";
    QTest::newRow("mixed case of the property") << "edtSex" << "sex";
    QTest::newRow("one more character") << "edtFIO1" << "";
    QTest::newRow("no prefix") << "FIO" << "";
}

void TestControlAdapters::bindingByName()
{
    QFETCH(QString, controlName);
    QFETCH(QString, property);
    QWidget page;
    auto *edit = addControl<QLineEdit>(&page, controlName);
    // Controls inside a container on the sheet are not the sheet's own.
    auto *frame = new QFrame(&page);
    auto *inner = addControl<QLineEdit>(frame, "edtklass");

    TStudent s;
    TLumoControlAdapter adapter(&s);
    adapter.SetPrefix("edt");
    adapter.Bind(&page);
    // Goes through all properties, so the test also fails if the control is bound to a second one.
    for (int i = 0; i < s.PropertyCount(); ++i)
        QCOMPARE(adapter.Control(i), s.PropertyName(i) == property ? edit : nullptr);

    edit->setText("Ким");
    // In the rows that bind nothing, FIO is looked at instead and must still be empty after the
    // text was typed.
    QCOMPARE(s.GetProperty(s.IndexOfProperty(property.isEmpty() ? "FIO" : property)).Value.toString(),
             property.isEmpty() ? QString() : QStringLiteral("Ким"));
    inner->setText("11 В");
    QCOMPARE(s.klass(), QString());
}

void TestControlAdapters::refreshShowsEveryKind()
{
    Sheet sheet;
    TStudent s;
    s.SetFIO("Иванов Иван");
    s.Setsex("м"); // letter case ignored
    s.Setbirth_date(TDateTime::FromDate(QDate(2006, 3, 9)));
    s.Setzakonchil_god(2024);
    s.Setdiplom_otl(true);
    s.Setklass("11 А");
    TLumoControlAdapter adapter(&s);
    adapter.SetPrefix("edt");
    // There are no controls to fill yet, so the sheet stays empty although the record already has
    // a name.
    adapter.Refresh(); // before Bind: nothing happens
    QCOMPARE(sheet.fio->text(), QString());
    adapter.Bind(&sheet.page);
    adapter.Refresh();

    QCOMPARE(sheet.fio->text(), QStringLiteral("Иванов Иван"));
    QCOMPARE(sheet.sex->currentText(), QStringLiteral("М"));
    QCOMPARE(sheet.birth->date(), QDate(2006, 3, 9));
    QCOMPARE(sheet.birth->text(), QStringLiteral("09.03.2006"));
    // Date zero: the picker holds it and shows 01.01.1900.
    QCOMPARE(sheet.prikaz->date(), QDate(1899, 12, 30));
    QCOMPARE(sheet.prikaz->text(), QStringLiteral("01.01.1900"));
    QCOMPARE(sheet.year->text(), QStringLiteral("2024"));
    QVERIFY(sheet.otl->isChecked());
    QCOMPARE(sheet.klass->toPlainText(), QStringLiteral("11 А"));

    // A value without an item selects none.
    s.Setsex("?");
    // The list loses its selection, and that change must not travel back: the record still holds
    // the question mark.
    adapter.Refresh();
    QCOMPARE(sheet.sex->currentIndex(), -1);
    QCOMPARE(s.sex(), QStringLiteral("?"));
}

// Each kind of control is changed, by keys, by mouse or from code, and the record is read at once,
// with no Refresh() or other commit in between.
void TestControlAdapters::recordFollowsEveryChange()
{
    Sheet sheet;
    sheet.page.show();
    TStudent s;
    TLumoControlAdapter adapter(&s);
    adapter.SetPrefix("edt");
    adapter.Bind(&sheet.page);
    adapter.Refresh();

    sheet.fio->setFocus();
    // The record follows key by key: Backspace after Ann leaves An in it without the field losing
    // focus.
    QTest::keyClicks(sheet.fio, "Ann");
    QCOMPARE(s.FIO(), QStringLiteral("Ann"));
    QTest::keyClick(sheet.fio, Qt::Key_Backspace);
    QCOMPARE(s.FIO(), QStringLiteral("An"));

    sheet.sex->setCurrentIndex(0);
    QCOMPARE(s.sex(), QStringLiteral("Ж"));
    sheet.birth->setDate(QDate(2007, 1, 31));
    QCOMPARE(s.birth_date().ToDate(), QDate(2007, 1, 31));
    sheet.prikaz->setDate(QDate(2020, 5, 1));
    QCOMPARE(s.prikaz_date().ToDate(), QDate(2020, 5, 1));
    // The minimum date is the picker's way to say no date, and the record takes it as exactly 0.0.
    sheet.prikaz->setDate(sheet.prikaz->minimumDate());
    QCOMPARE(s.prikaz_date().Value(), 0.0);
    QTest::mouseClick(sheet.otl, Qt::LeftButton);
    QVERIFY(s.diplom_otl());
    sheet.otl->setChecked(false); // set from code, as the card's clearing does
    QVERIFY(!s.diplom_otl());
    sheet.klass->setPlainText("9 Б");
    QCOMPARE(s.klass(), QStringLiteral("9 Б"));
    sheet.year->setText("2031");
    QCOMPARE(s.zakonchil_god(), 2031);

    // A spin box gives its integer.
    QWidget page;
    auto *spin = addControl<QSpinBox>(&page, "edtzakonchil_god");
    spin->setRange(0, 3000);
    // A second adapter serves the same record through another page; it starts from the 2031 that
    // the line edit has just written.
    TLumoControlAdapter spinAdapter(&s);
    spinAdapter.SetPrefix("edt");
    spinAdapter.Bind(&page);
    spinAdapter.Refresh();
    QCOMPARE(spin->value(), 2031);
    spin->setValue(2040);
    QCOMPARE(s.zakonchil_god(), 2040);
}

// An edit-like control shows the record's value again as soon as the record refuses what was
// typed, so screen and record do not drift apart.
void TestControlAdapters::refusedValueComesBack()
{
    Sheet sheet;
    sheet.page.show();
    TStudent s;
    s.Setzakonchil_god(2009);
    TLumoControlAdapter adapter(&s);
    adapter.SetPrefix("edt");
    adapter.Bind(&sheet.page);
    adapter.Refresh();

    // Clearing the year: the previous year is shown again at once.
    sheet.year->setFocus();
    sheet.year->selectAll();
    QTest::keyClick(sheet.year, Qt::Key_Delete);
    QCOMPARE(sheet.year->text(), QStringLiteral("2009"));
    QCOMPARE(s.zakonchil_god(), 2009);
    // The letter o makes this no integer, so the text falls back to 2009 in the same call.
    sheet.year->setText("20o9");
    QCOMPARE(sheet.year->text(), QStringLiteral("2009"));
    sheet.year->end(false);
    // A digit added at the end gives 20091, which is an integer and is taken: the year is checked
    // for being a number, not for being plausible.
    QTest::keyClick(sheet.year, Qt::Key_1);
    QCOMPARE(s.zakonchil_god(), 20091);

    // A refused mark code in a spin box bound to a discipline's ball.
    TDiscipline d;
    d.Setball(5);
    QWidget page;
    auto *spin = addControl<QSpinBox>(&page, "ball");
    // The range is wider than the valid mark codes, so 30 gets past the spin box and it is the
    // record that refuses it. Code 29 is the highest one accepted here.
    spin->setRange(-10, 100);
    TLumoControlAdapter markAdapter(&d);
    // Without a prefix the control name is the bare property name, here ball.
    markAdapter.Bind(&page);
    markAdapter.Refresh();
    spin->setValue(30);
    QCOMPARE(spin->value(), 5);
    QCOMPARE(d.ball(), 5);
    spin->setValue(29);
    QCOMPARE(d.ball(), 29);

    // A combo box is not edit-like: the record keeps its value, the list keeps the choice.
    auto *otlCombo = addControl<QComboBox>(&page, "name");
    otlCombo->addItems({"a", "b"});
    TLumoControlAdapter comboAdapter(&d);
    comboAdapter.Bind(&page);
    otlCombo->setCurrentIndex(1);
    QCOMPARE(d.name(), QStringLiteral("b"));
}

// The record holds 0, but the spin box cannot go below 1900. It shows 1900, and if Refresh() wrote
// the shown value back, the year 0 would turn into 1900. The date works alike: 1980 in the record,
// nothing before 2000 in the picker.
void TestControlAdapters::refreshNeverWritesTheRecord()
{
    QWidget page;
    auto *spin = addControl<QSpinBox>(&page, "edtzakonchil_god");
    spin->setRange(1900, 2100);
    auto *date = addControl<QDateEdit>(&page, "edtvid_date"); // not prepared: 1752 is its minimum
    date->setMinimumDate(QDate(2000, 1, 1));
    TStudent s;
    s.Setzakonchil_god(0);
    TLumoControlAdapter adapter(&s);
    adapter.SetPrefix("edt");
    adapter.Bind(&page);
    adapter.Refresh();
    // The controls clamp what they cannot show; the record keeps its values.
    QCOMPARE(spin->value(), 1900);
    QCOMPARE(s.zakonchil_god(), 0);
    QCOMPARE(s.vid_date().ToDate(), QDate(1980, 1, 1));
}

// A value the control cannot take does not stop Refresh(). It prints one line with the error text,
// the value and the control name, and the other controls are still filled.
void TestControlAdapters::refreshReportsWhatCannotBeShown()
{
    QTemporaryDir dir;
    QWidget page;
    auto *spin = addControl<QSpinBox>(&page, "edtklass"); // a text property in a spin box
    auto *fio = addControl<QLineEdit>(&page, "edtFIO");
    TStudent s;
    s.Setklass("11 А");
    s.SetFIO("Петров");
    TLumoControlAdapter adapter(&s);
    adapter.SetPrefix("edt");
    adapter.Bind(&page);

    // Created after binding, so that only the output of Refresh() is captured.
    StdoutCapture capture(dir.filePath("stdout.txt"));
    adapter.Refresh();
    // Restored before the comparisons, because QtTest reports its own results on the standard
    // output.
    const QString out = capture.finish();

    QCOMPARE(out, QStringLiteral("'11 А' is not a valid integer value  11 А  edtklass\n"));
    QCOMPARE(fio->text(), QStringLiteral("Петров")); // the next property was shown all the same
    QCOMPARE(spin->value(), 0);
}

// Binding goes by name alone and accepts even a label. The error, with the class name of the
// control, comes only when ControlChanged() is asked to read it. Index 1 is the property FIO.
void TestControlAdapters::unsupportedControl()
{
    QWidget page;
    auto *label = addControl<QLabel>(&page, "edtFIO");
    TStudent s;
    TLumoControlAdapter adapter(&s);
    adapter.SetPrefix("edt");
    adapter.Bind(&page);
    QCOMPARE(adapter.Control(1), label);
    QCOMPARE(errorOf([&] { adapter.ControlChanged(label); }), QStringLiteral("unsupported control QLabel"));
}

// Qt calls handlers in the order of connection. A handler connected before Bind() therefore still
// finds the old value in the record; one connected later would find the new one.
void TestControlAdapters::earlierHandlersRunFirst()
{
    QWidget page;
    auto *fio = addControl<QLineEdit>(&page, "edtFIO");
    TStudent s;
    QStringList seen;
    QObject::connect(fio, &QLineEdit::textChanged, [&](const QString &text) { seen << s.FIO() + "|" + text; });
    TLumoControlAdapter adapter(&s);
    adapter.SetPrefix("edt");
    adapter.Bind(&page);
    fio->setText("Ли");
    QCOMPARE(seen, QStringList({"|Ли"})); // the window saw the change before the record took it
    QCOMPARE(s.FIO(), QStringLiteral("Ли"));
    // Binding again does not hook twice.
    adapter.Bind(&page);
    // Counts how often the text changes. One call of setText() must give one change, so the
    // adapter has not set any text itself.
    int changes = 0;
    QObject::connect(fio, &QLineEdit::textChanged, [&] { ++changes; });
    fio->setText("Лин");
    QCOMPARE(changes, 1);
    QCOMPARE(s.FIO(), QStringLiteral("Лин"));
}

// Each entry reads property, caption, index. A caption starts out as the property name. The index
// is the property's place in the item class; columns begin at 2, so properties 0 and 1 of a
// discipline have none.
void TestControlAdapters::gridHeaders()
{
    TStudent s;
    TLumoStringGridAdapter disc(&s.disciplines());
    QStringList props;
    for (const TSGColumnHeader &h : disc.Headers())
        props << h.PropName + "/" + h.Caption + "/" + QString::number(h.PropIndex);
    QCOMPARE(props, QStringList({"name/name/2", "ball/ball/3", "last_year_ball/last_year_ball/4",
                                 "ege_ball/ege_ball/5"}));
    disc.SetCaptions({});
    QCOMPARE(disc.Headers()[0].Caption, QStringLiteral("name"));
    // Names are matched without regard to letter case, so BALL sets the caption of ball. An empty
    // caption leaves the property name in place, and the unknown name other is ignored.
    disc.SetCaptions({{"name", "Наименование"}, {"BALL", "Итог. оценка"}, {"ege_ball", ""}, {"other", "x"}});
    QCOMPARE(disc.Headers()[0].Caption, QStringLiteral("Наименование"));
    QCOMPARE(disc.Headers()[1].Caption, QStringLiteral("Итог. оценка"));
    QCOMPARE(disc.Headers()[3].Caption, QStringLiteral("ege_ball"));

    TLumoStringGridAdapter marks(&s.markslist());
    QCOMPARE(marks.Headers().size(), size_t(2));
    // The columns of the marks put the text before the number, so code that wants a column should
    // look up PropName rather than assume a position.
    QCOMPARE(marks.Headers()[0].PropName, QStringLiteral("text"));
    QCOMPARE(marks.Headers()[1].PropName, QStringLiteral("number"));
    QCOMPARE(marks.ItemClass().Name(), QStringLiteral("TMark"));
}

// Grid coordinates include the title row and the number column, so 4 rows and 3 columns make a
// QTableWidget of 3 by 2. The arguments are also swapped: Cell(col 2, row 3) is item(2, 1), that
// is row 3 - 1 and column 2 - 1.
void TestControlAdapters::gridCoordinates()
{
    QTableWidget grid;
    SetRowCount(&grid, 4);
    SetColCount(&grid, 3);
    QCOMPARE(grid.rowCount(), 3);
    QCOMPARE(grid.columnCount(), 2);
    QCOMPARE(RowCount(&grid), 4);
    // Row 0 and column 0 have no table items behind them: a text there goes to a header item or,
    // for the cell 0, 0, to the corner.
    SetCell(&grid, 0, 0, "№ п/п");
    SetCell(&grid, 1, 0, "Заголовок");
    SetCell(&grid, 0, 2, "2");
    SetCell(&grid, 2, 3, "ячейка");
    QCOMPARE(Cell(&grid, 0, 0), QStringLiteral("№ п/п"));
    QCOMPARE(grid.horizontalHeaderItem(0)->text(), QStringLiteral("Заголовок"));
    QCOMPARE(grid.verticalHeaderItem(1)->text(), QStringLiteral("2"));
    QCOMPARE(grid.item(2, 1)->text(), QStringLiteral("ячейка"));
    QCOMPARE(Cell(&grid, 2, 3), QStringLiteral("ячейка"));
    SetColWidth(&grid, 0, 40);
    SetColWidth(&grid, 2, 75);
    QCOMPARE(ColWidth(&grid, 0), 40);
    QCOMPARE(grid.columnWidth(1), 75);
    Select(&grid, 2, 3);
    QCOMPARE(grid.currentRow(), 2);
    QCOMPARE(Row(&grid), 3);
    QCOMPARE(Col(&grid), 2);
    // The fixed row and column cannot go.
    SetRowCount(&grid, 0);
    QCOMPARE(RowCount(&grid), 2);

    // The corner above the numbers shows its title.
    QTableWidget titled;
    SetRowCount(&titled, 3);
    SetColCount(&titled, 3);
    SetColWidth(&titled, 0, 60);
    titled.resize(300, 200);
    titled.show();
    QVERIFY(QTest::qWaitForWindowExposed(&titled));
    // The corner is a button that the table view creates as its own direct child. It is reached
    // this way because QTableWidget offers no access to it.
    QAbstractButton *corner = titled.findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(corner);
    const QImage plain = corner->grab().toImage();
    SetCell(&titled, 0, 0, "Код");
    QCOMPARE(Cell(&titled, 0, 0), QStringLiteral("Код"));
    const QImage withTitle = corner->grab().toImage();
    QVERIFY(!plain.isNull());
    // Equal sizes make sure that the images differ by what is drawn, not by a changed layout.
    QCOMPARE(withTitle.size(), plain.size());
    QVERIFY(withTitle != plain);
}

// Two items give three rows, and four properties give five columns with the numbers. After Clear()
// the grid keeps the titles and one blank row to type into, while the list stays at 0 items: the
// blank row is no item.
void TestControlAdapters::emptyListShowsOneEmptyRow()
{
    TStudent s;
    addDisciplines(s, 2);
    QTableWidget grid;
    TLumoStringGridAdapter adapter(&s.disciplines());
    adapter.SetCaptions({{"name", "Наименование"}});
    adapter.AttachGrid(&grid);
    adapter.Refresh();
    QCOMPARE(RowCount(&grid), 3);
    QCOMPARE(ColCount(&grid), 5);
    QCOMPARE(column(&grid, 0), QStringList({"", "1", "2"}));
    QCOMPARE(column(&grid, 1), QStringList({"Наименование", "Дисциплина 1", "Дисциплина 2"}));
    QCOMPARE(column(&grid, 2), QStringList({"ball", "2", "3"}));
    QCOMPARE(ColWidth(&grid, 0), 40);

    s.disciplines().Clear();
    adapter.Refresh();
    QCOMPARE(RowCount(&grid), 2);
    QCOMPARE(ColCount(&grid), 5);
    for (int col = 1; col < 5; ++col)
        QCOMPARE(Cell(&grid, col, 1), QString());
    QCOMPARE(Cell(&grid, 2, 0), QStringLiteral("ball"));
    QCOMPARE(s.disciplines().Count(), 0);
}

// The first key creates the item and the following keys change that same item, so three letters
// leave one discipline, not three. The new item brings its default mark 4, which the grid shows
// once the editor has been committed.
void TestControlAdapters::typingIntoEmptyGridCreatesFirstItem()
{
    TStudent s;
    QTableWidget grid;
    TLumoStringGridAdapter adapter(&s.disciplines());
    adapter.AttachGrid(&grid);
    adapter.Refresh();
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    QLineEdit *editor = openEditor(&grid, 1, 1);
    QVERIFY(editor);
    QVERIFY(IsEditing(&grid));
    typeText(editor, "Хим");
    QCOMPARE(s.disciplines().Count(), 1);
    const TDiscipline *d = s.disciplines().ItemAs<TDiscipline>(0);
    QCOMPARE(d->name(), QStringLiteral("Хим"));
    QCOMPARE(d->ball(), 4);
    QCOMPARE(d->last_year_ball(), 0);
    QCOMPARE(editor->text(), QStringLiteral("Хим"));
    QTest::keyClick(editor, Qt::Key_Return); // the view commits on its next turn
    QTRY_COMPARE(Cell(&grid, 1, 1), QStringLiteral("Хим"));
    QCOMPARE(Cell(&grid, 2, 1), QStringLiteral("4"));
    QCOMPARE(Cell(&grid, 0, 1), QStringLiteral("1"));
    // The commit sets the cell text once more; this must not add a second item.
    QCOMPARE(s.disciplines().Count(), 1);
}

// The record takes 29 and refuses 30 and letters, and the cell then shows the old 5. An emptied
// cell is the exception: the record keeps 5 while the cell stays blank until the next Refresh().
void TestControlAdapters::refusedCellValue_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("ball");
    QTest::newRow("30 is refused") << "30" << "5" << 5;
    QTest::newRow("letters are refused") << "x" << "5" << 5;
    QTest::newRow("29 is taken") << "29" << "29" << 29;
    QTest::newRow("emptied cell stays empty") << "" << "" << 5;
}

void TestControlAdapters::refusedCellValue()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, ball);
    TStudent s;
    addDisciplines(s, 4);
    s.disciplines().ItemAs<TDiscipline>(3)->Setball(5);
    QTableWidget grid;
    TLumoStringGridAdapter adapter(&s.disciplines());
    adapter.AttachGrid(&grid);
    adapter.Refresh();

    // A change of the cell as such (a committed edit).
    grid.item(3, 1)->setText(typed);
    QCOMPARE(Cell(&grid, 2, 4), shown);
    QCOMPARE(s.disciplines().ItemAs<TDiscipline>(3)->ball(), ball);
    adapter.Refresh();
    QCOMPARE(Cell(&grid, 2, 4), QString::number(ball));

    // The same typed into the cell editor, key by key: 3 is taken, then 30 is refused and
    // the previous code (3) comes back into the editor.
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QLineEdit *editor = openEditor(&grid, 2, 4);
    QVERIFY(editor);
    // Selected text is replaced by the next key, so the editor holds just 3 and then 30, not the
    // old mark with digits added.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_3);
    QCOMPARE(s.disciplines().ItemAs<TDiscipline>(3)->ball(), 3);
    QTest::keyClick(editor, Qt::Key_0);
    QCOMPARE(editor->text(), QStringLiteral("3"));
    QCOMPARE(s.disciplines().ItemAs<TDiscipline>(3)->ball(), 3);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!IsEditing(&grid));
    QCOMPARE(Cell(&grid, 2, 4), QStringLiteral("3"));
}

// Refresh() may run while a cell is being edited. It must leave the open editor, its text and its
// cursor alone, so that the question mark typed afterwards still lands at the end.
void TestControlAdapters::editorKeepsTypingThroughRefresh()
{
    TStudent s;
    addDisciplines(s, 2);
    QTableWidget grid;
    TLumoStringGridAdapter adapter(&s.disciplines());
    adapter.AttachGrid(&grid);
    adapter.Refresh();
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QLineEdit *editor = openEditor(&grid, 1, 2);
    QVERIFY(editor);
    // Drops any selection and moves to the end; a selected text would be replaced by the next key.
    editor->end(false);
    QTest::keyClicks(editor, "!");
    adapter.Refresh();
    QTest::keyClicks(editor, "?");
    QCOMPARE(editor->text(), QStringLiteral("Дисциплина 2!?"));
    QCOMPARE(disciplineNames(s), QStringList({"Дисциплина 1", "Дисциплина 2!?"}));
}

void TestControlAdapters::insertAndDeleteAtSelection()
{
    TStudent s;
    addDisciplines(s, 5);
    QTableWidget grid;
    TLumoStringGridAdapter adapter(&s.disciplines());
    adapter.AttachGrid(&grid);
    adapter.Refresh();

    // Column 3, row 2 is item 1. The new item goes after it, to index 2 or grid row 3, and the
    // selection moves there but stays in column 3.
    Select(&grid, 3, 2);
    adapter.InsertAtSelection();
    QCOMPARE(adapter.Count(), 6);
    QCOMPARE(disciplineNames(s), QStringList({"Дисциплина 1", "Дисциплина 2", "", "Дисциплина 3", "Дисциплина 4",
                                    "Дисциплина 5"}));
    QCOMPARE(s.disciplines().ItemAs<TDiscipline>(2)->ball(), 4);
    QCOMPARE(Row(&grid), 3);
    QCOMPARE(Col(&grid), 3);
    QCOMPARE(grid.selectedItems().size(), 1);
    // The numbers in column 0 are positions, not part of the items, so they are given out anew
    // after an insertion.
    QCOMPARE(column(&grid, 0).mid(1), QStringList({"1", "2", "3", "4", "5", "6"}));
    QCOMPARE(Cell(&grid, 1, 3), QString());

    // Takes an item index, not a grid row: 5 is the last of six items, and the new one ends up in
    // grid row 7.
    adapter.InsertAfter(5); // after the last item
    QCOMPARE(adapter.Count(), 7);
    QCOMPARE(Row(&grid), 7);

    Select(&grid, 1, 1);
    adapter.DeleteAtSelection();
    QCOMPARE(disciplineNames(s).first(), QStringLiteral("Дисциплина 2"));
    QCOMPARE(RowCount(&grid), 7);

    // Deleting down to nothing leaves the empty row; deleting that does nothing.
    while (adapter.Count() > 0)
        adapter.Delete(0);
    QCOMPARE(RowCount(&grid), 2);
    Select(&grid, 1, 1);
    adapter.DeleteAtSelection();
    // An index beyond the end is ignored as well.
    adapter.Delete(3);
    QCOMPARE(adapter.Count(), 0);

    // Inserting into an empty list adds the first item.
    adapter.InsertAtSelection();
    QCOMPARE(adapter.Count(), 1);
    QCOMPARE(Row(&grid), 1);
    adapter.Append();
    QCOMPARE(adapter.Count(), 2);
    QCOMPARE(RowCount(&grid), 3);
}

// The adapter answers a dragged title or number by reordering its own columns or the items of the
// list, and then returns the header section to its place. Visual and logical indexes therefore
// stay equal, and the cell functions need no translation.
void TestControlAdapters::columnAndRowMoves()
{
    TStudent s;
    addDisciplines(s, 3);
    QTableWidget grid;
    grid.horizontalHeader()->setSectionsMovable(true);
    grid.verticalHeader()->setSectionsMovable(true);
    TLumoStringGridAdapter adapter(&s.disciplines());
    adapter.AttachGrid(&grid);
    adapter.Refresh();
    grid.setColumnWidth(0, 200);

    // Dragging the title of grid column 1 to grid column 3.
    grid.horizontalHeader()->moveSection(0, 2);
    QStringList order;
    for (const TSGColumnHeader &h : adapter.Headers())
        order << h.PropName;
    QCOMPARE(order, QStringList({"ball", "last_year_ball", "name", "ege_ball"}));
    QCOMPARE(grid.horizontalHeader()->visualIndex(0), 0);
    QCOMPARE(column(&grid, 3), QStringList({"name", "Дисциплина 1", "Дисциплина 2", "Дисциплина 3"}));
    // The width of 200 was set on the name column at index 0 and has travelled with it to index 2.
    QCOMPARE(grid.columnWidth(2), 200);

    // Editing the moved column writes the right property.
    grid.item(0, 2)->setText("Химия");
    QCOMPARE(disciplineNames(s).first(), QStringLiteral("Химия"));

    // Dragging the number of grid row 3 to grid row 1.
    grid.verticalHeader()->moveSection(2, 0);
    // The list itself has changed its order, so the new sequence belongs to the record and not
    // just to the view.
    QCOMPARE(disciplineNames(s), QStringList({"Дисциплина 3", "Химия", "Дисциплина 2"}));
    QCOMPARE(grid.verticalHeader()->visualIndex(0), 0);
    QCOMPARE(column(&grid, 0).mid(1), QStringList({"1", "2", "3"}));
    QCOMPARE(Cell(&grid, 3, 1), QStringLiteral("Дисциплина 3"));
}

// The signal carries the adapter that raised it, so one handler can serve several grids and know
// which is active.
void TestControlAdapters::focusRaisesOnActivate()
{
    TStudent s;
    QTableWidget disc, marks;
    TLumoStringGridAdapter discAdapter(&s.disciplines());
    TLumoStringGridAdapter marksAdapter(&s.markslist());
    discAdapter.AttachGrid(&disc);
    marksAdapter.AttachGrid(&marks);
    TLumoStringGridAdapter *active = nullptr;
    const auto activate = [&](TLumoStringGridAdapter *a) { active = a; };
    connect(&discAdapter, &TLumoStringGridAdapter::OnActivate, this, activate);
    connect(&marksAdapter, &TLumoStringGridAdapter::OnActivate, this, activate);

    // The event is sent straight to the grid, so the test needs neither a shown window nor the
    // real keyboard focus.
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(&marks, &in);
    QCOMPARE(active, &marksAdapter);
    QApplication::sendEvent(&disc, &in);
    QCOMPARE(active, &discAdapter);
}

// The constructor itself raises the error. Unlike control names, the property name must match in
// letter case: Note is refused although note exists.
void TestControlAdapters::memoUnknownProperty()
{
    TStudent s;
    QCOMPARE(errorOf([&] { TLumoMemoAdapter(&s.notes(), "Note"); }),
             QStringLiteral("Field Note not found in object TNote"));
    QCOMPARE(errorOf([&] { TLumoMemoAdapter(&s.markslist(), "name"); }),
             QStringLiteral("Field name not found in object TMark"));
}

// Items keep their identity while lines around them come and go. This is why the test marks the
// third note with the id 33: copying the texts up by one and dropping the last item would give the
// same notes but lose that id.
void TestControlAdapters::memoKeepsOneItemPerLine()
{
    TStudent s;
    QPlainTextEdit memo;
    TLumoMemoAdapter adapter(&s.notes(), "note");
    adapter.AttachMemo(&memo);

    const auto notes = [&] {
        QStringList texts;
        for (int i = 0; i < s.notes().Count(); ++i)
            texts << s.notes().ItemAs<TNote>(i)->note();
        return texts;
    };
    memo.setPlainText("первая\nвторая\nтретья");
    QCOMPARE(notes(), QStringList({"первая", "вторая", "третья"}));
    s.notes().ItemAs<TNote>(2)->Setid(33);

    // Deleting the first line: two items, carrying the former second and third lines.
    QTextCursor c(memo.document());
    c.movePosition(QTextCursor::Start);
    // Moving down from the start with the anchor kept selects the first line together with its
    // line break, so the whole line goes.
    c.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    QCOMPARE(notes(), QStringList({"вторая", "третья"}));
    QCOMPARE(s.notes().ItemAs<TNote>(1)->id(), 33);

    // A final line break does not make a line; an empty memo has none.
    memo.setPlainText("одна\n");
    QCOMPARE(notes(), QStringList({"одна"}));
    // An empty line between others counts and gets an item with an empty text; only the one after
    // a final break does not.
    memo.setPlainText("одна\n\nтри");
    QCOMPARE(notes(), QStringList({"одна", "", "три"}));
    memo.clear();
    QCOMPARE(s.notes().Count(), 0);

    // Another memo's changes are not ours.
    QPlainTextEdit other;
    adapter.MemoChanged(&other);
    QCOMPARE(s.notes().Count(), 0);
}

// Lines are joined with single breaks and no final one. The count is checked again because setting
// the memo text must not add or remove notes.
void TestControlAdapters::memoRefresh()
{
    TStudent s;
    for (const char *text : {"строка 1", "строка 2"})
        static_cast<TNote *>(s.notes().AppendNew())->Setnote(QString::fromUtf8(text));
    QPlainTextEdit memo;
    TLumoMemoAdapter adapter(&s.notes(), "note");
    adapter.AttachMemo(&memo);
    adapter.Refresh();
    QCOMPARE(memo.toPlainText(), QStringLiteral("строка 1\nстрока 2"));
    QCOMPARE(s.notes().Count(), 2);

    s.notes().Clear();
    adapter.Refresh();
    QCOMPARE(memo.toPlainText(), QString());
    QCOMPARE(s.notes().Count(), 0);
}

// Creates the QApplication that the widgets need. The .moc include has to stay below the class,
// since it holds the generated code for its Q_OBJECT.
QTEST_MAIN(TestControlAdapters)
#include "tst_controladapters.moc"
