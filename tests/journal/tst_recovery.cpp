#include "../common/FakeJournalHost.h"
#include "../common/FakePrompt.h"
#include "../common/JournalFiles.h"

#include "journal/Journal.h"
#include "journal/Recovery.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void writeSide(const QString &copy, const QString &journal, qint64 pid, const QDateTime &opened)
{
    QFile f(Recovery::SidePath(copy));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(QJsonObject{{"journal", journal}, {"pid", double(pid)}, {"opened", opened.toString(Qt::ISODate)}})
                .toJson());
}

int graduates(TJournal &j)
{
    TLumoZQuery q(j.ConnectionName());
    q.SetSQL("select count(*) as n from students");
    q.Open();
    return q.FieldValue("n").toInt();
}

} // namespace

class TestRecovery : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_journal;

    // A journal with one graduate and a working copy holding a second one.
    QString makeCopy(const QString &name)
    {
        const QString copy = m_dir.filePath(name);
        QFile::remove(copy);
        [&] { MakeJournalFile(copy, {"insert into students (FIO) values ('Иванов Иван Иванович')",
                                     "insert into students (FIO) values ('Петрова Анна Сергеевна')"}); }();
        return copy;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_journal = m_dir.filePath("11а.db3");
        MakeJournalFile(m_journal, {"insert into students (FIO) values ('Иванов Иван Иванович')"});
    }

    void findLeftovers_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("ageDays");
        QTest::addColumn<bool>("sameAsJournal");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("copyKept");
        QTest::newRow("dead run, changed copy") << false << 1 << false << true << true;
        QTest::newRow("run still going") << true << 1 << false << false << true;
        QTest::newRow("older than 30 days") << false << 31 << false << false << false;
        QTest::newRow("30 days is still kept") << false << 30 << false << true << true;
        QTest::newRow("copy equal to its journal") << false << 1 << true << false << false;
    }
    void findLeftovers()
    {
        QFETCH(bool, running);
        QFETCH(int, ageDays);
        QFETCH(bool, sameAsJournal);
        QFETCH(bool, offered);
        QFETCH(bool, copyKept);
        QTemporaryDir temp;
        const QString copy = temp.filePath("1700000000000.tmp");
        if (sameAsJournal)
            QVERIFY(QFile::copy(m_journal, copy));
        else
            QVERIFY(QFile::copy(makeCopy("changed.db3"), copy));
        const QDateTime now = QDateTime::currentDateTime();
        // The copy's own time must not make it younger than the side file says.
        QFile f(copy);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(now.addDays(-ageDays), QFileDevice::FileModificationTime));
        f.close();
        writeSide(copy, m_journal, 4242, now.addDays(-ageDays));

        const QList<TLeftoverCopy> found = Recovery::FindLeftovers(temp.path(), now, [&](qint64 pid) {
            return running && pid == 4242;
        });
        QCOMPARE(found.size(), offered ? 1 : 0);
        if (offered) {
            QCOMPARE(found.first().journalPath, m_journal);
            QCOMPARE(found.first().pid, qint64(4242));
            QVERIFY(Recovery::QuestionText(found.first())
                        .startsWith(QStringLiteral("Найдена несохранённая работа с журналом «%1» от ")
                                        .arg(QDir::toNativeSeparators(m_journal))));
        }
        QCOMPARE(QFile::exists(copy), copyKept);
        QCOMPARE(QFile::exists(Recovery::SidePath(copy)), copyKept);
    }

    // Восстановить / Удалить / Позже.
    void offer_data()
    {
        QTest::addColumn<int>("choice");
        QTest::newRow("restore") << 0;
        QTest::newRow("delete") << 1;
        QTest::newRow("later") << 2;
    }
    void offer()
    {
        QFETCH(int, choice);
        QTemporaryDir temp;
        const QString copy = temp.filePath("1700000000001.tmp");
        QVERIFY(QFile::copy(makeCopy("two.db3"), copy));
        writeSide(copy, m_journal, 999999999, QDateTime::currentDateTime());

        TSettings props;
        FakePrompt prompt;
        FakeJournalHost host;
        TJournal j(props, prompt, &host);
        j.SetTempFolder(temp.path());
        prompt.choices << choice;
        QCOMPARE(Recovery::OfferLeftovers(j, prompt), choice == 0);
        QCOMPARE(prompt.questions.size(), 1);
        QVERIFY(prompt.questions.first().contains("Восстановить?"));
        QCOMPARE(QFile::exists(copy), choice != 1);
        if (choice != 0)
            return;
        QVERIFY(j.IsOpen());
        QCOMPARE(j.CurrentPath(), m_journal);
        QCOMPARE(j.TempCopyPath(), copy);
        QCOMPARE(host.opened, 1);
        QCOMPARE(graduates(j), 2);
        QVERIFY(j.IsModified()); // nothing of it is saved yet
        // The side file now names this run, so another start does not offer it again.
        QCOMPARE(Recovery::FindLeftovers(temp.path()).size(), 0);
        prompt.answers << IPrompt::No;
        QVERIFY(j.FileClose());
        QCOMPARE(prompt.questions.size(), 2); // the save question was asked
        QVERIFY(!QFile::exists(copy));
        QVERIFY(!QFile::exists(Recovery::SidePath(copy)));
    }

    // The application killed with SIGKILL leaves its copy, and the next start finds it.
    void realKill()
    {
#ifndef Q_OS_UNIX
        QSKIP("needs SIGKILL");
#endif
        QTemporaryDir temp;
        const QString journal = temp.filePath("9б.db3");
        QVERIFY(QFile::copy(m_journal, journal));
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", temp.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(OSTREL_APP_DIR "/ostrel"), {journal});
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(temp.path()).entryList({"*.tmp.journal"}).isEmpty(), 30000);
        const qint64 pid = app.processId();
        app.kill();
        QVERIFY(app.waitForFinished());

        // Left alone, the copy equals the journal and is removed without a question; a
        // journal changed since (here by another program) leaves the copy as unsaved work.
        MakeDatabase(journal, {"delete from students"});
        const QList<TLeftoverCopy> found = Recovery::FindLeftovers(temp.path());
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().journalPath, journal);
        QCOMPARE(found.first().pid, pid);

        TSettings props;
        FakePrompt prompt;
        FakeJournalHost host;
        TJournal j(props, prompt, &host);
        j.SetTempFolder(temp.path());
        prompt.choices << 0;
        QVERIFY(Recovery::OfferLeftovers(j, prompt));
        QCOMPARE(graduates(j), 1); // the run's copy, not the journal as it is now
    }

    // Another SQLite program's committed transactions in the journal's write-ahead log.
    void writeAheadLogComesAlong()
    {
        QTemporaryDir temp;
        const QString journal = temp.filePath("wal.db3");
        QVERIFY(QFile::copy(m_journal, journal));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other");
            db.setDatabaseName(journal);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("PRAGMA journal_mode=WAL"));
            QVERIFY(q.exec("PRAGMA wal_autocheckpoint=0"));
            QVERIFY(q.exec("insert into students (FIO) values ('Сидоров Олег Петрович')"));
            // Copy the pair while the other program still holds it: the log is not folded in.
            QVERIFY(QFile::exists(journal + "-wal"));
            QVERIFY(QFile::copy(journal, temp.filePath("held.db3")));
            QVERIFY(QFile::copy(journal + "-wal", temp.filePath("held.db3-wal")));
            db.close();
        }
        QSqlDatabase::removeDatabase("other");
        const QString held = temp.filePath("held.db3");
        const QByteArray before = [&] { QFile f(held); f.open(QIODevice::ReadOnly); return f.readAll(); }();

        TSettings props;
        FakePrompt prompt;
        FakeJournalHost host;
        TJournal j(props, prompt, &host);
        j.SetTempFolder(temp.path());
        j.OpenDatabase(held);
        QCOMPARE(graduates(j), 2);
        // The user's file and its log are left as they were.
        QFile f(held);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QVERIFY(QFile::exists(held + "-wal"));
    }
};

QTEST_GUILESS_MAIN(TestRecovery)
#include "tst_recovery.moc"
