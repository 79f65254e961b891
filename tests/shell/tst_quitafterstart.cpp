// ostrel --quit-after-start, as bench/startup.sh runs it: the window comes up listed, the run
// ends by itself and leaves the journal, lumo.ini and the temporary folder as they were.
#include "../common/JournalFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestQuitAfterStart : public QObject
{
    Q_OBJECT

    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    int run(const QTemporaryDir &dir, const QStringList &args, QByteArray *out = nullptr, bool display = true)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        if (!display) {
            env.remove("QT_QPA_PLATFORM");
            env.remove("DISPLAY");
            env.remove("WAYLAND_DISPLAY");
        }
        env.insert("TMPDIR", dir.filePath("tmp"));
        env.insert("OSTREL_USER_DATA_PATH", dir.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(OSTREL_APP_DIR "/ostrel"), args);
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        if (out)
            *out = p.readAllStandardOutput();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

private slots:
    void quitsOnceShownAndTouchesNothing()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("tmp"));
        const QString journal = dir.filePath("11А.db3");
        MakeJournalFile(journal, {"insert into students (FIO) values ('Вяткин Иван')"});
        const QByteArray before = bytes(journal);
        const QByteArray ini = bytes(QStringLiteral(OSTREL_APP_DIR "/lumo.ini"));

        QCOMPARE(run(dir, {"--quit-after-start", journal}), 0);
        QCOMPARE(bytes(journal), before);
        QCOMPARE(bytes(QStringLiteral(OSTREL_APP_DIR "/lumo.ini")), ini);
        QVERIFY(QDir(dir.filePath("tmp")).entryList(QDir::Files).isEmpty());

        // No journal named: the start chooser is not waited for, and the exit code says so.
        QCOMPARE(run(dir, {"--quit-after-start"}), 1);
    }

    // The help and version texts need no display: a terminal without one used to abort.
    void infoWithoutDisplay_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        QTest::newRow("--help") << "--help" << "--quit-after-start";
        QTest::newRow("-h") << "-h" << "--quit-after-start";
        QTest::newRow("--help-all") << "--help-all" << "--quit-after-start";
        QTest::newRow("--version") << "--version" << "1.0";
        QTest::newRow("-v") << "-v" << "1.0";
    }
    void infoWithoutDisplay()
    {
        QFETCH(QString, option);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QByteArray out;
        QCOMPARE(run(dir, {option}, &out, false), 0);
        QVERIFY2(QString::fromUtf8(out).contains(expected), out.constData());
    }
};

QTEST_GUILESS_MAIN(TestQuitAfterStart)
#include "tst_quitafterstart.moc"
