/*
 * Checks the layout grid's model on report templates built in memory. Template bytes are loaded
 * into an FrReport, BuildRows turns page objects into rows of display text, a test edits those
 * rows, and ApplyLayout writes them back to the objects. Cell checking, column stepping and line
 * spacing are tried directly on hand-made rows, and file copying on real files in a temporary
 * folder. Rows hold lengths as millimetre text with a decimal comma, while templates hold object
 * positions in units of about 3.78 to the millimetre, so most expected values depend on that
 * conversion.
 */
#include "common/LumoError.h"
#include "parameters/LayoutFiles.h"
#include "parameters/LayoutModel.h"
#include "report/engine/FrReport.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

using namespace LayoutModel;

namespace {

// The margins are millimetres already, unlike the object positions. pageAttrs lands inside the
// page's opening tag and pageObjects between its tags, so each must be valid XML for its place.
QByteArray templateWith(const QString &pageObjects, const QString &pageAttrs = QString())
{
    // The two-argument arg fills both places in one pass, so a percent sign and digit inside the
    // objects are not taken for another place marker.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
                          "<TfrxReportPage Name=\"Page1\" PaperHeight=\"297\" LeftMargin=\"10\" RightMargin=\"5\""
                          " TopMargin=\"12.5\" BottomMargin=\"8\" %1>%2</TfrxReportPage></TfrxReport>")
        .arg(pageAttrs, pageObjects)
        .toUtf8();
}

// Left and top are report units: 37.795 is shown as 10,0. The fixed width and height come out as
// 20,0 and 5,0, and the font height of -16 as size 12. The text goes into an attribute unescaped,
// so callers write a line break as character references.
QString memo(const QString &name, const QString &text, double left, double top, const QString &extra = QString())
{
    // Fifteen significant digits keep 147.40167 whole; the default six would write 147.402 and
    // spoil the exact comparison in applyLayout. QString::number writes a decimal point whatever
    // the default locale is.
    return QStringLiteral("<TfrxMemoView Name=\"%1\" Left=\"%3\" Top=\"%4\" Width=\"75.59\" Height=\"18.9\" "
                          "Font.Name=\"Arial\" Font.Height=\"-16\" ParentFont=\"False\" %5 Text=\"%2\"/>")
        .arg(name, text, QString::number(left, 'g', 15), QString::number(top, 'g', 15), extra);
}

// Rows as "text|x|y|w|h|font|size|wrap", one per line, for readable comparisons.
QString show(const TLayoutRows &rows)
{
    QStringList lines;
    for (const TLayoutRow &r : rows) {
        QStringList cells;
        // A column added before ColumnCount shows up here as one more cell, and the expected
        // strings must follow. A row with nothing in it prints as seven bars.
        for (int c = ColText; c < ColumnCount; ++c)
            cells << r[c];
        lines << cells.join(QLatin1Char('|'));
    }
    return lines.join(QLatin1Char('\n'));
}

// Size is fixed at 10 here, which headerSpinButtons expects to find again in a row that a step
// must leave alone.
TLayoutRow row(const QString &text, const QString &x, const QString &y, const QString &h = QStringLiteral("5,0"))
{
    TLayoutRow r;
    r[ColText] = text;
    r[ColX] = x;
    r[ColY] = y;
    r[ColWidth] = QStringLiteral("50,0");
    r[ColHeight] = h;
    r[ColFont] = QStringLiteral("Arial");
    r[ColSize] = QStringLiteral("10");
    r[ColWrap] = QStringLiteral("Да");
    return r;
}

// The attachment's back side as grid rows: names 1..last with marks, left column up to
// leftLast at X 10, the rest at X 110; names 1 and 2 at Y y1 and y2.
TLayoutRows backSide(int last, int leftLast, double y1, double y2)
{
    TLayoutRows rows;
    for (int n = 1; n <= last; ++n) {
        const bool left = n <= leftLast;
        // From name 3 on the Y values ignore the pitch between y1 and y2: name 3 starts at 6,0. A
        // spacing change therefore has to place these rows itself and cannot pass by leaving them
        // where they were.
        const double y = n == 1 ? y1 : n == 2 ? y2 : (n - 1) * 3.0;
        // Each name adds two rows, so name n sits at indexes 2n - 2 and 2n - 1.
        // lineSpacingBadNumber counts on this when it spoils index 2, the first row of name 2.
        rows << row(QStringLiteral("[Дисциплина_назв_%1]").arg(n), left ? QStringLiteral("10,0") : QStringLiteral("110,0"),
                    FormatMm(y));
        rows << row(QStringLiteral("[Дисциплина_оценка_%1]").arg(n), left ? QStringLiteral("70,0") : QStringLiteral("170,0"),
                    FormatMm(y));
    }
    // Stays last and belongs to no list, to show that a spacing change leaves other inscriptions
    // at their Y.
    rows << row(QStringLiteral("Подпись"), QStringLiteral("1,0"), QStringLiteral("2,0"));
    return rows;
}

} // namespace

// Qt Test pairs a slot with the _data slot of the same name and runs it once per newRow. QFETCH
// finds values by column name, so a renamed column has to be renamed in both slots.
class TestLayoutModel : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so that numbers are formatted with a decimal comma whatever
    // locale the machine has.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    // The layout grid names an inscription by what it shows, not by its expression.
    void inscriptionName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        // The variable occurs twice beside a quoted literal, yet the name holds it once and drops
        // the literal. Underscores become spaces.
        QTest::newRow("expression") << "[IIF(<Дата_выдачи> = '', '', <Дата_выдачи> + ' года')]" << "Дата выдачи";
        QTest::newRow("one variable") << "[местоположение_уз]" << "Местоположение уз";
        QTest::newRow("two variables") << "[Имя_Именительный] [Отчество_Именительный]"
                                       << "Имя Именительный Отчество Именительный";
        // The part before the point is dropped, so a variable has the same name with and without
        // its data set.
        QTest::newRow("data set field") << "[Student.Дата_выдачи]" << "Дата выдачи";
        QTest::newRow("plain text") << "М.П." << "М.П.";
        QTest::newRow("empty") << "" << "";
    }
    void inscriptionName()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QCOMPARE(LayoutModel::InscriptionName(text), name);
    }

    // Only the two memos lying directly on the page become rows; the memo inside the title band
    // and the line give none. Positions are rounded to tenths: 147.9 units are about 39.13 mm and
    // show as 39,1. The line break in A's text is removed without a space, which joins the two
    // words.
    void gridFromTemplate()
    {
        fr::FrReport report;
        QVERIFY(report.loadFromData(templateWith(
            memo(QStringLiteral("A"), QStringLiteral("Две&#13;&#10;строки"), 37.795, 3.7795 * 12.34)
            + memo(QStringLiteral("B"), QStringLiteral("[Фамилия]"), 147.9, 0, QStringLiteral("WordWrap=\"False\""))
            + QStringLiteral("<TfrxReportTitle Name=\"T\" Height=\"40\">")
            + memo(QStringLiteral("InBand"), QStringLiteral("в бэнде"), 0, 0) + QStringLiteral("</TfrxReportTitle>")
            + QStringLiteral("<TfrxLineView Name=\"L\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"0\"/>"))));
        const TLayoutRows rows = BuildRows(report);
        QCOMPARE(show(rows), QStringLiteral("Двестроки|10,0|12,3|20,0|5,0|Arial|12|Да\n"
                                            "[Фамилия]|39,1|0,0|20,0|5,0|Arial|12|Нет"));
        const TMargins m = PageMargins(report);
        QCOMPARE(m.left, 10.0);
        QCOMPARE(m.right, 5.0);
        QCOMPARE(m.top, 12.5);
        QCOMPARE(m.bottom, 8.0);
    }

    // A page without objects still gives one row of eight empty cells. It matches no object, so
    // ApplyLayout must leave those cells empty, whereas a matching row gets its empty numbers
    // rewritten as 0.
    void emptyTemplateHasOneEmptyRow()
    {
        fr::FrReport report;
        QVERIFY(report.loadFromData(templateWith(QString())));
        const TLayoutRows rows = BuildRows(report);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(show(rows), QStringLiteral("|||||||"));
        // Applying changes only the margins.
        TLayoutRows edit = rows;
        ApplyLayout(report, edit, TMargins{1, 2, 3, 4});
        QCOMPARE(report.firstPage()->leftMargin(), 1.0);
        QCOMPARE(report.firstPage()->bottomMargin(), 4.0);
        QCOMPARE(show(edit), show(rows));
    }

    // Rows are tied to objects by their text, not by object name. A and B share a text, so the 1,5
    // of row 0 gives way to the 2,5 of row 1 in both. The rows are changed as well as the report,
    // which is why the test reads them again afterwards.
    void applyLayout()
    {
        fr::FrReport report;
        QVERIFY(report.loadFromData(templateWith(
            memo(QStringLiteral("A"), QStringLiteral("Same"), 10, 10) + memo(QStringLiteral("B"), QStringLiteral("Same"), 20, 20)
            + memo(QStringLiteral("C"), QStringLiteral("Две&#13;&#10;строки"), 30, 30)
            + memo(QStringLiteral("D"), QStringLiteral("Нетронутая"), 147.40167, 154.96073))));
        TLayoutRows rows = BuildRows(report);
        QCOMPARE(rows.size(), 4);
        // Two rows with the same text: both objects take the last row's values.
        rows[0][ColX] = QStringLiteral("1,5");
        rows[1][ColX] = QStringLiteral("2,5");
        rows[1][ColFont] = QStringLiteral("Times New Roman");
        // Empty cells are written as 0; the line break of the object's text does not hide it.
        rows[2][ColY] = QString();
        rows[2][ColSize] = QString();
        rows[2][ColWrap] = QStringLiteral("Нет");
        ApplyLayout(report, rows, PageMargins(report));

        for (const char *name : {"A", "B"}) {
            const fr::FrComponent *o = report.findObject(QLatin1String(name));
            QCOMPARE(o->left(), 2.5 * UnitsPerMm);
            QCOMPARE(o->fontName(), QStringLiteral("Times New Roman"));
        }
        QCOMPARE(rows[2][ColY], QStringLiteral("0"));
        QCOMPARE(rows[2][ColSize], QStringLiteral("0"));
        const fr::FrComponent *c = report.findObject(QStringLiteral("C"));
        QCOMPARE(c->top(), 0.0);
        QCOMPARE(c->fontSize(), 0.0);
        QVERIFY(!c->wordWrap());
        // A position left as shown keeps its exact value instead of the rounded tenth.
        const fr::FrComponent *d = report.findObject(QStringLiteral("D"));
        // 147.40167 units show as 39,0, and turning 39,0 back into units would lose the last
        // digits. An unedited cell must therefore not be converted, or saving alone would move the
        // object.
        QCOMPARE(d->left(), 147.40167);
        QCOMPARE(d->top(), 154.96073);
    }

    // With nothing loaded the report has no page to receive the margins, and ApplyLayout signals
    // that by throwing.
    void applyWithoutPageFails()
    {
        fr::FrReport report;
        TLayoutRows rows{TLayoutRow()};
        QVERIFY_THROWS_EXCEPTION(ELumoError, ApplyLayout(report, rows, TMargins()));
    }

    void acceptCell_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");
        QTest::newRow("point becomes comma") << int(ColX) << "1.5" << true << "1,5";
        QTest::newRow("comma") << int(ColY) << "1,5" << true << "1,5";
        QTest::newRow("negative") << int(ColWidth) << "-3,25" << true << "-3,25";
        // A lone minus is not a number yet, but it has to pass because the text is checked while
        // it is being typed; otherwise no negative value could be begun.
        QTest::newRow("sign being typed") << int(ColX) << "-" << true << "-";
        QTest::newRow("empty") << int(ColHeight) << "" << true << "";
        QTest::newRow("two separators") << int(ColX) << "12,3,4" << false << "";
        QTest::newRow("exponent") << int(ColX) << "1e5" << false << "";
        QTest::newRow("letters") << int(ColY) << "abc" << false << "";
        // Digits alone are not enough: a text of this length is refused although each character is
        // allowed.
        QTest::newRow("2000 characters") << int(ColX) << QString(2000, QLatin1Char('7')) << false << "";
        QTest::newRow("size whole") << int(ColSize) << "12" << true << "12";
        QTest::newRow("size fraction") << int(ColSize) << "12,5" << false << "";
        QTest::newRow("size 2000 characters") << int(ColSize) << QString(2000, QLatin1Char('1')) << false << "";
    }
    void acceptCell()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        // The marker shows that a refused text leaves the output untouched, so a caller can keep
        // the last accepted value.
        QString out = QStringLiteral("unchanged");
        QCOMPARE(AcceptCell(column, typed, &out), accepted);
        QCOMPARE(out, accepted ? stored : QStringLiteral("unchanged"));
    }

    void headerSpinButtons_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("up on X") << int(ColX) << true << false << "1,0" << "1,1";
        // Lengths step by 0,1 and sizes by 1. The floor at 0 holds for the current row, while
        // marked rows may go negative in a length column; a size stops at 0 either way.
        QTest::newRow("down on current row stops at 0") << int(ColX) << false << false << "0,0" << "0,0";
        QTest::newRow("down on marked row goes below 0") << int(ColX) << false << true << "0,0" << "-0,1";
        QTest::newRow("down on current row from 0,05") << int(ColY) << false << false << "0,05" << "0,0";
        QTest::newRow("size up") << int(ColSize) << true << true << "10" << "11";
        QTest::newRow("size down stops at 0") << int(ColSize) << false << true << "0" << "0";
        QTest::newRow("size down on current row stops at 0") << int(ColSize) << false << false << "0" << "0";
        // An empty cell is not taken for 0, which would have turned it into 0,1.
        QTest::newRow("unreadable skipped") << int(ColHeight) << true << false << "" << "";
    }
    void headerSpinButtons()
    {
        QFETCH(int, column);
        QFETCH(bool, up);
        QFETCH(bool, marked);
        QFETCH(QString, before);
        QFETCH(QString, after);
        TLayoutRows rows{row(QStringLiteral("a"), "5,0", "5,0"), row(QStringLiteral("b"), "5,0", "5,0"),
                         row(QStringLiteral("c"), "5,0", "5,0")};
        // Row 1 is stepped in both modes and row 2 only when marked. The remaining row, 0 or 2,
        // has to keep its starting value.
        rows[1][column] = before;
        if (marked)
            rows[2][column] = before;
        const QVector<bool> marks{false, marked, marked};
        // The current row is row 0 when rows are marked: the marks win over it.
        StepColumn(rows, marks, marked ? 0 : 1, column, up);
        QCOMPARE(rows[1][column], after);
        if (marked) {
            QCOMPARE(rows[2][column], after);
            QCOMPARE(rows[0][column], column == ColSize ? QStringLiteral("10") : QStringLiteral("5,0"));
        } else {
            QCOMPARE(rows[2][column], column == ColSize ? QStringLiteral("10") : QStringLiteral("5,0"));
        }
    }

    void lineSpacingWorkedExample()
    {
        // Names 1 and 2 at 0.0 and 5.0, all 5.0 high, 1..54 left, 55..100 right, 277 mm printable.
        TLayoutRows rows = backSide(100, 54, 0, 5);
        QString error;
        // The pitch comes from names 1 and 2: 5 - 0 + 0.1 = 5.1. Name 54 lands at 53 * 5.1 = 270.3
        // and ends at 275.3, inside the 277 mm; name 55 opens the right column and goes back to
        // 0,0.
        QVERIFY(ChangeLineSpacing(rows, 277, 0.1, &error));
        // Joins Y and X so that one comparison also proves X did not move. Rows are captured by
        // reference, so later calls see the second spacing change; a name that is not found gives
        // an empty string and fails the comparison.
        auto y = [&](const QString &prefix, int n) {
            for (const TLayoutRow &r : rows)
                if (r[ColText] == QStringLiteral("[Дисциплина_%1_%2]").arg(prefix).arg(n))
                    return r[ColY] + QLatin1Char('@') + r[ColX];
            return QString();
        };
        QCOMPARE(y(QStringLiteral("назв"), 1), QStringLiteral("0,0@10,0"));
        QCOMPARE(y(QStringLiteral("назв"), 2), QStringLiteral("5,1@10,0"));
        QCOMPARE(y(QStringLiteral("назв"), 54), FormatMm(53 * 5.1) + QStringLiteral("@10,0"));
        QCOMPARE(y(QStringLiteral("назв"), 55), QStringLiteral("0,0@110,0"));
        QCOMPARE(y(QStringLiteral("назв"), 56), QStringLiteral("5,1@110,0"));
        QCOMPARE(y(QStringLiteral("оценка"), 56), QStringLiteral("5,1@170,0"));
        QCOMPARE(y(QStringLiteral("оценка"), 2), QStringLiteral("5,1@70,0"));
        QCOMPARE(rows.last()[ColY], QStringLiteral("2,0"));   // other rows untouched

        // "Уменьшить" from there: 5.1 - 0.1 = 5.0 pitch.
        QVERIFY(ChangeLineSpacing(rows, 277, -0.1, &error));
        QCOMPARE(y(QStringLiteral("назв"), 3), QStringLiteral("10,0@10,0"));
    }

    void lineSpacingOnlyNameOne()
    {
        TLayoutRows rows{row(QStringLiteral("[Дисциплина_назв_1]"), "10,0", "12,0")};
        QString error;
        // There is no name 2, so its Y counts as 0. The negative step does no harm because name 1
        // lies zero steps from the start.
        QVERIFY(ChangeLineSpacing(rows, 277, 0.1, &error));
        // step = 0 - 12 + 0.1 = -11.9; name 1 stays where the list starts.
        QCOMPARE(rows[0][ColY], QStringLiteral("12,0"));
    }

    void lineSpacingKeepsWhereTheListStarts()
    {
        // The shipped back side starts its list 37 mm down: it stays there, pitch 5,3 + 0,1.
        TLayoutRows rows = backSide(4, 2, 37, 42.3);
        QString error;
        QVERIFY(ChangeLineSpacing(rows, 277, 0.1, &error));
        QStringList ys;
        for (const TLayoutRow &r : std::as_const(rows))
            ys << r[ColY];
        // Names 3 and 4 return to 37,0 because their X puts them in the right column, although the
        // left one has plenty of height to spare. The closing 2,0 is the signature row.
        QCOMPARE(ys.join(QLatin1Char(' ')), QStringLiteral("37,0 37,0 42,4 42,4 37,0 37,0 42,4 42,4 2,0"));
    }

    void lineSpacingBadNumber()
    {
        TLayoutRows rows = backSide(4, 2, 0, 5);
        rows << row(QStringLiteral("[Дисциплина_назв_x]"), "10,0", "1,0");
        const TLayoutRows before = rows;
        QString error;
        // A failed call must leave the rows as they were, so one bad inscription cannot leave the
        // list half moved. Here the number in the name is unreadable, and the error quotes that
        // inscription; below it is the Y of name 2.
        QVERIFY(!ChangeLineSpacing(rows, 277, 0.1, &error));
        QVERIFY2(error.contains(QStringLiteral("[Дисциплина_назв_x]")), qPrintable(error));
        QCOMPARE(show(rows), show(before));

        rows = backSide(4, 2, 0, 5);
        rows[2][ColY] = QStringLiteral("abc");
        const TLayoutRows before2 = rows;
        QVERIFY(!ChangeLineSpacing(rows, 277, 0.1, &error));
        QCOMPARE(show(rows), show(before2));
    }

    void copiesSayWhy()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("a.fr3"));
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(templateWith(QString()));
        // Closing flushes the buffered bytes before CopyFile reads the file by its path.
        f.close();
        QString error;
        const QString target = dir.filePath(QStringLiteral("b.fr3"));
        QVERIFY(LayoutFiles::CopyFile(source, target, &error));
        QVERIFY(LayoutFiles::IsTemplate(target, &error));

        // The same error string serves all the calls, so each refusal has to set its own reason: a
        // missing source, a missing target folder, and a target that is itself a folder.
        QVERIFY(!LayoutFiles::CopyFile(dir.filePath(QStringLiteral("missing.fr3")), target, &error));
        QVERIFY2(error.contains(QStringLiteral("не найден")), qPrintable(error));
        QVERIFY(!LayoutFiles::CopyFile(source, dir.filePath(QStringLiteral("no/such/folder/b.fr3")), &error));
        QVERIFY2(error.contains(QStringLiteral("не существует")), qPrintable(error));
        QVERIFY(!LayoutFiles::CopyFile(source, dir.path(), &error));
        QVERIFY2(error.contains(QStringLiteral("папка")), qPrintable(error));

        QFile junk(dir.filePath(QStringLiteral("junk.fr3")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a template at all");
        junk.close();
        QVERIFY(!LayoutFiles::IsTemplate(junk.fileName(), &error));
        QVERIFY2(error.contains(QStringLiteral("не является макетом")), qPrintable(error));
    }
};

// No widgets are created, so a core application is enough. The moc include below is needed because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLayoutModel)
#include "tst_layoutmodel.moc"
