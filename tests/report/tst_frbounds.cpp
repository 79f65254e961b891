#include "report/FrGzip.h"
#include "report/FrPropData.h"
#include "report/FrReport.h"

#include <QtTest>

using namespace fr;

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
};

QTEST_GUILESS_MAIN(TestFrBounds)
#include "tst_frbounds.moc"
