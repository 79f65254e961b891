/*
 * Checks how graduates get registration numbers: by alphabet from the first_number property, kept
 * once given, and only for documents that carry the number. The tests build a journal from the
 * HardClass statements, call PrepareRegistrationNumbers for a document found by its batch name,
 * and read the stored numbers back with a separate query. One test goes on to print, to show that
 * the number follows the graduate and not the list position.
 */
#include "HardClass.h"
#include "PrintFixture.h"

#include "printing/DocumentCatalogue.h"
#include "printing/DocumentPrinter.h"
#include "printing/RegistrationNumbers.h"

#include <QtTest>

namespace {

// Registration numbers by graduate id.
QMap<int, int> numbers(PrintFixture &f)
{
    // A graduate without a number reads as 0 here, since toInt() of an empty field gives 0;
    // onlyBlanksWithTheNumberNumber relies on that.
    QMap<int, int> result;
    TLumoZQuery q(f.journal.ConnectionName());
    q.SetSQL(QStringLiteral("select id, diplom_regnum from students"));
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        result.insert(q.FieldValue(QStringLiteral("id")).toInt(), q.FieldValue(QStringLiteral("diplom_regnum")).toInt());
    return result;
}

int rowOf(PrintFixture &f, int id)
{
    // Moves the list's own cursor and leaves it on the record found. Rows count from 1, so 0 means
    // that the id is not in the list.
    TLumoZQuery &list = f.journal.ListQuery();
    for (int i = 1; i <= list.RecordCount(); ++i) {
        list.SetRecNo(i);
        if (list.FieldValue(QStringLiteral("id")).toInt() == id)
            return i;
    }
    return 0;
}

// The name must be one the catalogue knows, since the result is dereferenced at once.
const TPrintDocument &document(const char *name) { return *DocumentByBatchName(QLatin1String(name)); }

} // namespace

class TestRegistrationNumbers : public QObject
{
    Q_OBJECT

private slots:
    void alphabeticalFromTheFirstNumber();
    void unsetFirstNumberStartsAtOne();
    void survivesASort();
    void onlyBlanksWithTheNumberNumber();
};

void TestRegistrationNumbers::alphabeticalFromTheFirstNumber()
{
    PrintFixture f(HardClassStatements());
    f.properties.SetValue(QStringLiteral("first_number"), QStringLiteral("27"));
    // Ё is compared as Е, which gives г, л, ф as second letters. By bare character codes Ё comes
    // before А, and Ёлкина would head the whole list.
    QVERIFY(QString::compare(AlphabeticalKey(QStringLiteral("Егоров")), AlphabeticalKey(QStringLiteral("Ёлкина"))) < 0);
    QVERIFY(QString::compare(AlphabeticalKey(QStringLiteral("Ёлкина")), AlphabeticalKey(QStringLiteral("Ефимов"))) < 0);

    // The result is the count of numbers newly given, so a second call returns 0.
    QCOMPARE(PrepareRegistrationNumbers(document("title"), f.journal, *f.callbacks), 8);
    using namespace HardClass;
    // Абрамова, Алексеева-Преображенская, Васильев, Егоров, Ёлкина (as Елкина), Ефимов, Константинопольская…, Мамедов
    const QMap<int, int> expected{{NoSubjects, 27}, {Duplicate, 28}, {Vasiliev, 29}, {Egorov, 30},
                                  {NoDates, 31},    {Efimov, 32},    {LongSurname, 33}, {FourPartName, 34}};
    QCOMPARE(numbers(f), expected);
    // numbered ones keep their numbers; a newcomer gets the next free one, whatever its name
    QCOMPARE(PrepareRegistrationNumbers(document("register"), f.journal, *f.callbacks), 0);
    TLumoZQuery q(f.journal.ConnectionName());
    q.SetSQL(QStringLiteral("insert into students (FIO) values ('Аксёнов Яков Ильич')"));
    q.ExecSQL();
    // By alphabet Аксёнов would come second, but 27 to 34 are taken, so he gets 35 and nobody
    // moves.
    QCOMPARE(AssignRegistrationNumbers(f.journal.ConnectionName(), 27), 1);
    QCOMPARE(numbers(f).value(9), 35);
}

void TestRegistrationNumbers::unsetFirstNumberStartsAtOne()
{
    PrintFixture f(HardClassStatements());
    // A stored 0 counts as no first number at all.
    f.properties.SetValue(QStringLiteral("first_number"), QStringLiteral("0"));
    PrepareRegistrationNumbers(document("title"), f.journal, *f.callbacks);
    QCOMPARE(numbers(f).value(HardClass::NoSubjects), 1);
}

void TestRegistrationNumbers::survivesASort()
{
    PrintFixture f(HardClassStatements());
    f.properties.SetValue(QStringLiteral("first_number"), QStringLiteral("27"));
    PrepareRegistrationNumbers(document("title"), f.journal, *f.callbacks);
    const QString path = f.blank(QStringLiteral("Титул"), memoTemplate({QStringLiteral("[Регистрационный_номер] [Фамилия_Именительный]")}));
    TDocumentPrinter printer(f.report, *f.callbacks);

    QStringList printed;
    for (const QString &sort : {QStringLiteral("FIO"), QStringLiteral("Birth_date"), QStringLiteral("diplom_sn"), QString()}) {
        f.properties.SetValue(QStringLiteral("sort"), sort);
        // The list is read again under the new sort, which can move Васильев, so his row is looked
        // up afresh.
        f.journal.LoadList();
        const int row = rowOf(f, HardClass::Vasiliev);
        printer.PrintPerGraduate(path, {row}, 0);
        printed << preparedTexts(f.report);
    }
    QCOMPARE(printed, QStringList(4, QStringLiteral("29 Васильев")));

    // the register lists by number whatever the sort
    f.properties.SetValue(QStringLiteral("sort"), QStringLiteral("Birth_date"));
    f.journal.LoadList();
    // Nobody is left to number here; the call matters because it puts the list in number order
    // over the Birth_date sort.
    PrepareRegistrationNumbers(document("register"), f.journal, *f.callbacks);
    const QString bands = QStringLiteral(
        "    <TfrxMasterData Name=\"bndList\" Top=\"100\" Width=\"700\" Height=\"20\" DataSetName=\"Student_list\">\n"
        "      <TfrxMemoView Name=\"memRow\" Left=\"0\" Top=\"0\" Width=\"700\" Height=\"20\" WordWrap=\"False\" "
        "Text=\"[Регистрационный_номер]\"/>\n"
        "    </TfrxMasterData>\n");
    printer.PrintList(f.blank(QStringLiteral("Книга"), memoTemplate({}, QStringLiteral("begin end."), bands)));
    QCOMPARE(preparedTexts(f.report), (QStringList{"27", "28", "29", "30", "31", "32", "33", "34"}));
}

void TestRegistrationNumbers::onlyBlanksWithTheNumberNumber()
{
    PrintFixture f(HardClassStatements());
    for (const char *name : {"attachment-back", "study-certificate", "draft", "list"})
        QCOMPARE(PrepareRegistrationNumbers(document(name), f.journal, *f.callbacks), 0);
    for (int n : numbers(f))
        QCOMPARE(n, 0);
    // A missing number prints as an empty text, not as 0.
    QCOMPARE(f.value(QStringLiteral("Регистрационный_номер")).toString(), QString());
}

QTEST_MAIN(TestRegistrationNumbers)
#include "tst_registrationnumbers.moc"
