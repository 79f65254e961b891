/*
 * Runs the document printer against small journals and checks its outcome record, the prepared
 * pages and the preview title. Generated one-memo templates test which graduates print and in what
 * order, and how failures are reported; the shipped templates test the Z strikes and extreme data.
 * A typical test builds a fixture, writes a template, prints through TDocumentPrinter and then
 * inspects the fixture's report. Settings have to be changed before the print they should affect,
 * and a new print replaces the prepared pages of the previous one.
 */
#include "PrintFixture.h"

#include "printing/DocumentCatalogue.h"
#include "printing/DocumentPrinter.h"
#include "printing/RegistrationNumbers.h"

#include <QtTest>

namespace {
// Gives four rows with ids 1 to 4, deliberately out of alphabetical order: the list's own order
// starts with Яковлева, the sorted one with Абрамов, so a test can tell which order was used.
QStringList threeGraduates()
{
    return {graduateRow(1, QStringLiteral("Яковлева Анна Ивановна")), graduateRow(2, QStringLiteral("Борисов Борис Борисович")),
            graduateRow(3, QStringLiteral("Волков Виктор Викторович")), graduateRow(4, QStringLiteral("Абрамов Артём Сергеевич"))};
}

// Gives an empty string when the template cannot be opened, so a caller has to check for that
// before using the text.
QString shippedBlank(const QString &baseName)
{
    QFile f(QStringLiteral(OSTREL_SOURCE_DIR "/data/Blanks/") + baseName + QStringLiteral(".fr3"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

// Each test makes its own PrintFixture, so journal, settings and report do not carry over from one
// test or data row to the next.
class TestDocumentPrinter : public QObject
{
    Q_OBJECT

private slots:
    void printOrder_data();
    void printOrder();
    void sortedList();
    void listPrint();
    void missingTemplate();
    void brokenTemplate();
    void endlessScript();
    void badMeasureStopsOneRun();
    void zStrikeOnTheBack();
    void shippedBlanksTakeAnyGraduate_data();
    void shippedBlanksTakeAnyGraduate();
};

// Row numbers count from 1, and a selection of 0 means no row. In the first case row 2 is selected
// but not ticked, so Борисов must not appear.
void TestDocumentPrinter::printOrder_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("printed");
    QTest::newRow("ticked rows win over the selection")
        << QList<int>{1, 3, 4} << 2
        << QStringList{"Яковлева", "Волков", "Абрамов"};
    QTest::newRow("no tick: the selected row") << QList<int>{} << 2 << QStringList{"Борисов"};
    QTest::newRow("nothing chosen: nothing printed") << QList<int>{} << 0 << QStringList{};
}

void TestDocumentPrinter::printOrder()
{
    QFETCH(QList<int>, ticked);
    QFETCH(int, selected);
    QFETCH(QStringList, printed);
    PrintFixture f(threeGraduates());
    // The memo prints one surname per page, which lets the flattened texts be compared directly
    // with the list of expected graduates.
    const QString path = f.blank(QStringLiteral("Титул"), memoTemplate({QStringLiteral("[Фамилия_Именительный]")}));
    TDocumentPrinter printer(f.report, *f.callbacks);
    const TPrintOutcome outcome = printer.PrintPerGraduate(path, ticked, selected);
    QCOMPARE(outcome.runs, printed.size());
    QCOMPARE(outcome.ShowPreview(), !printed.isEmpty());
    QVERIFY(outcome.errors.isEmpty());
    QCOMPARE(preparedTexts(f.report), printed);   // one page per graduate, joined in list order
    // The shared current graduate still holds the last one loaded, and the title must name that
    // one. With nothing printed there is no graduate to name.
    if (!printed.isEmpty())
        QCOMPARE(f.report.reportName(), TDocumentPrinter::PreviewTitle(f.current.FIO()));
    // Only the ticked case has three pages. Its last row is 4, so the title is spelled out in full
    // here, which also checks the wording that PreviewTitle gives.
    if (printed.size() == 3)
        QCOMPARE(f.report.reportName(), QStringLiteral("Предварительный просмотр - Абрамов Артём Сергеевич"));
}

void TestDocumentPrinter::sortedList()
{
    PrintFixture f(threeGraduates());
    // The sort key has to be set before LoadList() reads the list again. Rows 1 and 2 then become
    // Абрамов and Борисов; unsorted they would be Яковлева and Борисов.
    f.properties.SetValue(QStringLiteral("sort"), QStringLiteral("FIO"));
    f.journal.LoadList();
    const QString path = f.blank(QStringLiteral("Титул"), memoTemplate({QStringLiteral("[Фамилия_Именительный]")}));
    TDocumentPrinter printer(f.report, *f.callbacks);
    printer.PrintPerGraduate(path, {1, 2}, 0);
    // list row n is the sorted list's record n
    QCOMPARE(preparedTexts(f.report), (QStringList{"Абрамов", "Борисов"}));
}

void TestDocumentPrinter::listPrint()
{
    PrintFixture f(threeGraduates());
    f.properties.SetValue(QStringLiteral("first_number"), QStringLiteral("10"));
    // The band repeats for each record of Student_list. Its memo mixes a registration number, a
    // field of the list and a per-graduate name, so a graduate not reloaded for each row would
    // show as a wrong first name. The quotes are written as &#34; because memoTemplate() does not
    // escape bands.
    const QString bands = QStringLiteral(
        "    <TfrxMasterData Name=\"bndList\" Top=\"100\" Width=\"700\" Height=\"20\" DataSetName=\"Student_list\">\n"
        "      <TfrxMemoView Name=\"memRow\" Left=\"0\" Top=\"0\" Width=\"700\" Height=\"20\" WordWrap=\"False\" "
        "Text=\"[Регистрационный_номер] [Student_list.&#34;ФИО&#34;] [Имя_Именительный]\"/>\n"
        "    </TfrxMasterData>\n");
    const QString path = f.blank(QStringLiteral("Список"), memoTemplate({}, QStringLiteral("begin end."), bands));
    // Leaves the list in the middle. The output below still starts with the first graduate, so
    // neither numbering nor printing may depend on where the cursor stood.
    f.journal.ListQuery().SetRecNo(3);
    // the register numbers the graduates alphabetically from the first number and lists them by number
    QCOMPARE(PrepareRegistrationNumbers(*DocumentByBatchName(QStringLiteral("register")), f.journal, *f.callbacks), 4);
    TDocumentPrinter printer(f.report, *f.callbacks);
    TPrintOutcome outcome = printer.PrintList(path);
    // A list is one run for the whole class, unlike the per-graduate print, which counts a run for
    // each graduate.
    QCOMPARE(outcome.runs, 1);
    QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.join('\n')));
    // per-graduate names follow the row being printed
    QCOMPARE(preparedTexts(f.report),
             (QStringList{"10 Абрамов Артём Сергеевич Артём", "11 Борисов Борис Борисович Борис",
                          "12 Волков Виктор Викторович Виктор", "13 Яковлева Анна Ивановна Анна"}));
    // any other list walks the list's own order
    QCOMPARE(PrepareRegistrationNumbers(*DocumentByBatchName(QStringLiteral("list")), f.journal, *f.callbacks), 0);
    // No numbers were assigned this time, yet the earlier ones remain: Яковлева is first in the
    // list's own order and still carries 13.
    outcome = printer.PrintList(path);
    QCOMPARE(preparedTexts(f.report).first(), QStringLiteral("13 Яковлева Анна Ивановна Анна"));
}

void TestDocumentPrinter::missingTemplate()
{
    PrintFixture f(threeGraduates());
    // The fixture created the Blanks folder but no template was written to it, so the path is well
    // formed and the file is absent.
    const QString path = WorkingCopyPath(QStringLiteral("Титул аттестата"));
    QVERIFY(path.startsWith(f.dir.path()));
    QVERIFY(path.endsWith(QStringLiteral("/Blanks/Титул аттестата.fr3")));
    TDocumentPrinter printer(f.report, *f.callbacks);
    TPrintOutcome outcome = printer.PrintPerGraduate(path, {1, 2}, 0);
    QCOMPARE(outcome.missingTemplate, path);
    QCOMPARE(outcome.runs, 0);
    // The template is looked for before any graduate is loaded, so a missing file leaves the
    // current graduate untouched.
    QVERIFY(f.loads.isEmpty());
    QCOMPARE(MissingFileMessage(path), QStringLiteral("Файл \"%1\" не найден, переустановите приложение").arg(path));
    outcome = printer.PrintList(path);
    QCOMPARE(outcome.missingTemplate, path);
    QVERIFY(!outcome.ShowPreview());
}

void TestDocumentPrinter::brokenTemplate()
{
    PrintFixture f(threeGraduates());
    // The page element is never closed, so the file exists but is not well-formed XML. That is
    // reported in loadError together with the path, and no run starts.
    const QString path = f.blank(QStringLiteral("Титул"), QStringLiteral("<TfrxReport><TfrxReportPage Name=\"P\"></TfrxReport>"));
    TDocumentPrinter printer(f.report, *f.callbacks);
    const TPrintOutcome outcome = printer.PrintPerGraduate(path, {1}, 0);
    QVERIFY(outcome.loadError.contains(path));
    QCOMPARE(outcome.runs, 0);
    QCOMPARE(f.report.preparedPageCount(), 0);
}

void TestDocumentPrinter::endlessScript()
{
    PrintFixture f(threeGraduates());
    // The loop has no exit, so the print returns only because the engine stops the script at a
    // limit.
    const QString path = f.blank(QStringLiteral("Титул"),
                                 memoTemplate({QStringLiteral("[Фамилия_Именительный]")},
                                              QStringLiteral("var X: Integer;\nbegin\n  while True do X := X + 1;\nend.")));
    TDocumentPrinter printer(f.report, *f.callbacks);
    const TPrintOutcome outcome = printer.PrintPerGraduate(path, {1}, 0);
    QCOMPARE(outcome.runs, 1);
    // The message may arrive as an error or as a warning; the test accepts either, provided it
    // mentions the limit. The interrupted run still counts as one.
    const QString all = (outcome.errors + outcome.warnings).join('\n');
    QVERIFY2(all.contains(QStringLiteral("предел")), qPrintable(all));
}

void TestDocumentPrinter::badMeasureStopsOneRun()
{
    // Statements are executed in order, so the update comes after the inserts and marks only
    // graduate 2.
    PrintFixture f({graduateRow(1, QStringLiteral("Яковлева Анна Ивановна")), graduateRow(2, QStringLiteral("Борисов Борис Борисович")),
                    graduateRow(3, QStringLiteral("Волков Виктор Викторович")),
                    QStringLiteral("update students set klass = 'bad' where id = 2")});
    f.settings.SetValue(QStringLiteral("DiscZLW"), QStringLiteral("abc"));
    // The handler reads the measure only for class 'bad'. Assigning "abc" to an Integer therefore
    // fails for graduate 2, while 1 and 3 never reach that assignment.
    const QString script = QStringLiteral(
        "var X: Integer;\n"
        "procedure Page1OnBeforePrint(Sender: TfrxComponent);\nbegin\n  if <Класс> = 'bad' then X := <DiscZLW>;\nend;\n"
        "begin\nend.");
    QString xml = memoTemplate({QStringLiteral("[Фамилия_Именительный]")}, script);
    // memoTemplate() cannot set page events, so the handler is hooked in afterwards. Quotes in the
    // script are already escaped, so the pattern matches only the page element.
    xml.replace(QStringLiteral("Name=\"Page1\""), QStringLiteral("Name=\"Page1\" OnBeforePrint=\"Page1OnBeforePrint\""));
    const QString path = f.blank(QStringLiteral("Титул"), xml);
    TDocumentPrinter printer(f.report, *f.callbacks);
    const TPrintOutcome outcome = printer.PrintPerGraduate(path, {1, 2, 3}, 0);
    // The failed run is counted too: three runs, one error. Graduates 1 and 3 must both be
    // printed, which shows that the failure of 2 does not end the batch.
    QCOMPARE(outcome.runs, 3);
    QCOMPARE(outcome.errors.size(), 1);
    QVERIFY2(outcome.errors.first().contains(QStringLiteral("abc")), qPrintable(outcome.errors.first()));
    const QStringList texts = preparedTexts(f.report);
    QVERIFY(texts.contains(QStringLiteral("Яковлева")));
    QVERIFY(texts.contains(QStringLiteral("Волков")));
}

// Fifteen disciplines fill the left list down to line 15: one Z from line 16 to the list's end,
// one over the whole right list; with the switches off, none.
void TestDocumentPrinter::zStrikeOnTheBack()
{
    QStringList rows{graduateRow(1, QStringLiteral("Пятнадцатова Анна Ивановна"))};
    for (int i = 1; i <= 15; ++i)
        rows << disciplineRow(1, QStringLiteral("Предмет %1").arg(i), 5);
    PrintFixture f(rows);
    const QString path = f.blank(QStringLiteral("Оборот"), shippedBlank(QStringLiteral("Приложение к аттестату обратная сторона")));
    TDocumentPrinter printer(f.report, *f.callbacks);
    // Collects the line items of the first page. value(0) gives an empty page when nothing was
    // prepared, so the lambda is usable after a failed print as well.
    auto lines = [&] {
        QList<QRectF> result;
        for (const fr::FrPreparedItem &item : f.report.preparedPages().value(0).items)
            if (item.type == fr::FrPreparedItem::Line)
                result << item.rect;
        return result;
    };
    printer.PrintPerGraduate(path, {1}, 0);
    QVERIFY(lines().isEmpty());

    f.settings.SetValue(QStringLiteral("DiscZLeft"), QStringLiteral("1"));
    f.settings.SetValue(QStringLiteral("DiscZRight"), QStringLiteral("1"));
    // a width narrower than the list leaves the left Z across the whole list; a wider one widens the right Z
    f.settings.SetValue(QStringLiteral("DiscZLW"), QStringLiteral("100"));
    // The decimal separator is a comma here; the width check at the end expects it to be read as
    // 140.5 mm.
    f.settings.SetValue(QStringLiteral("DiscZRW"), QStringLiteral("140,5"));
    const TPrintOutcome outcome = printer.PrintPerGraduate(path, {1}, 0);
    QVERIFY2(outcome.errors.isEmpty() && outcome.warnings.isEmpty(), qPrintable((outcome.errors + outcome.warnings).join('\n')));
    const QList<QRectF> z = lines();
    // Two Zs of three strokes each.
    QCOMPARE(z.size(), 6);
    // Report units per millimetre, 96 to the inch: 96 / 25.4. The 140.5 mm width thus comes to
    // about 531 units.
    const double mm = 3.7795;
    const fr::FrComponent *line16 = f.report.findObject(QStringLiteral("memDiscName16"));
    const fr::FrComponent *line27 = f.report.findObject(QStringLiteral("memDiscName27"));
    const fr::FrComponent *line28 = f.report.findObject(QStringLiteral("memDiscName28"));
    QVERIFY(line16 && line27 && line28);
    double leftTop = 1e9, leftBottom = 0, leftRight = 0, rightLeft = 1e9, rightRight = 0;
    for (const QRectF &r : z) {
        // A diagonal may be stored with a negative width or height; normalizing makes left, top,
        // right and bottom comparable.
        const QRectF n = r.normalized();
        // A stroke belongs to the left Z if it starts more than one unit before the right list;
        // the margin absorbs rounding for strokes that start exactly at its edge.
        if (n.left() < line28->left() - 1) {
            leftTop = qMin(leftTop, n.top());
            leftBottom = qMax(leftBottom, n.bottom());
            leftRight = qMax(leftRight, n.right());
        } else {
            rightLeft = qMin(rightLeft, n.left());
            rightRight = qMax(rightRight, n.right());
        }
    }
    // The bar stands 2 mm below the last filled line, clear of its letters.
    QVERIFY(qAbs(leftTop - (line16->top() + 2 * mm)) < 0.5);
    QVERIFY(qAbs(leftBottom - (line27->top() + line27->height())) < 0.5);
    QVERIFY(qAbs(rightLeft - line28->left()) < 0.5);
    // The left Z reaches the far edge of the mark column, not just the 100 mm set above.
    const fr::FrComponent *mark1 = f.report.findObject(QStringLiteral("memDiscMark1"));
    QVERIFY(qAbs(leftRight - (mark1->left() + mark1->width())) < 0.5);
    QVERIFY(qAbs((rightRight - rightLeft) - 140.5 * mm) < 0.5);
}

void TestDocumentPrinter::shippedBlanksTakeAnyGraduate_data()
{
    QTest::addColumn<QString>("baseName");
    // One data row per catalogue entry, so a document added to the catalogue is tested without a
    // change here.
    for (const TPrintDocument &d : PrintDocuments())
        QTest::newRow(qPrintable(d.batchName)) << d.baseName;
}

// No disciplines, a hundred of them, a name of 300 letters: every document still prints.
void TestDocumentPrinter::shippedBlanksTakeAnyGraduate()
{
    QFETCH(QString, baseName);
    const QString xml = shippedBlank(baseName);
    QVERIFY2(!xml.isEmpty(), "the shipped template is readable");
    // Graduate 1 has no disciplines, 2 has far more than the lists can hold, and 3 has a surname
    // of 298 letters without a space to wrap at.
    QStringList rows{graduateRow(1, QStringLiteral("Пустова Анна Ивановна")),
                     graduateRow(2, QStringLiteral("Многопредметов Пётр Петрович")),
                     graduateRow(3, QStringLiteral("Д") + QString(297, QChar(0x0434)) + QStringLiteral(" Ян Ли")),
                     QStringLiteral("insert into notes (student_id, note) values (2, 'Проект')")};
    // The marks cycle through 3, 4, 5, 2, so every value from 2 to 5 occurs.
    for (int i = 1; i <= 100; ++i)
        rows << disciplineRow(2, QStringLiteral("Предмет номер %1 с длинным названием").arg(i), 2 + i % 4);
    rows << disciplineRow(3, QStringLiteral("Очень") + QString(200, QChar(0x0430)), 5);
    PrintFixture f(rows);
    // With the strikes on, the scripts must also cope with a list that is completely empty and one
    // that has no free line left.
    f.settings.SetValue(QStringLiteral("DiscZLeft"), QStringLiteral("1"));
    f.settings.SetValue(QStringLiteral("DiscZRight"), QStringLiteral("1"));
    f.settings.SetValue(QStringLiteral("DopsvZ"), QStringLiteral("1"));
    const QString path = f.blank(baseName, xml);
    TDocumentPrinter printer(f.report, *f.callbacks);
    // Each template goes through both ways of printing, whatever kind of document it is, and
    // neither may give an error or a warning.
    const TPrintOutcome outcome = printer.PrintPerGraduate(path, {1, 2, 3}, 0);
    const TPrintOutcome list = printer.PrintList(path);
    for (const TPrintOutcome &o : {outcome, list}) {
        QVERIFY2(o.errors.isEmpty(), qPrintable(o.errors.join('\n')));
        QVERIFY2(o.warnings.isEmpty(), qPrintable(o.warnings.join('\n')));
        QVERIFY(o.loadError.isEmpty());
    }
    // Counts the pages of the list print, which came last.
    QVERIFY(f.report.preparedPageCount() >= 1);
}

// Supplies main(). The class is declared in a .cpp file, so its generated meta-object code has to
// be included here, after the declaration.
QTEST_MAIN(TestDocumentPrinter)
#include "tst_documentprinter.moc"
