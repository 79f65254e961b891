#include "../common/FakeJournalHost.h"
#include "../common/FakePrompt.h"
#include "../common/JournalFiles.h"

#include "journal/Journal.h"
#include "journal/JournalFile.h"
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
        int shown = 0;
        QCOMPARE(Recovery::OfferLeftovers(j, prompt, [&](const QList<TLeftoverCopy> &) {
                     ++shown;
                     return shown > 1 ? TRecoveryChoice{TRecoveryChoice::Later, -1}
                                      : TRecoveryChoice{TRecoveryChoice::Action(choice), 0};
                 }), choice == 0);
        QCOMPARE(shown, 1); // after a deletion the list is empty and not shown again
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
        QCOMPARE(prompt.questions.size(), 1); // the save question was asked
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

        // Work done in the copy before the kill (here by another program) is offered back.
        const QString left = temp.filePath(QDir(temp.path()).entryList({"*.tmp"}).value(0));
        MakeDatabase(left, {"insert into students (FIO) values ('Сидоров Олег Петрович')"});
        const QList<TLeftoverCopy> found = Recovery::FindLeftovers(temp.path());
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().journalPath, journal);
        QCOMPARE(found.first().pid, pid);

        TSettings props;
        FakePrompt prompt;
        FakeJournalHost host;
        TJournal j(props, prompt, &host);
        j.SetTempFolder(temp.path());
        QVERIFY(Recovery::OfferLeftovers(j, prompt, [](const QList<TLeftoverCopy> &) {
            return TRecoveryChoice{TRecoveryChoice::Restore, 0};
        }));
        QCOMPARE(graduates(j), 2); // the run's copy, not the journal as it is
    }

    // Killed before anything was changed: the copy holds no work, even when the journal was
    // saved since by someone else, and goes without a question.
    void untouchedCopyGoes()
    {
        QTemporaryDir temp;
        const QString journal = temp.filePath("7в.db3");
        QVERIFY(QFile::copy(m_journal, journal));
        QString copy;
        {
            TSettings props;
            FakePrompt prompt;
            TJournal j(props, prompt, nullptr, "untouched");
            j.SetTempFolder(temp.path());
            j.OpenDatabase(journal);
            copy = j.TempCopyPath();
            // As a kill would leave it: the copy and its side file stay.
            QVERIFY(QFile::copy(copy, copy + ".keep"));
            QVERIFY(QFile::copy(Recovery::SidePath(copy), copy + ".side"));
        }
        QVERIFY(QFile::rename(copy + ".keep", copy));
        QVERIFY(QFile::rename(copy + ".side", Recovery::SidePath(copy)));
        MakeDatabase(journal, {"delete from students"});
        QVERIFY(Recovery::FindLeftovers(temp.path(), QDateTime::currentDateTime(), [](qint64) { return false; }).isEmpty());
        QVERIFY(!QFile::exists(copy));
    }

    // An older and a newer copy of one journal saved in between: the list says which would
    // go back, proposes deleting it, and lists it first; surplus copies come before both.
    void recoveryList()
    {
        QTemporaryDir temp;
        const QString journal = temp.filePath("5а.db3");
        QVERIFY(QFile::copy(m_journal, journal));
        const QDateTime now = QDateTime::currentDateTime();
        auto leave = [&](const QString &name, int minutesAgo, int rows) {
            const QString copy = temp.filePath(name);
            QStringList extra;
            for (int i = 0; i < rows; ++i)
                extra << QStringLiteral("insert into students (FIO) values ('Выпускник %1')").arg(i);
            MakeJournalFile(copy, extra);
            QFile f(copy);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(now.addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime));
            writeSide(copy, journal, 4242, now.addSecs(-60 * minutesAgo));
        };
        leave("100.tmp", 120, 3); // before the save
        leave("200.tmp", 5, 4);   // after it
        QFile j(journal);
        QVERIFY(j.open(QIODevice::ReadWrite));
        QVERIFY(j.setFileTime(now.addSecs(-60 * 60), QFileDevice::FileModificationTime));
        j.close();

        QList<TLeftoverCopy> copies = Recovery::FindLeftovers(temp.path(), now, [](qint64) { return false; });
        QCOMPARE(copies.size(), 2);
        Recovery::Describe(copies);
        QCOMPARE(QFileInfo(copies[0].copyPath).fileName(), QStringLiteral("100.tmp"));
        QVERIFY(copies[0].older);
        QVERIFY(copies[0].DeleteByDefault());
        QCOMPARE(copies[0].graduates, qint64(3));
        QCOMPARE(Recovery::NoteText(copies[0]),
                 QStringLiteral("журнал сохранён позже — восстановление вернёт более старое состояние"));
        QVERIFY(!copies[1].older);
        QVERIFY(!copies[1].DeleteByDefault());
        QVERIFY(Recovery::NoteText(copies[1]).isEmpty());
        QCOMPARE(copies[1].graduates, qint64(4));
        QVERIFY(copies[1].size > 0);

        // Four more copies of the journal: beyond the newest three they are surplus and come first.
        for (int i = 0; i < 4; ++i)
            leave(QStringLiteral("30%1.tmp").arg(i), 1 + i, 1);
        copies = Recovery::FindLeftovers(temp.path(), now, [](qint64) { return false; });
        Recovery::Describe(copies);
        QCOMPARE(copies.size(), 6);
        QCOMPARE(std::count_if(copies.begin(), copies.end(), [](const TLeftoverCopy &c) { return c.excess; }), 3);
        QVERIFY(copies[0].excess && copies[1].excess && copies[2].excess);
        QVERIFY(!copies[3].excess && !copies[4].excess && !copies[5].excess);
        // Past the room limit only the newest copy of each journal is kept out of the surplus.
        Recovery::Describe(copies, 1);
        QCOMPARE(std::count_if(copies.begin(), copies.end(), [](const TLeftoverCopy &c) { return !c.excess; }), 1);

        // Delete the surplus one after another, then restore the older copy: the journal file
        // stays as it is, and saving over it asks first.
        TSettings props;
        FakePrompt prompt;
        FakeJournalHost host;
        TJournal tj(props, prompt, &host);
        tj.SetTempFolder(temp.path());
        // FindLeftovers here asks the real process table: pid 4242 must not be taken for ours.
        QList<int> listed;
        const bool restored = Recovery::OfferLeftovers(tj, prompt, [&](const QList<TLeftoverCopy> &shown) {
            listed << int(shown.size());
            for (int i = 0; i < shown.size(); ++i)
                if (shown[i].DeleteByDefault() && !shown[i].older)
                    return TRecoveryChoice{TRecoveryChoice::Delete, i};
            for (int i = 0; i < shown.size(); ++i)
                if (shown[i].older)
                    return TRecoveryChoice{TRecoveryChoice::Restore, i};
            return TRecoveryChoice{};
        });
        if (Recovery::ProcessRunning(4242))
            QSKIP("a process 4242 runs on this machine");
        QVERIFY(restored);
        QCOMPARE(listed, (QList<int>{6, 5, 4}));
        QCOMPARE(graduates(tj), 3);
        QVERIFY(tj.IsModified());
        QCOMPARE(JournalFile::GraduateCount(journal), qint64(1));
        prompt.answers << IPrompt::No;
        QVERIFY(tj.FileClose());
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

        // Saved, the journal holds the log's rows itself; the old log is not left to be replayed.
        TLumoZQuery q(j.ConnectionName());
        q.SetSQL("insert into students (FIO) values ('Орлова Ксения')");
        q.ExecSQL();
        QVERIFY(j.FileSave());
        QVERIFY(!QFile::exists(held + "-wal"));
        QCOMPARE(JournalFile::GraduateCount(held), qint64(3));
        QVERIFY(JournalFile::QuickCheck(held, 10000).isEmpty());
        prompt.answers << IPrompt::No;
        QVERIFY(j.FileClose());
    }
};

QTEST_GUILESS_MAIN(TestRecovery)
#include "tst_recovery.moc"
