#include "../common/ErrorOf.h"
#include "../common/FakeJournalHost.h"
#include "../common/FakePrompt.h"
#include "../common/JournalFiles.h"
#include "../common/SqlValues.h"

#include "common/LumoError.h"
#include "journal/Journal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QStringList columnsOf(TJournal &j, const QString &table)
{
    TLumoZQuery q(j.ConnectionName());
    q.SetSQL(QStringLiteral("pragma table_info(%1)").arg(table));
    q.Open();
    QStringList cols;
    for (q.First(); !q.Eof(); q.Next())
        cols << q.FieldAsString("name");
    return cols;
}

QString schemaText(const QString &path)
{
    QString text;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "version");
        db.setDatabaseName(path);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec("select group_concat(sql, ';') from sqlite_master") && q.next())
                text = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase("version");
    return text;
}

// One journal with its properties, prompt and window side, its temporary copies in the test's folder.
struct Session
{
    TSettings props;
    FakePrompt prompt;
    FakeJournalHost host;
    TJournal j{props, prompt, &host};
    explicit Session(const QString &tempFolder) { j.SetTempFolder(tempFolder); }
};

} // namespace

class TestJournal : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_tmp;

    QString journal(const QString &name, const QStringList &extra = {})
    {
        const QString path = m_dir.filePath(name);
        QFile::remove(path);
        MakeDatabase(path, SchemaStatements() + extra);
        return path;
    }
    QStringList tempCopies() const { return QDir(m_tmp).entryList({"*.tmp"}, QDir::Files); }

private slots:
    void init()
    {
        m_tmp = m_dir.filePath("tmp");
        QDir(m_tmp).removeRecursively();
        QDir().mkpath(m_tmp);
    }

    void openChangeNothingCloseNo()
    {
        const QString path = journal("a.db3", {"insert into students (FIO) values ('Иванов')"});
        const QByteArray before = fileHash(path);
        Session s(m_tmp);
        s.j.OpenDatabase(path);
        QVERIFY(s.j.IsOpen());
        QCOMPARE(s.host.opened, 1);
        QCOMPARE(tempCopies().size(), 1);
        QCOMPARE(s.j.ListQuery().RecordCount(), 1);
        QVERIFY(s.j.FileClose());
        QVERIFY(s.prompt.questions.isEmpty());   // nothing changed: nothing to ask
        QVERIFY(!s.j.IsOpen());
        QCOMPARE(s.host.closed, 1);
        QCOMPARE(fileHash(path), before);
        QVERIFY(tempCopies().isEmpty());
        QVERIFY(s.j.CurrentPath().isEmpty());
    }

    // SQLite counts every row written on the connection, whichever command wrote it.
    void changeCounter()
    {
        const QString path = journal("counted.db3", {"insert into students (FIO) values ('Иванов')"});
        Session s(m_tmp);
        s.j.OpenDatabase(path);
        QVERIFY(!s.j.IsModified());
        s.j.LoadList();
        s.j.ReadProperties();
        QVERIFY(!s.j.IsModified());   // reading is no change

        TLumoZQuery q(s.j.ConnectionName());
        q.SetSQL(QStringLiteral("update students set FIO = 'Петров'"));
        q.ExecSQL();
        QVERIFY(s.j.IsModified());
        s.prompt.answers << IPrompt::Cancel;
        QVERIFY(!s.j.FileClose());
        QCOMPARE(s.prompt.questions, QStringList{"Сохранить|Сохранить файл " + QDir::toNativeSeparators(path) + "?"});

        QVERIFY(s.j.FileSave());
        QVERIFY(!s.j.IsModified());
        QVERIFY(s.j.FileClose());
        QCOMPARE(s.prompt.questions.size(), 1);   // saved: closed without asking again
        QVERIFY(!s.j.IsOpen());
    }

    void closeCancelKeepsOpen()
    {
        Session s(m_tmp);
        s.j.OpenDatabase(journal("b.db3"));
        s.j.WriteProperties();
        s.prompt.answers << IPrompt::Cancel;
        QVERIFY(!s.j.FileClose());
        QVERIFY(s.j.IsOpen());
        QCOMPARE(tempCopies().size(), 1);
    }

    void upgradeOldJournal()
    {
        const QString path = m_dir.filePath("old.db3");
        QFile::remove(path);
        MakeDatabase(path, {"create table properties (template_name text, uz_name text, listtype integer)",
                      "insert into properties values ('Физмат', 'школу', 1)",
                      "create table students (id integer primary key, FIO text, birth_date date, diplom_sn text, "
                      "dat_FIO text, zakonchil_god integer, vid_date date, diplom_otl boolean, "
                      "diplom_dublikat boolean, sex text, resh_date date, prikaz_num text)",
                      "insert into students (FIO) values ('Петров')",
                      "create table disciplines (id integer primary key, student_id integer, name text, ball integer)",
                      "insert into disciplines (student_id, name, ball) values (1, 'Физика', 5)",
                      "create table notes (id integer primary key, student_id integer, note text)"});
        const QByteArray before = fileHash(path);
        Session s(m_tmp);
        s.j.OpenDatabase(path);
        const QStringList disc = columnsOf(s.j, "disciplines");
        QVERIFY(disc.contains("ege_ball") && disc.contains("last_year_ball"));
        const QStringList st = columnsOf(s.j, "students");
        for (const char *c : {"doctype", "prikaz_num_text", "prikaz_date", "klass", "diplom_regnum", "snils",
                              "grazhdanstvo", "orig_diplom_sn", "orig_vid_date", "orig_regnum"})
            QVERIFY2(st.contains(c), c);
        TLumoZQuery q(s.j.ConnectionName());
        q.SetSQL("select * from disciplines");
        q.Open();
        QCOMPARE(q.FieldValue("ege_ball").toInt(), 1);
        QCOMPARE(q.FieldValue("last_year_ball").toInt(), 1);
        q.SetSQL("select * from students");
        q.Open();
        QCOMPARE(q.FieldValue("doctype").toInt(), 0);
        QCOMPARE(q.FieldAsString("prikaz_num_text"), QString());
        QCOMPARE(q.FieldValue("prikaz_date").toDate(), QDate(2014, 1, 1));
        QCOMPARE(q.FieldAsString("klass"), QString());
        // Missing properties columns: defaults in the store, columns added.
        QCOMPARE(s.props.Value("sort"), QString("FIO"));
        QCOMPARE(s.props.Value("end_year"), QString("2009"));
        QCOMPARE(s.props.Value("first_number"), QString("0"));
        QCOMPARE(s.props.Value("fio_dir"), QString());
        QCOMPARE(s.props.Value("templ"), QString("Физмат"));
        QVERIFY(columnsOf(s.j, "properties").contains("director_fio"));
        QVERIFY(s.j.ListQuery().SQL().endsWith("order by FIO"));
        // The file on disk changes only on save.
        QCOMPARE(fileHash(path), before);
        s.j.WriteProperties();
        q.SetSQL("select * from properties");
        q.Open();
        QCOMPARE(q.FieldAsString("sort"), QString("FIO"));
        QCOMPARE(q.RecordCount(), 1);
    }

    void propertiesRowMissing()
    {
        const QString path = journal("norow.db3", {"delete from properties"});
        Session s(m_tmp);
        s.j.SetKind(1);
        s.j.OpenDatabase(path);
        QCOMPARE(s.props.Count(), 0);
        QCOMPARE(s.j.Kind(), 1);
        s.props.SetValue("uz_name", "школу № 1");
        s.props.SetValue("end_year", "2026");
        s.j.WriteProperties();
        s.j.WriteProperties();
        TLumoZQuery q(s.j.ConnectionName());
        q.SetSQL("select * from properties");
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldAsString("uz_name"), QString("школу № 1"));
        QCOMPARE(q.FieldValue("end_year").toInt(), 2026);
    }

    void propertiesWriteQuotes()
    {
        Session s(m_tmp);
        s.j.OpenDatabase(journal("q.db3"));
        s.props.SetValue("uz_name", "школу \"Ромашка\" д'Артаньяна');drop table students;--");
        s.props.SetValue("end_year", "2026); drop table students; --");
        s.props.SetValue("first_number", "15");
        s.j.WriteProperties();
        s.props.Clear();
        s.j.ReadProperties();
        QCOMPARE(s.props.Value("uz_name"), QString("школу \"Ромашка\" д'Артаньяна');drop table students;--"));
        QCOMPARE(s.props.Value("end_year"), QString("2026); drop table students; --"));
        QCOMPARE(s.props.Value("first_number"), QString("15"));
        QVERIFY(columnsOf(s.j, "students").contains("FIO"));
    }

    void textInNumericColumns()
    {
        const QString path = journal("text.db3", {"update properties set end_year = 'две тысячи', first_number = '1a'"});
        Session s(m_tmp);
        s.j.OpenDatabase(path);
        QVERIFY(s.j.IsOpen());
        QCOMPARE(s.props.Value("end_year"), QString("две тысячи"));
        QCOMPARE(s.props.Value("first_number"), QString("1a"));
    }

    void kinds_data()
    {
        QTest::addColumn<QString>("listtype");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<int>("kind");
        QTest::newRow("kind 1") << "1" << true << 1;
        QTest::newRow("kind 3") << "3" << false << 3;
        QTest::newRow("empty keeps current") << "NULL" << true << 1;
        QTest::newRow("text keeps current") << "'abc'" << true << 1;
    }
    void kinds()
    {
        QFETCH(QString, listtype);
        QFETCH(bool, opens);
        QFETCH(int, kind);
        const QString path = journal("kind.db3", {"update properties set listtype = " + listtype});
        Session s(m_tmp);
        s.j.OpenDatabase(path);
        QCOMPARE(s.j.IsOpen(), opens);
        QCOMPARE(s.j.Kind(), kind);
        if (!opens) {
            QCOMPARE(s.prompt.informations, QStringList{"Файл не поддерживается данной версией программы"});
            QCOMPARE(s.host.caption, QString("Острел"));
            QVERIFY(tempCopies().isEmpty());
            // Written back with the upgrades.
            MakeDatabase(m_dir.filePath("probe.db3"), {});
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "probe");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q("select ege_ball from disciplines", db);
            QVERIFY(q.isActive());
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase("probe");
        }
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::newRow("not sqlite") << QByteArray("this is not a database at all, just text\n").repeated(200) << true;
        QTest::newRow("empty file") << QByteArray() << true;
        QTest::newRow("missing") << QByteArray() << false;
    }
    void badFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        const QString path = m_dir.filePath("bad.db3");
        QFile::remove(path);
        if (exists) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        Session s(m_tmp);
        s.prompt.openFiles << path;
        QVERIFY(!s.j.FileOpen());
        QCOMPARE(s.prompt.errors.size(), 1);
        QVERIFY(!s.prompt.errors.first().isEmpty());
        QVERIFY(!s.j.IsOpen());
        QCOMPARE(s.host.opened, 0);
        QVERIFY(tempCopies().isEmpty());
        QVERIFY(s.j.CurrentPath().isEmpty());
    }

    void noStudentsTable()
    {
        const QString path = m_dir.filePath("nostudents.db3");
        QFile::remove(path);
        MakeDatabase(path, {"create table properties (template_name text, uz_name text, listtype integer)"});
        Session s(m_tmp);
        QVERIFY_THROWS_EXCEPTION(ELumoError, s.j.OpenDatabase(path));
        QVERIFY(!s.j.IsOpen());
        QVERIFY(tempCopies().isEmpty());
    }

    // Each column an old journal may lack is added with its type and default, and rows already
    // there take the default.
    void upgradeAddsMissingColumn_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("dflt");
        QTest::addColumn<bool>("noPropertiesRow");
        QTest::addColumn<QString>("storeKey");
        QTest::addColumn<QString>("storeValue");
        QTest::newRow("disciplines.ege_ball") << "disciplines" << "ege_ball" << "integer" << "1" << false << "" << "";
        QTest::newRow("disciplines.last_year_ball") << "disciplines" << "last_year_ball" << "integer" << "1" << false << "" << "";
        QTest::newRow("students.doctype") << "students" << "doctype" << "integer" << "0" << false << "" << "";
        QTest::newRow("students.prikaz_num_text") << "students" << "prikaz_num_text" << "char(30)" << "''" << false << "" << "";
        QTest::newRow("students.prikaz_date") << "students" << "prikaz_date" << "date" << "'2014-01-01'" << false << "" << "";
        QTest::newRow("students.klass") << "students" << "klass" << "char(10)" << "''" << false << "" << "";
        QTest::newRow("students.diplom_regnum") << "students" << "diplom_regnum" << "integer" << "0" << false << "" << "";
        QTest::newRow("students.snils") << "students" << "snils" << "char(14)" << "''" << false << "" << "";
        QTest::newRow("students.grazhdanstvo") << "students" << "grazhdanstvo" << "char(3)" << "'643'" << false << "" << "";
        QTest::newRow("students.orig_diplom_sn") << "students" << "orig_diplom_sn" << "char(50)" << "''" << false << "" << "";
        QTest::newRow("students.orig_regnum") << "students" << "orig_regnum" << "char(30)" << "''" << false << "" << "";
        QTest::newRow("properties.director_fio") << "properties" << "director_fio" << "char(100)" << "''" << false << "fio_dir" << "";
        QTest::newRow("properties.end_year") << "properties" << "end_year" << "int(2)" << "2009" << false << "end_year" << "2009";
        QTest::newRow("properties.sort") << "properties" << "sort" << "text" << "''" << false << "sort" << "FIO";
        QTest::newRow("properties.first_number") << "properties" << "first_number" << "int" << "0" << false << "first_number" << "0";
        QTest::newRow("properties.uz_name_prep") << "properties" << "uz_name_prep" << "text" << "''" << false << "uz_name_prep" << "";
        QTest::newRow("no row: properties.sort") << "properties" << "sort" << "text" << "''" << true << "" << "";
        QTest::newRow("no row: properties.first_number") << "properties" << "first_number" << "int" << "1" << true << "" << "";
    }
    void upgradeAddsMissingColumn()
    {
        QFETCH(QString, table);
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, dflt);
        QFETCH(bool, noPropertiesRow);
        QFETCH(QString, storeKey);
        QFETCH(QString, storeValue);
        QStringList extra{"insert into students (FIO) values ('Петров')",
                          "insert into disciplines (student_id, name) values (1, 'Физика')"};
        if (noPropertiesRow)
            extra << "delete from properties";
        extra << QString("alter table %1 drop column %2").arg(table, name);
        const QString path = journal("old-column.db3", extra);
        const QByteArray before = fileHash(path);

        Session s(m_tmp);
        s.j.OpenDatabase(path);
        QVERIFY(s.j.IsOpen());
        QVERIFY(s.prompt.errors.isEmpty());
        const QString info = QString(" from pragma_table_info('%1') where name = '%2'").arg(table, name);
        // SQLite reports the type in capitals.
        QCOMPARE(scalar(s.j.ConnectionName(), "select lower(type)" + info).toString(), type);
        QCOMPARE(scalar(s.j.ConnectionName(), "select dflt_value" + info).toString(), dflt);
        const QStringList values = column(s.j.ConnectionName(), QString("select quote(%1) from %2").arg(name, table));
        QCOMPARE(values, QStringList(noPropertiesRow ? 0 : 1, dflt));   // the fixture's one row takes the default
        if (!storeKey.isEmpty())
            QCOMPARE(s.props.Value(storeKey), storeValue);
        QCOMPARE(fileHash(path), before);   // the file on disk changes only on save
    }

    void currentJournalIsNotAltered()
    {
        const QString path = journal("current.db3", {"insert into students (FIO) values ('Петров')"});
        Session s(m_tmp);
        s.j.OpenDatabase(path);
        QVERIFY(s.j.IsOpen());
        QVERIFY(s.prompt.errors.isEmpty());
        QVERIFY(!s.j.IsModified());
        // The copy is made by SQLite's backup, which sets its own schema version: the tables'
        // statements are what must not change.
        QCOMPARE(schemaText(s.j.TempCopyPath()), schemaText(path));
    }

    // An addition SQLite refuses is an error that leaves nothing open, not a journal that
    // opens without its columns.
    void failedUpgradeIsReported_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        const QStringList schema = SchemaStatements();
        // The table renamed away and a view of fewer columns in its place.
        const auto viewOf = [&](const QString &table, const QString &columns) {
            return schema + QStringList{QString("alter table %1 rename to old_%1").arg(table),
                                        QString("create view %1 as select %2 from old_%1").arg(table, columns)};
        };
        QTest::newRow("students") << viewOf("students", "id, FIO, birth_date") << "students" << "doctype";
        QTest::newRow("disciplines") << viewOf("disciplines", "id, student_id, name, ball") << "disciplines" << "ege_ball";
        QTest::newRow("properties") << viewOf("properties", "template_name, uz_name, listtype") << "properties"
                                    << "director_fio";
    }
    void failedUpgradeIsReported()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, table);
        QFETCH(QString, column);
        const QString path = m_dir.filePath("refused.db3");
        QFile::remove(path);
        MakeDatabase(path, statements);
        const QByteArray before = fileHash(path);
        Session s(m_tmp);
        s.prompt.openFiles << path;
        QVERIFY(!s.j.FileOpen());
        QCOMPARE(s.prompt.errors.size(), 1);
        const QString error = s.prompt.errors.first();
        QVERIFY2(error.startsWith("Журнал «" + QDir::toNativeSeparators(path)
                                  + "» не открыт. Не удалось обновить журнал: в таблицу «" + table
                                  + "» не добавлен столбец «" + column + "»."),
                 qPrintable(error));
        QVERIFY2(error.contains("view"), qPrintable(error));   // SQLite's own reason follows
        QVERIFY(!s.j.IsOpen());
        QCOMPARE(s.host.opened, 0);
        QVERIFY(tempCopies().isEmpty());
        QCOMPARE(fileHash(path), before);
    }

    void saveAsExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "выпуск" << "выпуск.db3";
        QTest::newRow("other extension") << "выпуск.txt" << "выпуск.db3";
        QTest::newRow("right extension") << "выпуск.db3" << "выпуск.db3";
        QTest::newRow("dots in name") << "11.А.класс" << "11.А.db3";
    }
    void saveAsExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QCOMPARE(TJournal::WithJournalExtension(m_dir.filePath(typed)), m_dir.filePath(written));
    }

    void saveAsWritesAndRenames()
    {
        Session s(m_tmp);
        s.j.OpenDatabase(journal("src.db3"));
        const QString target = m_dir.filePath("выпуск.txt");
        QFile::remove(m_dir.filePath("выпуск.db3"));
        s.prompt.saveFiles << target;
        QVERIFY(s.j.FileSaveAs());
        QVERIFY(QFile::exists(m_dir.filePath("выпуск.db3")));
        QVERIFY(!QFile::exists(target));
        QCOMPARE(s.j.CurrentPath(), m_dir.filePath("выпуск.db3"));
        QCOMPARE(s.host.caption, QString("Острел - [выпуск.db3]"));
        QCOMPARE(fileHash(m_dir.filePath("выпуск.db3")), fileHash(s.j.TempCopyPath()));
        // The overwrite question applies to the final name; "Нет" writes nothing.
        s.prompt.saveFiles << m_dir.filePath("выпуск");
        s.prompt.answers << IPrompt::No;
        QVERIFY(!s.j.FileSaveAs());
        QCOMPARE(s.prompt.questions.size(), 1);
        QVERIFY(s.prompt.questions.first().contains("выпуск.db3"));
    }

    void failedSaveIsReportedAndKeepsJournal()
    {
        Session s(m_tmp);
        const QString path = journal("keep.db3");
        s.j.OpenDatabase(path);
        // A target inside a folder that does not exist cannot be written.
        s.prompt.saveFiles << m_dir.filePath("no/such/folder/x.db3");
        s.prompt.answers << IPrompt::Yes; // save s.prompt
        // Current path set: Save writes there. Make it unwritable by pointing into a missing folder.
        QVERIFY(!s.j.FileSaveAs());
        QCOMPARE(s.prompt.errors.size(), 1);
        QVERIFY(s.prompt.errors.first().startsWith("Не удалось сохранить журнал"));
        QVERIFY(s.j.IsOpen());
        QCOMPARE(s.j.CurrentPath(), path);
    }

    void newJournalYesThenCancelSaveAsKeepsJournal()
    {
        Session s(m_tmp);
        s.host.wizardAccepts = true;
        s.j.SetTemplatePath(journal("template.db3"));
        QVERIFY(s.j.FileNew());
        QVERIFY(s.j.IsOpen());
        QVERIFY(s.j.CurrentPath().isEmpty());
        QCOMPARE(s.host.caption, QString("Острел - [Новый журнал группы]"));
        s.prompt.answers << IPrompt::Yes; // save? yes; then the Save As dialog is cancelled
        QVERIFY(!s.j.FileClose());
        QVERIFY(s.j.IsOpen());
        QCOMPARE(s.prompt.questions.first(), QString("Сохранить|Сохранить новый журнал?"));
    }

    // Esc or "Отмена" in the wizard: nothing is opened or closed, nothing asked, no temporary
    // copy left behind; the journal that was open stays open, changes and all.
    void newJournalWizardCancelled()
    {
        Session s(m_tmp);
        const QString tmpl = journal("template.db3");
        const QByteArray before = fileHash(tmpl);
        s.j.SetTemplatePath(tmpl);
        QVERIFY(!s.j.FileNew());
        QVERIFY(!s.j.IsOpen());
        QCOMPARE(s.host.closed, 0);
        QVERIFY(tempCopies().isEmpty());

        const QString open = journal("open.db3");
        s.j.OpenDatabase(open);
        TLumoZQuery q(s.j.ConnectionName());
        q.SetSQL(QStringLiteral("insert into students (FIO) values ('Иванов')"));
        q.ExecSQL();
        const QStringList copies = tempCopies();
        QVERIFY(!s.j.FileNew());
        QVERIFY(s.j.IsOpen());
        QVERIFY(s.j.IsModified());
        QCOMPARE(s.j.CurrentPath(), open);
        QCOMPARE(s.host.closed, 0);
        QCOMPARE(tempCopies(), copies);
        QVERIFY(s.prompt.questions.isEmpty());
        QCOMPARE(fileHash(tmpl), before);

        // "Готово", then "Отмена" in the save question: the open journal stays too.
        s.host.wizardAccepts = true;
        s.prompt.answers << IPrompt::Cancel;
        QVERIFY(!s.j.FileNew());
        QCOMPARE(s.prompt.questions.size(), 1);
        QCOMPARE(s.j.CurrentPath(), open);
        QVERIFY(s.j.IsModified());
    }

    void newJournalWizard()
    {
        Session s(m_tmp);
        s.host.wizardAccepts = true;
        s.host.wizard = {"школу № 5", "Анна Петровна Сидорова", "11 класс", "2026", "7"};
        const QString tmpl = journal("template.db3", {"update properties set listtype = NULL"});
        const QByteArray before = fileHash(tmpl);
        s.j.SetTemplatePath(tmpl);
        s.j.SetKind(3);
        QVERIFY(s.j.FileNew());
        QCOMPARE(s.j.Kind(), 1);
        s.props.Clear();
        s.j.ReadProperties();
        QCOMPARE(s.props.Value("listtype"), QString("1"));
        QCOMPARE(s.props.Value("uz_name"), QString("школу № 5"));
        QCOMPARE(s.props.Value("fio_dir"), QString("Анна Петровна Сидорова"));
        QCOMPARE(s.props.Value("templ"), QString("11 класс"));
        QCOMPARE(s.props.Value("end_year"), QString("2026"));
        QCOMPARE(s.props.Value("first_number"), QString("7"));
        QCOMPARE(fileHash(tmpl), before);
    }

    void newJournalWithoutTemplate()
    {
        TSettings props;
        FakePrompt prompt;
        TJournal j(props, prompt);
        j.SetTemplatePath(m_dir.filePath("missing.db3"));
        QVERIFY(!j.FileNew());
        QCOMPARE(prompt.errors, QStringList{"Не найден файл-шаблон. Переустановите приложение"});
        QVERIFY(!j.IsOpen());
    }

    void sortingAndListInvariant_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("insertion") << "" << QStringList{"Вяткин", "Андреев", "Борисов"};
        QTest::newRow("FIO") << "FIO" << QStringList{"Андреев", "Борисов", "Вяткин"};
        QTest::newRow("fio any case") << "fio" << QStringList{"Андреев", "Борисов", "Вяткин"};
        QTest::newRow("birth date") << "Birth_date" << QStringList{"Борисов", "Вяткин", "Андреев"};
        QTest::newRow("number") << "diplom_sn" << QStringList{"Андреев", "Вяткин", "Борисов"};
        QTest::newRow("issue date") << "vid_date" << QStringList{"Борисов", "Андреев", "Вяткин"};
        QTest::newRow("unknown") << "FIO; drop table students" << QStringList{"Вяткин", "Андреев", "Борисов"};
    }
    void sortingAndListInvariant()
    {
        QFETCH(QString, sort);
        QFETCH(QStringList, order);
        const QString path = journal("sort.db3", {
            "insert into students (FIO, birth_date, diplom_sn, vid_date) values ('Вяткин', '2005-03-07', '2', '2026-06-30')",
            "insert into students (FIO, birth_date, diplom_sn, vid_date) values ('Андреев', '2006-01-01', '1', '2026-06-20')",
            "insert into students (FIO, birth_date, diplom_sn, vid_date) values ('Борисов', '2004-12-31', '3', '2026-06-10')"});
        Session s(m_tmp);
        s.j.OpenDatabase(path);
        s.props.SetValue("sort", sort);
        s.j.LoadList();
        TLumoZQuery &q = s.j.ListQuery();
        QCOMPARE(q.RecordCount(), 3);
        for (int i = 1; i <= 3; ++i) {
            q.SetRecNo(i);
            QCOMPARE(q.FieldAsString("FIO"), order.at(i - 1));
        }
        q.SetRecNo(1);
        if (q.FieldAsString("FIO") == "Вяткин")
            QCOMPARE(q.FieldAsString("birth_date"), QString("07.03.2005"));
    }

    void lastInsertId()
    {
        Session s(m_tmp);
        s.j.OpenDatabase(journal("id.db3", {"insert into students (FIO) values ('a')"}));
        TLumoZQuery q(s.j.ConnectionName());
        q.SetSQL("insert into students (FIO) values ('b')");
        q.ExecSQL();
        QCOMPARE(q.GetLastInserId(), 2);
        QCOMPARE(q.SQL(), QString("SELECT last_insert_rowid() as id"));
    }

    // One statement text run with new values: each run writes its own values, a refused run
    // leaves the next one working, and the key comes without giving up the prepared statement.
    void boundValuesReuseTheStatement()
    {
        Session s(m_tmp);
        s.j.OpenDatabase(journal("bound.db3", {"create unique index fio on students(FIO)"}));
        TLumoZQuery q(s.j.ConnectionName());
        const QString insert = "insert into students (FIO, zakonchil_god) values (?, ?)";
        const struct { const char *fio; bool refused; } runs[] = {
            {"O'Нил", false}, {"x'); delete from students; --", false}, {"O'Нил", true}};
        for (const auto &run : runs) {
            q.SetSQL(insert);
            q.BindValues({QString::fromUtf8(run.fio), 2026});
            QCOMPARE(errorOf([&] { q.ExecSQL(); }).contains("UNIQUE"), run.refused);
        }
        QCOMPARE(q.LastInsertRowId(), qint64(2));
        q.SetSQL("select FIO, typeof(zakonchil_god) as t from students where FIO <> ? order by id");
        q.BindValue(0, QString());
        q.Open();
        QCOMPARE(q.RecordCount(), 2);
        QCOMPARE(q.FieldAsString("FIO"), QString("O'Нил"));
        QCOMPARE(q.FieldAsString("t"), QString("integer"));
        // A text holding a second statement is refused, not cut short.
        q.SetSQL("delete from students; delete from notes");
        QVERIFY(!errorOf([&] { q.ExecSQL(); }).isEmpty());
        QCOMPARE(scalar(s.j.ConnectionName(), "select count(*) from students").toInt(), 2);
    }

    // Each kind of value reaches SQLite as the storage type it stands for, texts as their
    // UTF-8 bytes, and a null of any type as NULL, however many texts one run binds.
    void boundKinds_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("hex");
        QTest::newRow("text") << QVariant(QStringLiteral("Ёлка 🎄")) << "text" << QString(QStringLiteral("Ёлка 🎄").toUtf8().toHex().toUpper());
        QTest::newRow("empty text") << QVariant(QString("")) << "text" << "";
        QTest::newRow("null") << QVariant() << "null" << "";
        QTest::newRow("null of text type") << QVariant(QMetaType::fromType<QString>()) << "null" << "";
        QTest::newRow("null of number type") << QVariant(QMetaType::fromType<int>()) << "null" << "";
        QTest::newRow("whole number") << QVariant(-42) << "integer" << QString(QByteArray("-42").toHex().toUpper());
        QTest::newRow("long number") << QVariant(qlonglong(1) << 40) << "integer" << QString(QByteArray("1099511627776").toHex().toUpper());
        QTest::newRow("flag") << QVariant(true) << "integer" << QString(QByteArray("1").toHex().toUpper());
        QTest::newRow("real") << QVariant(2.5) << "real" << QString(QByteArray("2.5").toHex().toUpper());
        QTest::newRow("bytes") << QVariant(QByteArray("\x00\xff", 2)) << "blob" << "00FF";
        QTest::newRow("date") << QVariant(QDate(2026, 6, 24)) << "text" << QString(QByteArray("2026-06-24").toHex().toUpper());
    }

    void boundKinds()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, type);
        QFETCH(QString, hex);
        Session s(m_tmp);
        s.j.OpenDatabase(journal("kinds.db3", {"create table kinds (id integer primary key, v)"}));
        TLumoZQuery q(s.j.ConnectionName());
        // Texts before and after the value share the run's buffer with it.
        q.SetSQL("insert into kinds (v, id) values (?, 7)");
        q.BindValue(0, value);
        q.ExecSQL();
        q.SetSQL("select ?, ?, typeof(?) as t");
        q.BindValues({QString(500, QChar(0x0416)), value, value});
        q.Open();
        QCOMPARE(q.ValueAt(0).toString(), QString(500, QChar(0x0416)));
        QCOMPARE(q.FieldAsString("t"), type);
        QCOMPARE(scalar(s.j.ConnectionName(), "select typeof(v) from kinds").toString(), type);
        QCOMPARE(scalar(s.j.ConnectionName(), "select hex(v) from kinds").toString(), hex);
    }

    // A query kept past the journal's closing gives its statement up with the connection (the
    // connection is freed, not kept alive by it) and works again on the next journal.
    void queryOutlivesItsJournal()
    {
        Session s(m_tmp);
        const QString path = journal("outlived.db3", {"insert into students (FIO) values ('Иванов')"});
        TLumoZQuery q(s.j.ConnectionName());
        for (int round = 0; round < 2; ++round) {
            s.j.OpenDatabase(path);
            q.SetSQL("select FIO from students where FIO = ?");
            q.BindValue(0, QStringLiteral("Иванов"));
            q.Open();
            QCOMPARE(q.RecordCount(), 1);
            QVERIFY(s.j.FileClose());
            QVERIFY(!q.Active());
            QVERIFY(!errorOf([&] { q.Open(); }).isEmpty());   // no connection now, no stale statement
        }
    }

    void transactionGuardRollsBack()
    {
        Session s(m_tmp);
        s.j.OpenDatabase(journal("tx.db3"));
        TLumoZQuery q(s.j.ConnectionName());
        try {
            TLumoTransaction tx(q);
            q.SetSQL("insert into students (FIO) values ('x')");
            q.ExecSQL();
            q.SetSQL("insert into nowhere values (1)");
            q.ExecSQL();
            tx.Commit();
            QFAIL("the bad statement must throw");
        } catch (const ELumoError &) {
        }
        q.SetSQL("select count(*) as n from students");
        q.Open();
        QCOMPARE(q.FieldValue("n").toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
