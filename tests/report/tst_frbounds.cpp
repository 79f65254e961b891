#include "report/engine/FrDataSet.h"
#include "report/engine/FrReport.h"
#include "report/expression/FrScript.h"
#include "report/model/FrGzip.h"
#include "report/model/FrPropData.h"
#include "report/render/FrTextLayout.h"

#include <QtTest>
#include <climits>
#include <new>

using namespace fr;

namespace {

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
    explicit CountingDataSet(int rows, bool failing = false) : m_rows(rows), m_failing(failing) {}
    void first() override { m_at = 0; }
    void next() override { ++m_at; }
    void prior() override { if (m_at > 0) --m_at; }
    bool eof() const override { return m_at >= m_rows; }
    QVariant value(const QString &) const override
    {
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
        xml.append(QByteArray(80 * 1024 * 1024, ' '));
        xml.append("<TfrxReportPage Name=\"Page1\"/></TfrxReport>");
        const QByteArray packed = gzip(xml);
        xml.clear();
        QVERIFY(packed.size() < 1024 * 1024);
        bool ok = true;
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
        QTest::newRow("256 levels") << 256 << true;
        QTest::newRow("257 levels") << 257 << false;
        QTest::newRow("50000 levels") << 50000 << false;
    }
    void deepNesting()
    {
        QFETCH(int, depth);
        QFETCH(bool, loads);
        QByteArray xml("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport>\n<TfrxReportPage Name=\"Page1\">");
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
        QVERIFY(!pd.parse(bytes.toHex()));
    }

    void nestedPropDataThatRealFilesUse()
    {
        // Three levels of lists, as designers write them, still read.
        const QByteArray bytes = QByteArray("\x01X\x01\x01\x01\x02\x05\x00\x00\x00", 10) + QByteArray(1, '\0');
        FrPropData pd;
        QVERIFY(pd.parse(bytes.toHex()));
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
        QTest::newRow("an invisible band prints its child that leads back")
            << report(page("Page1", band("TfrxReportTitle", "T", "Child=\"C1\"")
                                      + band("TfrxChild", "C1", "Visible=\"False\" PrintChildIfInvisible=\"True\" Child=\"C1\"")))
            << cycle;
        QTest::newRow("subreport on its own page")
            << report(page("Page1", band("TfrxMasterData", "M1", "RowCount=\"1\"", "x", subreport("S1", "Page2")))
                      + page("Page2", band("TfrxMasterData", "M2", "RowCount=\"1\"", "x", subreport("S2", "Page2")))) << itself;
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
        QVERIFY2(r.loadFromData(xml), qPrintable(r.errorString()));
        QVERIFY(!r.prepare());
        QCOMPARE(r.errors().size(), 1);
        QVERIFY2(r.errors().constFirst().contains(message), qPrintable(r.errors().constFirst()));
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
        QCOMPARE(subs, 4);
    }

    void pageLimits_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("message");
        QTest::newRow("RowCount of INT_MAX")
            << report(page("Page1", band("TfrxMasterData", "M", "RowCount=\"2147483647\""))) << 0
            << QStringLiteral("У полосы «M» слишком много строк (RowCount = 2147483647, не больше 100000)");
        QTest::newRow("a million records, each on a new page")
            << report(page("Page1", band("TfrxMasterData", "M", "DataSetName=\"DS\" StartNewPage=\"True\"", "[DS.&quot;N&quot;]")))
            << 1000000 << QStringLiteral("В отчёте больше 100000 страниц: подготовка остановлена");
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
        QCOMPARE(r.errors(), QStringList{message});
        QVERIFY(r.preparedPageCount() <= 100000);
    }

    void outOfMemoryIsReported()
    {
        FrReport r;
        CountingDataSet ds(3, true);
        r.registerDataSet(QStringLiteral("DS"), &ds);
        QVERIFY(r.loadFromData(report(page("Page1", band("TfrxMasterData", "M", "DataSetName=\"DS\"", "[DS.&quot;N&quot;]")))));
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
        QTest::newRow("width past int") << "Format('%99999999999d', [1])" << tooWide << QString();
        QTest::newRow("width from an argument") << "Format('%*d', [2000000000, 1])" << tooWide << QString();
        QTest::newRow("precision") << "Format('%.2000000000f', [1.5])" << tooWide << QString();
        QTest::newRow("negative index from an argument") << "Format('%*:d', [-5])" << QStringLiteral("не хватает значений") << QString();
        QTest::newRow("width 1000 still formats") << "Length(Format('%1000d', [1]))" << QString() << "1000";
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
        QTest::newRow("inline suffix") << "TfrxReportTitle" << QString() << "[5 #n%2000000000d]" << QStringList{"5"} << true;
        // Three rows, one warning.
        QTest::newRow("data field") << "TfrxMasterData" << tooWide + " DataSetName=\"DS\" DataField=\"N\"" << QString()
                                    << QStringList{"1", "2", "3"} << true;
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
        const QString smallest = QStringLiteral("(-9223372036854775807 - 1)");
        QTest::newRow("div -1") << smallest + " div -1" << QVariant(9223372036854775808.0);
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
        QCOMPARE(out.typeId(), value.typeId());
        QCOMPARE(out, value);
    }

    void incPastTheLargest_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("Inc") << "i := 9223372036854775807; Inc(i);";
        QTest::newRow("Inc by") << "i := 9223372036854775000; Inc(i, 1000);";
        QTest::newRow("Dec") << "i := -9223372036854775807; Dec(i, 2);";
    }
    void incPastTheLargest()
    {
        QFETCH(QString, statement);
        FrScript script;
        QVERIFY(script.load(QStringLiteral("var i: Integer;\nbegin\n  %1\nend.").arg(statement)));
        QVERIFY(!script.runMain());
        QCOMPARE(script.warnings().size(), 1);
        QVERIFY2(script.warnings().constFirst().contains(QStringLiteral("выходит за пределы целых чисел")),
                 qPrintable(script.warnings().constFirst()));
    }

    void fontHeightEdges_data()
    {
        QTest::addColumn<QString>("height");
        QTest::addColumn<int>("pixels");
        QTest::newRow("smallest int") << "-2147483648" << 10000;
        QTest::newRow("past int") << "1e30" << 10000;
        QTest::newRow("usual") << "-16" << 16;
    }
    void fontHeightEdges()
    {
        QFETCH(QString, height);
        QFETCH(int, pixels);
        FrComponent memo(QStringLiteral("TfrxMemoView"));
        memo.setAttr(QStringLiteral("ParentFont"), QStringLiteral("False"));
        memo.setAttr(QStringLiteral("Font.Height"), height);
        QCOMPARE(memo.font().height, pixels);
    }

    void scriptStringLength()
    {
        FrScript script;
        QVERIFY(script.load(QStringLiteral("var s: String;\nbegin\n  s := 'x';\n  while True do\n    s := s + s;\nend.")));
        QVERIFY(!script.runMain());
        QCOMPARE(script.warnings().size(), 1);
        QVERIFY2(script.warnings().constFirst().contains(QStringLiteral("строка длиннее 16777216 знаков")),
                 qPrintable(script.warnings().constFirst()));
        QVERIFY(script.load(QStringLiteral("var s: String;\nbegin\n  s := StringReplace('xxxxxxxx', 'x', '%1', 1);\nend.")
                                .arg(QString(4 * 1024 * 1024, QLatin1Char('y')))));
        QVERIFY(!script.runMain());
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
        QVERIFY(r.loadFromData(report(page("Page1", band("TfrxMasterData", "M", "RowCount=\"100000\" OnBeforePrint=\"MOnBeforePrint\"")),
                                      QStringLiteral("ScriptText.Text=\"%1\"").arg(QString(script).replace(QLatin1Char('\n'), QStringLiteral("&#13;&#10;"))))));
        QVERIFY2(r.prepare(), qPrintable(joined(r.errors())));
        QCOMPARE(r.warnings().size(), 1);
        QVERIFY2(r.warnings().constFirst().contains(QStringLiteral("10000000 шагов на весь отчёт")), qPrintable(r.warnings().constFirst()));
        QVERIFY(r.preparedPageCount() > 1);
    }

    void longUnbreakableText()
    {
        // Broken into some 2700 lines of 30 characters; each line measures only what it holds.
        FrViewStyle style;
        const QString text(80000, QLatin1Char('x'));
        const double height = FrTextLayout::objectHeight(text, style, 200);
        const double oneLine = FrTextLayout::objectHeight(QStringLiteral("x"), style, 200);
        QVERIFY2(height > oneLine * 300, qPrintable(QString::number(height)));
        FrTextLayout layout(text, style, 200);
        QCOMPARE(layout.lines().join(QString()), text);
    }

    void manyAttributes()
    {
        // One element with 200000 attributes reads in linear time; a repeated name keeps the last value.
        QByteArray memo("<TfrxMemoView Name=\"M\" Width=\"100\" Height=\"20\" Text=\"first\"");
        for (int i = 0; i < 200000; ++i)
            memo += " A" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + '"';
        memo += " Text=\"last\"/>";
        FrReport r;
        QVERIFY(r.loadFromData(report(page("Page1", "<TfrxReportTitle Name=\"T\" Width=\"700\" Height=\"20\">"
                                                     + QString::fromLatin1(memo) + "</TfrxReportTitle>"))));
        FrComponent *m = r.findObject(QStringLiteral("M"));
        QVERIFY(m);
        QCOMPARE(m->attributes().size(), 200004);
        QCOMPARE(m->attr(QStringLiteral("A199999")), QStringLiteral("199999"));
        QCOMPARE(m->attr(QStringLiteral("Text")), QStringLiteral("last"));
    }
};

QTEST_MAIN(TestFrBounds)
#include "tst_frbounds.moc"
