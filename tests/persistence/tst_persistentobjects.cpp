/*
 * Checks the record classes that stand between the journal database, JSON text and the rest of the
 * program, chiefly TStudent, TDiscipline, TNote and their base. A record gives access to its
 * properties by index, and their order is also the order of the bound SQL values and of loading
 * from a row. Helpers build filled records from a kind name and compare values together with their
 * types. Dates go to SQL as text without the time of day, while JSON keeps the time. Tests that
 * need a database open a JournalFixture before running a query, because the queries here name no
 * connection.
 */
#include "../common/ErrorOf.h"
#include "JournalFixture.h"

#include "journal/LumoQueryUnit.h"
#include "persistence/DataTypesUnit.h"

#include <QJsonDocument>
#include <QLocale>
#include <QtTest>

namespace {

// The columns in the order in which the values are bound, each with a space before it, as the
// generated text has it. The key is missing because the database assigns it. Adding a property to
// the record means changing this text, the update text and the value lists together.
const QString StudentColumns = QStringLiteral(
    " FIO, birth_date, diplom_sn, dat_FIO, zakonchil_god, vid_date, diplom_otl, diplom_dublikat,"
    " sex, klass, prikaz_date, prikaz_num_text, diplom_regnum, snils, grazhdanstvo, orig_diplom_sn,"
    " orig_vid_date, orig_regnum");

// A statement with its values, through the query class; the error text, empty on success.
QString execWith(const QString &sql, const QVariantList &values)
{
    return errorOf([&] {
        TLumoZQuery q;
        q.SetSQL(sql);
        q.BindValues(values);
        q.ExecSQL();
    });
}

// Values with their kinds, so that a number and its text never pass for each other.
QStringList typed(const QVariantList &values)
{
    QStringList out;
    for (const QVariant &v : values)
        out << QString::fromLatin1(v.typeName()) + QLatin1Char(' ') + v.toString();
    return out;
}

// Without the last three arguments the result is midnight, that is, a value with no fraction.
TDateTime dt(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    return TDateTime::FromDateTime(QDateTime(QDate(y, m, d), QTime(h, n, s)));
}

// Gives filled records whose values differ from the defaults, so that clearing, copying and failed
// loads leave a visible trace. Two calls with the same kind give separate objects with equal
// values. The kind "new student" is left untouched to show the defaults.
std::unique_ptr<TLumoObject> makeObject(const QString &kind)
{
    if (kind == QLatin1String("student")) {
        auto s = std::make_unique<TStudent>();
        s->Setid(17);
        s->SetFIO(QStringLiteral("Иванов Иван Иванович"));
        s->Setbirth_date(dt(2006, 3, 9));
        s->Setdiplom_sn(QStringLiteral("78 АБ 0012345"));
        s->Setdat_FIO(QStringLiteral("Иванову Ивану Ивановичу"));
        s->Setzakonchil_god(2024);
        s->Setvid_date(dt(2024, 6, 28, 10, 30));
        s->Setdiplom_otl(true);
        s->Setsex(QStringLiteral("М"));
        s->Setklass(QStringLiteral("11 А"));
        s->Setprikaz_num_text(QStringLiteral("45-у"));
        return s;
    }
    if (kind == QLatin1String("discipline")) {
        auto d = std::make_unique<TDiscipline>();
        d->Setid(3);
        d->Setstudent_id(17);
        d->Setname(QStringLiteral("Русский язык"));
        d->Setball(5);
        d->Setlast_year_ball(4);
        d->Setege_ball(87);
        return d;
    }
    if (kind == QLatin1String("note")) {
        auto n = std::make_unique<TNote>();
        n->Setid(9);
        n->Setstudent_id(17);
        n->Setnote(QStringLiteral("Сдал экзамен"));
        return n;
    }
    if (kind == QLatin1String("new student"))
        return std::make_unique<TStudent>();
    // Reached for "base" and also for a misspelt kind, which therefore shows up as a record
    // without properties.
    return std::make_unique<TLumoObject>();
}

} // namespace

class TestPersistentObjects : public QObject
{
    Q_OBJECT

private slots:
    // The short date texts in the property tests, such as "15.06.2009", are read by the rules of
    // this locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void declaredProperties();
    void sqlTexts_data();
    void sqlTexts();
    void boundTextSurvivesTheDatabase_data();
    void boundTextSurvivesTheDatabase();
    void sqlValue_data();
    void sqlValue();
    void storedDateTime_data();
    void isoDateAsQtWritesIt_data();
    void isoDateAsQtWritesIt();
    void storedDateTime();
    void parseStoredDateTimeFailure();
    void dateTimeConversions();
    void setPropertyValue_data();
    void setPropertyValue();
    void loadFromDataSet();
    void loadFromDataSetForeignValues_data();
    void loadFromDataSetForeignValues();
    void loadFromDataSetFailures_data();
    void loadFromDataSetFailures();
    void jsonOfBareObjectAndDates();
    void jsonIsAsciiAndReadable();
    void loadFromJSONNotJson_data();
    void loadFromJSONNotJson();
    void missingJsonMembers();
    void assignClassMismatch_data();
    void assignClassMismatch();
    void assignAndAssignCopied();
    void checkMark_data();
    void checkMark();
    void clearRestoresDefaults_data();
    void clearRestoresDefaults();
    void objectListOperations();
};

void TestPersistentObjects::declaredProperties()
{
    // The indices are a contract: other tests address properties by number, and position 0 is the
    // key.
    TDiscipline d;
    QCOMPARE(d.PropertyCount(), 6);
    QStringList names;
    for (int i = 0; i < d.PropertyCount(); ++i)
        names << d.PropertyName(i);
    QCOMPARE(names, QStringList({"id", "student_id", "name", "ball", "last_year_ball", "ege_ball"}));
    QVERIFY(!d.IsColumn(0));
    // The owner's key does not count as a column here, yet it is part of the insert and update
    // texts of a discipline, as the expected SQL below shows. The two lists must not be taken for
    // the same thing.
    QVERIFY(!d.IsColumn(1));
    QVERIFY(d.IsColumn(2));

    TStudent s;
    const TLumoProperty birth = s.GetProperty(2);
    QCOMPARE(birth.Name, QStringLiteral("birth_date"));
    QCOMPARE(birth.TypeName, QStringLiteral("TDateTime"));
    QVERIFY(birth.Kind == TLumoPropertyKind::DateTime);
    // Tagged as a date-time, never a bare number.
    QCOMPARE(birth.Value.userType(), qMetaTypeId<TDateTime>());
    QVERIFY(s.GetProperty(7).Kind == TLumoPropertyKind::Boolean);
    // The base class declares nothing, which is why its SQL lists are empty and its JSON is "{}".
    QCOMPARE(TLumoObject().PropertyCount(), 0);
    QCOMPARE(s.ClassName(), QStringLiteral("TStudent"));
    // A new instance has the class of the object it is asked from, so code that holds only a base
    // reference can still create the right record.
    QCOMPARE(s.NewInstance()->ClassName(), QStringLiteral("TStudent"));
}

void TestPersistentObjects::sqlTexts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("update");
    QTest::addColumn<QVariantList>("values");

    // Each assignment starts with a space, so the text can follow the word "set" directly. The
    // columns must come in the same order as in the insert, because both statements use one list
    // of values.
    const QString graduateUpdate =
        " FIO = ?, birth_date = ?, diplom_sn = ?, dat_FIO = ?, zakonchil_god = ?, vid_date = ?,"
        " diplom_otl = ?, diplom_dublikat = ?, sex = ?, klass = ?, prikaz_date = ?, prikaz_num_text = ?,"
        " diplom_regnum = ?, snils = ?, grazhdanstvo = ?, orig_diplom_sn = ?, orig_vid_date = ?, orig_regnum = ?";
    const QString graduateInsert = "(" + StudentColumns + ") values ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    using L = qlonglong;
    // Integers and booleans are both expected as 64-bit numbers. The date of issue was set to
    // 10:30, but only its day is bound. Fields never set show their defaults, among them the date
    // zero 1899-12-30.
    QTest::newRow("graduate") << "student" << graduateInsert << graduateUpdate
        << QVariantList{"Иванов Иван Иванович", "2006-03-09", "78 АБ 0012345", "Иванову Ивану Ивановичу", L(2024),
                        "2024-06-28", L(1), L(0), "М", "11 А", "1899-12-30", "45-у", L(0), "", "643", "", "1899-12-30", ""};
    QTest::newRow("new graduate") << "new student" << graduateInsert << graduateUpdate
        << QVariantList{"", "1980-01-01", "", "", L(0), "1980-01-01", L(0), L(0), "", "", "1899-12-30", "", L(0), "", "643", "", "1899-12-30", ""};
    QTest::newRow("discipline") << "discipline"
        << "( student_id, name, ball, last_year_ball, ege_ball) values ( ?, ?, ?, ?, ?)"
        << " student_id = ?, name = ?, ball = ?, last_year_ball = ?, ege_ball = ?"
        << QVariantList{L(17), "Русский язык", L(5), L(4), L(87)};
    QTest::newRow("note") << "note" << "( student_id, note) values ( ?, ?)" << " student_id = ?, note = ?"
        << QVariantList{L(17), "Сдал экзамен"};
    // With no properties the texts are just the empty frame and there is nothing to bind.
    QTest::newRow("bare base class") << "base" << "() values ()" << "" << QVariantList();
}

void TestPersistentObjects::sqlTexts()
{
    QFETCH(QString, kind);
    QFETCH(QString, insert);
    QFETCH(QString, update);
    QFETCH(QVariantList, values);
    const auto object = makeObject(kind);
    QCOMPARE(object->GetInsertSQL(), insert);
    QCOMPARE(object->GetUpdateSQL(), update);
    // The types are compared too: a year bound as text would look the same but could be stored as
    // text.
    QCOMPARE(typed(object->GetSQLValues()), typed(values));
}

void TestPersistentObjects::boundTextSurvivesTheDatabase_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("single quote") << "O'Нил";
    QTest::newRow("double quote") << "ООО \"Ромашка\"";
    // Pasted into a statement, this text would close the literal and start a second command.
    // Bound, it is just the content of the note.
    QTest::newRow("both and a statement") << "x'); delete from notes; --\"";
    QTest::newRow("only quotes") << "''";
    // Bound, a NUL or an escape is a character like any other.
    QTest::newRow("NUL inside") << QString::fromUtf8("А\0Б", 5);
    QTest::newRow("escape and bell") << "\x1b[1mX\x07";
    QTest::newRow("tabs and line breaks") << "a\tb\r\nc";
}

void TestPersistentObjects::boundTextSurvivesTheDatabase()
{
    QFETCH(QString, text);
    JournalFixture db;
    QVERIFY(db.isOpen());
    QCOMPARE(db.exec(JournalFixture::journalTables()), QString());
    TNote note;
    note.Setstudent_id(5);
    note.Setnote(text);
    QCOMPARE(execWith("insert into notes " + note.GetInsertSQL() + ";", note.GetSQLValues()), QString());
    // The deletion written inside one of the texts must not have run: exactly the inserted row is
    // there.
    QCOMPARE(db.scalar("select count(*) from notes").toInt(), 1);
    TLumoZQuery q;
    q.SetSQL("select note from notes");
    q.Open();
    QCOMPARE(q.FieldAsString("note"), text);

    note.Setnote(text + text);
    QVariantList values = note.GetSQLValues();
    // The key is appended last because its question mark stands after those of the assignments.
    // The first row of a new table has key 1.
    QCOMPARE(execWith("update notes set" + note.GetUpdateSQL() + " where id=?;", values << 1), QString());
    // Opening the query again has to run the select anew; rows kept from the first opening would
    // still show the single text.
    q.Open();
    QCOMPARE(q.FieldAsString("note"), text + text);
}

void TestPersistentObjects::sqlValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("true") << QVariant(true) << QVariant(qlonglong(1));
    QTest::newRow("false") << QVariant(false) << QVariant(qlonglong(0));
    QTest::newRow("negative integer") << QVariant(-42) << QVariant(qlonglong(-42));
    // Larger than a 32-bit integer can hold, so a conversion through int would change it.
    QTest::newRow("64-bit integer") << QVariant(qlonglong(5000000000LL)) << QVariant(qlonglong(5000000000LL));
    QTest::newRow("fraction") << QVariant(2.5) << QVariant(2.5);
    QTest::newRow("date-time with time") << QVariant::fromValue(dt(2024, 5, 17, 13, 45, 10)) << QVariant("2024-05-17");
    QTest::newRow("date zero") << QVariant::fromValue(TDateTime()) << QVariant("1899-12-30");
    // An invalid variant is written as empty text, not as SQL NULL.
    QTest::newRow("null") << QVariant() << QVariant("");
    // Text that looks like a number stays text.
    QTest::newRow("text") << QVariant(QStringLiteral("5")) << QVariant("5");
}

void TestPersistentObjects::sqlValue()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, stored);
    QCOMPARE(typed({SQLValue(value)}), typed({stored}));
}

void TestPersistentObjects::storedDateTime_data()
{
    // The text column is the stored form with the time of day, the sql column what is bound for a
    // query. They differ only where the value has a fraction.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sql");
    QTest::newRow("with time of day") << dt(2024, 5, 17, 13, 45, 10).Value() << "2024-05-17 13:45:10" << "2024-05-17";
    QTest::newRow("midnight") << dt(2024, 5, 17).Value() << "2024-05-17" << "2024-05-17";
    QTest::newRow("date zero") << 0.0 << "1899-12-30" << "1899-12-30";
    QTest::newRow("1900-01-01") << 2.0 << "1900-01-01" << "1900-01-01";
    // Values count days from 1899-12-30 and the fraction is the part of the day, so 0.5 is noon on
    // that very day.
    QTest::newRow("noon of date zero") << 0.5 << "1899-12-30 12:00:00" << "1899-12-30";
    // Below zero the whole part counts days backwards but the fraction still runs forwards within
    // the day: -1.25 is one day back, 1899-12-29, and a quarter of a day after midnight, 06:00.
    // Plain subtraction would give 18:00 two days back.
    QTest::newRow("before date zero") << -1.25 << "1899-12-29 06:00:00" << "1899-12-29";
}

// The hand-written "yyyy-MM-dd" gives Qt's ISO text for every date, short years and the
// ends of the range included.
void TestPersistentObjects::isoDateAsQtWritesIt_data()
{
    QTest::addColumn<QDate>("date");
    QTest::newRow("ordinary") << QDate(2026, 6, 24);
    QTest::newRow("one-digit day and month") << QDate(2008, 1, 2);
    QTest::newRow("year 1") << QDate(1, 1, 1);
    QTest::newRow("year 999") << QDate(999, 12, 31);
    QTest::newRow("year 9999") << QDate(9999, 12, 31);
    QTest::newRow("year 10000") << QDate(10000, 1, 1);
    QTest::newRow("before year 1") << QDate(-5, 3, 4);
    QTest::newRow("invalid") << QDate();
}

void TestPersistentObjects::isoDateAsQtWritesIt()
{
    QFETCH(QDate, date);
    // Qt itself supplies the expected text at run time, so rows such as year 10000, a year before
    // 1 or an invalid date need no answer written by hand.
    QCOMPARE(LumoIsoDate(date), date.toString(Qt::ISODate));
}

void TestPersistentObjects::storedDateTime()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QFETCH(QString, sql);
    QCOMPARE(FormatStoredDateTime(TDateTime(value)), text);
    QCOMPARE(SQLValue(QVariant::fromValue(TDateTime(value))).toString(), sql);
    // With false as the second argument a text that cannot be read is an error, so the third
    // argument plays no part here. QCOMPARE allows doubles a tiny relative difference, which a
    // time turned into a fraction of a day may need.
    QCOMPARE(ParseStoredDateTime(text, false, TDateTime()).Value(), value);

    // The same value as a graduate's date of issue, in SQL and in JSON.
    TStudent s;
    s.Setvid_date(TDateTime(value));
    // The key is property 0 but is not bound, so a value stands one place before its property:
    // vid_date is property 6 and value 5.
    QCOMPARE(s.GetSQLValues().at(s.IndexOfProperty("vid_date") - 1).toString(), sql);
    // JSON keeps the time that SQL drops: 13:45:10 is in this text but not in the bound one. That
    // is why only the JSON trip can be checked for the full value.
    QCOMPARE(s.SaveToJSONObject().value("vid_date").toString(), text);
    TStudent back;
    back.LoadFromJSON(s.SaveToJSON());
    QCOMPARE(back.vid_date().Value(), value);
}

void TestPersistentObjects::parseStoredDateTimeFailure()
{
    // An unusual value, half a day included, so that it cannot be mistaken for date zero or a
    // parsed date.
    const TDateTime fallback(123.5);
    // Covers another date order, nothing at all, a month 13, an hour 25 and a word. The first is a
    // good date in the Russian locale, but the stored form does not follow the locale.
    for (const QString &bad : {QStringLiteral("17.05.2024"), QStringLiteral(""), QStringLiteral("2024-13-01"),
                               QStringLiteral("2024-05-17 25:00:00"), QStringLiteral("вчера")}) {
        QCOMPARE(ParseStoredDateTime(bad, true, fallback), fallback);
        QVERIFY2(!errorOf([&] { ParseStoredDateTime(bad, false, fallback); }).isEmpty(), qPrintable(bad));
    }
}

void TestPersistentObjects::dateTimeConversions()
{
    QCOMPARE(TDateTime().ToDate(), QDate(1899, 12, 30));
    // 1900-01-01 is day 2; 80 years of 365 days and 19 leap days later comes 29221.
    QCOMPARE(TDateTime::FromDate(QDate(1980, 1, 1)).Value(), 29221.0);
    // The last second of a leap day: a fraction rounded the wrong way would lose a second or slip
    // into March.
    const TDateTime t = dt(2024, 2, 29, 23, 59, 59);
    QCOMPARE(t.ToDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)));
    QVERIFY(t.HasTime());
    QVERIFY(!TDateTime(2).HasTime());
    QCOMPARE(TDateTime(-1.25).ToDateTime(), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    // The way back for a date before day zero must put the sign on the whole number, giving -1.25
    // and not -0.75.
    QCOMPARE(TDateTime::FromDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))).Value(), -1.25);
}

void TestPersistentObjects::setPropertyValue_data()
{
    // Student property indices: 5 zakonchil_god (integer), 7 diplom_otl (boolean),
    // 1 FIO (text), 11 prikaz_date (date-time).
    QTest::addColumn<int>("index");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QVariant>("expected"); // invalid: the value is refused

    QTest::newRow("integer from integer") << 5 << QVariant(2009) << QVariant(2009);
    QTest::newRow("integer from 64-bit") << 5 << QVariant(qlonglong(2010)) << QVariant(2010);
    // Fractions are cut towards zero and not rounded: 12.7 gives 12 and -12.7 gives -12. A
    // fractional text is treated the same way, so "12.9" gives 12 as well.
    QTest::newRow("integer from float truncates") << 5 << QVariant(12.7) << QVariant(12);
    QTest::newRow("integer from negative float") << 5 << QVariant(-12.7) << QVariant(-12);
    QTest::newRow("integer from numeric text") << 5 << QVariant("2011") << QVariant(2011);
    QTest::newRow("integer from fractional text") << 5 << QVariant("12.9") << QVariant(12);
    QTest::newRow("integer from empty text") << 5 << QVariant("") << QVariant();
    QTest::newRow("integer from letters") << 5 << QVariant("20x9") << QVariant();
    // Out of range means refused: the value is neither wrapped round nor cut to the nearest limit.
    QTest::newRow("integer out of range") << 5 << QVariant(qlonglong(5000000000LL)) << QVariant();
    QTest::newRow("integer from huge float") << 5 << QVariant(3e10) << QVariant();
    // Null depends on the kind: an integer refuses it, a text becomes empty and a date becomes
    // date zero.
    QTest::newRow("integer from null") << 5 << QVariant() << QVariant();
    QTest::newRow("boolean from true") << 7 << QVariant(true) << QVariant(true);
    QTest::newRow("boolean from 1") << 7 << QVariant(1) << QVariant(true);
    QTest::newRow("boolean from 0") << 7 << QVariant(0) << QVariant(false);
    QTest::newRow("boolean from TRUE") << 7 << QVariant("TRUE") << QVariant(true);
    QTest::newRow("boolean from false") << 7 << QVariant("false") << QVariant(false);
    // Only 0 and 1 are taken as numbers for a boolean. Other non-zero numbers are refused, unlike
    // in C++.
    QTest::newRow("boolean from 2") << 7 << QVariant(2) << QVariant();
    QTest::newRow("boolean from yes") << 7 << QVariant("yes") << QVariant();
    QTest::newRow("text from null") << 1 << QVariant() << QVariant("");
    QTest::newRow("text from integer") << 1 << QVariant(42) << QVariant("42");
    QTest::newRow("text from boolean") << 1 << QVariant(true) << QVariant("True");
    QTest::newRow("date from short date text") << 11 << QVariant("15.06.2009")
                                               << QVariant::fromValue(TDateTime::FromDate(QDate(2009, 6, 15)));
    QTest::newRow("date from QDate") << 11 << QVariant(QDate(2014, 1, 1))
                                     << QVariant::fromValue(TDateTime::FromDate(QDate(2014, 1, 1)));
    // Noon adds half a day: 2014-01-01 is day 41640, so the value is 41640.5.
    QTest::newRow("date from QDateTime") << 11 << QVariant(QDateTime(QDate(2014, 1, 1), QTime(12, 0)))
                                         << QVariant::fromValue(TDateTime(41640.5));
    QTest::newRow("date from number") << 11 << QVariant(2.0) << QVariant::fromValue(TDateTime(2));
    QTest::newRow("date from null is date zero") << 11 << QVariant() << QVariant::fromValue(TDateTime());
    QTest::newRow("date from bad text") << 11 << QVariant("31.02.2009") << QVariant();
    // This path reads the short date of the locale. The stored form belongs to ParseStoredDateTime
    // and is refused here.
    QTest::newRow("date from stored form") << 11 << QVariant("2009-06-15") << QVariant();
}

void TestPersistentObjects::setPropertyValue()
{
    QFETCH(int, index);
    QFETCH(QVariant, input);
    QFETCH(QVariant, expected);
    TStudent s;
    // Values other than the defaults, so a refused value that reset the property would be noticed,
    // not only one that overwrote it.
    s.Setzakonchil_god(1999);
    s.Setdiplom_otl(true);
    s.SetFIO(QStringLiteral("было"));
    s.Setprikaz_date(TDateTime(1000));
    const QVariant before = s.GetProperty(index).Value;
    const QString error = errorOf([&] { s.SetPropertyValue(index, input); });
    if (!expected.isValid()) {
        QVERIFY(!error.isEmpty());
        // Dates are taken out of the variant first and compared by their own type, so the result
        // does not depend on how QVariant compares a custom type.
        if (before.userType() == qMetaTypeId<TDateTime>())
            QCOMPARE(s.GetProperty(index).Value.value<TDateTime>(), before.value<TDateTime>());
        else
            QCOMPARE(s.GetProperty(index).Value, before);
        // A refused value ends the test here, because the checks below expect that no error
        // occurred.
        return;
    }
    QCOMPARE(error, QString());
    const QVariant after = s.GetProperty(index).Value;
    if (expected.userType() == qMetaTypeId<TDateTime>())
        QCOMPARE(after.value<TDateTime>().Value(), expected.value<TDateTime>().Value());
    else
        QCOMPARE(after, expected);
}

void TestPersistentObjects::loadFromDataSet()
{
    JournalFixture db;
    QVERIFY(db.isOpen());
    QCOMPARE(db.exec(JournalFixture::journalTables()), QString());
    // doctype is a column the record has no property for. It is set to 3 so that the update
    // further down can be shown to leave it alone.
    QCOMPARE(db.exec({"insert into students (FIO, birth_date, diplom_sn, dat_FIO, zakonchil_god, vid_date,"
                      " diplom_otl, diplom_dublikat, sex, klass, prikaz_date, prikaz_num_text, doctype)"
                      " values ('Петрова Анна', '2005-11-02', 'АА 1', 'Петровой Анне', 2023, '2023-06-30',"
                      " 1, 0, 'Ж', '11 Б', NULL, 'O''K', 3)"}),
             QString());

    TLumoZQuery q;
    q.SetSQL("select * from students");
    q.Open();
    TStudent s;
    s.LoadFromDataSet(q);
    QCOMPARE(s.id(), 1);
    QCOMPARE(s.FIO(), QStringLiteral("Петрова Анна"));
    QCOMPARE(s.birth_date().ToDate(), QDate(2005, 11, 2));
    QCOMPARE(s.zakonchil_god(), 2023);
    QCOMPARE(s.vid_date().ToDate(), QDate(2023, 6, 30));
    QVERIFY(s.diplom_otl());
    QVERIFY(!s.diplom_dublikat());
    QCOMPARE(s.sex(), QStringLiteral("Ж"));
    QCOMPARE(s.prikaz_date().Value(), 0.0); // NULL date: date zero
    QCOMPARE(s.prikaz_num_text(), QStringLiteral("O'K"));

    // Writing back leaves the columns the record does not map alone.
    s.SetFIO(QStringLiteral("Петрова Анна Сергеевна"));
    // The generated text names only the mapped columns, and the key follows their values as the
    // last one bound.
    QCOMPARE(execWith(QStringLiteral("UPDATE students set %1 where id=?;").arg(s.GetUpdateSQL()),
                      s.GetSQLValues() << s.id()),
             QString());
    QCOMPARE(db.scalar("select doctype from students").toInt(), 3);
    QCOMPARE(db.scalar("select FIO from students").toString(), QStringLiteral("Петрова Анна Сергеевна"));

    q.SetSQL("select * from disciplines");
    QCOMPARE(db.exec({"insert into disciplines (student_id, name, ball, time_all) values (1, 'Физика', 29, 70)"}),
             QString());
    // The row is inserted after SetSQL but before Open, and it is opening that runs the select.
    q.Open();
    TDiscipline d;
    d.LoadFromDataSet(q);
    QCOMPARE(d.name(), QStringLiteral("Физика"));
    // 29 is the highest mark code the setter accepts, so the top of the range loads from a row.
    QCOMPARE(d.ball(), 29);
    QCOMPARE(d.ege_ball(), 1); // the column default
}

void TestPersistentObjects::loadFromDataSetForeignValues_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("literal");
    // Setting a null on an integer property is refused, as the property tests show. Loading from a
    // row is more lenient and gives the default.
    QTest::newRow("NULL integer") << "zakonchil_god" << "NULL";
    QTest::newRow("text integer") << "zakonchil_god" << "'две тысячи'";
    QTest::newRow("NULL boolean") << "diplom_otl" << "NULL";
    QTest::newRow("text boolean") << "diplom_otl" << "'да'";
    QTest::newRow("text date") << "birth_date" << "'в прошлом году'";
}

// Journals edited by other tools: a value of the wrong kind reads as the default, so the
// graduate can still be opened, and saving writes a sound value back.
void TestPersistentObjects::loadFromDataSetForeignValues()
{
    QFETCH(QString, column);
    QFETCH(QString, literal);
    JournalFixture db;
    QVERIFY(db.isOpen());
    QCOMPARE(db.exec(JournalFixture::journalTables()), QString());
    // A sound row is written first and then one column is spoilt, so that the other fields can
    // show whether the rest is still read. The sound values differ from the defaults.
    QCOMPARE(db.exec({"insert into students (FIO, birth_date, zakonchil_god, diplom_otl) values"
                      " ('Новиков Пётр', '2006-03-04', 2024, 1)",
                      QStringLiteral("update students set %1 = %2").arg(column, literal)}),
             QString());
    TLumoZQuery q;
    q.SetSQL("select * from students");
    q.Open();
    TStudent s;
    QCOMPARE(errorOf([&] { s.LoadFromDataSet(q); }), QString());
    const TStudent fresh;
    const int index = s.IndexOfProperty(column);
    // Both sides go through SQLValue, which turns dates, numbers and booleans into simple types
    // that can be compared in one way. A new record supplies the default, so it is not repeated
    // here.
    QCOMPARE(typed({SQLValue(s.GetProperty(index).Value)}), typed({SQLValue(fresh.GetProperty(index).Value)}));
    QCOMPARE(s.FIO(), QStringLiteral("Новиков Пётр")); // the rest of the row is read as usual

    QCOMPARE(execWith(QStringLiteral("UPDATE students set %1 where id=?;").arg(s.GetUpdateSQL()),
                      s.GetSQLValues() << s.id()),
             QString());
    // A date is bound as text and the other two columns as integers, so these storage classes show
    // that the foreign value is gone.
    QCOMPARE(db.scalar(QStringLiteral("select typeof(%1) from students").arg(column)).toString(),
             column == "birth_date" ? QStringLiteral("text") : QStringLiteral("integer"));
}

void TestPersistentObjects::loadFromDataSetFailures_data()
{
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("failingField");
    QTest::addColumn<int>("loadedBefore"); // properties already taken from the row

    // Four selected columns fill properties 0 to 3. The fifth property, dat_FIO, is the first one
    // not found in the row.
    QTest::newRow("missing column") << "select id, FIO, birth_date, diplom_sn from students" << "dat_FIO" << 4;
    // Key, owner and name are loaded before the mark, and the mark 30 is refused because the limit
    // is 29.
    QTest::newRow("mark out of range") << "select * from disciplines" << "ball" << 3;
}

void TestPersistentObjects::loadFromDataSetFailures()
{
    QFETCH(QString, select);
    QFETCH(QString, failingField);
    QFETCH(int, loadedBefore);

    JournalFixture db;
    QVERIFY(db.isOpen());
    QCOMPARE(db.exec(JournalFixture::journalTables()), QString());
    QCOMPARE(db.exec({"insert into students (FIO, birth_date, diplom_sn, dat_FIO, zakonchil_god) values"
                      " ('Новый', '2001-01-01', 'N1', 'Новому', 2019)",
                      "insert into students (FIO, birth_date, diplom_sn, dat_FIO, zakonchil_god) values"
                      " ('Новый', '2001-01-01', 'N1', 'Новому', 'две тысячи')",
                      "insert into disciplines (student_id, name, ball) values (4, 'Химия', 30)"}),
             QString());

    TLumoZQuery q;
    q.SetSQL(select);
    q.Open();
    const bool discipline = select.contains("disciplines");
    // The loaded object starts with known values, and a second one made the same way keeps them
    // for comparison after the failure.
    std::unique_ptr<TLumoObject> object = discipline ? makeObject("discipline") : makeObject("student");
    const std::unique_ptr<TLumoObject> original = discipline ? makeObject("discipline") : makeObject("student");

    // The message is the row source's own (or the conversion's), then " field " and the name.
    const int failing = object->IndexOfProperty(failingField);
    // Finds the expected message without LoadFromDataSet. The field is read before the setter is
    // called, so a missing column reports the row source's error and a bad mark the setter's. For
    // the mark 30 the full message is "Value too high field ball".
    QString cause = errorOf([&] { object->NewInstance()->SetPropertyValue(failing, q.FieldValue(failingField)); });
    if (cause.isEmpty())
        cause = errorOf([&] { q.FieldValue(failingField); });
    QVERIFY(!cause.isEmpty());
    QCOMPARE(errorOf([&] { object->LoadFromDataSet(q); }), cause + " field " + failingField);

    // Properties are loaded in index order, so the index of the failing one is also the number
    // already loaded.
    QCOMPARE(failing, loadedBefore);
    // A failed load is not undone: properties before the failing one hold the row's values and the
    // rest keep the old ones. A caller that needs all or nothing must load into a separate object.
    for (int i = 0; i < object->PropertyCount(); ++i) {
        const QVariant now = object->GetProperty(i).Value;
        if (i < loadedBefore) {
            const QVariant fromRow = q.FieldValue(object->PropertyName(i));
            // The raw field may have another type than the property, for example text for a date,
            // so it is converted to the property's kind before the two are compared.
            QCOMPARE(typed({SQLValue(now)}), typed({SQLValue(LumoConvertValue(object->GetProperty(i).Kind, fromRow))}));
        } else {
            QCOMPARE(typed({SQLValue(now)}), typed({SQLValue(original->GetProperty(i).Value)}));
        }
    }
}

void TestPersistentObjects::jsonOfBareObjectAndDates()
{
    QCOMPARE(TLumoObject().SaveToJSON(), QStringLiteral("{}"));
    const QJsonObject o = makeObject("student")->SaveToJSONObject();
    // Unlike the bound SQL values, JSON includes the key.
    QCOMPARE(o.value("id").toInt(), 17);
    // QJsonValue compares the type as well, so a 1 in place of true would fail.
    QCOMPARE(o.value("diplom_otl"), QJsonValue(true));
    QCOMPARE(o.value("diplom_dublikat"), QJsonValue(false));
    QCOMPARE(o.value("zakonchil_god"), QJsonValue(2024));
    QCOMPARE(o.value("birth_date").toString(), QStringLiteral("2006-03-09"));
    QCOMPARE(o.value("vid_date").toString(), QStringLiteral("2024-06-28 10:30:00"));
    QCOMPARE(o.value("prikaz_date").toString(), QStringLiteral("1899-12-30"));
}

void TestPersistentObjects::jsonIsAsciiAndReadable()
{
    TNote note;
    // Holds what needs care in JSON: quotes, a backslash, a tab, a line break, letters beyond
    // ASCII and a character beyond 16 bits.
    const QString text = QStringLiteral("Ёлка \"в\" лесу\\ / tab\there\nnew line € 𝄞");
    note.Setnote(text);
    const QString json = note.SaveToJSON();
    // A line break is allowed for the layout between members. The tab and the letters of the note
    // have to appear as escapes, otherwise this loop finds them.
    for (const QChar c : json)
        QVERIFY2(c.unicode() == '\n' || (c.unicode() >= 0x20 && c.unicode() < 0x7f), qPrintable(json));
    QVERIFY(json.contains(QStringLiteral("\\u0401")));     // Ё
    QVERIFY(json.contains(QStringLiteral("\\ud834\\udd1e"))); // outside the BMP: a surrogate pair
    QVERIFY(json.contains(QStringLiteral("\\\"")));

    QJsonParseError error;
    // Nothing is lost in Latin-1, since the loop above has shown the text to be ASCII. Qt's own
    // parser reads it, so the writer is not checked only by its matching reader.
    const QJsonDocument doc = QJsonDocument::fromJson(json.toLatin1(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(doc.object().value("note").toString(), text);

    TNote back;
    back.LoadFromJSON(json);
    QCOMPARE(back.note(), text);
}

void TestPersistentObjects::loadFromJSONNotJson_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ini file") << "[student]\nFIO=Иванов\nDiscCount=2\n";
    QTest::newRow("empty") << "";
    QTest::newRow("trailing comma") << "{\"id\": 1,}";
    QTest::newRow("single quotes") << "{'id': 1}";
    // The first member is complete before the text breaks off. It must not be applied, because the
    // whole text has to parse before the record changes.
    QTest::newRow("cut short") << "{\"id\": 1, \"FIO\": \"Ив";
}

void TestPersistentObjects::loadFromJSONNotJson()
{
    QFETCH(QString, text);
    TStudent s;
    s.SetFIO(QStringLiteral("Не тронут"));
    try {
        s.LoadFromJSON(text);
        // QFAIL leaves the test by returning and throws nothing, so the handler below does not
        // catch it.
        QFAIL("no exception");
    } catch (const LumoJSONException &e) {
        QCOMPARE(e.message(), QStringLiteral("Error Load TStudent from json"));
    }
    QCOMPARE(s.FIO(), QStringLiteral("Не тронут"));
    // Callers that do not look for the class see the general error.
    QCOMPARE(errorOf([&] { TMark().LoadFromJSON(text); }), QStringLiteral("Error Load TMark from json"));
}

void TestPersistentObjects::missingJsonMembers()
{
    TDiscipline d;
    d.Setname(QStringLiteral("было"));
    d.Setball(5);
    d.Setege_ball(70);
    // Absent members do not keep what the record held: numbers become 0, here the mark 5 and the
    // 70, and the missing key does too.
    d.LoadFromJSON(QStringLiteral("{\"name\": \"Химия\"}"));
    QCOMPARE(d.name(), QStringLiteral("Химия"));
    QCOMPARE(d.ball(), 0);
    QCOMPARE(d.ege_ball(), 0);
    QCOMPARE(d.id(), 0);

    TStudent s;
    // Dates that are absent or unreadable become the current moment. It is not known exactly, so
    // it is bracketed with a second to spare on each side for rounding. A NULL date in a database
    // row behaves otherwise and gives date zero.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    s.LoadFromJSON(QStringLiteral("{\"disciplines\": [], \"notes\": [], \"birth_date\": \"не дата\"}"));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    for (const TDateTime value : {s.birth_date(), s.vid_date(), s.prikaz_date()}) {
        QVERIFY(value.ToDateTime() >= before);
        QVERIFY(value.ToDateTime() <= after);
    }
    QCOMPARE(s.zakonchil_god(), 0);
    QCOMPARE(s.FIO(), QString());
    QVERIFY(!s.diplom_otl());

    // A value the setter refuses ends the load with the setter's message.
    QCOMPARE(errorOf([] { TDiscipline().LoadFromJSON("{\"ball\": 31}"); }), QStringLiteral("Value too high"));
}

void TestPersistentObjects::assignClassMismatch_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("source");
    QTest::newRow("note into discipline") << "discipline" << "note";
    QTest::newRow("discipline into note") << "note" << "discipline";
    QTest::newRow("base into graduate") << "student" << "base";
}

void TestPersistentObjects::assignClassMismatch()
{
    QFETCH(QString, target);
    QFETCH(QString, source);
    // The message names the target first and the source second, so the expected text is built in
    // that order.
    const auto to = makeObject(target);
    const auto from = makeObject(source);
    const QString expected = QStringLiteral("Objects must be instances of the same class: %1 and %2")
                                 .arg(to->ClassName(), from->ClassName());
    QCOMPARE(errorOf([&] { to->Assign(*from); }), expected);
    // Both ways of copying check the class before anything else matters, and report it in the same
    // words.
    QCOMPARE(errorOf([&] { to->AssignCopied(*from); }), expected);
}

void TestPersistentObjects::assignAndAssignCopied()
{
    // A subclass is not the same class.
    TUnderStudentObject base;
    TDiscipline d;
    QCOMPARE(errorOf([&] { base.Assign(d); }),
             QStringLiteral("Objects must be instances of the same class: TUnderStudentObject and TDiscipline"));

    const auto source = makeObject("student");
    TStudent copy;
    copy.Assign(*source);
    QCOMPARE(typed(copy.GetSQLValues()), typed(source->GetSQLValues()));
    QCOMPARE(copy.id(), 17);

    TStudent partial;
    // The partial copy leaves out the key and the name but takes the class and the year of
    // leaving, so values of one graduate can be given to another without changing who that is.
    partial.AssignCopied(*source);
    QCOMPARE(partial.id(), 0);
    QCOMPARE(partial.FIO(), QString());
    QCOMPARE(partial.klass(), QStringLiteral("11 А"));
    QCOMPARE(partial.zakonchil_god(), 2024);

    // Lists: exactly the same list class.
    TLumoObjectList marks(TMark::StaticClass(), QString());
    TLumoMarksList realMarks;
    QCOMPARE(errorOf([&] { marks.Assign(realMarks); }),
             QStringLiteral("Objects must be instances of the same class: TLumoObjectList and TLumoMarksList"));
}

void TestPersistentObjects::checkMark_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("error");
    // The rows stand on both sides of each limit: 0 and 29 are accepted, -1 and 30 refused.
    QTest::newRow("0") << 0 << "";
    QTest::newRow("29") << 29 << "";
    QTest::newRow("30") << 30 << "Value too high";
    QTest::newRow("-1") << -1 << "Value too low";
}

void TestPersistentObjects::checkMark()
{
    QFETCH(int, value);
    QFETCH(QString, error);
    if (error.isEmpty())
        QCOMPARE(TLumoObject::CheckMark(value), value);
    else
        QCOMPARE(errorOf([&] { TLumoObject::CheckMark(value); }), error);

    // The setter of ball runs the check; a refused code leaves the old one.
    TDiscipline d;
    d.Setball(5);
    // Property 3 is ball. For 30 the error is "Value too high" and ball remains 5; for 29 there is
    // no error and ball becomes 29.
    const QString setError = errorOf([&] { d.SetPropertyValue(3, value); });
    QCOMPARE(setError, error);
    QCOMPARE(d.ball(), error.isEmpty() ? value : 5);
    // The other marks take any integer.
    d.SetPropertyValue(4, value);
    QCOMPARE(d.last_year_ball(), value);
}

void TestPersistentObjects::clearRestoresDefaults_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("graduate") << "student";
    QTest::newRow("discipline") << "discipline";
    QTest::newRow("note") << "note";
}

void TestPersistentObjects::clearRestoresDefaults()
{
    QFETCH(QString, kind);
    const auto object = makeObject(kind);
    const auto fresh = object->NewInstance();
    // Without this check, clearing an object that already had its default values would prove
    // nothing.
    QVERIFY(object->SaveToJSON() != fresh->SaveToJSON());
    object->Clear();
    QCOMPARE(object->SaveToJSON(), fresh->SaveToJSON());
    // JSON covers the key, which the bound values leave out; the bound values add the exact types.
    QCOMPARE(typed(object->GetSQLValues()), typed(fresh->GetSQLValues()));
}

void TestPersistentObjects::objectListOperations()
{
    TLumoObjectList list(TNote::StaticClass(), QStringLiteral("notes"));
    for (const char *text : {"a", "b", "c", "d"})
        static_cast<TNote *>(list.AppendNew())->Setnote(QString::fromLatin1(text));
    // Captures the list by reference, so each call spells out the order at that moment as one
    // word.
    const auto texts = [&] {
        QString s;
        for (int i = 0; i < list.Count(); ++i)
            s += list.ItemAs<TNote>(i)->note();
        return s;
    };
    // The item is taken out first and then put in at index 2 of what remains: "abcd" becomes "bcd"
    // and then "bcad". An insertion made before the removal would give "bacd".
    list.Move(0, 2);
    QCOMPARE(texts(), QStringLiteral("bcad"));
    // Only the two ends change places, "bcad" to "dcab"; the items between them do not shift.
    list.Exchange(0, 3);
    QCOMPARE(texts(), QStringLiteral("dcab"));
    // NewItem creates an item of the list's class without adding it, which is why the count is
    // five and not six.
    list.Insert(1, list.NewItem());
    QCOMPARE(list.Count(), 5);
    QCOMPARE(list.Item(1)->ClassName(), QStringLiteral("TNote"));
    list.Delete(1);
    QCOMPARE(texts(), QStringLiteral("dcab"));
    // Four items have the indices 0 to 3, so 4 is the first one too high. Both calls must report
    // an error instead of reaching outside the list.
    QVERIFY(!errorOf([&] { list.Item(4); }).isEmpty());
    QVERIFY(!errorOf([&] { list.Delete(-1); }).isEmpty());

    const QJsonArray array = list.SaveToJSONArray();
    TLumoObjectList other(TNote::StaticClass(), QStringLiteral("notes"));
    other.LoadFromJSONArray(array);
    QCOMPARE(other.Count(), 4);
    // The order "dcab" survives the JSON array, so the last item is b.
    QCOMPARE(other.ItemAs<TNote>(3)->note(), QStringLiteral("b"));

    // A copy holds new items; changing them leaves the source alone.
    TLumoObjectList copy(TNote::StaticClass(), QStringLiteral("notes"));
    copy.Assign(list);
    copy.ItemAs<TNote>(0)->Setnote(QStringLiteral("z"));
    QCOMPARE(texts(), QStringLiteral("dcab"));
    // Clearing the source destroys or releases only its own items; the copy must still count four
    // afterwards.
    list.Clear();
    QCOMPARE(list.Count(), 0);
    QCOMPARE(copy.Count(), 4);
}

// A core application is enough for these tests, so they run without a display.
QTEST_GUILESS_MAIN(TestPersistentObjects)
#include "tst_persistentobjects.moc"
