/*
 * Checks how TGraduateStore writes graduates with their disciplines and notes to a journal
 * database and reads them back. The tests that touch the database open their own JournalFixture
 * and create its tables before using a store, so keys start afresh and no test depends on another.
 * They build a TStudent in memory, pass it through the store, then look at the tables with plain
 * SQL, so that a mistake in writing is not hidden by a matching one in reading. Triggers that
 * raise an error play the failing database in the rollback checks. The last test needs only a
 * settings object.
 */
#include "../common/AwkwardValues.h"
#include "../common/ErrorOf.h"
#include "../common/GraduateRecords.h"
#include "../common/SqlValues.h"
#include "JournalFixture.h"

#include "common/SharedTypes.h"
#include "persistence/DataTypesUnit.h"
#include "persistence/GraduateStore.h"

#include <QLocale>
#include <QtTest>

namespace {

// The cast holds because this list creates TDiscipline items. The owner's key is not set here: a
// new graduate has none yet, and the store fills it in on saving.
void addDiscipline(TStudent &s, const QString &name, int ball)
{
    auto *d = static_cast<TDiscipline *>(s.disciplines().AppendNew());
    d->Setname(name);
    d->Setball(ball);
}

void addNote(TStudent &s, const QString &text)
{
    static_cast<TNote *>(s.notes().AppendNew())->Setnote(text);
}

// Fills the caller's record with two disciplines and one note, the counts the tests below rely on.
// The diploma text ends in the length of the name, so a six-letter name gives "АА 6". The
// apostrophe in the note would end a quoted SQL literal, so it gets through only if the text is
// bound or escaped. The returned pointer is the caller's own object.
TStudent *makeGraduate(TStudent &s, const QString &fio)
{
    s.SetFIO(fio);
    s.Setdiplom_sn(QStringLiteral("АА ") + QString::number(fio.size()));
    s.Setklass(QStringLiteral("11 А"));
    addDiscipline(s, QStringLiteral("Русский язык"), 5);
    addDiscipline(s, QStringLiteral("Литература"), 4);
    addNote(s, QStringLiteral("Примечание О'Нила"));
    return &s;
}

} // namespace

// Qt Test runs the private slots and takes the rows of a test from the slot of the same name
// ending in _data. When a test is renamed, its data slot must be renamed with it.
class TestGraduateStore : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. Code that uses the default locale then formats and parses the
    // same way whatever the regional settings of the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void insertAndLoad();
    void saveGivesNewKeysInListOrder();
    void updateWithoutDisciplines();
    void failingListRollsBack();
    void deleteGraduate();
    // The rows come from a shared helper. It has to declare a column named value, because the test
    // fetches it under that name.
    void awkwardValuesReadBackIdentical_data() { AddAwkwardValueRows(); }
    void awkwardValuesReadBackIdentical();
    void loadGraduateById();
    void dativeNamesAndRegistrationNumbers();
    void applyTemplateToGraduate();
    void templatePartsFromSettings_data();
    void templatePartsFromSettings();
};

void TestGraduateStore::insertAndLoad()
{
    JournalFixture db;
    QVERIFY(db.isOpen());
    QCOMPARE(db.exec(JournalFixture::journalTables()), QString());
    TGraduateStore store;

    // Rows of another graduate must not be read as ours.
    QCOMPARE(db.exec({"insert into students (FIO) values ('Другой')",
                      "insert into disciplines (student_id, name) values (1, 'Чужая')"}),
             QString());

    TStudent s;
    makeGraduate(s, QStringLiteral("Иванов Иван Иванович"));
    s.Setdiplom_otl(true);
    // The other graduate holds key 1, so this one must get 2. The store writes the new key back
    // into the record and into its disciplines, as the checks of id and student_id show.
    store.InsertGraduate(s);
    QCOMPARE(s.id(), 2);
    QCOMPARE(db.scalar("select FIO from students where id=2").toString(), QStringLiteral("Иванов Иван Иванович"));
    QCOMPARE(db.scalar("select diplom_otl from students where id=2").toInt(), 1);
    // No birth date was set, so this is the date a new record starts with, stored as text.
    QCOMPARE(db.scalar("select birth_date from students where id=2").toString(), QStringLiteral("1980-01-01"));
    QCOMPARE(column(db.name(), "select name from disciplines where student_id=2 order by id"),
             QStringList({"Русский язык", "Литература"}));
    QCOMPARE(column(db.name(), "select note from notes where student_id=2"), QStringList({"Примечание О'Нила"}));
    QCOMPARE(s.disciplines().ItemAs<TDiscipline>(1)->student_id(), 2);

    TLumoZQuery list(db.name());
    list.SetSQL("select * from students");
    list.Open();
    TStudent loaded;
    // A leftover row in the target: loading must replace the list. If it only added to it, three
    // names would come back instead of two.
    addDiscipline(loaded, QStringLiteral("было"), 3);
    // Loading moves the open dataset to the wanted row and takes the graduate from there. The
    // query selects from students alone, so disciplines and notes are read separately. Record
    // number and key are both 2 here.
    store.LoadCurrentGraduate(list, 2, loaded);
    QCOMPARE(list.RecNo(), 2);
    QCOMPARE(loaded.id(), 2);
    QCOMPARE(loaded.FIO(), s.FIO());
    QVERIFY(loaded.diplom_otl());
    QCOMPARE(disciplineNames(loaded), QStringList({"Русский язык", "Литература"}));
    QCOMPARE(loaded.disciplines().ItemAs<TDiscipline>(0)->ball(), 5);
    QCOMPARE(loaded.notes().Count(), 1);
    // Covers the columns not compared one by one. The key is not among these values, hence its own
    // check above.
    QCOMPARE(loaded.GetSQLValues(), s.GetSQLValues());

    // The same record is used again for a graduate without notes, so the note loaded before must
    // disappear.
    store.LoadCurrentGraduate(list, 1, loaded);
    QCOMPARE(disciplineNames(loaded), QStringList({"Чужая"}));
    QCOMPARE(loaded.notes().Count(), 0);
}

void TestGraduateStore::saveGivesNewKeysInListOrder()
{
    JournalFixture db;
    QVERIFY(db.isOpen());
    QCOMPARE(db.exec(JournalFixture::journalTables()), QString());
    TGraduateStore store;
    TStudent s;
    makeGraduate(s, QStringLiteral("Петров"));
    addDiscipline(s, QStringLiteral("Физика"), 3);
    store.InsertGraduate(s);

    // Saving replaces the discipline rows instead of editing them. If the keys start as 1, 2 and
    // 3, the first save must give keys from 4 up, and the second must go above those in turn.
    // Reading by key restores the list order, so keys given in another order would shuffle the
    // disciplines.
    QStringList before = column(db.name(), "select id from disciplines order by id");
    QCOMPARE(before.size(), 3);
    for (int round = 0; round < 2; ++round) {
        store.UpdateGraduate(s);
        const QStringList after = column(db.name(), "select id from disciplines order by id");
        QCOMPARE(after.size(), 3);
        // New keys, greater than every earlier one, given in list order.
        QVERIFY(after.first().toInt() > before.last().toInt());
        QCOMPARE(column(db.name(), "select name from disciplines order by id"),
                 QStringList({"Русский язык", "Литература", "Физика"}));
        before = after;
    }

    TStudent loaded;
    // LoadRows finds the rows by the owner's key, so a record with nothing else set is enough.
    loaded.Setid(s.id());
    store.LoadRows(loaded.disciplines(), loaded);
    QCOMPARE(loaded.disciplines().ItemAs<TDiscipline>(0)->id(), before.first().toInt());
}

void TestGraduateStore::updateWithoutDisciplines()
{
    JournalFixture db;
    QVERIFY(db.isOpen());
    QCOMPARE(db.exec(JournalFixture::journalTables()), QString());
    TGraduateStore store;
    TStudent s;
    makeGraduate(s, QStringLiteral("Сидорова"));
    store.InsertGraduate(s);

    // An empty list means "no disciplines": saving it must delete the two stored rows, not skip
    // the table. The remaining note and the single graduate row show that the lists are handled
    // separately and that nothing was inserted a second time.
    s.disciplines().Clear();
    s.SetFIO(QStringLiteral("Сидорова-Ким"));
    store.UpdateGraduate(s);
    QCOMPARE(db.scalar("select count(*) from disciplines").toInt(), 0);
    QCOMPARE(db.scalar("select count(*) from notes").toInt(), 1);
    QCOMPARE(db.scalar("select FIO from students").toString(), QStringLiteral("Сидорова-Ким"));
    QCOMPARE(db.scalar("select count(*) from students").toInt(), 1);
}

void TestGraduateStore::failingListRollsBack()
{
    JournalFixture db;
    QVERIFY(db.isOpen());
    QCOMPARE(db.exec(JournalFixture::journalTables()), QString());
    // The trigger refuses one name only. That discipline is appended third below, so the save
    // fails with two acceptable rows ahead of it in the list.
    QCOMPARE(db.exec({"CREATE TRIGGER refuse BEFORE INSERT ON disciplines WHEN NEW.name = 'сбой'"
                      " BEGIN SELECT RAISE(ABORT, 'отказ базы'); END"}),
             QString());
    TGraduateStore store;
    TStudent s;
    makeGraduate(s, QStringLiteral("Орлов"));
    store.InsertGraduate(s);
    // Keys are kept for the comparison, not names: rows deleted and written anew would show the
    // same names under other keys.
    const QStringList keys = column(db.name(), "select id from disciplines order by id");

    s.SetFIO(QStringLiteral("Орлов Олег"));
    addDiscipline(s, QStringLiteral("сбой"), 4);
    addNote(s, QStringLiteral("новая строка"));
    const QString error = errorOf([&] { store.UpdateGraduate(s); });
    QVERIFY2(error.contains(QStringLiteral("отказ базы")), qPrintable(error));

    // The graduate's row is written; its disciplines are as before; the notes were not reached.
    QCOMPARE(db.scalar("select FIO from students").toString(), QStringLiteral("Орлов Олег"));
    QCOMPARE(column(db.name(), "select id from disciplines order by id"), keys);
    QCOMPARE(column(db.name(), "select note from notes"), QStringList({"Примечание О'Нила"}));

    // No transaction is left open: the next save goes through.
    s.disciplines().Delete(2);
    store.UpdateGraduate(s);
    QCOMPARE(column(db.name(), "select name from disciplines order by id"), QStringList({"Русский язык", "Литература"}));
    // A failed save does not undo changes to the record in memory. The note added before the
    // failure is still in its list, so this save stores it.
    QCOMPARE(column(db.name(), "select note from notes order by id"), QStringList({"Примечание О'Нила", "новая строка"}));
}

// Every text column and row of the card goes in bound: what is read back, and the bytes stored,
// are exactly what was written, and the text stays text.
void TestGraduateStore::awkwardValuesReadBackIdentical()
{
    QFETCH(QString, value);
    JournalFixture db;
    QVERIFY(db.isOpen());
    QCOMPARE(db.exec(JournalFixture::journalTables()), QString());
    TGraduateStore store;
    TStudent s;
    // The same value goes into five columns of the graduate, a discipline and a note, so the
    // graduate's row and both child tables are tried with it.
    s.SetFIO(value);
    s.Setdat_FIO(value);
    s.Setdiplom_sn(value);
    s.Setklass(value);
    s.Setprikaz_num_text(value);
    addDiscipline(s, value, 5);
    addNote(s, value);
    store.InsertGraduate(s);

    // SQLite's hex() gives upper-case digits, so the expected text is built the same way from the
    // UTF-8 bytes: a Cyrillic А becomes D090.
    const QString hex = QString::fromLatin1(value.toUtf8().toHex().toUpper());
    for (const char *c : {"FIO", "dat_FIO", "diplom_sn", "klass", "prikaz_num_text"}) {
        QCOMPARE(db.scalar(QStringLiteral("select hex(%1) from students").arg(QLatin1String(c))).toString(), hex);
        // hex() alone cannot tell kinds apart: the number 5 and the text 5 both give 35, and NULL
        // gives an empty string just as empty text does.
        QCOMPARE(db.scalar(QStringLiteral("select typeof(%1) from students").arg(QLatin1String(c))).toString(),
                 QStringLiteral("text"));
    }
    QCOMPARE(db.scalar("select hex(name) from disciplines").toString(), hex);
    QCOMPARE(db.scalar("select hex(note) from notes").toString(), hex);

    TStudent back;
    QVERIFY(store.LoadGraduateById(s.id(), back));
    QCOMPARE(back.FIO(), value);
    QCOMPARE(back.dat_FIO(), value);
    QCOMPARE(back.diplom_sn(), value);
    QCOMPARE(back.klass(), value);
    QCOMPARE(back.prikaz_num_text(), value);
    QCOMPARE(disciplineNames(back), QStringList({value}));
    QCOMPARE(back.notes().ItemAs<TNote>(0)->note(), value);

    // And once more over the stored row.
    back.SetFIO(value + value);
    // A loaded record must be fit for saving again. Only the name changes, so the class and the
    // discipline must come through the second trip as they were.
    store.UpdateGraduate(back);
    TStudent again;
    QVERIFY(store.LoadGraduateById(s.id(), again));
    QCOMPARE(again.FIO(), value + value);
    QCOMPARE(again.klass(), value);
    QCOMPARE(disciplineNames(again), QStringList({value}));
}

void TestGraduateStore::loadGraduateById()
{
    JournalFixture db;
    QVERIFY(db.isOpen());
    QCOMPARE(db.exec(JournalFixture::journalTables()), QString());
    TGraduateStore store;
    // Both graduates get the same disciplines, so a load that ignored the owner's key would return
    // four names instead of two.
    TStudent a, b;
    makeGraduate(a, QStringLiteral("Первый"));
    makeGraduate(b, QStringLiteral("Вторая"));
    store.InsertGraduate(a);
    store.InsertGraduate(b);
    TStudent loaded;
    QVERIFY(store.LoadGraduateById(b.id(), loaded));
    QCOMPARE(loaded.FIO(), QStringLiteral("Вторая"));
    QCOMPARE(disciplineNames(loaded), QStringList({"Русский язык", "Литература"}));
    // No such key: the record stays as it was.
    QVERIFY(!store.LoadGraduateById(99, loaded));
    QCOMPARE(loaded.FIO(), QStringLiteral("Вторая"));
}

void TestGraduateStore::dativeNamesAndRegistrationNumbers()
{
    JournalFixture db;
    QVERIFY(db.isOpen());
    QCOMPARE(db.exec(JournalFixture::journalTables()), QString());
    TGraduateStore store;
    TStudent a, b;
    makeGraduate(a, QStringLiteral("Первый"));
    makeGraduate(b, QStringLiteral("Вторая"));
    store.InsertGraduate(a);
    store.InsertGraduate(b);
    store.SetDativeNames({{a.id(), QStringLiteral("Первому'")}, {b.id(), QStringLiteral("Второй")}});
    // The pairs are given against the key order on purpose. Read by key, the result must be 8 then
    // 7, which shows that a number follows its key and not its place in the list.
    store.SetRegistrationNumbers({{b.id(), 7}, {a.id(), 8}});
    QCOMPARE(column(db.name(), "select dat_FIO from students order by id"), QStringList({"Первому'", "Второй"}));
    QCOMPARE(column(db.name(), "select diplom_regnum from students order by id"), QStringList({"8", "7"}));
    // The list above holds text and would look the same for a number and a string, so the storage
    // class is asked for separately.
    QCOMPARE(db.scalar("select typeof(diplom_regnum) from students").toString(), QStringLiteral("integer"));

    // One transaction: a failure keeps every number as it was.
    QCOMPARE(db.exec({"CREATE TRIGGER refuse BEFORE UPDATE OF diplom_regnum ON students WHEN NEW.diplom_regnum = 3"
                      " BEGIN SELECT RAISE(ABORT, 'отказ базы'); END"}),
             QString());
    // The first pair is acceptable and the second meets the trigger. Were each pair committed on
    // its own, 1 and 7 would be left here instead of 8 and 7.
    QVERIFY(errorOf([&] { store.SetRegistrationNumbers({{a.id(), 1}, {b.id(), 3}}); }).contains(QStringLiteral("отказ базы")));
    QCOMPARE(column(db.name(), "select diplom_regnum from students order by id"), QStringList({"8", "7"}));
}

void TestGraduateStore::deleteGraduate()
{
    JournalFixture db;
    QVERIFY(db.isOpen());
    QCOMPARE(db.exec(JournalFixture::journalTables()), QString());
    TGraduateStore store;
    TStudent a, b;
    makeGraduate(a, QStringLiteral("Первый"));
    makeGraduate(b, QStringLiteral("Второй"));
    store.InsertGraduate(a);
    store.InsertGraduate(b);
    // The first graduate inserted into new tables has key 1, hence the literal in the counts
    // below. The two disciplines left in the whole table belong to the second graduate.
    store.DeleteGraduate(a.id());
    QCOMPARE(column(db.name(), "select FIO from students"), QStringList({"Второй"}));
    QCOMPARE(db.scalar("select count(*) from disciplines where student_id=1").toInt(), 0);
    QCOMPARE(db.scalar("select count(*) from notes where student_id=1").toInt(), 0);
    QCOMPARE(db.scalar("select count(*) from disciplines").toInt(), 2);

    // A failure rolls the whole deletion back and is reported.
    QCOMPARE(db.exec({"CREATE TRIGGER keep BEFORE DELETE ON students BEGIN SELECT RAISE(ABORT, 'нельзя'); END"}),
             QString());
    // The trigger guards only the graduate's own row. The child rows must still be there
    // afterwards, whichever of the tables the deletion starts with.
    QVERIFY(errorOf([&] { store.DeleteGraduate(b.id()); }).contains(QStringLiteral("нельзя")));
    QCOMPARE(db.scalar("select count(*) from disciplines").toInt(), 2);
    QCOMPARE(db.scalar("select count(*) from notes").toInt(), 1);
}

void TestGraduateStore::applyTemplateToGraduate()
{
    JournalFixture db;
    QVERIFY(db.isOpen());
    QCOMPARE(db.exec(JournalFixture::journalTables()), QString());
    TGraduateStore store;
    TStudent g;
    makeGraduate(g, QStringLiteral("Ученик"));
    store.InsertGraduate(g);

    TStudent templ;
    templ.SetFIO(QStringLiteral("Шаблон"));
    templ.Setklass(QStringLiteral("9 В"));
    addDiscipline(templ, QStringLiteral("Алгебра"), 5);
    addDiscipline(templ, QStringLiteral("Геометрия"), 5);
    addDiscipline(templ, QStringLiteral("Информатика"), 29);
    addNote(templ, QStringLiteral("из шаблона"));

    TLumoZQuery list(db.name());
    list.SetSQL("select * from students");
    list.Open();
    // The parts are flags, and notes are left out, so the template's note must not arrive. The
    // class and the disciplines come from the template. The name and diploma number stay the
    // graduate's own, although the template has a name too.
    store.ApplyTemplateToGraduate(list, 1, templ, tpGraduate | tpDisciplines);
    QCOMPARE(db.scalar("select FIO from students").toString(), QStringLiteral("Ученик"));
    QCOMPARE(db.scalar("select diplom_sn from students").toString(), g.diplom_sn());
    QCOMPARE(db.scalar("select klass from students").toString(), QStringLiteral("9 В"));
    QCOMPARE(column(db.name(), "select name from disciplines order by id"),
             QStringList({"Алгебра", "Геометрия", "Информатика"}));
    // The rows are written under the graduate's key, not under that of the template, which was
    // never saved.
    QCOMPARE(column(db.name(), "select student_id from disciplines"), QStringList({"1", "1", "1"}));
    QCOMPARE(column(db.name(), "select note from notes"), QStringList({"Примечание О'Нила"}));
}

void TestGraduateStore::templatePartsFromSettings_data()
{
    QTest::addColumn<QString>("student");
    QTest::addColumn<QString>("disc");
    QTest::addColumn<QString>("prim");
    QTest::addColumn<int>("parts");
    QTest::newRow("all on") << "1" << "1" << "1" << int(tpGraduate | tpDisciplines | tpNotes);
    QTest::newRow("disciplines off") << "1" << "0" << "1" << int(tpGraduate | tpNotes);
    QTest::newRow("missing") << "" << "" << "" << 0;
    // None of the three is exactly the text 1: neither a word, a leading space nor a leading zero
    // switches a part on.
    QTest::newRow("only exactly 1") << "true" << " 1" << "01" << 0;
    QTest::newRow("notes only") << "0" << "" << "1" << int(tpNotes);
}

void TestGraduateStore::templatePartsFromSettings()
{
    QFETCH(QString, student);
    QFETCH(QString, disc);
    QFETCH(QString, prim);
    QFETCH(int, parts);
    TSettings settings;
    settings.SetValue("AutoLoadStudent", student);
    settings.SetValue("autodisc", disc); // names without letter case
    settings.SetValue("AutoPrim", prim);
    // Compared as plain integers, the type of the parts column, so a mismatch is printed as two
    // numbers.
    QCOMPARE(int(TGraduateStore::TemplatePartsFromSettings(settings)), parts);
}

// These tests need no GUI application object. The moc output is included below because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestGraduateStore)
#include "tst_graduatestore.moc"
