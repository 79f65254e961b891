/*
 * Checks what is said before a school certificate goes onto a pre-printed blank, and that the
 * sheet prepared for it agrees with what is said. Each test builds a HardFixture, a journal of
 * deliberately difficult graduates plus the real templates, and picks its graduate by id. From
 * there it either asks CheckBeforeBlanks for findings, or loads a template, loads the graduate,
 * prepares the report and inspects the prepared items. Template, graduate and prepare have to come
 * in that order, because the prepared pages are built from the other two. The journal's list has
 * one current record that is shared by the fixture's helpers and the tests, so looking up a row
 * also moves it.
 */
#include "HardClass.h"
#include "PrintFixture.h"

#include "parameters/ShippedOptions.h"
#include "printing/DocumentCatalogue.h"
#include "printing/DocumentPrinter.h"
#include "printing/FitChecks.h"
#include "printing/PrintChecks.h"
#include "printing/SubjectChecks.h"
#include "report/engine/FrDataSet.h"
#include "report/engine/FrFitReport.h"
#include "report/model/FrUnits.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// The hard class with our real blanks in its user data folder.
struct HardFixture : PrintFixture
{
    // The base class is constructed first, so its folder exists by the time the templates are
    // copied into it. QFile::copy does not replace an existing file, so a template already in
    // Blanks under the same name would stay as it is.
    HardFixture() : PrintFixture(HardClassStatements())
    {
        const QDir source(QStringLiteral(OSTREL_SOURCE_DIR "/data/Blanks"));
        for (const QString &f : source.entryList({QStringLiteral("*.fr3")}, QDir::Files))
            QFile::copy(source.filePath(f), dir.filePath(QStringLiteral("Blanks/") + f));
    }

    // Turns a graduate's id into the 1-based row number that the checks and the printer take. It
    // walks the list from the top and leaves the current record on the row it found, or on the
    // last row when the id is absent. The answer is 0 then, which is no valid row.
    int rowOf(int id)
    {
        TLumoZQuery &list = journal.ListQuery();
        for (int i = 1; i <= list.RecordCount(); ++i) {
            // FieldValue reads the current record, so the list has to be moved before each look at
            // the id.
            list.SetRecNo(i);
            if (list.FieldValue(QStringLiteral("id")).toInt() == id)
                return i;
        }
        return 0;
    }

    // Runs the checks for one document and one graduate and returns the findings as the text a
    // user would read. The document must be a name the catalogue knows, because the looked-up
    // pointer is dereferenced at once.
    QStringList findings(const char *document, int id)
    {
        const int row = rowOf(id);
        // The row list holds a single row, so findings that concern other graduates do not get
        // into the result.
        const QList<TPrintFinding> found = CheckBeforeBlanks(*DocumentByBatchName(QLatin1String(document)),
                                                             callbacks->Sources(), TGraduateStore(journal.ConnectionName()), {row});
        QStringList lines;
        for (const TPrintFinding &f : found)
            lines << FindingLine(f);
        return lines;
    }
};

// Six lines on the title at 11 pt.
QString SixLineSchool()
{
    // The text contains no line breaks. The six lines come from wrapping at the width of the
    // inscription, which realDataFitsOrIsFound confirms through linesNeeded.
    return QStringLiteral(
        "государственное бюджетное общеобразовательное учреждение Тверской области «Средняя "
        "общеобразовательная школа № 12 с углублённым изучением отдельных предметов имени Героя "
        "Советского Союза Александра Сергеевича Пушкина и Героя Российской Федерации Ивана "
        "Петровича Константинопольского» городского округа город Тверь Тверской области Российской Федерации");
}

// A plain substring search, so callers can give just the stable part of a message and leave out
// counts or endings. An empty list gives false; an empty part matches the first line there is.
bool anyContains(const QStringList &lines, const QString &part)
{
    for (const QString &l : lines)
        if (l.contains(part))
            return true;
    return false;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it fills
// the table for the slot of the same name, which then runs once per row. No fixture is kept in the
// class, so a row that edits its journal cannot influence the next one.
class TestFitChecks : public QObject
{
    Q_OBJECT

private slots:
    void findings_data();
    void findings();
    void plainGraduateHasNone_data();
    void plainGraduateHasNone();
    void longNamesGoOnTheNextLine();
    void wordsAndShortForms();
    void noPlaceholdersOnPaper();
    void zStrikeCoversTheFreeArea_data();
    void zStrikeCoversTheFreeArea();
    void oneBlankPerGraduate();
    void draftMirrorsTheBlank_data();
    void draftMirrorsTheBlank();
    void draftPrintsStruckParts();
    void realDataFitsOrIsFound_data();
    void realDataFitsOrIsFound();
    void registerLines_data();
    void registerLines();
};

// Each row expects one particular message, given from its severity word onwards. Several rows
// share a graduate, since one graduate may have many faults and the test looks for one at a time.
void TestFitChecks::findings_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("expected");
    using namespace HardClass;
    // The back of the attachment has 54 lines, so 56 one-line subjects lose the last 56 - 54 = 2.
    QTest::newRow("56 subjects") << "attachment-back" << int(FourPartName)
                                 << "ошибка: Предметов 56, на обороте приложения 54 строки: не напечатаются последние 2";
    // The expected text stops just before the number of entries that fit, so the row does not
    // depend on the exact figure.
    QTest::newRow("22 lines of additional information") << "attachment-front" << int(FourPartName)
                                                        << "ошибка: Дополнительные сведения не помещаются на лицевой стороне приложения: из 22 записей помещается";
    // The finding shortens a long value and ends it with an ellipsis, so the expected text holds
    // the start of the surname and not all 66 letters.
    QTest::newRow("66-letter surname on the front") << "attachment-front" << int(LongSurname)
                                                    << "ошибка: Фамилия «Константинопольская-Преображенская-Рождественская-Ильинская-…» не помещается на лицевой стороне приложения по ширине";
    QTest::newRow("distinction with «хорошо»") << "title" << int(LongSurname)
                                                << "ошибка: Отмечено «С отличием», но не все оценки «отлично»: «Химия» — «хорошо»";
    QTest::newRow("placeholder mark word") << "attachment-back" << int(NoDates)
                                           << "ошибка: Предмет «Литература»: для оценки с кодом 10 в списке оценок журнала стоит заготовка «Пользовательское 10» вместо слова";
    QTest::newRow("empty mark word") << "attachment-back" << int(NoDates)
                                     << "ошибка: Предмет «Химия»: для оценки с кодом 0 нет слова в списке оценок журнала";
    QTest::newRow("lower case") << "attachment-back" << int(NoDates) << "предупреждение: Предмет «физика» начинается со строчной буквы";
    QTest::newRow("language without its language") << "attachment-back" << int(NoDates)
                                                   << "предупреждение: Предмет «Иностранный язык»: язык не указан в скобках";
    QTest::newRow("missing issue date") << "title" << int(NoDates) << "ошибка: Не указана дата выдачи";
    // The reverse of the distinction case above: there the tick contradicts the marks, here the
    // marks would allow a tick that is not set. It is a remark, not an error.
    QTest::newRow("all «отлично» without the tick") << "title" << int(Efimov)
                                                   << "замечание: Все итоговые оценки «отлично», а «С отличием» не отмечено";
    QTest::newRow("no subjects") << "attachment-back" << int(NoSubjects) << "ошибка: Нет ни одного предмета";
}

// Looks for the expected text among all findings of the row's graduate; on failure the whole list
// is shown, which tells a reworded message from a missing one.
void TestFitChecks::findings()
{
    QFETCH(QString, document);
    QFETCH(int, id);
    QFETCH(QString, expected);
    HardFixture f;
    // The temporary byte array made by toUtf8 lives until the end of this statement, so the
    // pointer is valid for the whole call. Keeping the pointer in a variable for later use would
    // leave it dangling.
    const QStringList lines = f.findings(document.toUtf8().constData(), id);
    QVERIFY2(anyContains(lines, expected), qPrintable(lines.join(QLatin1Char('\n'))));
}

// The counterpart of findings_data: awkward but acceptable data that must raise no message about
// the sheet. It guards against checks that complain too easily.
void TestFitChecks::plainGraduateHasNone_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<int>("id");
    using namespace HardClass;
    // Two graduates on each of three documents give six rows; the two rows after the loop bring
    // the table to eight.
    for (const char *document : {"title", "attachment-front", "attachment-back"}) {
        QTest::addRow("%s, 6 lines of additional information", document) << document << int(Vasiliev);
        QTest::addRow("%s, hyphenated name, duplicate", document) << document << int(Duplicate);
    }
    // 28 subjects, five of them 48 to 102 characters long: they go on over the next lines and fit
    QTest::addRow("attachment-back, long subject names") << "attachment-back" << int(LongSurname);
    // This graduate is used with the title alone, because the 56 subjects and 22 entries do
    // produce findings on both sides of the attachment.
    QTest::addRow("title, 4-part name") << "title" << int(FourPartName);
}

// Passes when nothing is left after messages about the distinction are taken out. Those depend on
// the graduate's marks and not on whether the text fits.
void TestFitChecks::plainGraduateHasNone()
{
    QFETCH(QString, document);
    QFETCH(int, id);
    HardFixture f;
    QStringList lines = f.findings(document.toUtf8().constData(), id);
    // what is wrong with the graduate's data itself is another matter
    lines.removeIf([](const QString &l) { return l.contains(QStringLiteral("С отличием")); });
    QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
}

// Follows one very long subject name from the line splitter to the prepared page. The parts must
// add up to the full name, the template variables must show the same parts, and the font must not
// have been reduced to make room.
void TestFitChecks::longNamesGoOnTheNextLine()
{
    HardFixture f;
    f.report.load(WorkingCopyPath(QStringLiteral("Приложение к аттестату обратная сторона")));
    f.callbacks->Sources().loadGraduate(f.rowOf(HardClass::LongSurname));
    f.report.prepare(true);
    // 54 is two lists of 27 lines each, numbered 1 to 27 on the left and 28 to 54 on the right.
    QCOMPARE(f.callbacks->DisciplineLineCapacity(), 54);
    const auto &lines = f.callbacks->DisciplineLines();
    // The graduate has 28 subjects, so more than 28 lines proves that at least one name was really
    // split.
    QVERIFY(lines.size() > 28);
    // the 102-character name: every part on a line of its own, the mark on the last one only
    QString joined;
    int marks = 0;
    for (int i = 0; i < lines.size(); ++i) {
        // Each printed line remembers the index of the subject it belongs to. Index 19, counted
        // from 0, is the same subject that the draft tests ask for as "Дисциплины:19".
        if (lines[i].discipline != 19)
            continue;
        // The break between two parts takes the place of a space, so one space is put back to
        // rebuild the name.
        joined += (joined.isEmpty() ? QString() : QStringLiteral(" ")) + lines[i].name;
        // The template's variables count from 1 and the line list from 0, hence i + 1: lines[0] is
        // printed by the variable ending in _1. The comparison yields 0 or 1, so marks counts the
        // lines that carry a mark.
        marks += !f.value(QStringLiteral("Дисциплина_оценка_%1").arg(i + 1)).toString().isEmpty();
        QCOMPARE(f.value(QStringLiteral("Дисциплина_назв_%1").arg(i + 1)).toString(), lines[i].name);
    }
    QCOMPARE(joined, QStringLiteral("Индивидуальный проект: исследовательская работа «История Тверского края в документах XIX–XX веков», 11"));
    QCOMPARE(marks, 1);
    // every printed name keeps the template's size and stays within its line
    QVERIFY(fr::frFitProblems(f.report).isEmpty());
    // The fit check above would also pass if long names had been set in smaller type, so the
    // height is compared separately. At 96 dots per inch 11 pt is 11 * 96 / 72 = 14.67, which
    // rounds to 15.
    for (const fr::FrPreparedItem &item : f.report.preparedPages().first().items)
        if (item.type == fr::FrPreparedItem::Text && item.name.startsWith(QStringLiteral("memDisc")))
            QCOMPARE(item.style->font.height, 15);   // 11 pt, never set smaller
}

// Covers the small word helpers the messages are built from. ShortSubjectName answers with an
// empty string when it has no shorter form, as for «Химия», so a caller has to test for that
// before offering it.
void TestFitChecks::wordsAndShortForms()
{
    QCOMPARE(ShortSubjectName(QStringLiteral("Физическая культура")), QStringLiteral("Физкультура"));
    QCOMPARE(ShortSubjectName(QStringLiteral("Информатика и ИКТ")), QStringLiteral("Информатика"));
    QCOMPARE(ShortSubjectName(QStringLiteral("Химия")), QString());
    QVERIFY(IsPlaceholderMark(QStringLiteral("Пользовательское 10")));
    QVERIFY(!IsPlaceholderMark(QStringLiteral("отлично")));
    // Russian picks the noun form by the last digits: 1 takes the singular, 22 and 54 end in 2 to
    // 4 and take the second form, 27 takes the third.
    QCOMPARE(LinesWord(1), QStringLiteral("строка"));
    QCOMPARE(LinesWord(22), QStringLiteral("строки"));
    QCOMPARE(LinesWord(54), QStringLiteral("строки"));
    // 12 ends in 2 like 22, but 11 to 14 take the third form, so a rule that looks at the last
    // digit alone would fail here.
    QCOMPARE(LinesWord(12), QStringLiteral("строк"));
    QCOMPARE(LinesWord(27), QStringLiteral("строк"));
}

// Dates never entered (NULL, or stored as date zero) and mark codes without a real word print as
// nothing, in the variables and in the data-set fields alike.
void TestFitChecks::noPlaceholdersOnPaper()
{
    HardFixture f;
    const int row = f.rowOf(HardClass::NoDates);
    // rowOf has already stopped the list on this record; setting it again makes the position
    // explicit for the values read below.
    f.journal.ListQuery().SetRecNo(row);
    f.callbacks->Sources().loadGraduate(row);
    // The names are Cyrillic bytes in a char array, so they have to go through fromUtf8; a Latin-1
    // conversion would yield names that match nothing.
    for (const char *name : {"Дата_рождения", "Дата_выдачи", "Дата_рождения_год", "Дата_выдачи_год"})
        QCOMPARE(f.value(QString::fromUtf8(name)).toString(), QString());
    // Templates can reach the same dates through the data set as well as through the variables, so
    // both ways are read.
    fr::FrDataSet *student = f.report.dataSet(QStringLiteral("Student"));
    for (const char *field : {"Дата_рождения", "Дата_выдачи", "Дата_приказа_отчисл"})
        QCOMPARE(student->value(QString::fromUtf8(field)).toString(), QString());
    // «Литература» has code 10 («Пользовательское 10»), «Химия» code 0 (no word)
    QCOMPARE(f.value(QStringLiteral("Дисциплина_назв_2")).toString(), QStringLiteral("Литература"));
    // The variables count from 1, so _2 is the subject with index 1 and _5 the one with index 4.
    QCOMPARE(f.value(QStringLiteral("Дисциплина_оценка_2")).toString(), QString());
    QCOMPARE(f.value(QStringLiteral("Дисциплина_оценка_5")).toString(), QString());
    // A real mark of the same graduate must come through. Without this line the empty results
    // above would also pass if no marks had been loaded.
    QCOMPARE(f.value(QStringLiteral("Дисциплина_оценка_1")).toString(), QStringLiteral("хорошо"));
}

// Gives the first unused line of each list, from which the expected start of the Z is worked out.
void TestFitChecks::zStrikeCoversTheFreeArea_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("firstFreeLeft");    // line numbers from 1; 0: the list is full
    QTest::addColumn<int>("firstFreeRight");
    QTest::newRow("15 subjects") << int(HardClass::Vasiliev) << 16 << 28;
    QTest::newRow("no subjects") << int(HardClass::NoSubjects) << 1 << 28;
    // five names over 2 or 3 lines each fill the left list; the right one starts with subject 22
    QTest::newRow("28 subjects, long names") << int(HardClass::LongSurname) << 0 << 34;
}

// With the shipped Z measures the Z crosses every free line of each list, names and marks, down
// to the list's last line, and the whole free additional-information area down to 185 mm.
void TestFitChecks::zStrikeCoversTheFreeArea()
{
    QFETCH(int, id);
    QFETCH(int, firstFreeLeft);
    QFETCH(int, firstFreeRight);
    HardFixture f;
    // The measures have to be in the settings before the report is prepared, since the positions
    // expected below hold for the shipped values.
    ShippedOptions::Fill(f.settings);
    const int row = f.rowOf(id);
    // Finds a drawn line by name on the first prepared page and returns its box in millimetres. A
    // null rectangle means it was not drawn. A horizontal line is not mistaken for that, because
    // QRectF is null only when both width and height are zero.
    auto lineMm = [](const fr::FrReport &r, const QString &name) {
        for (const fr::FrPreparedItem &item : r.preparedPages().first().items)
            if (item.name == name && item.type == fr::FrPreparedItem::Line)
                return QRectF(fr::unitsToMm(item.rect.left()), fr::unitsToMm(item.rect.top()),
                              fr::unitsToMm(item.rect.width()), fr::unitsToMm(item.rect.height()));
        return QRectF();
    };
    // Positions pass through the report's own units and back, so they are compared with a
    // tolerance of 0.15 mm and not for equality.
    auto near = [](double a, double b) { return std::abs(a - b) < 0.15; };

    f.report.load(WorkingCopyPath(QStringLiteral("Приложение к аттестату обратная сторона")));
    f.callbacks->Sources().loadGraduate(row);
    QVERIFY(f.report.prepare(true));
    QCOMPARE(f.report.preparedPageCount(), 1);
    // Gives one edge of a template object in millimetres: the right edge if right is set, else the
    // bottom edge if bottom is set, else the left edge. The object must exist, as the pointer is
    // used unchecked.
    auto mm = [&](const QString &object, bool right, bool bottom) {
        const fr::FrComponent *c = f.report.findObject(object);
        return fr::unitsToMm((right ? c->left() + c->width() : bottom ? c->top() + c->height() : c->left()));
    };
    auto top = [&](int line) { return fr::unitsToMm(f.report.findObject(QStringLiteral("memDiscName%1").arg(line))->top()); };
    // our lists: 14.0 to 145.0 mm across (marks included), lines 1-27 and 28-54 from 37.0 to 180.1 mm down
    QVERIFY(near(mm(QStringLiteral("memDiscName1"), false, false), 14.0));
    QVERIFY(near(mm(QStringLiteral("memDiscMark1"), true, false), 145.0));
    QVERIFY(near(mm(QStringLiteral("memDiscName27"), false, true), 180.1));
    // The same checks run for both lists. The Z must span from the left edge of the names to the
    // right edge of the marks, so a mark cannot be added beside a struck line.
    for (const char *side : {"L", "R"}) {
        const bool left = *side == 'L';
        const int first = left ? firstFreeLeft : firstFreeRight;
        const QString name = QStringLiteral("memDiscName%1").arg(left ? 1 : 28);
        const QString mark = QStringLiteral("memDiscMark%1").arg(left ? 1 : 28);
        const QString last = QStringLiteral("memDiscName%1").arg(left ? 27 : 54);
        const QRectF z = lineMm(f.report, QStringLiteral("linDiscZ%1Top").arg(QLatin1String(side)));
        const QRectF bottom = lineMm(f.report, QStringLiteral("linDiscZ%1Bottom").arg(QLatin1String(side)));
        // In a full list there is no free line to cross, and a Z would run over printed subjects.
        if (first == 0) {
            QVERIFY2(z.isNull(), side);
            continue;
        }
        QVERIFY2(!z.isNull(), side);
        QVERIFY2(near(z.left(), mm(name, false, false)), qPrintable(QString::number(z.left())));
        QVERIFY2(near(z.right(), mm(mark, true, false)), qPrintable(QString::number(z.right())));
        // The upper stroke lies 2 mm below the top of the first free line. For 15 subjects that is
        // 116.5 + 2 = 118.5 mm.
        QVERIFY2(near(z.top(), top(first) + 2), qPrintable(QString::number(z.top())));
        // The lower stroke lies on the bottom edge of the list's last line, 27 or 54, however many
        // lines are free.
        QVERIFY2(near(bottom.top(), mm(last, false, true)), qPrintable(QString::number(bottom.top())));
        QVERIFY(near(bottom.left(), z.left()) && near(bottom.right(), z.right()));
    }

    // Loading the front replaces the template in the same report object, so the graduate is loaded
    // and the pages are prepared again before anything is measured.
    f.report.load(WorkingCopyPath(QStringLiteral("Приложение к аттестату лицевая сторона")));
    f.callbacks->Sources().loadGraduate(row);
    QVERIFY(f.report.prepare(true));
    const fr::FrComponent *note = f.report.findObject(QStringLiteral("memNote"));
    const QRectF dopTop = lineMm(f.report, QStringLiteral("linDopZTop"));
    const QRectF dopBottom = lineMm(f.report, QStringLiteral("linDopZBottom"));
    // Each graduate in the table leaves room for additional information, so here the Z must be
    // present in every row.
    QVERIFY(!dopTop.isNull());
    QVERIFY(near(dopTop.left(), fr::unitsToMm(note->left())));
    QVERIFY(near(dopTop.width(), fr::unitsToMm(note->width())));
    QVERIFY2(near(dopBottom.top(), 185.0), qPrintable(QString::number(dopBottom.top())));
}

// Findings overridden or not, the front never goes on to a second blank for the same graduate.
void TestFitChecks::oneBlankPerGraduate()
{
    HardFixture f;
    TDocumentPrinter printer(f.report, *f.callbacks);
    const QString path = WorkingCopyPath(QStringLiteral("Приложение к аттестату лицевая сторона"));
    // The graduate with 22 entries stands in the middle on purpose: if that sheet ran over, the
    // page after it would no longer belong to the next graduate.
    const QList<int> rows{f.rowOf(HardClass::Vasiliev), f.rowOf(HardClass::FourPartName), f.rowOf(HardClass::Egorov)};
    // With the last argument false the overflow is allowed to continue: 1 + 2 + 1 = 4 pages for
    // three graduates. With true each gets one page.
    printer.PrintPerGraduate(path, rows, 0, false);
    QCOMPARE(f.report.preparedPageCount(), 4);   // what an unchecked run would make of 22 entries
    printer.PrintPerGraduate(path, rows, 0, true);
    QCOMPARE(f.report.preparedPageCount(), 3);
    // and the last graduate's sheet is his own
    bool egorov = false;
    // Page index 2 is the third sheet. With an overflow page it would still show the previous
    // graduate, so the surname is checked as well as the count.
    for (const fr::FrPreparedItem &item : f.report.preparedPages().at(2).items)
        egorov |= item.name == QStringLiteral("memSurname") && item.text == QStringLiteral("Егоров");
    QVERIFY(egorov);
    // Cutting the front to one sheet drops entries, so the checks must say which ones are lost.
    const QStringList lines = f.findings("attachment-front", HardClass::FourPartName);
    QVERIFY2(anyContains(lines, QStringLiteral("не напечатаются записи")), qPrintable(lines.join(QLatin1Char('\n'))));
}

// Names with a colon address one item of a list by its index from 0, the others are plain draft
// variables. The last column says whether the value must be struck through.
void TestFitChecks::draftMirrorsTheBlank_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");    // a draft variable, or "Дисциплины:N" / "Примечания:N" (from 0)
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("struck");
    using namespace HardClass;
    QTest::newRow("plain surname as on the title") << int(Vasiliev) << "Бланк_титул_memSurname" << "Васильев" << false;
    QTest::newRow("66-letter surname cut on the front") << int(LongSurname) << "Бланк_лицевая_memSurname"
                                                       << "зачёркнутое не поместится на лицевой стороне приложения по ширине" << true;
    // The value is expected to contain a line break, wherever the wrapping puts it, so the exact
    // split is not fixed here.
    QTest::newRow("long school name in its lines") << int(Vasiliev) << "Бланк_титул_memSchool" << "\n" << false;
    QTest::newRow("102-character subject over its lines") << int(LongSurname) << "Дисциплины:19" << "Индивидуальный проект:" << false;
    // This name takes three lines, so the mark is preceded by two empty ones and stands level with
    // the last part of the name.
    QTest::newRow("its mark on the last line") << int(LongSurname) << "Оценка:19" << "\n\nотлично" << false;
    // Index 54 is subject 55, the first one beyond the 54 lines of the back.
    QTest::newRow("subject 55 left out") << int(FourPartName) << "Дисциплины:54"
                                         << "не напечатается: на обороте приложения 54 строки" << true;
    QTest::newRow("subject 1 printed") << int(FourPartName) << "Дисциплины:0" << "Русский язык" << false;
    // Index 21 is entry 22, the last of this graduate's additional information.
    QTest::newRow("entry 22 of additional information left out") << int(FourPartName) << "Примечания:21"
                                                                 << "не напечатается: на лицевой стороне приложения нет места" << true;
    QTest::newRow("entry 1 printed") << int(FourPartName) << "Примечания:0" << "№ 1 «Основы" << false;
    QTest::newRow("placeholder mark word") << int(NoDates) << "Оценка:1" << "нет слова для кода 10" << false;
}

// The draft's values are the blank's lines: broken where the blank breaks them, and what the
// blank will not get struck through in red with the reason.
void TestFitChecks::draftMirrorsTheBlank()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(bool, struck);
    HardFixture f;
    const int row = f.rowOf(id);
    f.journal.ListQuery().SetRecNo(row);
    f.callbacks->Sources().loadGraduate(row);
    QString value;
    // Splits the name at the colon: "Оценка:19" becomes index 19 and asks for the mark as laid out
    // on the blank, while "Дисциплины:19" asks for the name.
    if (name.contains(QLatin1Char(':'))) {
        const int index = name.section(QLatin1Char(':'), 1).toInt();
        if (name.startsWith(QStringLiteral("Примечания")))
            value = f.callbacks->DraftNoteValue(index);
        else
            value = f.callbacks->DraftDisciplineValue(name.startsWith(QStringLiteral("Оценка")) ? QStringLiteral("Оценка_на_бланке")
                                                                                                  : QStringLiteral("На_бланке"),
                                                      index);
    } else {
        value = f.callbacks->DraftValue(name);
    }
    QVERIFY2(value.contains(expected), qPrintable(value));
    // Compared in both directions, so a value that does get printed must not be struck through
    // either.
    QCOMPARE(value.contains(QStringLiteral("<s>")), struck);
    // Working out a draft value must leave the list on the record it was on, or the remaining
    // values of the draft would come from another graduate.
    QCOMPARE(f.journal.ListQuery().RecNo(), row);
}

// The whole draft of the graduate with 56 subjects and 22 entries: one page or more, the left-out
// parts red and struck, nothing of the real blanks prepared onto the draft.
void TestFitChecks::draftPrintsStruckParts()
{
    HardFixture f;
    TDocumentPrinter printer(f.report, *f.callbacks);
    const TPrintOutcome outcome = printer.PrintPerGraduate(WorkingCopyPath(QStringLiteral("Контрольный черновик")),
                                                           {f.rowOf(HardClass::FourPartName)}, 0);
    QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.join(QLatin1Char('\n'))));
    int struckLines = 0;
    bool subject55 = false;
    for (const fr::FrPreparedPage &page : f.report.preparedPages())
        for (const fr::FrPreparedItem &item : page.items) {
            // The style is a pointer and is read just below, so it is checked first.
            QVERIFY(item.style);
            if (item.text.contains(QStringLiteral("<s>"))) {
                // The strike-through is written as a tag inside the text. If the item did not
                // interpret tags, the tag itself would be printed as characters.
                QVERIFY(item.style->htmlTags);
                ++struckLines;
            }
            // «Элективный курс 40» is the text of subject 55, the first one left out. Both
            // conditions must hold for the same item.
            subject55 |= item.text.contains(QStringLiteral("Элективный курс 40")) && item.text.contains(QStringLiteral("<s>"));
        }
    // The minimum is 2 subjects (56 - 54) plus 8 entries of additional information. It is a lower
    // bound because an entry may take up more than one item.
    QVERIFY2(struckLines >= 2 + 8, qPrintable(QString::number(struckLines)));   // two subjects, the entries past the front's room
    QVERIFY(subject55);
}

// Three documents with two graduates each. The mix of checked and unchecked documents leads the
// test down both of its branches.
void TestFitChecks::realDataFitsOrIsFound_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<int>("id");
    using namespace HardClass;
    // the certificate of study is no blank and is not checked: there everything must fit
    for (const char *document : {"title", "attachment-front", "study-certificate"}) {
        QTest::addRow("%s, 4-part name", document) << document << int(FourPartName);
        QTest::addRow("%s, hyphenated name", document) << document << int(Duplicate);
    }
}

// A school name of 6 lines, the head's full name and 4-part or hyphenated names at 11 pt: every
// inscription either holds its value whole or a finding names it; nothing passes cut.
void TestFitChecks::realDataFitsOrIsFound()
{
    QFETCH(QString, document);
    QFETCH(int, id);
    HardFixture f;
    const QString school = SixLineSchool();
    // Both properties receive the long text, so a template wraps it whichever of the two it
    // prints. They are set before the report is prepared, since prepared pages are not updated
    // afterwards.
    f.properties.SetValue(QStringLiteral("uz_name"), school);
    f.properties.SetValue(QStringLiteral("uz_name_prep"), school);
    const TPrintDocument &printed = *DocumentByBatchName(document);
    f.report.load(WorkingCopyPath(printed.baseName));
    f.callbacks->Sources().loadGraduate(f.rowOf(id));
    QVERIFY(f.report.prepare(true));
    const QStringList lines = f.findings(document.toUtf8().constData(), id);
    for (const fr::FrPreparedItem &item : f.report.preparedPages().first().items) {
        // Lines and empty inscriptions have nothing to measure, and the style is needed for the
        // measurement.
        if (item.type != fr::FrPreparedItem::Text || !item.style || item.text.trimmed().isEmpty())
            continue;
        if (NeedsPrintChecks(printed))
            QCOMPARE(item.style->font.height, 15);   // 11 pt on the blanks
        const fr::FrTextFit fit = fr::frTextFit(item.rect, item.text, *item.style);
        // Makes sure that the long name is really under test: if it took fewer than six lines, the
        // case would no longer be the one described above.
        if (item.name == QStringLiteral("memSchool"))
            QVERIFY2(fit.linesNeeded >= 6, qPrintable(QString::number(fit.linesNeeded)));
        // For a document without checks nobody would be warned, so a value that does not fit is a
        // failure at once.
        if (!fit.fits() && !NeedsPrintChecks(printed))
            QFAIL(qPrintable(item.name + QStringLiteral(" does not fit: ") + item.text.simplified()));
        // For a checked document the cut is acceptable if a finding quotes the value. Findings
        // shorten long values, so the first 40 characters are compared, with line breaks and
        // repeated spaces reduced to single spaces.
        if (!fit.fits())
            QVERIFY2(anyContains(lines, item.text.simplified().left(40)),
                     qPrintable(item.name + QStringLiteral(": ") + lines.join(QLatin1Char('\n'))));
    }
}

// An empty expected text reverses the test: that graduate must then have no finding at all.
void TestFitChecks::registerLines_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("orderNumber");   // replaces the graduate's when set
    QTest::addColumn<bool>("longSchool");
    QTest::addColumn<QString>("expected");      // empty: the graduate's line holds everything
    using namespace HardClass;
    // a hyphenated surname of 66 letters goes on over lines of its own cell
    QTest::newRow("66-letter surname") << int(LongSurname) << QString() << false << QString();
    QTest::newRow("4-part name, duplicate") << int(Duplicate) << QString() << false << QString();
    QTest::newRow("no dates") << int(NoDates) << QString() << false << QString();
    // The number has no space or hyphen to wrap at, so growing the cell downwards cannot help and
    // the width is exceeded.
    QTest::newRow("order number without a break")
        << int(Vasiliev) << QStringLiteral("154уОбОкончанииОбученияИВыдачеАттестатов") << false
        << QStringLiteral("№ 154уОбОкончанииОбученияИВыдачеАттестатов» не помещается в книге учёта по ширине");
    // The school name belongs to the whole book, yet its finding carries a row number. This case
    // expects it on the chosen graduate's row and nowhere else.
    QTest::newRow("6-line school name, said once")
        << int(Vasiliev) << QString() << true << QStringLiteral("ошибка: Название школы «государственное");
}

// The register is checked line by line: a value its column cannot hold names the graduate, what
// the pages share is said once for the whole book.
void TestFitChecks::registerLines()
{
    QFETCH(int, id);
    QFETCH(QString, orderNumber);
    QFETCH(bool, longSchool);
    QFETCH(QString, expected);
    HardFixture f;
    if (longSchool)
        f.properties.SetValue(QStringLiteral("uz_name"), SixLineSchool());
    if (!orderNumber.isEmpty()) {
        // The change is made through the journal's own connection, so it reaches the same database
        // the checks read.
        QSqlQuery q(QSqlDatabase::database(f.journal.ConnectionName()));
        QVERIFY(q.exec(QStringLiteral("update students set prikaz_num_text = '%1' where id = %2").arg(orderNumber).arg(id)));
        // The list was filled before the update, so it has to be loaded again to show the new
        // order number.
        f.journal.LoadList();
    }
    const TPrintDocument &book = *DocumentByBatchName(QStringLiteral("register"));
    QVERIFY(NeedsPrintChecks(book));
    // Unlike findings(), which checks one row, the register is checked with all rows, numbered
    // from 1. A message repeated per graduate would show up only this way.
    QList<int> everybody;
    for (int i = 1; i <= f.journal.ListQuery().RecordCount(); ++i)
        everybody << i;
    const QList<TPrintFinding> found = CheckBeforeBlanks(book, f.callbacks->Sources(), TGraduateStore(f.journal.ConnectionName()), everybody);
    QStringList mine, all;
    for (const TPrintFinding &finding : found) {
        all << FindingLine(finding);
        // Keeps the chosen graduate's findings apart from the rest of the book. The graduate is
        // found again by id, because findings carry row numbers.
        if (finding.row == f.rowOf(id))
            mine << FindingLine(finding);
    }
    // Findings of other graduates do not matter in this case.
    if (expected.isEmpty()) {
        QVERIFY2(mine.isEmpty(), qPrintable(mine.join(QLatin1Char('\n'))));
        return;
    }
    QVERIFY2(anyContains(mine, expected), qPrintable(all.join(QLatin1Char('\n'))));
    // Counts the message over the whole book and not just this graduate's lines, so a copy on
    // another row makes the count 2 and fails.
    int times = 0;
    for (const QString &line : std::as_const(all))
        times += line.contains(expected);
    QCOMPARE(times, 1);
    // only what the book's lines hold: no checks of marks or dates for the register
    QVERIFY2(!anyContains(all, QStringLiteral("Не указана дата")), qPrintable(all.join(QLatin1Char('\n'))));
}

// The Q_OBJECT class is defined in this source file and not in a header, so the generated moc code
// has to be included after it; without that the program would not link.
QTEST_MAIN(TestFitChecks)
#include "tst_fitchecks.moc"
