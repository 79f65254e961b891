/*
 * Checks how the options of the parameters dialog travel between TSettings, which holds text by
 * key, and TParameterOptions, which holds switches and numbers. Tests store texts, read them into
 * the options and compare, or write the options out and check keys, values and order. Switches are
 * read independently of each other, while measures are read in key order and stop at the first bad
 * one. The printer shift and the settings file written on first start are covered through the same
 * keys and number format.
 */
#include "common/SharedTypes.h"
#include "parameters/ShippedOptions.h"
#include "printing/ParameterOptions.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

// The option keys of the parameters dialog against the application settings.
class TestParameterOptions : public QObject
{
    Q_OBJECT

    static QStringList names(const TSettings &s)
    {
        // Lists the keys by index, so the result shows the order of writing as well as which keys
        // were written.
        QStringList out;
        for (int i = 0; i < s.Count(); ++i)
            out << s.Name(i);
        return out;
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void switchesReadExactlyOne_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("on");
        // Only the exact text 1 means on; neither a leading zero, a trailing blank nor the word
        // True is accepted.
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("absent") << "" << false;
        QTest::newRow("True") << "True" << false;
        QTest::newRow("01") << "01" << false;
        QTest::newRow("1 with blank") << "1 " << false;
    }
    void switchesReadExactlyOne()
    {
        QFETCH(QString, stored);
        QFETCH(bool, on);
        TSettings s;
        for (const QString &key : TParameterOptions::SwitchKeys())
            s.SetValue(key, stored);
        TParameterOptions o;
        // Each switch starts opposite to the expected state, so a switch that ReadSwitches left
        // alone would fail the test, whether on or off is expected.
        for (const QString &key : TParameterOptions::SwitchKeys())
            o.SetSwitch(key, !on);
        o.ReadSwitches(s);
        for (const QString &key : TParameterOptions::SwitchKeys())
            QCOMPARE(o.Switch(key), on);
    }

    // Reading stops at the first measure that is absent or unreadable; it and the later ones
    // keep what they showed.
    void measuresStopAtFirstBad_data()
    {
        QTest::addColumn<QString>("bad");      // the text stored for DiscZLT; "<absent>" for none
        QTest::addColumn<int>("read");
        QTest::newRow("absent") << "<absent>" << 2;
        QTest::newRow("abc") << "abc" << 2;
        // Well formed but beyond the range of a double, so it counts as unreadable, not as
        // infinity.
        QTest::newRow("overflow") << "1e309" << 2;
        QTest::newRow("exponent") << "1e5" << 2;
        QTest::newRow("two separators") << "12,3,4" << 2;
        QTest::newRow("minus zero reads") << "-0" << 12;
        QTest::newRow("comma") << "2,5" << 12;
        QTest::newRow("point") << "2.5" << 12;
        QTest::newRow("negative") << "-7,3" << 12;
    }
    void measuresStopAtFirstBad()
    {
        QFETCH(QString, bad);
        QFETCH(int, read);
        TSettings s;
        const QStringList keys = TParameterOptions::MeasureKeys();
        // Measure i is stored as 10 + i, which makes a value that ends up at the wrong index
        // visible. Index 2 is then replaced by the text under test.
        for (int i = 0; i < keys.size(); ++i)
            s.SetValue(keys.at(i), QString::number(10 + i));
        if (bad == QLatin1String("<absent>"))
            s.SetValue(keys.at(2), QString());
        else
            s.SetValue(keys.at(2), bad);
        TParameterOptions o;
        // The -1 marks a measure that was not read. After a stop at index 2 it must still be found
        // from index 3 on, even though good values such as 13 are stored there.
        for (int i = 0; i < keys.size(); ++i)
            o.SetMeasure(i, -1);
        QCOMPARE(o.ReadMeasures(s), read);
        QCOMPARE(o.Measure(0), 10.0);
        QCOMPARE(o.Measure(1), 11.0);
        for (int i = 3; i < keys.size(); ++i)
            QCOMPARE(o.Measure(i), read == 12 ? 10.0 + i : -1.0);
        if (read == 12) {
            double v = 0;
            QVERIFY(TParameterOptions::ParseMeasure(bad, &v));
            QCOMPARE(o.Measure(2), v);
            // Equality cannot tell -0 from 0, so the sign bit is checked too: a measure may be
            // negative, but a zero must not carry a minus.
            QVERIFY(!std::signbit(o.Measure(2)) || v != 0);   // "-0" is shown as 0
        }
    }

    void firstStartWritesTwentySixKeys()
    {
        // Nothing stored: every switch off, every measure 0; "ОК" writes them all.
        TSettings empty;
        TParameterOptions o;
        o.ReadSwitches(empty);
        QCOMPARE(o.ReadMeasures(empty), 0);
        TSettings out;
        o.WriteAll(out);
        // 14 switches and 12 measures. Zeros are written out too, so the next start finds each
        // measure present and reading does not stop early.
        QCOMPARE(out.Count(), 26);
        for (const QString &key : TParameterOptions::SwitchKeys())
            QCOMPARE(out.Value(key), QStringLiteral("0"));
        for (const QString &key : TParameterOptions::MeasureKeys())
            QCOMPARE(out.Value(key), QStringLiteral("0"));
    }

    void writeOrder()
    {
        TParameterOptions o;
        TSettings out;
        o.WriteAll(out);
        // The switches come first in a fixed order, followed by the measures in the order in which
        // they are read.
        const QStringList expected = QStringList{"AutoLoadStudent", "AutoDisc", "AutoKurs", "AutoPract", "AutoGos", "AutoPrim",
                                                 "KursOborot", "GosOborot", "PractOborot", "DiscZLeft", "DopsvZ", "DiscZRight",
                                                 "DiscLineZ", "DopsvLineZ"}
            + TParameterOptions::MeasureKeys();
        QCOMPARE(names(out), expected);

        TSettings z;
        o.WriteZ(z);
        // WriteZ leaves out DiscLineZ and DopsvLineZ although their names end in Z; it writes
        // three switches and the twelve measures, 15 keys in all.
        QCOMPARE(names(z), QStringList({"DiscZLeft", "DopsvZ", "DiscZRight"}) + TParameterOptions::MeasureKeys());
    }

    void decimalText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 100.0 << "100";
        QTest::newRow("half") << 2.5 << "2,5";
        QTest::newRow("tenth") << 0.1 << "0,1";
        QTest::newRow("negative") << -12.3 << "-12,3";
        QTest::newRow("thousands without grouping") << 1234.5 << "1234,5";
        QTest::newRow("zero") << 0.0 << "0";
        // A double can hold a negative zero, and its minus must not reach the text.
        QTest::newRow("minus zero") << -0.0 << "0";
    }
    void decimalText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(TParameterOptions::FormatMeasure(value), text);
        // Starts at 1 so that a parse which succeeds without storing anything would be noticed for
        // the zero rows.
        double back = 1;
        QVERIFY(TParameterOptions::ParseMeasure(text, &back));
        QCOMPARE(back, value == 0 ? 0.0 : value);
    }

    void zDefaults()
    {
        TParameterOptions o;
        // One line switch is turned on and the other left off, so the test shows that the defaults
        // neither clear nor set them.
        o.SetSwitch(QStringLiteral("DiscLineZ"), true);
        o.RestoreZDefaults();
        for (const QString &key : TParameterOptions::ZSwitchKeys())
            QVERIFY(o.Switch(key));
        QVERIFY(o.Switch(QStringLiteral("DiscLineZ")));
        QVERIFY(!o.Switch(QStringLiteral("DopsvLineZ")));
        // In MeasureKeys order; index 4 is the one that differs, 130 instead of 100.
        const double expected[] = {100, 100, 0, 0, 130, 100, 0, 0, 100, 100, 0, 0};
        for (int i = 0; i < TParameterOptions::MeasureCount; ++i)
            QCOMPARE(o.Measure(i), expected[i]);
    }

    void printShift()
    {
        TSettings s;
        QCOMPARE(PrintShift::Read(s), QPointF(0, 0));
        PrintShift::Write(s, QPointF(2.5, -1.2));
        QCOMPARE(s.Value(QStringLiteral("PrintShiftX")), QStringLiteral("2,5"));
        QCOMPARE(s.Value(QStringLiteral("PrintShiftY")), QStringLiteral("-1,2"));
        QCOMPARE(PrintShift::Read(s), QPointF(2.5, -1.2));
        // The two axes are read separately: an unreadable X counts as 0 and does not stop Y,
        // unlike the measures. A decimal point is accepted on reading, although writing uses a
        // comma.
        s.SetValue(QStringLiteral("PrintShiftX"), QStringLiteral("abc"));
        s.SetValue(QStringLiteral("PrintShiftY"), QStringLiteral("0.7"));
        QCOMPARE(PrintShift::Read(s), QPointF(0, 0.7));
    }

    void shippedSettingsFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lumo.ini"));
        QString error;
        QVERIFY(ShippedOptions::WriteIfMissing(path, &error));
        TSettings s;
        s.LoadFromIni(path, QStringLiteral("main"));
        TParameterOptions o;
        o.ReadSwitches(s);
        // Reading the full count shows that the shipped file has no gap among the measures, since
        // one would end the reading there.
        QCOMPARE(o.ReadMeasures(s), TParameterOptions::MeasureCount);
        TParameterOptions expected;
        expected.RestoreZDefaults();
        // The shipped file holds the Z defaults plus these three switches; the remaining ones are
        // expected to be off.
        for (const char *key : {"AutoLoadStudent", "AutoDisc", "AutoPrim"})
            expected.SetSwitch(QLatin1String(key), true);
        for (const QString &key : TParameterOptions::SwitchKeys())
            QCOMPARE(o.Switch(key), expected.Switch(key));
        for (int i = 0; i < TParameterOptions::MeasureCount; ++i)
            QCOMPARE(o.Measure(i), expected.Measure(i));

        // The user's own file is never written over.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[main]\nAutoDisc=0\n");
        f.close();
        // False with an empty error means that the file was already there, which is not a failure.
        // A caller has to look at the error text to tell the two apart.
        QVERIFY(!ShippedOptions::WriteIfMissing(path, &error));
        QVERIFY(error.isEmpty());
        s.LoadFromIni(path, QStringLiteral("main"));
        // The same TSettings held the full set of keys before, so a count of 1 shows that loading
        // replaces the old content and does not merge into it.
        QCOMPARE(s.Count(), 1);
        QCOMPARE(s.Value(QStringLiteral("AutoDisc")), QStringLiteral("0"));
    }
};

// Only values and files are involved here, so no GUI application is started.
QTEST_GUILESS_MAIN(TestParameterOptions)
#include "tst_parameteroptions.moc"
