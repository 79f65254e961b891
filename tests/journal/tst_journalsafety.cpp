// A journal's file against what happens around it: a writer that died mid-transaction, damaged
// pages, a second user, a change behind our back, and the backups kept before each save.
#include "../common/FakeJournalHost.h"
#include "../common/FakePrompt.h"
#include "../common/JournalFiles.h"

#include "common/LumoError.h"
#include "journal/Backups.h"
#include "journal/Journal.h"
#include "journal/JournalFile.h"
#include "journal/JournalLock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

// One journal with its own settings, fake prompt and fake host, so a test can run two of them side
// by side as two users. The order of the members matters: props, prompt and host are built before
// j, which takes them in its initialiser, and are destroyed after it.
struct Session
{
    TSettings props;
    FakePrompt prompt;
    FakeJournalHost host;
    TJournal j{props, prompt, &host, QStringLiteral("session%1").arg(++count())};
    explicit Session(const QString &tempFolder) { j.SetTempFolder(tempFolder); }
    // The running number goes into the name handed to each TJournal (session1, session2 and so
    // on), so two sessions alive in one test do not share a name.
    static int &count()
    {
        static int n = 0;
        return n;
    }
};

// Counts through the journal's own connection, so edits not yet saved are included.
// JournalFile::GraduateCount(path) is the counterpart that looks at a file on disk; the tests
// compare the two views, so do not swap one for the other.
int graduates(TJournal &j)
{
    TLumoZQuery q(j.ConnectionName());
    q.SetSQL("select count(*) as n from students");
    q.Open();
    return q.FieldValue("n").toInt();
}

// Edits the open journal only; the file on disk stays as it was until FileSave. The name is pasted
// into the SQL text, so pass one without an apostrophe.
void addGraduate(TJournal &j, const QString &fio)
{
    TLumoZQuery q(j.ConnectionName());
    q.SetSQL(QStringLiteral("insert into students (FIO) values ('%1')").arg(fio));
    q.ExecSQL();
}

// Builds bulky rows: each carries 150 Cyrillic letters of two UTF-8 bytes, so 600 rows come to
// about 180 KB of text.
QStringList many(int n)
{
    QStringList rows;
    for (int i = 0; i < n; ++i)
        rows << QStringLiteral("insert into students (FIO) values ('Выпускник %1 %2')").arg(i).arg(QString(150, QChar(0x0416)));
    return rows;
}

void closeWithoutSaving(Session &s)
{
    // The No is put at the front, ahead of any answer a test has left in the queue, so that it is
    // the next one in line.
    s.prompt.answers.prepend(IPrompt::No);
    QVERIFY(s.j.FileClose());
}

// A text with no Cyrillic letter: the English of SQLite or Qt shown alone.
bool hasEnglishOnlyLine(const QString &text)
{
    for (const QString &line : text.split('\n')) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QStringLiteral("Технические подробности")))
            continue;
        bool cyrillic = false;
        for (QChar c : t)
            cyrillic |= c.script() == QChar::Script_Cyrillic;
        // One Cyrillic letter anywhere is enough for a line to pass: an English message after a
        // Russian lead-in on the same line is accepted, the same message alone on its line is
        // reported. A line of digits or punctuation only is reported too.
        if (!cyrillic)
            return true;
    }
    return false;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the test of the same name. The rows share m_dir for the whole run, so whatever a test reuses
// by name has to be removed first; journal(), damaged() and the tests themselves do that.
class TestJournalSafety : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Holds the working copies of the sessions. It is emptied before every test row, which is what
    // lets damagedJournal count the *.tmp files in it.
    QString m_tmp;

    // Makes a fresh journal under a name that earlier rows may have used. By default it gets one
    // graduate, the 1 from which the counts in the tests start.
    QString journal(const QString &name, const QStringList &extra = {"insert into students (FIO) values ('Иванов Иван')"})
    {
        const QString path = m_dir.filePath(name);
        // The side files go too: SQLite would take a leftover -journal or -wal for part of the new
        // file and apply it.
        for (const char *suffix : {"", "-journal", "-wal"})
            QFile::remove(path + suffix);
        // A lock left from an earlier row would turn the next open into a second open and bring up
        // a question the test does not expect.
        QFile::remove(TJournalLock::LockPath(path));
        MakeJournalFile(path, extra);
        return path;
    }

    QString damaged(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile::remove(path);
        MakeDamagedJournal(path);
        return path;
    }

private slots:
    // Qt Test calls this before each test function and again before each data row.
    void init()
    {
        m_tmp = m_dir.filePath("tmp");
        QDir(m_tmp).removeRecursively();
        QDir().mkpath(m_tmp);
    }

    // A writer killed mid-transaction leaves "<name>-journal": SQLite rolls it back when the
    // working copy is made, so the rows it never committed are not in the copy.
    void hotJournalBesideTheFile()
    {
        const QString path = journal("live.db3");
        const QString hot = m_dir.filePath("hot.db3");
        // QFile::copy refuses to overwrite, so both targets must be gone before the copies below.
        QFile::remove(hot);
        QFile::remove(hot + "-journal");
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        // With room for only ten pages SQLite has to write changed pages into the file before the
        // commit. With a roomy cache they could stay in memory, and the copied file would hold
        // nothing to roll back.
        sqlite3_exec(db, "PRAGMA cache_size=10", nullptr, nullptr, nullptr);
        QCOMPARE(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
        // About 180 KB of rows in one open transaction, against a cache of some 40 KB at SQLite's
        // usual 4 KB page.
        for (const QString &s : many(600))
            QCOMPARE(sqlite3_exec(db, s.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        // The file and its journal as a kill at this moment would leave them.
        QVERIFY(QFile::exists(path + "-journal"));
        // Both copies are taken while the transaction is still open and nothing else is writing,
        // so file and rollback journal belong together.
        QVERIFY(QFile::copy(path, hot));
        QVERIFY(QFile::copy(path + "-journal", hot + "-journal"));
        // Puts the source file back to its size before the transaction, which gives the comparison
        // below its reference.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QVERIFY(QFileInfo(hot).size() > QFileInfo(path).size()); // uncommitted pages are in the file

        Session s(m_tmp);
        s.j.OpenDatabase(hot);
        QVERIFY(s.j.IsOpen());
        // Only the graduate from journal() is left; the 600 rows were rolled back.
        QCOMPARE(graduates(s.j), 1);
        QVERIFY(s.j.Damage().isEmpty());
        // The rollback happened on the file itself, not just in the working copy: its journal is
        // used up and the file passes the check.
        QVERIFY(!QFile::exists(hot + "-journal"));
        QVERIFY(JournalFile::QuickCheck(hot, 10000).isEmpty());
    }

    // The working copy is the file's bytes read under SQLite's lock and checked in memory; a
    // journal with a write-ahead log is copied page by page and its copy checked on disk.
    void scratchCopyAndItsCheck_data()
    {
        QTest::addColumn<QString>("kind");
        // Whether Copy hands back the file's bytes. It returns an empty array when it copied page
        // by page, as for a write-ahead log.
        QTest::addColumn<bool>("image");
        QTest::addColumn<bool>("damage");
        QTest::newRow("intact") << "intact" << true << false;
        QTest::newRow("damaged pages") << "damaged" << true << true;
        QTest::newRow("write-ahead log") << "wal" << false << false;
    }
    void scratchCopyAndItsCheck()
    {
        QFETCH(QString, kind);
        QFETCH(bool, image);
        QFETCH(bool, damage);
        QString path;
        // Must stay open until Copy has run: when the last connection closes, SQLite moves the log
        // into the main file and deletes it, and the case under test would be gone.
        sqlite3 *other = nullptr;
        if (kind == "damaged") {
            path = damaged("scratch.db3");
        } else {
            path = journal("scratch.db3");
            if (kind == "wal") {
                // Another program holds the journal with a row only in its log.
                QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
                // Automatic checkpoints are off, so the second graduate stays in the -wal file.
                // The main file alone has one, and a plain copy of its bytes would lose the other.
                QCOMPARE(sqlite3_exec(other, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                                             "insert into students (FIO) values ('Петров Пётр')",
                                      nullptr, nullptr, nullptr),
                         SQLITE_OK);
                QVERIFY(QFile::exists(path + "-wal"));
            }
        }
        const QString copy = m_dir.filePath("scratch.tmp");
        const QByteArray bytes = JournalFile::Copy(path, copy, true);
        // For the rows that opened no second connection this is a null pointer, which
        // sqlite3_close accepts and ignores.
        sqlite3_close(other);
        QCOMPARE(!bytes.isEmpty(), image);
        if (image) {
            QFile f(copy);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), bytes);
            // The check in memory and the check of the copy on disk below must reach the same
            // verdict, intact or damaged.
            QCOMPARE(JournalFile::QuickCheckImage(bytes, 10000).isEmpty(), !damage);
        }
        QCOMPARE(JournalFile::QuickCheck(copy, 10000).isEmpty(), !damage);
        // One graduate from journal() plus the one found only in the log makes 2, so the copy did
        // take in the log.
        if (kind == "wal")
            QCOMPARE(JournalFile::GraduateCount(copy), qint64(2));
    }

    // A damaged journal: a window asks, a command without one refuses; both say so in Russian.
    void damagedJournal_data()
    {
        // The access mode travels as an int and is cast back in the test. A choice of 0 or more is
        // the button the fake prompt presses; -1 means no button is queued, as for a command
        // without a window.
        QTest::addColumn<int>("access");
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("message");
        QTest::newRow("window, opened anyway") << int(TJournalAccess::Ask) << 0 << true << "";
        QTest::newRow("window, cancelled") << int(TJournalAccess::Ask) << 1 << false << "";
        QTest::newRow("printing or export") << int(TJournalAccess::ReadOnly) << -1 << false << "повреждён";
        QTest::newRow("import") << int(TJournalAccess::Write) << -1 << false << "повреждён";
    }
    void damagedJournal()
    {
        QFETCH(int, access);
        QFETCH(int, choice);
        QFETCH(bool, open);
        QFETCH(QString, message);
        const QString path = damaged("damaged.db3");
        QVERIFY(!JournalFile::QuickCheck(path, 10000).isEmpty());
        Session s(m_tmp);
        if (choice >= 0)
            s.prompt.choices << choice;
        QString error;
        // A refusal arrives as an exception. It is caught here so that the checks below can look
        // at the state of the journal as well as the text.
        try {
            s.j.OpenDatabase(path, TJournalAccess(access));
        } catch (const ELumoError &e) {
            error = e.message();
        }
        QCOMPARE(s.j.IsOpen(), open);
        if (choice >= 0) {
            // Exactly one question: the damage is not asked about twice in one open.
            QCOMPARE(s.prompt.questions.size(), 1);
            QVERIFY(s.prompt.questions.first().startsWith("Журнал повреждён|"));
        }
        // Opening anyway does not hide the damage: it stays available from Damage() and is shown
        // in the caption.
        if (open) {
            QVERIFY(!s.j.Damage().isEmpty());
            QVERIFY(s.j.Caption().endsWith("(повреждён)"));
        }
        if (!message.isEmpty()) {
            QVERIFY2(error.startsWith("Журнал «" + QDir::toNativeSeparators(path) + "» не открыт."),
                     qPrintable(error + s.prompt.informations.join('|')));
            QVERIFY2(error.contains(message), qPrintable(error));
            QVERIFY(!hasEnglishOnlyLine(error));
        }
        // The session is still alive here, so an opened journal has its one working copy in the
        // folder. A cancelled or refused open must have cleaned up its own.
        QVERIFY(QDir(m_tmp).entryList({"*.tmp"}).size() == (open ? 1 : 0));
    }

    // Files that are no journal: one wording, Russian first, SQLite's words only as details.
    void notAJournal_data()
    {
        // A row fills either bytes, written to the file as they are, or statements, run to make a
        // real database that lacks the right table. An empty statements list selects the first
        // way.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("reason");
        // Repeated so that the file is longer than SQLite's 100-byte header: it has to be rejected
        // for its content, not for being short.
        QTest::newRow("text file") << QByteArray("not a database at all, just some text\n").repeated(200) << QStringList()
                                   << "не является журналом";
        QTest::newRow("no graduates table") << QByteArray() << QStringList{"create table properties (x)"}
                                            << "нет таблицы «students»";
        // The length is given because the text contains a zero byte, at which QByteArray would
        // otherwise stop. The 18 bytes are the full 16-byte signature and two more, so the file
        // starts like a database and then breaks off.
        QTest::newRow("truncated header") << QByteArray("SQLite format 3\0\x10", 18) << QStringList()
                                          << "не является журналом";
    }
    void notAJournal()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, statements);
        QFETCH(QString, reason);
        const QString path = m_dir.filePath("other.db3");
        QFile::remove(path);
        if (statements.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        } else {
            MakeDatabase(path, statements);
        }
        // The wording must not depend on the kind of access: a window gets the same error as a
        // command, and no question is queued for it.
        for (TJournalAccess access : {TJournalAccess::Ask, TJournalAccess::ReadOnly, TJournalAccess::Write}) {
            Session s(m_tmp);
            QString error;
            try {
                s.j.OpenDatabase(path, access);
            } catch (const ELumoError &e) {
                error = e.message();
            }
            QVERIFY(!s.j.IsOpen());
            QVERIFY2(error.startsWith("Журнал «" + QDir::toNativeSeparators(path) + "» не открыт."), qPrintable(error));
            QVERIFY2(error.contains(reason), qPrintable(error));
            QVERIFY2(!hasEnglishOnlyLine(error), qPrintable(error));
            // A failed open leaves no lock behind; the next pass of this loop, and any real user,
            // would otherwise find the journal taken.
            QVERIFY(!QFile::exists(TJournalLock::LockPath(path)));
        }
    }

    // Two journals in one process: the second open finds the first one's lock.
    void secondOpen_data()
    {
        // The choice is the index of the button: 0 read-only, 1 open anyway, 2 cancel, and -1 for
        // commands, which are not asked. A reading command falls back to read-only by itself, a
        // writing one is refused.
        QTest::addColumn<int>("access");
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("Открыть только для чтения") << int(TJournalAccess::Ask) << 0 << true << true;
        QTest::newRow("Открыть всё равно") << int(TJournalAccess::Ask) << 1 << true << false;
        QTest::newRow("Отмена") << int(TJournalAccess::Ask) << 2 << false << false;
        QTest::newRow("command that reads") << int(TJournalAccess::ReadOnly) << -1 << true << true;
        QTest::newRow("command that writes") << int(TJournalAccess::Write) << -1 << false << false;
    }
    void secondOpen()
    {
        QFETCH(int, access);
        QFETCH(int, choice);
        QFETCH(bool, open);
        QFETCH(bool, readOnly);
        const QString path = journal("shared.db3");
        Session first(m_tmp);
        first.j.OpenDatabase(path);
        TLockOwner owner;
        // The lock can be read while it is held; that is how the second open learns whom to name
        // in its question.
        QVERIFY(TJournalLock::ReadOwner(path, owner));
        QCOMPARE(owner.pid, QCoreApplication::applicationPid());
        QCOMPARE(owner.host, QSysInfo::machineHostName());
        QVERIFY(owner.since.isValid());

        Session second(m_tmp);
        if (choice >= 0)
            second.prompt.choices << choice;
        QString error;
        try {
            second.j.OpenDatabase(path, TJournalAccess(access));
        } catch (const ELumoError &e) {
            error = e.message();
        }
        QCOMPARE(second.j.IsOpen(), open);
        QCOMPARE(second.j.IsReadOnly(), readOnly);
        if (choice >= 0)
            QVERIFY(second.prompt.questions.value(0).startsWith("Журнал уже открыт|Журнал открыт пользователем "
                                                               + owner.user + " на компьютере " + owner.host + " с "));
        if (access == int(TJournalAccess::Write))
            QVERIFY2(error.startsWith("Журнал открыт пользователем "), qPrintable(error));
        if (readOnly) {
            QVERIFY(second.j.Caption().endsWith("(только для чтения)"));
            // Read-only guards the file, not the working copy: the insert goes through, and it is
            // FileSave that refuses. The file therefore still counts 1.
            addGraduate(second.j, "Петров");
            QVERIFY(!second.j.FileSave());
            QVERIFY(second.prompt.errors.value(0).contains("только для чтения"));
            QCOMPARE(JournalFile::GraduateCount(path), 1);
        }
        // The first one's lock outlives the second's close, unless the second took it over.
        closeWithoutSaving(second);
        // With choice 1 the second session owns the lock, so its close removes the file although
        // the first is still open. In the other rows the lock is still the first one's and has to
        // survive.
        QCOMPARE(QFile::exists(TJournalLock::LockPath(path)), choice != 1);
        QVERIFY(first.j.FileClose());
        // Gone in every row, including the one where the second session had already removed it.
        QVERIFY(!QFile::exists(TJournalLock::LockPath(path)));
    }

    void staleLock_data()
    {
        // On this computer the process decides and the age does not count: a live one keeps its
        // lock even after 48 hours. A process elsewhere cannot be checked, so age decides: one
        // hour is still held, 48 hours is stale.
        QTest::addColumn<bool>("thisComputer");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("ageHours");
        QTest::addColumn<bool>("stale");
        QTest::newRow("dead process here") << true << false << 0 << true;
        QTest::newRow("live process here") << true << true << 48 << false;
        QTest::newRow("elsewhere, an hour old") << false << false << 1 << false;
        QTest::newRow("elsewhere, two days old") << false << false << 48 << true;
    }
    void staleLock()
    {
        QFETCH(bool, thisComputer);
        QFETCH(bool, running);
        QFETCH(int, ageHours);
        QFETCH(bool, stale);
        const QString path = journal("stale.db3");
        // For 48 hours this goes back 172800 seconds.
        const QDateTime since = QDateTime::currentDateTime().addSecs(-3600 * ageHours);
        {
            QFile f(TJournalLock::LockPath(path));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The lock is written by hand in the form ReadOwner parses: an empty first field, then
            // user, computer, time to the minute and process number, closed by a semicolon. If the
            // format changes, this line has to follow.
            f.write(QStringLiteral(",Мария,%1,%2,4242;\n")
                        .arg(thisComputer ? QSysInfo::machineHostName() : QStringLiteral("kanc-2"),
                             since.toString("dd.MM.yyyy HH:mm"))
                        .toUtf8());
        }
        TJournalLock lock;
        TLockOwner holder;
        // The last argument replaces the real check for a running process, so the test does not
        // depend on what runs on the machine. Its 4242 must match the number written into the
        // lock. Acquire returns true only when the old lock was stale and has been taken over.
        QCOMPARE(lock.Acquire(path, false, &holder, [&](qint64 pid) { return pid == 4242 && running; }), stale);
        if (!stale)
            QCOMPARE(holder.user, QStringLiteral("Мария"));
        TLockOwner now;
        QVERIFY(TJournalLock::ReadOwner(path, now));
        // Either way a lock exists now; the name shows whose. After a takeover it is no longer the
        // old owner's.
        QCOMPARE(now.user == QStringLiteral("Мария"), !stale);
        lock.Release();
        QCOMPARE(QFile::exists(TJournalLock::LockPath(path)), !stale); // only our own lock is removed
    }

    // The application in a second process holds the journal: writing commands refuse, reading
    // ones go on; when it is killed its lock is stale and taken over.
    void secondProcess()
    {
#ifndef Q_OS_UNIX
        QSKIP("needs SIGKILL");
#endif
        const QString path = journal("window.db3");
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Sends the temporary files of the child processes to the folder that init() empties.
        env.insert("TMPDIR", m_tmp);
        // Lets the application create its window on a machine without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(OSTREL_APP_DIR "/ostrel"), {path});
        QVERIFY(app.waitForStarted());
        // The lock file is the sign that the application has got as far as opening the journal.
        // Before that, the commands below would find it free and the refusals would not happen.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(TJournalLock::LockPath(path)), 30000);
        TLockOwner owner;
        QVERIFY(TJournalLock::ReadOwner(path, owner));
        QCOMPARE(owner.pid, app.processId());

        const QString csv = m_dir.filePath("one.csv");
        {
            QFile f(csv);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\xcf\xe5\xf2\xf0\xee\xe2 \xcf\xe5\xf2\xf0;01.02.2008;\r\n");
        }
        QProcess import;
        import.setProcessEnvironment(env);
        import.start(QStringLiteral(OSTREL_APP_DIR "/ostrel"), {path, "--import-csv", csv});
        QVERIFY(import.waitForFinished(60000));
        QVERIFY(import.exitCode() != 0);
        QVERIFY2(QString::fromUtf8(import.readAllStandardError()).contains("Журнал открыт пользователем"),
                 qPrintable(QString::fromUtf8(import.readAllStandardError())));
        // The refused import left the file alone: still the one graduate.
        QCOMPARE(JournalFile::GraduateCount(path), 1);

        QProcess exporting;
        exporting.setProcessEnvironment(env);
        exporting.start(QStringLiteral(OSTREL_APP_DIR "/ostrel"), {path, "--export-csv", m_dir.filePath("out.csv")});
        QVERIFY(exporting.waitForFinished(60000));
        QCOMPARE(exporting.exitCode(), 0);

        Session s(m_tmp);
        // The same refusal inside this process, while the application is alive. The session stays
        // usable and opens the same path further down.
        QVERIFY_THROWS_EXCEPTION(ELumoError, s.j.OpenDatabase(path, TJournalAccess::Write));
        // A kill gives the application no chance to remove its lock, so the file stays behind with
        // a dead process number.
        app.kill();
        // Waiting also collects the dead child. Until that is done its process number still exists
        // on Unix, and the lock could still look held.
        QVERIFY(app.waitForFinished());
        s.j.OpenDatabase(path, TJournalAccess::Write);
        QVERIFY(s.j.IsOpen());
        QVERIFY(!s.j.IsReadOnly());
        // The lock now names this process, so the stale one was replaced and not just ignored.
        QVERIFY(TJournalLock::ReadOwner(path, owner));
        QCOMPARE(owner.pid, QCoreApplication::applicationPid());
    }

    // A journal saved by someone else after we opened it is never overwritten silently.
    void changedBehindOurBack_data()
    {
        // The file starts with 1 graduate, their save makes it 2, and my copy holds 1 + 2 = 3.
        // Saving elsewhere leaves the file at 2, overwriting makes it 3 and loses their row,
        // cancelling leaves it at 2 with nothing saved.
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("graduatesInFile");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Сохранить как…") << 0 << 2 << true;
        QTest::newRow("Перезаписать") << 1 << 3 << true;
        QTest::newRow("Отмена") << 2 << 2 << false;
    }
    void changedBehindOurBack()
    {
        QFETCH(int, choice);
        QFETCH(int, graduatesInFile);
        QFETCH(bool, saved);
        const QString path = journal("changed.db3");
        Session mine(m_tmp);
        mine.j.OpenDatabase(path);
        addGraduate(mine.j, "Мой 1");
        addGraduate(mine.j, "Мой 2");

        Session theirs(m_tmp);
        theirs.prompt.choices << 1; // open anyway
        theirs.j.OpenDatabase(path);
        addGraduate(theirs.j, "Их");
        // Their own unsaved edit is not a change on disk; only a file that differs from the one
        // opened counts.
        QVERIFY(!theirs.j.ChangedOnDisk());
        QVERIFY(theirs.j.FileSave());
        QCOMPARE(JournalFile::GraduateCount(path), 2);

        QVERIFY(mine.j.ChangedOnDisk());
        mine.prompt.choices << choice;
        const QString other = m_dir.filePath("копия.db3");
        // The rows share the folder, so a copy made by the first one would spoil the check that no
        // other file appears.
        QFile::remove(other);
        // Queued in every row but needed only for choice 0; the check on the other file proves
        // that the remaining choices leave it unused.
        mine.prompt.saveFiles << other;
        QCOMPARE(mine.j.FileSave(), saved);
        QVERIFY(mine.prompt.questions.value(0).startsWith("Журнал изменён|Журнал изменён другой программой после открытия"));
        QCOMPARE(JournalFile::GraduateCount(path), graduatesInFile);
        QCOMPARE(QFile::exists(other), choice == 0);
        if (saved) {
            // After a save the comparison starts afresh, so the next one would not ask about the
            // same change again.
            QVERIFY(!mine.j.ChangedOnDisk());
            QVERIFY(!mine.j.IsModified());
        }
        closeWithoutSaving(theirs);
        closeWithoutSaving(mine);
    }

    // Each save keeps the file it replaces; the oldest go, one a day stays for a month.
    void backupsWrittenAndRestored()
    {
        const QString path = journal("backed.db3");
        const QString folder = m_dir.filePath("Backups");
        // The folder is removed and not made again, so the first save has to create it.
        QDir(folder).removeRecursively();
        Session s(m_tmp);
        s.j.SetBackupFolder(folder);
        s.j.OpenDatabase(path);
        // The saves follow one another without a pause, yet each must leave a backup of its own.
        for (int i = 0; i < 3; ++i) {
            addGraduate(s.j, QStringLiteral("Новый %1").arg(i));
            QVERIFY(s.j.FileSave());
        }
        const QList<TBackup> kept = Backups::List(folder, path);
        QCOMPARE(kept.size(), 3);
        QVERIFY(QFileInfo(kept.last().path).fileName().startsWith("backed-"));
        // The list runs from newest to oldest. The file held 1, 2 and 3 graduates before the three
        // saves, so the last entry has 1, the first has 3, and the file itself ends with 4.
        QCOMPARE(JournalFile::GraduateCount(kept.last().path), 1);  // the file before the first save
        QCOMPARE(JournalFile::GraduateCount(kept.first().path), 3);
        // QDir::Hidden is needed because names starting with a dot are hidden on Unix; without it
        // the list would be empty even with unfinished files lying there.
        QVERIFY(QDir(folder).entryList({".*.part"}, QDir::Hidden | QDir::Files).isEmpty());

        const QString restored = m_dir.filePath("restored.db3");
        // Restores into a separate file, so the journal that is still open keeps its 4 graduates.
        Backups::Restore(kept.last().path, restored);
        QCOMPARE(JournalFile::GraduateCount(restored), 1);
        QCOMPARE(JournalFile::GraduateCount(path), 4);
        closeWithoutSaving(s);
    }

    void backupRotation()
    {
        const QString folder = m_dir.filePath("Rotation");
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        // A fixed moment, passed on to Rotate, keeps the result independent of the day the test
        // runs.
        const QDateTime now(QDate(2026, 6, 30), QTime(12, 0));
        // 10 saves a day for the last 5 days, then one a day for 40 days before.
        QStringList names;
        // The ten saves of a day are a minute apart, from 12:00 back to 11:51, so they stay within
        // one date.
        for (int d = 0; d < 5; ++d)
            for (int h = 0; h < 10; ++h)
                names << now.addDays(-d).addSecs(-h * 60).toString("'11а-'yyyyMMdd-HHmmss'.db3'");
        for (int d = 5; d < 45; ++d)
            names << now.addDays(-d).toString("'11а-'yyyyMMdd-HHmmss'.db3'");
        // Neither may be touched: one belongs to another journal, the other has the right
        // beginning but no date and time after it.
        names << "11б-20260630-110000.db3" << "11а-заметки.db3";
        for (const QString &n : names) {
            QFile f(QDir(folder).filePath(n));
            // Opening for writing is enough to create the file. All of them are empty and made
            // just now, so their age can come only from the name.
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Only the file name of the journal selects its backups: the folder given here does not
        // exist, and List below gets the bare name.
        Backups::Rotate(folder, "/any/where/11а.db3", now);
        const QList<TBackup> kept = Backups::List(folder, "11а.db3");
        QSet<QDate> days;
        for (const TBackup &b : kept)
            days.insert(b.made.date());
        // The newest 20 (two days' worth), plus one for each other day up to 30 days back.
        QCOMPARE(kept.size(), 20 + 29);
        QCOMPARE(days.size(), 31);
        QCOMPARE(kept.first().made, now);
        QVERIFY(QFile::exists(QDir(folder).filePath("11б-20260630-110000.db3")));
        QVERIFY(QFile::exists(QDir(folder).filePath("11а-заметки.db3")));
    }
};

// No GUI application is needed here: questions go to the fake prompt, and the real window runs in
// a process of its own.
QTEST_GUILESS_MAIN(TestJournalSafety)
#include "tst_journalsafety.moc"
