/*
 * Feeds the report engine damaged, cyclic and oversized templates and checks that each one ends in
 * a definite message, beside similar shapes that must still print. Small helpers build the XML as
 * text: band goes into page, page into report, and generators nest or chain them to any depth.
 * Most tests load the template first and prepare it second, since some limits act on loading
 * (size, nesting, inheritance) and others on preparing (cycles, work, text, pages, script steps).
 * Limits are tested from both sides where that is cheap, so changing one means changing its
 * numbers here.
 */
#include "report/engine/FrDataSet.h"
#include "report/engine/FrReport.h"
#include "report/expression/FrScript.h"
#include "report/model/FrGzip.h"
#include "report/model/FrPropData.h"
#include "report/render/FrTextLayout.h"

#include <QTemporaryDir>
#include <QtTest>
#include <climits>
#include <new>

using namespace fr;

namespace {

// Besides pages, the first argument may carry other children of the root, such as the Variables
// element. The second becomes attributes of the root, which is where a script goes.
QByteArray report(const QString &pages, const QString &rootAttrs = QString())
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport %1>%2</TfrxReport>")
        .arg(rootAttrs, pages).toUtf8();
}

QString page(const QString &name, const QString &bands)
{
    return QStringLiteral("<TfrxReportPage Name=\"%1\" PaperWidth=\"210\" PaperHeight=\"297\">%2</TfrxReportPage>")
        .arg(name, bands);
}

// A band 20 units high with one memo.
QString band(const QString &cls, const QString &name, const QString &attrs, const QString &text = QStringLiteral("x"),
             const QString &inside = QString())
{
    // All five strings go into one arg() call, which replaces the markers in a single pass. With
    // chained calls a text such as %2000000000d would itself be taken for a marker. The memo is
    // named after its band with an m added, so band T holds Tm, the name some messages are checked
    // for.
    return QStringLiteral("<%1 Name=\"%2\" Top=\"0\" Width=\"700\" Height=\"20\" %3>"
                          "<TfrxMemoView Name=\"%2m\" Width=\"100\" Height=\"20\" Text=\"%4\"/>%5</%1>")
        .arg(cls, name, attrs, text, inside);
}

QString subreport(const QString &name, const QString &page)
{
    return QStringLiteral("<TfrxSubreport Name=\"%1\" Top=\"0\" Width=\"100\" Height=\"20\" Page=\"%2\"/>").arg(name, page);
}

// Rows numbered from 1, without holding them.
class CountingDataSet : public FrDataSet
{
public:
    // Only the position is kept, so a million rows cost no memory and a limit that is hit must be
    // the engine's own.
    explicit CountingDataSet(int rows, bool failing = false) : m_rows(rows), m_failing(failing) {}
    void first() override { m_at = 0; }
    void next() override { ++m_at; }
    // Stops at the first row, so the position cannot go negative.
    void prior() override { if (m_at > 0) --m_at; }
    bool eof() const override { return m_at >= m_rows; }
    // Any field name gives the row number, counted from 1 while m_at counts from 0.
    QVariant value(const QString &) const override
    {
        // Stands in for a real shortage of memory, which could not be brought about reliably.
        if (m_failing)
            throw std::bad_alloc();
        return m_at + 1;
    }
    QStringList fields() const override { return {QStringLiteral("N")}; }

private:
    int m_rows;
    bool m_failing;
    int m_at = 0;
};

QString joined(const QStringList &list) { return list.join(QLatin1Char('\n')); }

// The root's attribute that carries a script.
QString scriptAttr(const QString &script)
{
    // Escaping comes before the line breaks are put in, or the ampersands of the breaks would be
    // escaped as well. The breaks are written as character references because XML turns a raw line
    // break in an attribute into a space.
    QString text = script.toHtmlEscaped();
    text.replace(QLatin1Char('\n'), QStringLiteral("&#13;&#10;"));
    return QStringLiteral("ScriptText.Text=\"%1\"").arg(text);
}

// Data bands nested `levels` deep, each of `rows` rows and no height.
QString nestedDataBands(int levels, int rows)
{
    // One class per nesting level, outermost first; levels must not exceed the six names here.
    static const char *const classes[] = {"TfrxMasterData", "TfrxDetailData", "TfrxSubdetailData",
                                          "TfrxDataBand4", "TfrxDataBand5", "TfrxDataBand6"};
    QString bands;
    // With no height the rows never fill a page, so the page limit cannot end the run. The
    // innermost band is reached rows to the power of levels times.
    for (int i = 0; i < levels; ++i)
        bands += QStringLiteral("<%1 Name=\"D%2\" Top=\"%3\" Width=\"700\" Height=\"0\" RowCount=\"%4\"/>")
                     .arg(QLatin1String(classes[i])).arg(i).arg(i * 10).arg(rows);
    return bands;
}

// `levels` pages, each of whose one band shows the next page `width` times.
QString subreportFanOut(int levels, int width)
{
    QString pages;
    for (int level = 0; level < levels; ++level) {
        QString subs;
        // The last page gets no subreports, which ends the fan. The last page is shown width to
        // the power of levels - 1 times: 3 wide and 4 deep gives 27.
        for (int k = 0; level + 1 < levels && k < width; ++k)
            subs += subreport(QStringLiteral("S%1_%2").arg(level).arg(k), QStringLiteral("P%1").arg(level + 1));
        pages += page(QStringLiteral("P%1").arg(level), band("TfrxMasterData", QStringLiteral("M%1").arg(level), "RowCount=\"1\"", "x", subs));
    }
    return pages;
}

// Report variables V0 … Vn, each the sum of the one before twice.
QString doublingVariables(int n)
{
    // Vn is worth 2 to the power n, and working it out without remembering results reads V0 just
    // as many times.
    QString items = QStringLiteral("<item Name=\"V0\" Value=\"1\"/>");
    for (int i = 1; i <= n; ++i)
        items += QStringLiteral("<item Name=\"V%1\" Value=\"V%2 + V%2\"/>").arg(i).arg(i - 1);
    return QStringLiteral("<Variables>%1</Variables>").arg(items);
}

// A title whose child bands make one chain of `n`.
QString childChain(int n)
{
    QString bands = band("TfrxReportTitle", "T", "Child=\"C0\"");
    // Each child names the next and the last one names none, so the chain is long but no cycle.
    for (int i = 0; i < n; ++i)
        bands += band("TfrxChild", QStringLiteral("C%1").arg(i), i + 1 < n ? QStringLiteral("Child=\"C%1\"").arg(i + 1) : QString());
    return bands;
}

} // namespace

// Report templates are outside input: damaged or hostile files end in a message, within
// bounded memory and time, never in a crash.
class TestFrBounds : public QObject
{
    Q_OBJECT

private slots:
    void gzipBomb()
    {
        QByteArray xml("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport>");
        // 80 MB of spaces is over the 64 MB limit once unpacked, yet packs to less than 1 MB, so
        // the packed size tells nothing about the danger.
        xml.append(QByteArray(80 * 1024 * 1024, ' '));
        xml.append("<TfrxReportPage Name=\"Page1\"/></TfrxReport>");
        const QByteArray packed = gzip(xml);
        // Frees the 80 MB before the unpacking starts.
        xml.clear();
        QVERIFY(packed.size() < 1024 * 1024);
        bool ok = true;
        // Past the limit nothing is returned, not even the part unpacked so far; the flag is what
        // tells this from an empty file.
        QVERIFY(gunzip(packed, &ok).isEmpty());
        QVERIFY(!ok);
        FrReport report;
        QVERIFY(!report.loadFromData(packed));
        QVERIFY2(report.errorString().contains(QStringLiteral("64 МБ")), qPrintable(report.errorString()));
    }

    void deepNesting_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("loads");
        // 256 is the last depth that loads and 257 the first that does not.
        QTest::newRow("256 levels") << 256 << true;
        QTest::newRow("257 levels") << 257 << false;
        QTest::newRow("50000 levels") << 50000 << false;
    }
    void deepNesting()
    {
        QFETCH(int, depth);
        QFETCH(bool, loads);
        QByteArray xml("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport>\n<TfrxReportPage Name=\"Page1\">");
        // Starts at 2 because the root and the page are the first two levels: a depth of 256 takes
        // 254 memos.
        for (int i = 2; i < depth; ++i)
            xml.append("<TfrxMemoView>");
        for (int i = 2; i < depth; ++i)
            xml.append("</TfrxMemoView>");
        xml.append("</TfrxReportPage></TfrxReport>");
        FrReport report;
        QCOMPARE(report.loadFromData(xml), loads);
        if (!loads) {
            QVERIFY2(report.errorString().contains(QStringLiteral("глубже 256")), qPrintable(report.errorString()));
            QVERIFY2(report.errorString().contains(QStringLiteral("строка 3,")), qPrintable(report.errorString()));
        }
    }

    void damagedPropData_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // One entry "X" whose value is the bytes after the name.
        const QByteArray name("\x01X", 2);
        QTest::newRow("lists nested 100000 deep") << name + QByteArray(100000, '\x01');
        // Each of these rows states a length and then gives only the three bytes abc. Reserving
        // memory by the stated length would ask for gigabytes before the shortage of data was
        // noticed.
        QTest::newRow("binary of INT_MAX bytes") << name + QByteArray("\x0A\xFF\xFF\xFF\x7F", 5) + "abc";
        QTest::newRow("string of INT_MAX bytes") << name + QByteArray("\x0C\xFF\xFF\xFF\x7F", 5) + "abc";
        QTest::newRow("wide string of INT_MAX characters") << name + QByteArray("\x12\xFF\xFF\xFF\x7F", 5) + "abc";
        QTest::newRow("wide string of a negative length") << name + QByteArray("\x12\x00\x00\x00\x80", 5) + "abc";
        QByteArray items;
        for (int i = 0; i < 60000; ++i)
            items.append("\x0E\x01\x01" "a", 4); // a collection whose item's property is a collection
        QTest::newRow("collections nested 60000 deep") << name + items;
    }
    void damagedPropData()
    {
        QFETCH(QByteArray, bytes);
        FrPropData pd;
        // parse() takes hex digits, as the property is stored in a template, not raw bytes.
        QVERIFY(!pd.parse(bytes.toHex()));
    }

    void nestedPropDataThatRealFilesUse()
    {
        // Three levels of lists, as designers write them, still read.
        const QByteArray bytes = QByteArray("\x01X\x01\x01\x01\x02\x05\x00\x00\x00", 10) + QByteArray(1, '\0');
        FrPropData pd;
        QVERIFY(pd.parse(bytes.toHex()));
        // The nested lists belong to the value of the one entry and do not add entries of their
        // own.
        QCOMPARE(pd.entries().size(), 1);
    }

    void cycles_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("message");
        const QString cycle = QStringLiteral("Дочерние полосы образуют цикл");
        const QString itself = QStringLiteral("содержит сам себя");
        QTest::newRow("child band names itself")
            << report(page("Page1", band("TfrxReportTitle", "T", "Child=\"C\"") + band("TfrxChild", "C", "Child=\"C\""))) << cycle;
        QTest::newRow("two child bands name each other")
            << report(page("Page1", band("TfrxReportTitle", "T", "Child=\"C1\"") + band("TfrxChild", "C1", "Child=\"C2\"")
                                      + band("TfrxChild", "C2", "Child=\"C1\""))) << cycle;
        // A band that is not printed can still pass control to its child, so the cycle check has
        // to cover this path as well.
        QTest::newRow("an invisible band prints its child that leads back")
            << report(page("Page1", band("TfrxReportTitle", "T", "Child=\"C1\"")
                                      + band("TfrxChild", "C1", "Visible=\"False\" PrintChildIfInvisible=\"True\" Child=\"C1\"")))
            << cycle;
        QTest::newRow("subreport on its own page")
            << report(page("Page1", band("TfrxMasterData", "M1", "RowCount=\"1\"", "x", subreport("S1", "Page2")))
                      + page("Page2", band("TfrxMasterData", "M2", "RowCount=\"1\"", "x", subreport("S2", "Page2")))) << itself;
        // The cycle is Page2, Page3, Page2 and leaves out Page1, where printing starts. Comparing
        // with the starting page alone would miss it.
        QTest::newRow("two subreports in a cycle")
            << report(page("Page1", band("TfrxMasterData", "M1", "RowCount=\"1\"", "x", subreport("S1", "Page2")))
                      + page("Page2", band("TfrxMasterData", "M2", "RowCount=\"1\"", "x", subreport("S2", "Page3")))
                      + page("Page3", band("TfrxMasterData", "M3", "RowCount=\"1\"", "x", subreport("S3", "Page2")))) << itself;
    }
    void cycles()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, message);
        FrReport r;
        // A cycle is no loading error; it is found when the bands are followed in prepare().
        QVERIFY2(r.loadFromData(xml), qPrintable(r.errorString()));
        QVERIFY(!r.prepare());
        // Exactly one error: the run stops at the first find and does not report the cycle on
        // every turn.
        QCOMPARE(r.errors().size(), 1);
        QVERIFY2(r.errors().constFirst().contains(message), qPrintable(r.errors().constFirst()));
    }

    void inheritance_data()
    {
        // Files of a folder, the first one loaded; the message its load gives, none when it loads.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("message");
        // A file without objects of its own that only names its parent, so whatever is found after
        // loading came from further up.
        const auto child = [](const QString &parent) {
            return QStringLiteral("<inherited ParentReport=\"%1\"><inherited Name=\"Page1\"/></inherited>").arg(parent);
        };
        const QString base = QString::fromUtf8(report(page("Page1", band("TfrxReportTitle", "T", QString()))));
        const QString circle = QStringLiteral("наследуют друг от друга по кругу");
        // The files are saved as A0.fr3, A1.fr3 and so on by their place in the list, and A0 is
        // the one loaded. A first entry that names A0.fr3 therefore names itself.
        QTest::newRow("its own parent") << QStringList{child("A0.fr3")} << circle;
        // The folder in the stored path does not exist here; the file is still recognised by its
        // name, backslashes included.
        QTest::newRow("its own parent by a Windows path") << QStringList{child("C:\\Blanks\\A0.fr3")} << circle;
        QTest::newRow("two parents of each other") << QStringList{child("A1.fr3"), child("A0.fr3")} << circle;
        QStringList chain;
        // A0 to A10 each name the next file, and the base added below becomes A11. Every file
        // exists and there is no circle, so only the length of the chain can be refused.
        for (int i = 0; i < 11; ++i)
            chain << child(QStringLiteral("A%1.fr3").arg(i + 1));
        QTest::newRow("eleven levels") << (QStringList(chain) << base) << QStringLiteral("длиннее 8");
        QTest::newRow("two levels load") << QStringList{child("A1.fr3"), child("A2.fr3"), base} << QString();
    }
    void inheritance()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, message);
        QTemporaryDir dir;
        for (int i = 0; i < files.size(); ++i) {
            QFile f(dir.filePath(QStringLiteral("A%1.fr3").arg(i)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(files.at(i).toUtf8());
        }
        FrReport r;
        const bool loaded = r.load(dir.filePath(QStringLiteral("A0.fr3")));
        QVERIFY2(loaded == message.isEmpty(), qPrintable(r.errorString()));
        // The title T is defined only in the base file, so finding it shows that the whole chain
        // was merged.
        if (loaded)
            QVERIFY(r.findObject(QStringLiteral("T")));
        else
            QVERIFY2(r.errorString().contains(message), qPrintable(r.errorString()));
    }

    void hugeFileIsNotRead()
    {
        // A sparse file of 4 GB: refused by its size before a byte is read.
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("Большой.fr3")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Setting the size writes no data, so where sparse files exist the 4 GB take up hardly any
        // disk space.
        if (!f.resize(qint64(4) << 30))
            QSKIP("this file system makes no sparse files");
        f.close();
        FrReport r;
        QVERIFY(!r.load(f.fileName()));
        // 4 shifted left by 30 is 4294967296 bytes, the 4096 MB in the message.
        QVERIFY2(r.errorString().contains(QStringLiteral("слишком большой для шаблона: 4096 МБ, допустимо не больше 64 МБ")),
                 qPrintable(r.errorString()));
    }

    // Minimal damaged templates of the shapes that ran for minutes or took all the memory, and
    // shapes of the same kind that real templates have, which still print.
    void damagedTemplates_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("message"); // in the errors or warnings; none: prints cleanly
        const QString work = QStringLiteral("Шаблон требует слишком много работы: больше 2000000 записей, полос и объектов");
        // 100000 rows times 100000 is 10 billion records, far over the 2000000 allowed, though
        // each band alone keeps to the limit for RowCount.
        QTest::newRow("data bands of no height nested over 100000 rows")
            << report(page("Page1", nestedDataBands(2, 100000))) << work;
        // 100 rows on each of six levels make 100 to the power 6, or a million million records,
        // from very modest numbers.
        QTest::newRow("data bands nested six deep over 100 rows")
            << report(page("Page1", nestedDataBands(6, 100))) << work;
        // The last page would be shown 5 to the power 12 times, about 244 million. No page leads
        // back to itself, so the cycle check does not help here.
        QTest::newRow("subreports fanning out 5 wide, 13 deep") << report(subreportFanOut(13, 5)) << work;
        QTest::newRow("subreports fanning out 3 wide, 4 deep print") << report(subreportFanOut(4, 3)) << QString();
        // V25 would read V0 2 to the power 25 times, about 33 million. The message is matched only
        // up to the letter V, since the number of the variable it names is not fixed here.
        QTest::newRow("variables doubling 25 times")
            << report(page("Page1", band("TfrxReportTitle", "T", QString(), "[V25]")) + doublingVariables(25))
            << QStringLiteral("Переменная «V");
        // 2 to the power 10 is 1024 readings, which is allowed.
        QTest::newRow("variables doubling 10 times print")
            << report(page("Page1", band("TfrxReportTitle", "T", QString(), "[V10]")) + doublingVariables(10)) << QString();
        QTest::newRow("a memo of 8 million characters")
            << report(page("Page1", band("TfrxReportTitle", "T", QString(), QString(8000000, QLatin1Char('x')))))
            << QStringLiteral("Текст объекта «Tm» длиннее 1000000 знаков");
        // Each text is under the limit of 1000000 for one object, but 40 times 600000 is 24000000,
        // over the 20000000 for the whole report.
        QTest::newRow("40 rows of a memo of 600000 characters")
            << report(page("Page1", band("TfrxMasterData", "M", "RowCount=\"40\"", QString(600000, QLatin1Char('x')))))
            << QStringLiteral("В отчёте больше 20000000 знаков текста");
        QString memos;
        // Left runs from 0 to 693 and Top from 0 to 195, so every memo lies inside the band of 700
        // by 200. There are 4000 places with 50 memos on each.
        for (int i = 0; i < 200000; ++i)
            memos += QStringLiteral("<TfrxMemoView Name=\"m%1\" Left=\"%2\" Top=\"%3\" Width=\"5\" Height=\"5\" Text=\"%1\"/>")
                         .arg(i).arg(i % 100 * 7).arg(i / 100 % 40 * 5);
        QTest::newRow("200000 objects in one band print")
            << report(page("Page1", QStringLiteral("<TfrxReportTitle Name=\"T\" Width=\"700\" Height=\"200\">%1</TfrxReportTitle>").arg(memos)))
            << QString();
        QTest::newRow("a chain of 2000 child bands prints") << report(page("Page1", childChain(2000))) << QString();
        // Only the memo has a width of 100, the band has 700, so the replacement touches the memo
        // alone. With no width not even one letter fits a line, and the line breaking still has to
        // move forward.
        QTest::newRow("a word of 300000 letters in a memo of no width prints")
            << report(page("Page1", band("TfrxReportTitle", "T", QString(), QString(300000, QLatin1Char('x')))
                                        .replace(QStringLiteral("Width=\"100\""), QStringLiteral("Width=\"0\" StretchMode=\"smActualHeight\""))))
            << QString();
        // Text= occurs once in this template, in the memo, which makes it the place to slip in
        // further memo attributes.
        QTest::newRow("a font name of a million characters prints")
            << report(page("Page1", band("TfrxReportTitle", "T", QString())
                                        .replace(QStringLiteral("Text="), QStringLiteral("ParentFont=\"False\" Font.Name=\"%1\" Text=")
                                                                                 .arg(QString(1000000, QLatin1Char('F'))))))
            << QString();
        // The ampersands are left unescaped, which strict XML forbids, and are to be kept as plain
        // characters. A million of them is exactly the limit for one text and not over it.
        QTest::newRow("a million lone ampersands in a value")
            << report(page("Page1", band("TfrxReportTitle", "T", QString(), QString(1000000, QLatin1Char('&')))))
            << QString();
        // The loop ends within the script's step limit, and the memo then prints the last variable
        // it set.
        QTest::newRow("a script setting 100000 variables")
            << report(page("Page1", band("TfrxReportTitle", "T", QString(), "[V99999]")),
                      scriptAttr(QStringLiteral("var i: Integer;\nbegin\n  for i := 0 to 99999 do\n    Set('V' + IntToStr(i), i);\nend.")))
            << QString();
        // The loop has no end of its own; the step limit is what stops it.
        QTest::newRow("a script growing a text letter by letter")
            << report(page("Page1", band("TfrxReportTitle", "T", QString())),
                      scriptAttr(QStringLiteral("var s: String;\nbegin\n  while True do\n    s := s + 'x';\nend.")))
            << QStringLiteral("превышен предел в 1000000 шагов");
        // 23 doublings give a text of 8388608 characters, still under the limit for one string.
        // Holding 60001 of them would take some 500 thousand million characters, so a bound on
        // single strings is not enough.
        QTest::newRow("a script keeping big texts in an array")
            << report(page("Page1", band("TfrxReportTitle", "T", QString())),
                      scriptAttr(QStringLiteral("var a: array[0..60000] of String; s: String; i: Integer;\nbegin\n"
                                                "  s := 'x';\n  for i := 1 to 23 do s := s + s;\n"
                                                "  for i := 0 to 60000 do a[i] := s + IntToStr(i);\nend.")))
            << QStringLiteral("превышен предел в 1000000 шагов");
        // 20 arrays of 65536 elements make 1310720, over the 1048576 allowed for a script, though
        // any one of them is well within it.
        QString arrays;
        for (int i = 0; i < 20; ++i)
            arrays += QStringLiteral("a%1: array[0..65535] of String;\n").arg(i);
        QTest::newRow("a script of twenty big arrays")
            << report(page("Page1", band("TfrxReportTitle", "T", QString())),
                      scriptAttr(QStringLiteral("var\n%1begin\nend.").arg(arrays)))
            << QStringLiteral("в массивах сценария больше 1048576 элементов");
        // Each call is short and within the limit of a single run, but the text lives on between
        // calls and grows by 40 characters a row. Only a budget shared by all the calls ends this.
        QTest::newRow("a handler building a text on each of 100000 rows")
            << report(page("Page1", band("TfrxMasterData", "M", "RowCount=\"100000\" OnBeforePrint=\"MOnBeforePrint\"")),
                      scriptAttr(QStringLiteral("var s: String;\n\nprocedure MOnBeforePrint(Sender: TfrxComponent);\n"
                                                "begin\n  s := s + '0123456789012345678901234567890123456789';\nend;\n\nbegin\nend.")))
            << QStringLiteral("шагов на весь отчёт");
    }
    void damagedTemplates()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, message);
        FrReport r;
        // All of these load; the limits tested here belong to the preparation.
        QVERIFY2(r.loadFromData(xml), qPrintable(r.errorString()));
        // Checked only in the clean cases: a stopped script may leave a report that is still
        // printed, with a warning in place of an error.
        const bool prepared = r.prepare();
        // Errors and warnings are joined because, depending on the limit, the message lands in one
        // list or the other.
        const QString said = joined(r.errors() + r.warnings());
        if (message.isEmpty()) {
            QVERIFY2(prepared && said.isEmpty(), qPrintable(said));
            QVERIFY(r.preparedPageCount() > 0);
        } else {
            QVERIFY2(said.contains(message), qPrintable(said));
        }
    }

    void appendedRunsShareABound()
    {
        // Each run is within its own bounds; the pages they fill together are bounded too.
        FrReport r;
        QVERIFY(r.loadFromData(report(page("Page1", band("TfrxReportTitle", "T", QString(), QString(900000, QLatin1Char('x')))))));
        // true clears the prepared pages first, false adds to them; only the adding brings the
        // shared bound into play.
        QVERIFY(r.prepare(true));
        int runs = 1;
        // The 200 keeps the test finite should the bound ever fail to act.
        while (runs < 200 && r.prepare(false))
            ++runs;
        // 111 runs of 900000 characters make 99900000; one more would make 100800000, over the
        // bound of 100000000.
        QCOMPARE(runs, 111);
        QCOMPARE(r.errors(), QStringList{QStringLiteral("Подготовленные страницы превысили 10000000 объектов или 100000000 знаков текста — подготовка остановлена")});
        // Pages cleared, the bound starts anew.
        QVERIFY(r.prepare(true));
    }

    void subreportsWithoutCycleStillPrint()
    {
        // Two subreports showing the same page side by side are no cycle.
        FrReport r;
        QVERIFY(r.loadFromData(report(
            page("Page1", band("TfrxMasterData", "M1", "RowCount=\"2\"", "x", subreport("S1", "Page2") + subreport("S2", "Page2")))
            + page("Page2", band("TfrxMasterData", "M2", "RowCount=\"1\"", "sub")))));
        QVERIFY2(r.prepare(), qPrintable(joined(r.errors())));
        int subs = 0;
        for (const FrPreparedItem &item : r.preparedPages().constFirst().items)
            subs += item.text == QLatin1String("sub");
        // Two rows of M1, each with two subreports of one row, give 2 x 2 = 4 texts.
        QCOMPARE(subs, 4);
    }

    void pageLimits_data()
    {
        QTest::addColumn<QByteArray>("xml");
        // Rows of the data set DS; it is 0 for the templates that do not use it.
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("message");
        QTest::newRow("RowCount of INT_MAX")
            << report(page("Page1", band("TfrxMasterData", "M", "RowCount=\"2147483647\""))) << 0
            << QStringLiteral("У полосы «M» слишком много строк (RowCount = 2147483647, не больше 100000)");
        // A data set does not tell its length in advance, so this one can only be stopped while
        // printing, at page 100000, with nine tenths of the rows still to come.
        QTest::newRow("a million records, each on a new page")
            << report(page("Page1", band("TfrxMasterData", "M", "DataSetName=\"DS\" StartNewPage=\"True\"", "[DS.&quot;N&quot;]")))
            << 1000000 << QStringLiteral("В отчёте больше 100000 страниц: подготовка остановлена");
        // The attribute is slipped in behind the tag name, as page() has no parameter for it.
        QTest::newRow("page Columns of INT_MAX")
            << report(page("Page1", band("TfrxMasterData", "M", "RowCount=\"1\""))).replace("<TfrxReportPage ", "<TfrxReportPage Columns=\"2147483647\" ")
            << 0 << QStringLiteral("На странице «Page1» слишком много колонок (Columns = 2147483647, не больше 1000)");
    }
    void pageLimits()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, rows);
        QFETCH(QString, message);
        FrReport r;
        CountingDataSet ds(rows);
        r.registerDataSet(QStringLiteral("DS"), &ds);
        QVERIFY(r.loadFromData(xml));
        QVERIFY(!r.prepare());
        // The whole list is compared, so a second message would fail the test as much as a wrong
        // one.
        QCOMPARE(r.errors(), QStringList{message});
        QVERIFY(r.preparedPageCount() <= 100000);
    }

    void outOfMemoryIsReported()
    {
        FrReport r;
        // Fails at the first value it is asked for.
        CountingDataSet ds(3, true);
        r.registerDataSet(QStringLiteral("DS"), &ds);
        QVERIFY(r.loadFromData(report(page("Page1", band("TfrxMasterData", "M", "DataSetName=\"DS\"", "[DS.&quot;N&quot;]")))));
        // The bad_alloc thrown inside the data set must not leave prepare(); it becomes a failed
        // run with a message.
        QVERIFY(!r.prepare());
        QCOMPARE(r.errors(), QStringList{QStringLiteral("Не хватило памяти для подготовки отчёта")});
    }

    void formatWidths_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("value");
        const QString tooWide = QStringLiteral("больше 1000");
        QTest::newRow("width") << "Format('%2000000000d', [1])" << tooWide << QString();
        // This width does not even fit an int, so reading its digits must not wrap round to some
        // small number that would pass.
        QTest::newRow("width past int") << "Format('%99999999999d', [1])" << tooWide << QString();
        // An asterisk takes the width from the argument list, so the limit has to be applied to
        // that value too, not just to digits in the format.
        QTest::newRow("width from an argument") << "Format('%*d', [2000000000, 1])" << tooWide << QString();
        QTest::newRow("precision") << "Format('%.2000000000f', [1.5])" << tooWide << QString();
        // Here the asterisk gives the index of the argument, and a negative one has to be refused
        // like one past the end.
        QTest::newRow("negative index from an argument") << "Format('%*:d', [-5])" << QStringLiteral("не хватает значений") << QString();
        // 1000 is the largest width allowed; the length is asked for in place of a thousand
        // spaces.
        QTest::newRow("width 1000 still formats") << "Length(Format('%1000d', [1]))" << QString() << "1000";
        // Written as a subtraction because 9223372036854775808 without its minus does not fit a
        // 64-bit integer.
        QTest::newRow("%d of the smallest integer") << "Format('%d', [-9223372036854775807 - 1])" << QString()
                                                    << "-9223372036854775808";
    }
    void formatWidths()
    {
        QFETCH(QString, expression);
        QFETCH(QString, error);
        QFETCH(QString, value);
        FrScript script;
        QVariant out;
        QString message;
        // Success is expected exactly in the rows that name no error.
        QCOMPARE(script.evaluate(expression, out, &message), error.isEmpty());
        if (error.isEmpty())
            QCOMPARE(out.toString(), value);
        else
            QVERIFY2(message.contains(error), qPrintable(message));
    }

    void displayFormatWidth_data()
    {
        QTest::addColumn<QString>("bandClass");
        QTest::addColumn<QString>("memoAttrs");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<bool>("warned");
        const QString tooWide = QStringLiteral("DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%2000000000d\"");
        QTest::newRow("expression") << "TfrxReportTitle" << tooWide << "[5]" << QStringList{"5"} << true;
        QTest::newRow("precision") << "TfrxReportTitle"
                                   << "DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%.2000000000f\""
                                   << "[5]" << QStringList{"5"} << true;
        // Here the format stands inside the text of the memo, a second way in that needs the same
        // limit.
        QTest::newRow("inline suffix") << "TfrxReportTitle" << QString() << "[5 #n%2000000000d]" << QStringList{"5"} << true;
        // Three rows, one warning.
        QTest::newRow("data field") << "TfrxMasterData" << tooWide + " DataSetName=\"DS\" DataField=\"N\"" << QString()
                                    << QStringList{"1", "2", "3"} << true;
        // 999 spaces and the digit make exactly 1000 characters, the widest result allowed.
        QTest::newRow("width 1000 still formats") << "TfrxReportTitle"
                                                  << "DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%1000d\""
                                                  << "[5]" << QStringList{QString(999, QLatin1Char(' ')) + "5"} << false;
    }
    void displayFormatWidth()
    {
        // A display format too wide prints the value as it is, with one warning naming the memo.
        QFETCH(QString, bandClass);
        QFETCH(QString, memoAttrs);
        QFETCH(QString, text);
        QFETCH(QStringList, printed);
        QFETCH(bool, warned);
        FrReport r;
        CountingDataSet ds(3);
        r.registerDataSet(QStringLiteral("DS"), &ds);
        // The memo attributes are put in before Text=, which only the memo has. The band is named
        // B, so the warning has to name Bm.
        QVERIFY(r.loadFromData(report(page("Page1", band(bandClass, "B", "DataSetName=\"DS\"", text)
                                                         .replace(QStringLiteral("Text="), memoAttrs + " Text=")))));
        QVERIFY(r.prepare());
        QStringList texts;
        for (const FrPreparedItem &item : r.preparedPages().constFirst().items)
            texts << item.text;
        QCOMPARE(texts, printed);
        if (!warned) {
            QCOMPARE(r.warnings(), QStringList());
            return;
        }
        // One warning in total, even where three rows run into the same bad format.
        QCOMPARE(r.warnings().size(), 1);
        const QString warning = r.warnings().constFirst();
        QVERIFY2(warning.contains(QStringLiteral("«Bm»")) && warning.contains(QStringLiteral("больше 1000"))
                     && warning.contains(QStringLiteral("без формата")),
                 qPrintable(warning));
    }

    void integerEdges_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("value");
        // The smallest 64-bit integer. Its positive counterpart does not exist among integers,
        // which makes the operations below overflow.
        const QString smallest = QStringLiteral("(-9223372036854775807 - 1)");
        // The true result, 2 to the power 63, is one past the largest integer, so it is given as a
        // floating-point number.
        QTest::newRow("div -1") << smallest + " div -1" << QVariant(9223372036854775808.0);
        // The remainder is 0 and stays an integer. In C++ this very operation is undefined and can
        // stop the process, so it needs a case of its own.
        QTest::newRow("mod -1") << smallest + " mod -1" << QVariant(qlonglong(0));
        QTest::newRow("abs") << "Abs(" + smallest + ")" << QVariant(9223372036854775808.0);
        QTest::newRow("unary minus") << "-" + smallest << QVariant(9223372036854775808.0);
        QTest::newRow("largest plus one") << "9223372036854775807 + 1" << QVariant(9223372036854775808.0);
    }
    void integerEdges()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, value);
        FrScript script;
        QVariant out;
        QString error;
        QVERIFY2(script.evaluate(expression, out, &error), qPrintable(error));
        // The type is checked as well, because an integer and a floating-point number of equal
        // value compare as equal in QVariant.
        QCOMPARE(out.typeId(), value.typeId());
        QCOMPARE(out, value);
    }

    void incPastTheLargest_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("Inc") << "i := 9223372036854775807; Inc(i);";
        // The sum would be 9223372036854776000, and the largest integer ends in 5807.
        QTest::newRow("Inc by") << "i := 9223372036854775000; Inc(i, 1000);";
        // One step down would still fit, to the smallest integer; the second does not.
        QTest::newRow("Dec") << "i := -9223372036854775807; Dec(i, 2);";
    }
    void incPastTheLargest()
    {
        QFETCH(QString, statement);
        FrScript script;
        QVERIFY(script.load(QStringLiteral("var i: Integer;\nbegin\n  %1\nend.").arg(statement)));
        // Unlike the sums in integerEdges, which turn into floating-point numbers, Inc and Dec
        // stop the script with a warning.
        QVERIFY(!script.runMain());
        QCOMPARE(script.warnings().size(), 1);
        QVERIFY2(script.warnings().constFirst().contains(QStringLiteral("выходит за пределы целых чисел")),
                 qPrintable(script.warnings().constFirst()));
    }

    void fontHeightEdges_data()
    {
        QTest::addColumn<QString>("height");
        QTest::addColumn<int>("pixels");
        // The sign has to be dropped to get a height, and this value has no positive int. The
        // result is held at 10000 pixels.
        QTest::newRow("smallest int") << "-2147483648" << 10000;
        QTest::newRow("past int") << "1e30" << 10000;
        QTest::newRow("usual") << "-16" << 16;
    }
    void fontHeightEdges()
    {
        QFETCH(QString, height);
        QFETCH(int, pixels);
        FrComponent memo(QStringLiteral("TfrxMemoView"));
        // Without this the memo would take its font from its parent and the height set here would
        // not count.
        memo.setAttr(QStringLiteral("ParentFont"), QStringLiteral("False"));
        memo.setAttr(QStringLiteral("Font.Height"), height);
        QCOMPARE(memo.font().height, pixels);
    }

    void scriptStringLength()
    {
        FrScript script;
        // The 24th doubling reaches 16777216 characters, exactly the limit; the 25th is refused,
        // long before the step limit could end the loop.
        QVERIFY(script.load(QStringLiteral("var s: String;\nbegin\n  s := 'x';\n  while True do\n    s := s + s;\nend.")));
        QVERIFY(!script.runMain());
        QCOMPARE(script.warnings().size(), 1);
        QVERIFY2(script.warnings().constFirst().contains(QStringLiteral("строка длиннее 16777216 знаков")),
                 qPrintable(script.warnings().constFirst()));
        // Eight letters, each replaced by 4194304 characters, would make 33554432. The replacement
        // alone is within the limit, so the size of the result has to be checked.
        QVERIFY(script.load(QStringLiteral("var s: String;\nbegin\n  s := StringReplace('xxxxxxxx', 'x', '%1', 1);\nend.")
                                .arg(QString(4 * 1024 * 1024, QLatin1Char('y')))));
        QVERIFY(!script.runMain());
        // The last warning is read, so one kept from the first script would do no harm.
        QVERIFY2(script.warnings().constLast().contains(QStringLiteral("строка длиннее")), qPrintable(script.warnings().constLast()));
    }

    void scriptStepsCountPerReport()
    {
        // A handler of some 1000 steps on each of 100000 records: the run's budget stops the
        // script once, and the report still prints.
        const QString script = QStringLiteral(
            "procedure MOnBeforePrint(Sender: TfrxComponent);\nvar i: Integer;\nbegin\n"
            "  for i := 1 to 1000 do ;\nend;\n\nbegin\nend.");
        FrReport r;
        // 100000 calls of some 1000 steps come to about 100 million, ten times the budget of the
        // report, so the script is cut off after roughly a tenth of the rows.
        QVERIFY(r.loadFromData(report(page("Page1", band("TfrxMasterData", "M", "RowCount=\"100000\" OnBeforePrint=\"MOnBeforePrint\"")),
                                      QStringLiteral("ScriptText.Text=\"%1\"").arg(QString(script).replace(QLatin1Char('\n'), QStringLiteral("&#13;&#10;"))))));
        QVERIFY2(r.prepare(), qPrintable(joined(r.errors())));
        // A single warning: the handler is not tried again, or reported again, for each of the
        // remaining rows.
        QCOMPARE(r.warnings().size(), 1);
        QVERIFY2(r.warnings().constFirst().contains(QStringLiteral("10000000 шагов на весь отчёт")), qPrintable(r.warnings().constFirst()));
        QVERIFY(r.preparedPageCount() > 1);
    }

    void longUnbreakableText()
    {
        // Broken into some 2700 lines of 30 characters; each line measures only what it holds.
        FrViewStyle style;
        // There is no space in it, so the layout has to break inside the word.
        const QString text(80000, QLatin1Char('x'));
        const double height = FrTextLayout::objectHeight(text, style, 200);
        const double oneLine = FrTextLayout::objectHeight(QStringLiteral("x"), style, 200);
        // 300 is far below the expected number of lines, which leaves room for fonts of other
        // widths on other machines.
        QVERIFY2(height > oneLine * 300, qPrintable(QString::number(height)));
        FrTextLayout layout(text, style, 200);
        // Joined without a separator, the lines give back the text: no letter is lost or doubled
        // at a break.
        QCOMPARE(layout.lines().join(QString()), text);
    }

    void manyAttributes()
    {
        // One element with 200000 attributes reads in linear time; a repeated name keeps the last value.
        QByteArray memo("<TfrxMemoView Name=\"M\" Width=\"100\" Height=\"20\" Text=\"first\"");
        for (int i = 0; i < 200000; ++i)
            memo += " A" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + '"';
        // A second Text on the same element, after all the others.
        memo += " Text=\"last\"/>";
        FrReport r;
        QVERIFY(r.loadFromData(report(page("Page1", "<TfrxReportTitle Name=\"T\" Width=\"700\" Height=\"20\">"
                                                     + QString::fromLatin1(memo) + "</TfrxReportTitle>"))));
        FrComponent *m = r.findObject(QStringLiteral("M"));
        QVERIFY(m);
        // The 200000 numbered attributes and Name, Width, Height and Text; the repeated Text
        // counts once.
        QCOMPARE(m->attributes().size(), 200004);
        QCOMPARE(m->attr(QStringLiteral("A199999")), QStringLiteral("199999"));
        QCOMPARE(m->attr(QStringLiteral("Text")), QStringLiteral("last"));
    }
};

// Starts a GUI application, which the text layout needs for its fonts.
QTEST_MAIN(TestFrBounds)
#include "tst_frbounds.moc"
