/*
 * Checks two discipline templates delivered with the program in four ways: the bytes of the file,
 * its JSON members, its agreement with the readable source, and what TTemplateLoader makes of it.
 * The four tests share the rows of shipped(), so a further template needs one new row there and
 * its source file. The paths come from the macros OSTREL_APP_DIR and OSTREL_SOURCE_DIR, which the
 * build has to define as string literals. The loader test works on a copy in a temporary folder;
 * the others only read.
 */
#include "common/MarksVocabulary.h"
#include "persistence/Student.h"
#include "templates/TemplateUnit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

// The discipline templates shipped in the application folder's Templates/.
class TestTemplatesData : public QObject
{
    Q_OBJECT
private slots:
    void fileForm_data() { shipped(); }
    void fileForm();
    void members_data() { shipped(); }
    void members();
    void sameAsSource_data() { shipped(); }
    void sameAsSource();
    void loaderReadsIt_data() { shipped(); }
    void loaderReadsIt();

private:
    static void shipped();
};

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString shippedPath(const QString &name)
{
    return QStringLiteral(OSTREL_APP_DIR "/Templates/") + name + QStringLiteral(".dtmpl");
}

} // namespace

void TestTemplatesData::shipped()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("klass");
    QTest::newRow("11th class") << "11 класс" << "klass11.json" << "11";
    QTest::newRow("9th class") << "9 класс" << "klass9.json" << "9";
}

// As the program writes a template: ASCII only, CR LF after every line, the last one too.
void TestTemplatesData::fileForm()
{
    QFETCH(QString, name);
    const QByteArray bytes = readFile(shippedPath(name));
    QVERIFY2(!bytes.isEmpty(), qPrintable(shippedPath(name)));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar c = uchar(bytes.at(i));
        // The range 0x20 to 0x7e lets neither tabs nor DEL through, so Cyrillic text has to be
        // written as JSON escapes.
        QVERIFY2(c < 0x7f && (c >= 0x20 || c == '\r' || c == '\n'),
                 qPrintable(QString("byte %1 at %2").arg(c).arg(i)));
        // The two checks together demand pairs: a LF needs a CR before it, and a CR needs a LF
        // after it.
        if (c == '\n')
            QVERIFY2(i > 0 && bytes.at(i - 1) == '\r', qPrintable(QString("bare LF at %1").arg(i)));
        if (c == '\r')
            QVERIFY2(i + 1 < bytes.size() && bytes.at(i + 1) == '\n', qPrintable(QString("bare CR at %1").arg(i)));
    }
    QVERIFY(bytes.endsWith("}\r\n"));
    QJsonParseError error;
    QJsonDocument::fromJson(bytes, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
}

// An absent member yields an undefined value, which is neither number, flag nor text, so the type
// checks also prove presence. An unreadable file gives an empty object and stops at the first
// check.
void TestTemplatesData::members()
{
    QFETCH(QString, name);
    QFETCH(QString, klass);
    const QJsonObject object = QJsonDocument::fromJson(readFile(shippedPath(name))).object();
    QVERIFY(!object.isEmpty());

    const QStringList numbers = {"id", "zakonchil_god"};
    const QStringList flags = {"diplom_otl", "diplom_dublikat"};
    const QStringList texts = {"FIO", "diplom_sn", "dat_FIO", "sex", "klass", "prikaz_num_text"};
    const QStringList dates = {"birth_date", "vid_date", "prikaz_date"};
    for (const QString &member : numbers)
        QVERIFY2(object.value(member).isDouble(), qPrintable(member));
    for (const QString &member : flags)
        QVERIFY2(object.value(member).isBool(), qPrintable(member));
    for (const QString &member : texts)
        QVERIFY2(object.value(member).isString(), qPrintable(member));
    for (const QString &member : dates)
        QVERIFY2(QDate::fromString(object.value(member).toString(), "yyyy-MM-dd").isValid(),
                 qPrintable(member));
    // A template carries no personal data.
    for (const QString &member : {"FIO", "diplom_sn", "dat_FIO", "sex"})
        QCOMPARE(object.value(member).toString(), QString());
    QCOMPARE(object.value("klass").toString(), klass);

    const QJsonArray disciplines = object.value("disciplines").toArray();
    QVERIFY(disciplines.size() >= 10);
    QSet<QString> names;
    for (const QJsonValue &value : disciplines) {
        const QJsonObject discipline = value.toObject();
        // The names from keys() come sorted, so the expected list is alphabetical. Comparing whole
        // lists also rejects extra members.
        QCOMPARE(discipline.keys(), QStringList({"ball", "ege_ball", "id", "last_year_ball", "name",
                                                 "student_id"}));
        const QString subject = discipline.value("name").toString();
        // A name must equal its simplified() form: no space at either end and single spaces
        // inside. A trailing space after Физика would fail here.
        QVERIFY2(!subject.isEmpty() && subject == subject.simplified(), qPrintable(subject));
        QVERIFY2(!names.contains(subject), qPrintable(subject + " twice"));
        names.insert(subject);
        // The default of -1 stands for a value that is absent or no integer, and falls below the
        // accepted range of 0 to 29.
        const int ball = discipline.value("ball").toInt(-1);
        QVERIFY2(ball >= 0 && ball <= 29, qPrintable(subject));
    }
    QCOMPARE(disciplines.first().toObject().value("name").toString(), QString("Русский язык"));

    const QJsonArray notes = object.value("notes").toArray();
    QVERIFY(!notes.isEmpty());
    for (const QJsonValue &value : notes) {
        QCOMPARE(value.toObject().keys(), QStringList({"id", "note", "student_id"}));
        QVERIFY(!value.toObject().value("note").toString().trimmed().isEmpty());
    }

    // The built-in vocabulary, in its order.
    const QJsonArray marks = object.value("markslist").toArray();
    const QList<QPair<int, QString>> builtIn = BuiltInMarks();
    QCOMPARE(marks.size(), 28);
    QCOMPARE(marks.size(), builtIn.size());
    for (int i = 0; i < marks.size(); ++i) {
        const QJsonObject mark = marks.at(i).toObject();
        QCOMPARE(mark.keys(), QStringList({"number", "text"}));
        QCOMPARE(mark.value("number").toInt(), builtIn.at(i).first);
        QCOMPARE(mark.value("text").toString(), builtIn.at(i).second);
    }
}

// The installed file is its readable source, escaped: nothing lost, nothing stale.
void TestTemplatesData::sameAsSource()
{
    QFETCH(QString, name);
    QFETCH(QString, source);
    // The documents are compared as parsed, so escapes, line ends and the order of members make no
    // difference.
    const QJsonDocument shipped = QJsonDocument::fromJson(readFile(shippedPath(name)));
    const QJsonDocument readable = QJsonDocument::fromJson(
        readFile(QStringLiteral(OSTREL_SOURCE_DIR "/data/Templates/") + source));
    // Two unreadable files would both give null documents and compare equal; this check rules that
    // out.
    QVERIFY(readable.isObject());
    QCOMPARE(shipped, readable);
}

void TestTemplatesData::loaderReadsIt()
{
    QFETCH(QString, name);
    QFETCH(QString, klass);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The test later looks for a .back file beside the one it loaded, so it loads a copy and
    // leaves the shipped folder as it is.
    const QString copy = dir.filePath(name + ".dtmpl");
    QVERIFY(QFile::copy(shippedPath(name), copy));

    TStudent templ;
    TTemplateLoader().Load(copy, templ);
    const QJsonObject object = QJsonDocument::fromJson(readFile(copy)).object();
    // The expected counts come from the raw JSON of the same file, so an entry dropped by the
    // loader shows up.
    QCOMPARE(templ.disciplines().Count(), object.value("disciplines").toArray().size());
    QCOMPARE(templ.notes().Count(), object.value("notes").toArray().size());
    QCOMPARE(templ.markslist().Count(), 28);
    QCOMPARE(templ.markslist().MarkText(5), QString("отлично"));
    QCOMPARE(templ.markslist().MarkText(29), QString("Пользовательское 29"));
    QCOMPARE(templ.klass(), klass);
    QCOMPARE(templ.disciplines().ItemAs<TDiscipline>(0)->name(), QString("Русский язык"));
    // The loader writes no backup for a file of the current format.
    QVERIFY(!QFile::exists(copy + ".back"));

    TStudent graduate;
    graduate.SetFIO("Иванов Иван Иванович");
    // The template's own FIO is empty, as members() demands. Applying it must take over the class
    // and the disciplines yet leave the graduate's name alone.
    graduate.ApplyTemplate(templ, tpGraduate | tpDisciplines | tpNotes);
    QCOMPARE(graduate.FIO(), QString("Иванов Иван Иванович"));
    QCOMPARE(graduate.klass(), klass);
    QCOMPARE(graduate.disciplines().Count(), templ.disciplines().Count());
}

// No application object is created; nothing here needs widgets or an event loop.
QTEST_APPLESS_MAIN(TestTemplatesData)
#include "tst_templatesdata.moc"
