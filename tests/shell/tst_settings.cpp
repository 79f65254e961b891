/*
 * Checks a case-insensitive store of named text values: its escaping, how it loads from and saves
 * to one section of an ini file, and what happens with damaged or oversized files. It also checks
 * the start-up functions that turn such a store into window bounds, fit them on the screens and
 * pick the journal path, plus the list of built-in marks. The file tests write raw bytes to a
 * temporary folder, load them into a TSettings, change and save it, then read the result back
 * through a fresh store or as bytes. Each test builds its own folder and stores, so none depends
 * on another having run.
 */
#include "common/MarksVocabulary.h"
#include "common/SharedTypes.h"
#include "shell/Startup.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test runs the private slots as tests and calls a slot ending in _data first, to fill the rows
// for the slot it is named after. The two must agree on column names and types, since QFETCH looks
// a column up by its name.
class TestSettings : public QObject
{
    Q_OBJECT

private:
    // Opens without text mode, so CR LF and stray bytes reach the disk exactly as the test gives
    // them. The QFile closes on return, which flushes the data before the next load.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Gives a null string when the file cannot be opened, so a contains() check on the result
    // fails.
    static QString readCp1251(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        QStringDecoder d("windows-1251");
        return d(f.readAll());
    }

private slots:
    // An escape is a hash and exactly three decimal digits of the character code: line feed is
    // #010, the hash itself #035. The fixed width keeps a following digit apart: in the crlf row
    // "#0102" is a line feed and then the text 2.
    void escaping_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "Иванов Иван" << "Иванов Иван";
        QTest::newRow("line break and hash") << "a\nb#c" << "a#010b#035c";
        QTest::newRow("crlf") << "1\r\n2" << "1#013#0102";
        QTest::newRow("tab") << QStringLiteral("\t") << "#009";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("only hashes") << "##" << "#035#035";
    }
    // Each row is checked both ways, so escaping must lose nothing.
    void escaping()
    {
        QFETCH(QString, value);
        QFETCH(QString, escaped);
        QCOMPARE(EscapeIniValue(value), escaped);
        QCOMPARE(UnescapeIniValue(escaped), value);
    }

    // A hash without three digits after it is plain text and must not swallow what follows: in
    // "#abc#035" the first hash stays and the last four characters still become a hash.
    void unescapeHandBroken_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("value");
        QTest::newRow("hash at end") << "abc#" << "abc#";
        QTest::newRow("two digits") << "#12" << "#12";
        QTest::newRow("letters") << "#abc#035" << "#abc#";
        QTest::newRow("digits after hash later") << "x#1y2" << "x#1y2";
    }
    void unescapeHandBroken()
    {
        QFETCH(QString, raw);
        QFETCH(QString, value);
        QCOMPARE(UnescapeIniValue(raw), value);
    }

    // Names match in any letter case, so the second SetValue replaces the value and the count
    // stays 1. Setting an empty value removes the entry, while AddRaw can store an empty one.
    // Value() returns an empty string both for a missing name and for an empty entry; only HasName
    // tells them apart.
    void storeBasics()
    {
        TSettings s;
        s.SetValue("Key", "1");
        QCOMPARE(s.Value("KEY"), QString("1"));
        QVERIFY(s.HasName("key"));
        s.SetValue("kEy", "2");
        QCOMPARE(s.Count(), 1);
        QCOMPARE(s.Value("key"), QString("2"));
        s.SetValue("KEY", "");
        QVERIFY(!s.HasName("key"));
        s.AddRaw("empty", "");
        QVERIFY(s.HasName("EMPTY"));
        QCOMPARE(s.Value("empty"), QString());
    }

    // The store saved here never loaded the file, so it knows nothing of "foreign" or of the
    // section [other]. Saving has to merge into the existing text: "a" takes over the line of "A",
    // "New" is added, and the rest survives.
    void iniRoundTripKeepsForeignKeys()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath("lumo.ini");
        QStringEncoder enc("windows-1251");
        writeFile(ini, enc(QStringLiteral("[other]\r\nx=1\r\n[main]\r\nforeign=оставить\r\nA=old\r\n")));

        TSettings s;
        s.SetValue("a", "строка\nдва #");
        s.SetValue("New", "новое");
        QVERIFY(s.SaveToIni(ini, "main"));

        const QString text = readCp1251(ini);
        QVERIFY(text.contains("foreign=оставить"));
        QVERIFY(text.contains("[other]\r\nx=1"));
        // These look at the raw file text: an unescaped line break would split the value into two
        // lines.
        QVERIFY(text.contains("#010"));
        QVERIFY(text.contains("#035"));

        TSettings back;
        back.LoadFromIni(ini, "main");
        QCOMPARE(back.Value("a"), QString("строка\nдва #"));
        QCOMPARE(back.Value("new"), QString("новое"));
        QCOMPARE(back.Value("foreign"), QString("оставить"));
        TSettings other;
        other.LoadFromIni(ini, "other");
        QCOMPARE(other.Value("x"), QString("1"));
    }

    // A damaged file of 200 000 keys, half of them emptied again further down: read and
    // written back whole (looking every key up among all the others took hours).
    void iniWithManyKeys()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath("lumo.ini");
        QByteArray bytes = "[main]\r\n";
        for (int i = 0; i < 200000; ++i)
            bytes += "k" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
        // An empty value in the file removes the key read earlier, whatever its case, so "K2="
        // drops "k2".
        for (int i = 0; i < 200000; i += 2)
            bytes += "K" + QByteArray::number(i) + "=\r\n";
        bytes += "k0=again\r\n";
        writeFile(ini, bytes);

        TSettings s;
        s.LoadFromIni(ini, "main");
        // The 100 000 odd keys stay, and k0, emptied in the second loop, comes back through the
        // last line: 100 001. With k0 taken out of its first place, k1 leads the list.
        QCOMPARE(s.Count(), 100001);
        QCOMPARE(s.Name(0), QString("k1"));
        QCOMPARE(s.Value("K199999"), QString("199999"));
        QVERIFY(!s.HasName("k2"));
        // Emptied and set again: it moves to the end, as SetValue does.
        QCOMPARE(s.Name(s.Count() - 1), QString("k0"));
        QCOMPARE(s.Value("k0"), QString("again"));
        // Removing and setting again puts the entry last and under its new spelling, K3.
        s.SetValue("k3", "");
        s.SetValue("K3", "три");
        QCOMPARE(s.Name(s.Count() - 1), QString("K3"));
        s.SetValue("k5", "пять");
        QVERIFY(s.SaveToIni(ini, "main"));

        TSettings back;
        back.LoadFromIni(ini, "main");
        // k3 was removed and added once, k5 only changed its value, so the count is the same as
        // after the first load. A key written back twice or an emptied one returning would show
        // here.
        QCOMPARE(back.Count(), 100001);
        QCOMPARE(back.Value("k3"), QString("три"));
        QCOMPARE(back.Value("k5"), QString("пять"));
        QCOMPARE(back.Value("k199999"), QString("199999"));
    }

    // Loading replaces the contents of the store: "stale" is gone even though the file does not
    // exist. A file without the wanted section gives an empty store as well, and neither case is
    // reported as an error.
    void iniMissingFileOrSection()
    {
        QTemporaryDir dir;
        TSettings s;
        s.SetValue("stale", "1");
        s.LoadFromIni(dir.filePath("none.ini"), "main");
        QCOMPARE(s.Count(), 0);
        writeFile(dir.filePath("a.ini"), "[other]\nk=v\n");
        s.LoadFromIni(dir.filePath("a.ini"), "main");
        QCOMPARE(s.Count(), 0);
        // Saving creates the file.
        s.SetValue("k", "v");
        QVERIFY(s.SaveToIni(dir.filePath("new.ini"), "main"));
        TSettings back;
        back.LoadFromIni(dir.filePath("new.ini"), "main");
        QCOMPARE(back.Value("k"), QString("v"));
    }

    // What the file holds comes back as it was read: escapes of characters the code page
    // lacks, and a file too large to be read whole is not cut by a save.
    void iniRewriteKeepsWhatWasRead()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath("lumo.ini");
        QStringEncoder encoder("windows-1251");
        // The numbers are decimal character codes: 500 and 200 stand for letters that Windows-1251
        // cannot hold, so they can live in the file only as escapes. Ж is stored as its single
        // byte.
        writeFile(ini, QByteArray("[main]\r\nk=#500x#200") + QByteArray(encoder(QStringLiteral("Ж#035"))) + "\r\n");
        TSettings s;
        s.LoadFromIni(ini, "main");
        QCOMPARE(s.Value("k"), QString(QChar(500)) + "x" + QChar(200) + QStringLiteral("Ж#"));
        // The change is to another key, so the line of k must come through the rewrite with the
        // same bytes.
        s.SetValue("other", "1");
        QString why;
        QVERIFY(s.SaveToIni(ini, "main", &why));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(f.readAll().contains(QByteArray("k=#500x#200") + QByteArray(encoder(QStringLiteral("Ж#035")))), "escapes");

        // One line of 5 MB stands between two sections. Writing back only the part that was read
        // would lose [tail], so the save must refuse, give its reason in why and leave the size on
        // disk as it was.
        QByteArray huge("[main]\nMainFormLeft=10\n");
        huge.append(QByteArray(5 * 1024 * 1024, 'x'));
        huge.append("\n[tail]\nkept=1\n");
        writeFile(ini, huge);
        s.LoadFromIni(ini, "main");
        QVERIFY(!s.SaveToIni(ini, "main", &why));
        QVERIFY2(why.contains("больше 4 МБ"), qPrintable(why));
        QCOMPARE(QFileInfo(ini).size(), qint64(huge.size()));
    }

    void iniBadFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expectTemplatepath");
        QByteArray binary;
        // 7919 is odd, so the remainders run through all 256 byte values before repeating, 16
        // times in 4096 bytes. The data thus holds NUL and line breaks, and is the same on every
        // run.
        for (int i = 0; i < 4096; ++i)
            binary.append(char((i * 7919) % 256));
        QTest::newRow("binary") << binary << QString();
        // The section header comes after the noise and still has to be found.
        QTest::newRow("binary then section")
            << binary + QByteArray("\n[main]\nMainFormLeft=10\n") << QString();
        // The key stands ahead of the 8 MB line, so it must be readable although the file is over
        // the size that can be saved.
        QByteArray huge("[main]\nMainFormLeft=10\n");
        huge.append(QByteArray(8 * 1024 * 1024, 'x'));
        QTest::newRow("huge") << huge << QString();
        QTest::newRow("broken escape") << QByteArray("[main]\nMainFormLeft=1#2\nMainFormTop=#\n") << QString();
    }
    void iniBadFiles()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString ini = dir.filePath("lumo.ini");
        writeFile(ini, bytes);
        TSettings s;
        s.LoadFromIni(ini, "main"); // must not crash or hang
        // Broken escapes come back as the literal text, the same rule as in unescapeHandBroken.
        if (QByteArray(QTest::currentDataTag()) == "broken escape") {
            QCOMPARE(s.Value("MainFormLeft"), QString("1#2"));
            QCOMPARE(s.Value("MainFormTop"), QString("#"));
        }
        if (QByteArray(QTest::currentDataTag()) == "huge" || QByteArray(QTest::currentDataTag()) == "binary then section")
            QCOMPARE(s.Value("MainFormLeft"), QString("10"));
        // Start-up goes on: the bounds fall back where values are bad.
        const QRect r = Startup::RestoreBounds(s, QRect(229, 351, 891, 450));
        // No row holds a MainFormWidth, so the width has to come from the default rectangle, 891.
        // In the "broken escape" row "1#2" is not a number either.
        QVERIFY(r.width() > 0);
    }

    // Lines the store cannot read go back byte for byte, and the file as it was is kept once
    // in lumo.ini.bak before the first rewrite.
    void iniUnreadableLinesKept_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("backedUp");
        // The letter g ends the \x98 escape because it is not a hexadecimal digit; a letter from a
        // to f there would be taken into the number.
        QTest::newRow("binary bytes inside the section")
            << QByteArray("[main]\r\nMainFormLeft=10\r\n\x01\x02\xff\x98garbage\r\nZStrike=1\r\n") << true;
        // QByteArrayLiteral takes its length from the array. The constructor from a plain
        // character pointer would stop at the first NUL, after "Note=a".
        QTest::newRow("NUL bytes in a value") << QByteArrayLiteral("[main]\r\nNote=a\0b\r\nMainFormLeft=10\r\n[other]\r\nx\0=1\r\n")
                                             << true;
        // 0x98 is the one byte to which Windows-1251 assigns no character, so decoding and
        // encoding again could not restore it.
        QTest::newRow("a byte Windows-1251 lacks") << QByteArray("[main]\r\nName=\x98\r\nMainFormLeft=10\r\n") << true;
        // These letters are UTF-8 bytes in the file, and each byte happens to be some Windows-1251
        // character, so nothing is unreadable and no copy is due. A capital И would add the byte
        // 0x98 and change the outcome.
        QTest::newRow("text without =, comments: readable") << QByteArray("[main]\r\nгде-то строка\r\n; заметка\r\nMainFormLeft=10\r\n")
                                                           << false;
    }
    void iniUnreadableLinesKept()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, backedUp);
        QTemporaryDir dir;
        const QString ini = dir.filePath("lumo.ini");
        writeFile(ini, bytes);
        TSettings s;
        s.LoadFromIni(ini, "main");
        s.SetValue("MainFormLeft", "20");
        QString notice;
        // Has to run before SaveToIni, since it copies the file as it stands on disk. Its result
        // tells whether a copy was made just now.
        QCOMPARE(TSettings::BackUpUnreadableIni(ini, &notice), backedUp);
        QVERIFY(s.SaveToIni(ini, "main"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray after = f.readAll();
        // Every line but the one rewritten is there as it was.
        QList<QByteArray> expected = bytes.split('\n');
        // Splitting at the line feed leaves the carriage return on each line, hence the \r in the
        // replacement. Comparing whole lists also catches lines that were added, dropped or moved.
        for (QByteArray &line : expected)
            if (line.startsWith("MainFormLeft="))
                line = "MainFormLeft=20\r";
        QCOMPARE(after.split('\n'), expected);
        QCOMPARE(QFile::exists(ini + ".bak"), backedUp);
        if (!backedUp)
            return;
        QVERIFY(notice.contains("lumo.ini.bak"));
        QFile bak(ini + ".bak");
        QVERIFY(bak.open(QIODevice::ReadOnly));
        QCOMPARE(bak.readAll(), bytes);
        // Told once: the next rewrite leaves the copy made before the first.
        s.SetValue("MainFormLeft", "30");
        // The file still holds its unreadable lines, but the copy exists already, so the call
        // returns false. A second copy would replace the untouched original with the rewritten
        // file.
        QVERIFY(!TSettings::BackUpUnreadableIni(ini, &notice));
        QVERIFY(s.SaveToIni(ini, "main"));
        bak.seek(0);
        QCOMPARE(bak.readAll(), bytes);
    }

    // The map gives, for a name in the source, the name to use in the target; names without a
    // mapping are dropped. The third argument set to true empties the target first, which is why
    // "stale" disappears at the end.
    void mergeMapped()
    {
        TSettings map;
        map.SetValue("FIOEdit", "TFIO");
        map.SetValue("BirthDayEdit", "Dbirth_date");
        TSettings source;
        source.SetValue("FIOEdit", "Иванов");
        source.SetValue("Unknown", "x");
        // SetValue with an empty text would store nothing, so AddRaw is needed to get an empty
        // source entry.
        source.AddRaw("BirthDayEdit", "");
        TSettings target;
        TSettings::MergeMapped(source, target, true, map);
        QCOMPARE(target.Value("TFIO"), QString("Иванов"));
        QVERIFY(!target.HasName("Unknown"));
        QVERIFY(target.HasName("Dbirth_date")); // empty source value adds the entry
        QCOMPARE(target.Value("Dbirth_date"), QString());

        // An empty value never overwrites a filled one; a filled one does.
        TSettings filled;
        filled.SetValue("Dbirth_date", "01.01.2000");
        filled.SetValue("TFIO", "Петров");
        TSettings::MergeMapped(source, filled, false, map);
        QCOMPARE(filled.Value("Dbirth_date"), QString("01.01.2000"));
        QCOMPARE(filled.Value("TFIO"), QString("Иванов"));

        TSettings cleared;
        cleared.SetValue("stale", "1");
        TSettings::MergeMapped(source, cleared, true, map);
        QVERIFY(!cleared.HasName("stale"));
    }

    // The rows behave as if left, top, width and height were taken in that order up to the first
    // bad one, with the defaults from there on. A broken left gives the whole default rectangle; a
    // broken width also turns the good height 400 into 450; a missing height changes only itself.
    void bounds_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("all good") << "MainFormLeft=1;MainFormTop=2;MainFormWidth=300;MainFormHeight=400"
                                  << QRect(1, 2, 300, 400);
        QTest::newRow("left broken") << "MainFormLeft=abc;MainFormTop=2;MainFormWidth=300;MainFormHeight=400"
                                     << QRect(229, 351, 891, 450);
        QTest::newRow("width broken") << "MainFormLeft=1;MainFormTop=2;MainFormWidth=x;MainFormHeight=400"
                                      << QRect(1, 2, 891, 450);
        QTest::newRow("height missing") << "MainFormLeft=1;MainFormTop=2;MainFormWidth=300"
                                        << QRect(1, 2, 300, 450);
        QTest::newRow("none") << "" << QRect(229, 351, 891, 450);
        // Values are cut to 1 << 20, or 1048576, in either direction. Position plus size then
        // stays well within an int, which two INT_MAX values would overflow.
        QTest::newRow("INT_MAX everywhere") << "MainFormLeft=2147483647;MainFormTop=2147483647;"
                                               "MainFormWidth=2147483647;MainFormHeight=2147483647"
                                            << QRect(1 << 20, 1 << 20, 1 << 20, 1 << 20);
        QTest::newRow("INT_MIN position") << "MainFormLeft=-2147483648;MainFormTop=5;MainFormWidth=300;MainFormHeight=400"
                                          << QRect(-(1 << 20), 5, 300, 400);
        // A negative size becomes 0 and does not count as bad, so the defaults are not used.
        // FitOnScreens enlarges such a window.
        QTest::newRow("negative size") << "MainFormLeft=1;MainFormTop=2;MainFormWidth=-300;MainFormHeight=-1"
                                       << QRect(1, 2, 0, 0);
    }

    // The restored window always lies on a screen, at a usable size.
    void fitOnScreens_data()
    {
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("inside stays") << QRect(100, 100, 800, 600) << QRect(100, 100, 800, 600);
        // The window touches neither screen and goes to the first: the largest left edge that fits
        // is 1920 - 800 = 1120.
        QTest::newRow("far right comes back") << QRect(5000, 100, 800, 600) << QRect(1120, 100, 800, 600);
        QTest::newRow("negative comes back") << QRect(-3000, -3000, 800, 600) << QRect(0, 0, 800, 600);
        QTest::newRow("huge shrinks to the screen") << QRect(1 << 20, 1 << 20, 1 << 20, 1 << 20)
                                                    << QRect(0, 0, 1920, 1040);
        // The smallest size is 400 by 250; the position is already fine and stays.
        QTest::newRow("tiny grows") << QRect(10, 10, 0, 0) << QRect(10, 10, 400, 250);
        QTest::newRow("on the second screen") << QRect(2000, 100, 800, 600) << QRect(2000, 100, 800, 600);
        // The overlap is 120 x 140 = 16800 with the first screen and 680 x 124 = 84320 with the
        // second, so the second wins. Left moves to its edge at 1920, and top to 1024 - 600 = 424.
        QTest::newRow("mostly on the second") << QRect(1800, 900, 800, 600) << QRect(1920, 424, 800, 600);
    }
    void fitOnScreens()
    {
        QFETCH(QRect, bounds);
        QFETCH(QRect, expected);
        // The second screen lies to the right of the first and is narrower and 16 lower in height,
        // so a result shows which one was chosen.
        const QList<QRect> screens{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1024)};
        QCOMPARE(Startup::FitOnScreens(bounds, screens), expected);
    }
    void bounds()
    {
        QFETCH(QString, ini);
        QFETCH(QRect, expected);
        TSettings s;
        // Skipping empty parts makes the "none" row an empty store. The value is everything after
        // the first equals sign.
        for (const QString &kv : ini.split(';', Qt::SkipEmptyParts))
            s.SetValue(kv.section('=', 0, 0), kv.section('=', 1));
        QCOMPARE(Startup::RestoreBounds(s, QRect(229, 351, 891, 450)), expected);
    }

    // Only a bare file name is joined to the working folder. A slash or a backslash anywhere in it
    // leaves the argument as typed, and arguments after the first are ignored.
    void journalArgument_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare name") << QStringList{"журнал.db3"} << "/work/журнал.db3";
        QTest::newRow("relative with folder") << QStringList{"../a.db3"} << "../a.db3";
        QTest::newRow("windows relative") << QStringList{"..\\a.db3"} << "..\\a.db3";
        QTest::newRow("absolute") << QStringList{"/x/b.db3", "ignored"} << "/x/b.db3";
        QTest::newRow("none") << QStringList{} << QString();
    }
    void journalArgument()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        QCOMPARE(Startup::JournalPathFromArguments(args, "/work"), expected);
    }

    // Codes run from 2 to 29 without a gap, so the entry for a code is found at index code - 2:
    // code 17 at 15.
    void marksVocabulary()
    {
        const auto marks = BuiltInMarks();
        QCOMPARE(marks.size(), 28);
        QCOMPARE(marks.first().first, 2);
        QCOMPARE(marks.last().first, 29);
        for (int i = 0; i < marks.size(); ++i)
            QCOMPARE(marks.at(i).first, i + 2);
        QCOMPARE(marks.at(17 - 2).second, QString("Пользовательское 17"));
        QCOMPARE(marks.at(7 - 2).second, QString("не выполнял(а)"));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
