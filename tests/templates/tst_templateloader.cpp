/*
 * Checks how a student record is written to a template file and loaded back, from the current JSON
 * format and from the older ini format in Windows-1251. A typical test fills one TStudent, writes
 * a file, loads it into a second record that already holds other data and compares the two as
 * JSON. Loading an older file also leaves a .back copy beside it, while a failed load must leave
 * the target untouched. The tests share one temporary folder, which initTestCase makes the
 * application folder, and keep apart by using different file names.
 */
#include "common/AppPaths.h"
#include "common/LumoError.h"
#include "persistence/DataTypesUnit.h"
#include "templates/TemplateUnit.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Opens without text mode so that line ends and binary data are stored as given, and compares the
// written length to catch a short write.
void writeBytes(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An older-format file as the Windows program wrote it: Windows-1251, CR LF.
void writeLegacy(const QString &path, const QStringList &lines)
{
    QStringEncoder cp1251("windows-1251");
    // The [student] header marks the older format: the loader refuses an ini file that lacks it.
    writeBytes(path, cp1251.encode(QStringLiteral("[student]\r\n") + lines.join(QStringLiteral("\r\n"))
                                   + QStringLiteral("\r\n")));
}

// A template record with something in every list.
void fillTemplate(TStudent &t)
{
    t.SetFIO(QStringLiteral("Шаблонов Ш. Ш."));
    t.Setzakonchil_god(2026);
    t.Setklass(QStringLiteral("11А"));
    t.Setprikaz_num_text(QStringLiteral("№ 15-у"));
    t.Setdiplom_otl(true);
    // AppendNew creates the item inside the list and returns it under a base type. The cast is
    // unchecked, so it must name the type which that list makes: TDiscipline here, TNote for the
    // notes.
    auto *d = static_cast<TDiscipline *>(t.disciplines().AppendNew());
    d->Setname(QStringLiteral("Русский язык"));
    d->Setball(5);
    d = static_cast<TDiscipline *>(t.disciplines().AppendNew());
    d->Setname(QStringLiteral("Алгебра и начала математического анализа"));
    // Only last_year_ball is set here and only ball above, so the round trip covers both fields,
    // each beside an unset one.
    d->Setlast_year_ball(4);
    static_cast<TNote *>(t.notes().AppendNew())->Setnote(QStringLiteral("Индивидуальный проект «Мосты»"));
    t.markslist().AddMark(5, QStringLiteral("отлично"));
    t.markslist().AddMark(4, QStringLiteral("хорошо"));
}

// A target that already holds another template, to see that a failed load leaves it alone.
void fillTarget(TStudent &t)
{
    // The class, the single discipline and all 28 marks differ from those of fillTemplate, so
    // leftovers of the old contents show up in a comparison.
    t.Setklass(QStringLiteral("9Б"));
    static_cast<TDiscipline *>(t.disciplines().AppendNew())->Setname(QStringLiteral("Химия"));
    for (int code = 2; code <= 29; ++code)
        t.markslist().AddMark(code, QStringLiteral("оценка %1").arg(code));
}

} // namespace

class TestTemplateLoader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // Qt Test calls this slot by its name once, before the first test. The folder must be set this
    // early because relative template paths are resolved against it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        AppPaths::SetApplicationFolder(m_dir.path());
        QFile::copy(QStringLiteral(OSTREL_SOURCE_DIR "/data/sql.ini"), path(QStringLiteral("sql.ini")));
    }

    // Slashes and backslashes are removed, dots are kept, and the extension is added. The name is
    // refused when nothing but dots, or nothing at all, is left: "\../.." shrinks to four dots.
    // "../../etc/passwd" becomes a harmless-looking single name, "....etcpasswd", which stays
    // inside the folder.
    void fileNameRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file"); // empty: refused
        QTest::newRow("plain") << "11 класс" << "11 класс.dtmpl";
        QTest::newRow("backslash") << "Физ\\мат" << "Физмат.dtmpl";
        QTest::newRow("slash") << "Физ/мат" << "Физмат.dtmpl";
        QTest::newRow("climbing out") << "../../etc/passwd" << "....etcpasswd.dtmpl";
        QTest::newRow("inner dots") << "9.1 класс" << "9.1 класс.dtmpl";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("one dot") << "." << "";
        QTest::newRow("two dots") << ".." << "";
        QTest::newRow("dots and slashes") << "\\../.." << "";
        QTest::newRow("only slashes") << "//\\" << "";
    }
    void fileNameRule()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        if (file.isEmpty()) {
            try {
                TemplateFileName(QStringLiteral("/t/"), name);
                // Reached only if no exception came. QFAIL ends the test as failed, and the catch
                // below handles nothing but ELumoError.
                QFAIL("accepted");
            } catch (const ELumoError &e) {
                QCOMPARE(e.message(), QStringLiteral("Недопустимое имя шаблона"));
            }
        } else {
            // The folder is given without its final slash here and with it above; the function
            // adds the slash when needed.
            QCOMPARE(TemplateFileName(QStringLiteral("/t"), name), QStringLiteral("/t/") + file);
        }
    }

    // A relative path is joined to the application folder, which itself ends in a slash, and an
    // absolute one is used as it is. Both results end in a slash.
    void folderFromSettings()
    {
        TSettings s;
        s.SetValue(QStringLiteral("templatepath"), QStringLiteral("Templates"));
        QCOMPARE(TemplateFolder(s), AppPaths::ApplicationFolder() + QStringLiteral("Templates/"));
        s.SetValue(QStringLiteral("templatepath"), QStringLiteral("/data/Шаблоны"));
        QCOMPARE(TemplateFolder(s), QStringLiteral("/data/Шаблоны/"));
    }

    void writtenFileIsAsciiJsonWithCrLf()
    {
        TStudent t;
        fillTemplate(t);
        const QString file = path(QStringLiteral("written.dtmpl"));
        WriteTemplateFile(file, t);
        const QByteArray data = readBytes(file);
        QVERIFY(data.endsWith("}\r\n"));
        QVERIFY(!data.endsWith("\r\n\r\n"));
        // As many line feeds as CR LF pairs means that no line feed stands alone.
        QCOMPARE(data.count('\n'), data.count("\r\n"));
        // The record holds Cyrillic text, so it has to be written as JSON escapes. The cast
        // matters where char is signed: a byte above 127 would be negative there and pass the
        // comparison.
        for (char c : data)
            QVERIFY(uchar(c) < 128);
    }

    // The target starts with one discipline and 28 marks. Two disciplines afterwards, not three,
    // show that loading replaces the lists and does not append to them.
    void jsonRoundTrip()
    {
        TStudent t;
        fillTemplate(t);
        const QString file = path(QStringLiteral("full.dtmpl"));
        WriteTemplateFile(file, t);
        TStudent target;
        fillTarget(target);
        TTemplateLoader().Load(file, target);
        QCOMPARE(target.SaveToJSON(), t.SaveToJSON());
        QCOMPARE(target.disciplines().Count(), 2);
        QCOMPARE(target.markslist().MarkText(5), QStringLiteral("отлично"));
        // The copy belongs to the conversion of older files; a JSON file gets none.
        QVERIFY(!QFile::exists(file + QStringLiteral(".back")));
    }

    // The marks are the one list that may be missing: the load succeeds and the 28 old marks go.
    // Without notes or disciplines the file is refused, as the rows of the next test show.
    void jsonWithoutMarksLeavesNoMarks()
    {
        TStudent t;
        fillTemplate(t);
        QJsonObject o = t.SaveToJSONObject();
        o.remove(QStringLiteral("markslist"));
        const QString file = path(QStringLiteral("nomarks.dtmpl"));
        writeBytes(file, QJsonDocument(o).toJson());
        TStudent target;
        fillTarget(target);
        TTemplateLoader().Load(file, target);
        QCOMPARE(target.markslist().Count(), 0);
        QCOMPARE(target.disciplines().Count(), 2);
        QCOMPARE(target.klass(), QStringLiteral("11А"));
    }

    // Each of these is refused with a message naming the file, and the target stays as it was.
    void badFilesLeaveTargetUnchanged_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        TStudent t;
        fillTemplate(t);
        const QJsonObject good = t.SaveToJSONObject();
        // Builds a file from a valid record with one member changed, or removed when the value is
        // Undefined. The one difference is then the cause of the refusal.
        auto variant = [&good](const QString &member, const QJsonValue &value) {
            QJsonObject o = good;
            if (value.isUndefined())
                o.remove(member);
            else
                o.insert(member, value);
            return QJsonDocument(o).toJson();
        };
        QTest::newRow("no notes") << variant("notes", QJsonValue::Undefined) << "notes";
        QTest::newRow("no disciplines") << variant("disciplines", QJsonValue::Undefined) << "disciplines";
        QTest::newRow("disciplines a number") << variant("disciplines", 5) << "disciplines";
        QTest::newRow("disciplines an object") << variant("disciplines", QJsonObject{{"name", "x"}}) << "disciplines";
        QTest::newRow("disciplines a text") << variant("disciplines", QStringLiteral("Русский")) << "disciplines";
        // JSON marks outside the allowed range stop the load. An older file treats the same 35
        // differently and turns it into 4, see olderFormatIsConverted.
        QJsonArray highMark{QJsonObject{{"name", "Физика"}, {"ball", 35}}};
        QTest::newRow("mark code too high") << variant("disciplines", highMark) << "Value too high";
        QJsonArray lowMark{QJsonObject{{"name", "Физика"}, {"ball", -1}}};
        QTest::newRow("mark code too low") << variant("disciplines", lowMark) << "Value too low";
        QByteArray binary;
        // 37 is odd, so the 512 bytes hold every byte value twice, the same on every run.
        for (int i = 0; i < 512; ++i)
            binary.append(char((i * 37 + 11) % 256));
        QTest::newRow("binary bytes") << binary << "не является шаблоном";
        QTest::newRow("empty file") << QByteArray() << "не является шаблоном";
        QTest::newRow("ini without student") << QByteArray("[main]\r\nDiscCount=2\r\n") << "не является шаблоном";
        // No discipline lines follow, so it is the count alone that is refused, and the message
        // repeats it.
        QTest::newRow("old, DiscCount 100000") << QByteArray("[student]\r\nDiscCount=100000\r\n") << "DiscCount=100000";
        QTest::newRow("old, PrimCount 5000") << QByteArray("[student]\r\nPrimCount=5000\r\n") << "PrimCount=5000";
        // Damaged files that used to hang the card.
        QJsonArray manyDisciplines;
        for (int i = 0; i < 1001; ++i)
            manyDisciplines.append(QJsonObject{{"name", QStringLiteral("Д%1").arg(i)}, {"ball", 5}});
        QTest::newRow("1001 disciplines") << variant("disciplines", manyDisciplines) << "Недопустимый шаблон: дисциплины";
        QJsonArray longNote{QJsonObject{{"note", QString(10001, QLatin1Char('x'))}}};
        QTest::newRow("note of 10001 characters") << variant("notes", longNote) << "Недопустимый шаблон: значение note";
        QTest::newRow("long class name") << variant("klass", QString(20000, QLatin1Char('1'))) << "значение klass";
        // Starts like a valid older file, so its size is the only reason left to refuse it.
        QByteArray huge("[student]\r\nklass=");
        huge.append(QByteArray(17 * 1024 * 1024, 'x'));
        QTest::newRow("file of 17 MB") << huge << "Недопустимый шаблон: файл больше 16 МБ";
    }
    void badFilesLeaveTargetUnchanged()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString file = path(QStringLiteral("bad.dtmpl"));
        // All rows use the same file name, so a copy left by an earlier row would spoil the check
        // at the end.
        QFile::remove(file + QStringLiteral(".back"));
        writeBytes(file, content);
        TStudent target;
        fillTarget(target);
        // The JSON text serves as a snapshot of the whole record, lists included, and is compared
        // again after the failed load.
        const QString before = target.SaveToJSON();
        try {
            TTemplateLoader().Load(file, target);
            QFAIL("loaded");
        } catch (const ELumoError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(file)), qPrintable(e.message()));
        }
        QCOMPARE(target.SaveToJSON(), before);
        // Only content with the older header may have left a copy, so the check is limited to the
        // other rows.
        if (!content.startsWith("[student]"))
            QVERIFY(!QFile::exists(file + QStringLiteral(".back")));
    }

    // The file is never created. The loader must throw, not return an empty template, and leave
    // the target as it was.
    void missingFileIsAnError()
    {
        TStudent target;
        fillTarget(target);
        const QString before = target.SaveToJSON();
        QVERIFY_THROWS_EXCEPTION(ELumoError, TTemplateLoader().Load(path(QStringLiteral("нет.dtmpl")), target));
        QCOMPARE(target.SaveToJSON(), before);
    }

    void olderFormatIsConverted()
    {
        const QString file = path(QStringLiteral("Старый.dtmpl"));
        // Keys come in two styles, such as KlassEdit and klass, and both may name the same field.
        // Disc_2_1 is the name in row 2 and Disc_2_4 would be its mark; Prim_2_1 is the text of
        // the second note; m5 describes mark code 5.
        writeLegacy(file, {QStringLiteral("FIOEdit=Образцов Образец"),
                           QStringLiteral("KlassEdit=11Б"),
                           QStringLiteral("klass=9В"),
                           QStringLiteral("GodEdit=2011"),
                           QStringLiteral("VidDateEdit=25.06.2011 0:00:00"),
                           QStringLiteral("PrikazDateEdit=20.06.2011"),
                           QStringLiteral("OtlCheck=1"),
                           QStringLiteral("prikaz_num_text=12#035-у"),
                           QStringLiteral("DiscCount=4"),
                           QStringLiteral("Disc_1_1=Русский язык"),
                           QStringLiteral("Disc_1_4=5"),
                           QStringLiteral("Disc_2_1=Литература"),
                           QStringLiteral("Disc_3_1=Физика"),
                           QStringLiteral("Disc_3_4=35"),
                           QStringLiteral("Disc_4_1=Химия"),
                           QStringLiteral("Disc_4_4=отл"),
                           QStringLiteral("PrimCount=2"),
                           QStringLiteral("Prim_1_1=Факультатив: черчение"),
                           QStringLiteral("Prim_2_1=Курс «Мой край»"),
                           QStringLiteral("m2=2 неудовлетворительно"),
                           QStringLiteral("m5=5   отлично  "),
                           QStringLiteral("m6=зачёт")});
        const QByteArray original = readBytes(file);

        // The loader may be given the card's working record. Its id has no key in the file and is
        // kept, its year 1999 is replaced by 2011, and its texts are cleared.
        TStudent work;
        work.Setid(17);
        work.Setzakonchil_god(1999);
        work.Setdat_FIO(QStringLiteral("Прежнему"));
        work.Setsex(QStringLiteral("М"));
        TStudent target;
        fillTarget(target);
        TTemplateLoader(&work).Load(file, target);

        QCOMPARE(target.FIO(), QStringLiteral("Образцов Образец"));
        QCOMPARE(target.klass(), QStringLiteral("11Б")); // the older name wins
        QCOMPARE(target.zakonchil_god(), 2011);
        // The file gives this date with a time, and the next one without; both forms are accepted.
        QCOMPARE(target.vid_date().ToDate(), QDate(2011, 6, 25));
        QCOMPARE(target.prikaz_date().ToDate(), QDate(2011, 6, 20));
        QCOMPARE(target.birth_date().ToDate(), QDate::currentDate()); // emptied fields show today
        QVERIFY(target.diplom_otl());
        QVERIFY(!target.diplom_dublikat());
        // The older file uses the escapes of the settings store, so #035 is read as a hash.
        QCOMPARE(target.prikaz_num_text(), QStringLiteral("12#-у"));
        QCOMPARE(target.id(), 17);          // integers the file does not name keep the card's
        QCOMPARE(target.sex(), QString());  // texts it does not name are empty
        QCOMPARE(target.dat_FIO(), QString());

        QCOMPARE(target.disciplines().Count(), 4);
        // Only the first row has a usable mark, 5. The second has none, the third has 35, which is
        // out of range, and the fourth has a word instead of a number; all three become 4.
        const int balls[] = {5, 4, 4, 4};
        const char *names[] = {"Русский язык", "Литература", "Физика", "Химия"};
        for (int i = 0; i < 4; ++i) {
            auto *d = target.disciplines().ItemAs<TDiscipline>(i);
            QCOMPARE(d->name(), QString::fromUtf8(names[i]));
            QCOMPARE(d->ball(), balls[i]);
        }
        QCOMPARE(target.notes().Count(), 2);
        QCOMPARE(target.notes().ItemAs<TNote>(1)->note(), QStringLiteral("Курс «Мой край»"));

        // The file names only m2, m5 and m6, but codes 2 to 9 all get an entry, which makes 8. The
        // text after the first blank is the mark, trimmed at both ends: "5   отлично  " gives
        // "отлично". Without a blank the whole value counts, as for "зачёт".
        QCOMPARE(target.markslist().Count(), 8);
        QCOMPARE(target.markslist().MarkText(2), QStringLiteral("неудовлетворительно"));
        QCOMPARE(target.markslist().MarkText(5), QStringLiteral("отлично"));
        QCOMPARE(target.markslist().MarkText(6), QStringLiteral("зачёт"));
        QCOMPARE(target.markslist().MarkText(9), QString());
        // MarkText is empty for an entry without text, so FindMark is needed to show that code 9
        // exists.
        QVERIFY(target.markslist().FindMark(9));

        // The card's record holds the converted template as well; the file itself is untouched.
        QCOMPARE(work.SaveToJSON(), target.SaveToJSON());
        QCOMPARE(readBytes(file), original);
        // The copy must hold the original bytes in Windows-1251, not text that was decoded and
        // written again.
        QCOMPARE(readBytes(file + QStringLiteral(".back")), original);
    }

    // The second load finds a copy from the first and overwrites it without failing.
    void secondLoadReplacesTheBackup()
    {
        const QString file = path(QStringLiteral("Дважды.dtmpl"));
        writeLegacy(file, {QStringLiteral("DiscCount=1"), QStringLiteral("Disc_1_1=Первая")});
        TStudent target;
        TTemplateLoader().Load(file, target);
        writeLegacy(file, {QStringLiteral("DiscCount=1"), QStringLiteral("Disc_1_1=Вторая")});
        TTemplateLoader().Load(file, target);
        QCOMPARE(target.disciplines().ItemAs<TDiscipline>(0)->name(), QStringLiteral("Вторая"));
        QCOMPARE(readBytes(file + QStringLiteral(".back")), readBytes(file));
        const QStringList backups = QDir(m_dir.path()).entryList({QStringLiteral("Дважды*")});
        // Just the template and its .back: copies do not pile up under further names.
        QCOMPARE(backups.size(), 2);
    }

    // Such counts mean no rows and are not errors, unlike the far too large ones refused above.
    // The "missing" row still writes the key, with nothing after the equals sign.
    void olderCountsThatGiveNoRows_data()
    {
        QTest::addColumn<QString>("count");
        QTest::newRow("negative") << "-5";
        QTest::newRow("zero") << "0";
        QTest::newRow("not a number") << "два";
        QTest::newRow("missing") << "";
    }
    void olderCountsThatGiveNoRows()
    {
        QFETCH(QString, count);
        const QString file = path(QStringLiteral("counts.dtmpl"));
        writeLegacy(file, {QStringLiteral("klass=10"), QStringLiteral("DiscCount=") + count,
                           QStringLiteral("Disc_1_1=Физика"), QStringLiteral("PrimCount=") + count,
                           QStringLiteral("Prim_1_1=Строка")});
        TStudent target;
        fillTarget(target);
        TTemplateLoader().Load(file, target);
        QCOMPARE(target.klass(), QStringLiteral("10"));
        // Zero although Disc_1_1 is in the file: the count decides, not the keys present. The
        // discipline the target held before is gone too.
        QCOMPARE(target.disciplines().Count(), 0);
        QCOMPARE(target.notes().Count(), 0);
    }

    // Calls the mark conversion directly on a store, without a file. "слово2" has no blank, so no
    // leading code is cut off and the digit at its end stays. The mark 20 set beforehand must
    // vanish, because the list is rebuilt and not added to.
    void olderMarksWithoutBlankAreWholeValues()
    {
        TSettings s;
        for (int c = 2; c <= 9; ++c)
            s.SetValue(QStringLiteral("m%1").arg(c), QStringLiteral("слово%1").arg(c));
        TStudent record;
        record.markslist().AddMark(20, QStringLiteral("прежняя"));
        LoadLegacyMarks(record, s);
        QCOMPARE(record.markslist().Count(), 8);
        for (int c = 2; c <= 9; ++c)
            QCOMPARE(record.markslist().MarkText(c), QStringLiteral("слово%1").arg(c));
        QVERIFY(!record.markslist().FindMark(20));
    }

    void jsonAfterOlderLoadIsCurrentFormat()
    {
        // What the template editor writes after an older file was loaded reads back as JSON.
        const QString file = path(QStringLiteral("Перевод.dtmpl"));
        writeLegacy(file, {QStringLiteral("DiscCount=1"), QStringLiteral("Disc_1_1=Физика"), QStringLiteral("Disc_1_4=3")});
        TStudent t;
        TTemplateLoader().Load(file, t);
        WriteTemplateFile(file, t);
        // With the first copy removed, a new one could come only from another conversion. Its
        // absence after the second load shows that the file was read as JSON.
        QFile::remove(file + QStringLiteral(".back"));
        TStudent again;
        TTemplateLoader().Load(file, again);
        QVERIFY(!QFile::exists(file + QStringLiteral(".back")));
        QCOMPARE(again.SaveToJSON(), t.SaveToJSON());
    }
};

QTEST_GUILESS_MAIN(TestTemplateLoader)
#include "tst_templateloader.moc"
