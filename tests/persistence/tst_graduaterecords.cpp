/*
 * Exercises the in-memory graduate record: its defaults, its JSON form, and the two ways of
 * copying one record into another. Two fillers build a template and a graduate whose values
 * differ, so each check can tell which record a value came from. Whole records are compared
 * through their JSON text, which makes the round-trip test the ground on which the clearing and
 * copying tests stand. Data-driven tests take their rows from the function of the same name ending
 * in _data, and each test builds its own records, so none depends on another having run.
 */
#include "../common/ErrorOf.h"
#include "../common/GraduateRecords.h"
#include "persistence/DataTypesUnit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QtTest>

namespace {

// The cast relies on the list creating TDiscipline items, which newRecordDefaults checks through
// ItemClass. The returned pointer is the item inside the list, so a caller can go on setting
// fields such as the keys.
TDiscipline *addDiscipline(TStudent &s, const QString &name, int ball)
{
    auto *d = static_cast<TDiscipline *>(s.disciplines().AppendNew());
    d->Setname(name);
    d->Setball(ball);
    return d;
}

void addNote(TStudent &s, const QString &text)
{
    static_cast<TNote *>(s.notes().AppendNew())->Setnote(text);
}

// A template as a school keeps it: common graduate fields, two disciplines, a note, marks.
void fillTemplate(TStudent &t)
{
    // The id, names, sex, diploma number and birth date are filled as well, so that a personal
    // field wrongly taken over by ApplyTemplate shows up in the graduate.
    t.Setid(99);
    t.SetFIO(QStringLiteral("Шаблонов Шаблон"));
    t.Setdat_FIO(QStringLiteral("Шаблонову"));
    t.Setsex(QStringLiteral("М"));
    t.Setdiplom_sn(QStringLiteral("ШАБЛОН"));
    t.Setbirth_date(TDateTime::FromDate(QDate(2000, 1, 1)));
    t.Setzakonchil_god(2025);
    t.Setvid_date(TDateTime::FromDate(QDate(2025, 6, 27)));
    t.Setdiplom_otl(true);
    t.Setklass(QStringLiteral("11"));
    t.Setprikaz_date(TDateTime::FromDate(QDate(2025, 6, 20)));
    t.Setprikaz_num_text(QStringLiteral("12-у"));
    TDiscipline *d = addDiscipline(t, QStringLiteral("Алгебра и начала математического анализа"), 5);
    // Keys that differ from the defaults let the tests see whether they survive saving and
    // copying.
    d->Setid(501);
    d->Setstudent_id(99);
    addDiscipline(t, QStringLiteral("Физическая культура"), 29);
    addNote(t, QStringLiteral("Индивидуальный проект «Мосты»"));
    t.markslist().AddMark(5, QStringLiteral("отлично"));
    t.markslist().AddMark(29, QStringLiteral("зачтено"));
}

// The graduate the template is applied to.
void fillGraduate(TStudent &g)
{
    // Fields shared with the template get other values here: 2024 against 2025, class 11 Б against
    // 11. The dative name, birth date and order fields stay unset, so their defaults show whether
    // anything was copied into them.
    g.Setid(7);
    g.SetFIO(QStringLiteral("Смирнова Ольга Петровна"));
    g.Setsex(QStringLiteral("Ж"));
    g.Setdiplom_sn(QStringLiteral("123"));
    g.Setklass(QStringLiteral("11 Б"));
    g.Setzakonchil_god(2024);
    addDiscipline(g, QStringLiteral("Старая дисциплина"), 3);
    addNote(g, QStringLiteral("Старая строка"));
    g.markslist().AddMark(3, QStringLiteral("удовлетворительно"));
}

QStringList noteTexts(const TStudent &s)
{
    QStringList texts;
    for (int i = 0; i < s.notes().Count(); ++i)
        texts << s.notes().ItemAs<TNote>(i)->note();
    return texts;
}

// The whole record, lists included, as comparable text.
QString fullText(const TStudent &s)
{
    return QString::fromUtf8(QJsonDocument(s.SaveToJSONObject()).toJson());
}

// A class that spells a property in another letter case, to show how IsCopied compares names.
class TStudentWithAlias : public TStudent
{
public:
    // The description is built once, on first use, and names TStudent's description as its parent,
    // so inherited properties stay reachable beside the two added ones.
    static const TLumoClass &StaticClass()
    {
        static const TLumoClass cls("TStudentWithAlias", &TStudent::StaticClass(), &LumoCreate<TStudentWithAlias>,
                                    {LumoField("fio", &TStudentWithAlias::m_alias),
                                     LumoField("Klass2", &TStudentWithAlias::m_other)});
        return cls;
    }
    // Without this override the inherited Class() would answer for the object, and the two added
    // properties could not be looked up by name.
    const TLumoClass &Class() const override { return StaticClass(); }
    QString m_alias;
    QString m_other;
};

} // namespace

// Qt Test runs the private slots in the order of declaration, with initTestCase first, and uses a
// slot ending in _data as the row source of its namesake.
class TestGraduateRecords : public QObject
{
    Q_OBJECT

private slots:
    // Russian formatting has a decimal comma and its own date order, so the ISO dates and plain
    // numbers expected in the JSON must hold under that default locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void newRecordDefaults();
    void isCopied();
    void jsonRoundTripOfFullGraduate();
    void jsonLists_data();
    void jsonLists();
    void clearEmptiesLists();
    void applyTemplate_data();
    void applyTemplate();
    void assignWithLists();
    void marksList();
};

void TestGraduateRecords::newRecordDefaults()
{
    TStudent s;
    QCOMPARE(s.id(), 0);
    QCOMPARE(s.birth_date().ToDate(), QDate(1980, 1, 1));
    QVERIFY(!s.birth_date().HasTime());
    QCOMPARE(s.vid_date().ToDate(), QDate(1980, 1, 1));
    // Zero is an unset date here and reads back as 30 December 1899, which applyTemplate expects
    // for an order date that was not copied. The birth and issue dates start at 1 January 1980
    // instead.
    QCOMPARE(s.prikaz_date().Value(), 0.0);
    QCOMPARE(s.zakonchil_god(), 0);
    QVERIFY(!s.diplom_otl());
    QCOMPARE(s.disciplines().Count(), 0);
    QCOMPARE(s.notes().Count(), 0);
    QCOMPARE(s.markslist().Count(), 0);
    // The three lists are not counted as properties. A new property changes this number and also
    // the member count in the JSON round trip.
    QCOMPARE(s.PropertyCount(), 19);   // the registration number and the register export's fields included
    QCOMPARE(s.grazhdanstvo(), QStringLiteral("643"));
    QCOMPARE(s.orig_vid_date().Value(), 0.0);
    QCOMPARE(s.disciplines().TableName(), QStringLiteral("disciplines"));
    QCOMPARE(s.notes().TableName(), QStringLiteral("notes"));
    QCOMPARE(s.markslist().TableName(), QString());
    QCOMPARE(s.disciplines().ItemClass().Name(), QStringLiteral("TDiscipline"));
    QCOMPARE(s.notes().ItemClass().Name(), QStringLiteral("TNote"));
    QCOMPARE(s.markslist().ItemClass().Name(), QStringLiteral("TMark"));

    // Its JSON, empty lists included, is read back by any reader.
    QJsonParseError error;
    // Conversion to Latin-1 loses nothing only because the writer emits plain ASCII; the
    // round-trip test checks that for Cyrillic text.
    const QJsonObject o = QJsonDocument::fromJson(s.SaveToJSON().toLatin1(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(o.value("disciplines"), QJsonValue(QJsonArray()));
    QCOMPARE(o.value("markslist"), QJsonValue(QJsonArray()));
    QCOMPARE(o.value("birth_date").toString(), QStringLiteral("1980-01-01"));

    TDiscipline d;
    QCOMPARE(d.ball(), 4);
    QCOMPARE(d.last_year_ball(), 0);
    QCOMPARE(d.ege_ball(), 0);
    QCOMPARE(s.disciplines().NewItem()->GetProperty(3).Value.toInt(), 4);

    TMark m;
    // These checks pin property positions, so reordering the field declarations of a mark or a
    // note fails here.
    QCOMPARE(m.PropertyName(0), QStringLiteral("text"));
    QCOMPARE(m.PropertyName(1), QStringLiteral("number"));
    QCOMPARE(TNote().PropertyName(2), QStringLiteral("note"));
}

void TestGraduateRecords::isCopied()
{
    // Names are gathered in index order, so the comparison fixes both the set of copied properties
    // and their order.
    TStudent s;
    QStringList copied;
    for (int i = 0; i < s.PropertyCount(); ++i)
        if (s.IsCopied(i))
            copied << s.PropertyName(i);
    QCOMPARE(copied, QStringList({"zakonchil_god", "vid_date", "diplom_otl", "diplom_dublikat", "klass",
                                  "prikaz_date", "prikaz_num_text"}));

    TStudentWithAlias alias;
    // The record spells this property FIO, yet fio is refused too, so letter case does not matter.
    // Klass2, which only the derived class has, counts as copied.
    QVERIFY(!alias.IsCopied(alias.IndexOfProperty("fio")));
    QVERIFY(alias.IsCopied(alias.IndexOfProperty("Klass2")));
}

void TestGraduateRecords::jsonRoundTripOfFullGraduate()
{
    TStudent s;
    fillTemplate(s);
    s.Setdiplom_dublikat(true);
    // A time other than midnight makes the writer add it after the date, giving 2025-06-27
    // 09:05:07, while a date alone is written as in 1980-01-01.
    s.Setvid_date(TDateTime::FromDateTime(QDateTime(QDate(2025, 6, 27), QTime(9, 5, 7))));
    addNote(s, QStringLiteral("Кавычки ' и \" и \\ обратная черта"));
    const QString json = s.SaveToJSON();

    // Line feeds are the only control characters allowed; Cyrillic letters have to appear as
    // escapes, or the Latin-1 conversion below would damage them.
    for (const QChar c : json)
        QVERIFY2(c.unicode() == '\n' || (c.unicode() >= 0x20 && c.unicode() < 0x7f), "not plain ASCII");

    // Any JSON reader sees the members of the format.
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(json.toLatin1(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(o.value("FIO").toString(), QStringLiteral("Шаблонов Шаблон"));
    QCOMPARE(o.value("vid_date").toString(), QStringLiteral("2025-06-27 09:05:07"));
    QCOMPARE(o.value("diplom_dublikat"), QJsonValue(true));
    QCOMPARE(o.value("disciplines").toArray().size(), 2);
    const QJsonObject first = o.value("disciplines").toArray().at(0).toObject();
    // QJsonObject returns its keys sorted, so this list is alphabetical and says nothing about the
    // order of properties.
    QCOMPARE(QStringList(first.keys()),
             QStringList({"ball", "ege_ball", "id", "last_year_ball", "name", "student_id"}));
    QCOMPARE(first.value("id").toInt(), 501);
    QCOMPARE(o.value("notes").toArray().size(), 2);
    QCOMPARE(QStringList(o.value("notes").toArray().at(0).toObject().keys()),
             QStringList({"id", "note", "student_id"}));
    QCOMPARE(o.value("markslist").toArray().at(1).toObject().value("text").toString(), QStringLiteral("зачтено"));
    QCOMPARE(o.value("markslist").toArray().at(1).toObject().value("number").toInt(), 29);
    // 19 properties plus the three arrays disciplines, notes and markslist make 22 members.
    QCOMPARE(o.size(), 22);

    TStudent back;
    back.LoadFromJSON(json);
    // The first comparison goes through the parsed object, the second demands that the record's
    // own writer repeats the same text character for character.
    QCOMPARE(fullText(back), fullText(s));
    QCOMPARE(back.SaveToJSON(), json);
    QCOMPARE(noteTexts(back).last(), QStringLiteral("Кавычки ' и \" и \\ обратная черта"));
}

void TestGraduateRecords::jsonLists_data()
{
    // The record under test starts with two disciplines and one mark, so an expected count of 2 or
    // 1 can mean an untouched list and 0 an emptied one.
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("disciplines"); // after the load, also after a failed one
    QTest::addColumn<int>("marks");

    // The marks are optional: a missing array, or a value that is not an array as in the next row,
    // empties the old marks without an error.
    QTest::newRow("no markslist") << R"({"FIO": "Новое", "disciplines": [{"name": "Химия"}], "notes": []})" << "" << 1 << 0;
    QTest::newRow("markslist not an array") << R"({"FIO": "Новое", "disciplines": [], "notes": [], "markslist": 5})"
                                            << "" << 0 << 0;
    // Disciplines are read before the notes are looked for, so the new single one is already in
    // place when the load fails. The marks come later and keep their old entry.
    QTest::newRow("no notes") << R"({"FIO": "Новое", "disciplines": [{"name": "Химия"}]})"
                              << "Array notes not found in json" << 1 << 1;
    // The failure comes before the old disciplines are cleared, so both remain.
    QTest::newRow("no disciplines") << R"({"FIO": "Новое", "notes": []})" << "Array disciplines not found in json"
                                    << 2 << 1;
    QTest::newRow("disciplines of the wrong type") << R"({"FIO": "Новое", "disciplines": {}, "notes": []})"
                                                   << "Array disciplines not found in json" << 2 << 1;
    // The old disciplines are already gone when -3 is refused, and the half-read item is not kept
    // in the list, hence 0.
    QTest::newRow("refused mark code") << R"({"FIO": "Новое", "disciplines": [{"ball": -3}], "notes": []})"
                                       << "Value too low" << 0 << 1;
}

void TestGraduateRecords::jsonLists()
{
    QFETCH(QString, json);
    QFETCH(QString, error);
    QFETCH(int, disciplines);
    QFETCH(int, marks);

    TStudent s;
    s.SetFIO(QStringLiteral("Старое"));
    addDiscipline(s, "a", 3);
    addDiscipline(s, "b", 3);
    s.markslist().AddMark(2, QStringLiteral("неудовлетворительно"));
    // Every row carries a new FIO, because plain properties are read before the lists and change
    // even when a list then fails.
    QCOMPARE(errorOf([&] { s.LoadFromJSON(json); }), error);
    // What was read before the failure keeps its new value.
    QCOMPARE(s.FIO(), QStringLiteral("Новое"));
    QCOMPARE(s.disciplines().Count(), disciplines);
    QCOMPARE(s.markslist().Count(), marks);
}

void TestGraduateRecords::clearEmptiesLists()
{
    TStudent s;
    fillTemplate(s);
    s.Clear();
    // Clearing must restore the defaults of a new record, such as the 1980 dates, and not merely
    // zero the fields.
    QCOMPARE(fullText(s), fullText(TStudent()));
    QCOMPARE(s.disciplines().Count(), 0);
    QCOMPARE(s.notes().Count(), 0);
    QCOMPARE(s.markslist().Count(), 0);
}

void TestGraduateRecords::applyTemplate_data()
{
    // The flags travel as int, a type that Qt's meta type system already knows, and are turned
    // back into TTemplateParts in the test.
    QTest::addColumn<int>("parts");
    QTest::newRow("nothing") << 0;
    QTest::newRow("graduate fields") << int(tpGraduate);
    QTest::newRow("disciplines") << int(tpDisciplines);
    QTest::newRow("notes") << int(tpNotes);
    QTest::newRow("everything") << int(tpGraduate | tpDisciplines | tpNotes);
}

void TestGraduateRecords::applyTemplate()
{
    QFETCH(int, parts);
    const TTemplateParts p = TTemplateParts(parts);
    TStudent templ;
    fillTemplate(templ);
    TStudent g;
    fillGraduate(g);
    // Taken before the call and compared at the end, to prove that applying a template leaves the
    // template itself unchanged.
    const QString templBefore = fullText(templ);

    g.ApplyTemplate(templ, p);

    // Never the personal data.
    QCOMPARE(g.id(), 7);
    QCOMPARE(g.FIO(), QStringLiteral("Смирнова Ольга Петровна"));
    QCOMPARE(g.sex(), QStringLiteral("Ж"));
    QCOMPARE(g.diplom_sn(), QStringLiteral("123"));
    QCOMPARE(g.dat_FIO(), QString());
    QCOMPARE(g.birth_date().ToDate(), QDate(1980, 1, 1));

    const bool graduate = p.testFlag(tpGraduate);
    // Without the flag each field must keep what fillGraduate left: a set value here, a default
    // for the order date, order number and honours mark.
    QCOMPARE(g.klass(), graduate ? QStringLiteral("11") : QStringLiteral("11 Б"));
    QCOMPARE(g.zakonchil_god(), graduate ? 2025 : 2024);
    QCOMPARE(g.prikaz_date().ToDate(), graduate ? QDate(2025, 6, 20) : QDate(1899, 12, 30));
    QCOMPARE(g.prikaz_num_text(), graduate ? QStringLiteral("12-у") : QString());
    QCOMPARE(g.diplom_otl(), graduate);

    QCOMPARE(disciplineNames(g), p.testFlag(tpDisciplines)
                                     ? QStringList({"Алгебра и начала математического анализа", "Физическая культура"})
                                     : QStringList({"Старая дисциплина"}));
    QCOMPARE(noteTexts(g), p.testFlag(tpNotes) ? QStringList({"Индивидуальный проект «Мосты»"})
                                               : QStringList({"Старая строка"}));
    if (p.testFlag(tpDisciplines)) {
        // Copies keep the template's keys in memory; the store replaces them.
        const TDiscipline *d = g.disciplines().ItemAs<TDiscipline>(0);
        QCOMPARE(d->id(), 501);
        QCOMPARE(d->student_id(), 99);
        QCOMPARE(d->ball(), 5);
        // Equal values in a different object: the graduate holds its own copy, so editing it
        // cannot alter the template.
        QVERIFY(d != templ.disciplines().Item(0));
    }
    // The marks always come from the template.
    QCOMPARE(g.markslist().Count(), 2);
    // The list is replaced, not merged, even in the row with no parts chosen: code 29 is found and
    // the graduate's former code 3 is gone.
    QCOMPARE(g.markslist().MarkText(29), QStringLiteral("зачтено"));
    QCOMPARE(g.markslist().MarkText(3), QString());

    QCOMPARE(fullText(templ), templBefore);
}

void TestGraduateRecords::assignWithLists()
{
    TStudent source;
    fillTemplate(source);
    TStudent target;
    fillGraduate(target);
    // Unlike ApplyTemplate, this takes over everything, personal data and id included, so the
    // graduate's 7 becomes 99 and its former list entries vanish.
    target.AssignWithLists(source);
    QCOMPARE(fullText(target), fullText(source));
    QCOMPARE(target.id(), 99);
    // Deep copies: the source's items stay its own.
    target.disciplines().ItemAs<TDiscipline>(0)->Setname(QStringLiteral("изменено"));
    QCOMPARE(source.disciplines().ItemAs<TDiscipline>(0)->name(),
             QStringLiteral("Алгебра и начала математического анализа"));
}

void TestGraduateRecords::marksList()
{
    TLumoMarksList marks;
    QCOMPARE(marks.ClassName(), QStringLiteral("TLumoMarksList"));
    marks.AddMark(5, QStringLiteral("отлично"));
    marks.AddMark(4, QStringLiteral("хорошо"));
    // A code may occur only once. The refused call changes nothing: the count stays 2 and code 5
    // keeps its first text.
    QCOMPARE(errorOf([&] { marks.AddMark(5, QStringLiteral("пять")); }), QStringLiteral("Mark 5 already exists"));
    QCOMPARE(marks.Count(), 2);
    QCOMPARE(marks.MarkText(5), QStringLiteral("отлично"));
    QCOMPARE(marks.FindMark(4)->text(), QStringLiteral("хорошо"));
    // An unknown code gives a null pointer here but an empty text from MarkText, so only callers
    // of FindMark must check before using the result.
    QVERIFY(marks.FindMark(3) == nullptr);
    QCOMPARE(marks.MarkText(3), QString());

    TLumoMarksList copy;
    copy.Assign(marks);
    QCOMPARE(copy.Count(), 2);
    QCOMPARE(copy.MarkText(4), QStringLiteral("хорошо"));
}

// Runs the tests under QCoreApplication, with no display needed. The moc output is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestGraduateRecords)
#include "tst_graduaterecords.moc"
