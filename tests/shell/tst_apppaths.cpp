/*
 * Checks where the program keeps its settings file and user data, where it looks for its shared
 * files, and when a folder counts as a portable copy. The choice of paths is tested as a pure
 * table, with the environment passed in, while the other tests build real folders in a temporary
 * directory. The portability test sets the application folder, which is state shared by the
 * process, so cleanup resets it after each test.
 */
#include "common/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

// Where settings and user data go: beside a portable copy, in the XDG folders for an
// installed one, and the administrator's or the environment's data folder over both.
class TestAppPaths : public QObject
{
    Q_OBJECT

private:
    // Creates an empty file along with its parent folders. A failed QVERIFY returns from this
    // helper alone; the calling test is marked as failed but runs on.
    static void touch(const QString &path)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private slots:
    // Qt Test calls this after each test function, also after a failed or skipped one, so a folder
    // set by portability does not leak into another test.
    void cleanup() { AppPaths::SetApplicationFolder(QString()); }

    // An empty input column means that the variable or the administrator's folder is not set.
    void choice_data()
    {
        QTest::addColumn<bool>("portable");
        QTest::addColumn<QString>("userDataVariable");
        QTest::addColumn<QString>("admin");
        QTest::addColumn<QString>("xdgConfig");
        QTest::addColumn<QString>("xdgData");
        QTest::addColumn<QString>("settingsFile");
        QTest::addColumn<QString>("userDataFolder");
        const QString portableIni = "/opt/ostrel/lumo.ini";
        const QString homeIni = "/home/u/.config/ostrel/lumo.ini";
        const QString homeData = "/home/u/.local/share/ostrel/";
        QTest::newRow("portable") << true << "" << "" << "" << "" << portableIni << "/opt/ostrel/";
        QTest::newRow("portable ignores XDG") << true << "" << "" << "/x/conf" << "/x/data" << portableIni
                                              << "/opt/ostrel/";
        // The variable beats the administrator's folder, but both move the user data alone: the
        // settings file stays beside the program.
        QTest::newRow("portable, variable") << true << "/srv/data" << "/adm" << "" << "" << portableIni << "/srv/data/";
        QTest::newRow("portable, administrator") << true << "" << "/adm/" << "" << "" << portableIni << "/adm/";
        QTest::newRow("installed, defaults") << false << "" << "" << "" << "" << homeIni << homeData;
        // A trailing slash on an input makes no double slash, and the data folder comes back with
        // exactly one at its end.
        QTest::newRow("installed, XDG") << false << "" << "" << "/x/conf/" << "/x/data" << "/x/conf/ostrel/lumo.ini"
                                        << "/x/data/ostrel/";
        // The XDG rules call for absolute paths, so relative ones are passed over in favour of the
        // defaults under HOME.
        QTest::newRow("installed, relative XDG ignored") << false << "" << "" << "conf" << "data" << homeIni << homeData;
        QTest::newRow("installed, variable over administrator") << false << "/srv/data" << "/adm" << "/x/conf" << ""
                                                                << "/x/conf/ostrel/lumo.ini" << "/srv/data/";
        QTest::newRow("installed, administrator") << false << "" << "/adm" << "" << "/x/data" << homeIni << "/adm/";
    }
    void choice()
    {
        QFETCH(bool, portable);
        QFETCH(QString, userDataVariable);
        QFETCH(QString, admin);
        QFETCH(QString, xdgConfig);
        QFETCH(QString, xdgData);
        // Starts empty rather than from the system's environment, so the XDG variables of the
        // machine running the test can't change the result.
        QProcessEnvironment env;
        env.insert("HOME", "/home/u");
        if (!userDataVariable.isEmpty())
            env.insert("OSTREL_USER_DATA_PATH", userDataVariable);
        if (!xdgConfig.isEmpty())
            env.insert("XDG_CONFIG_HOME", xdgConfig);
        if (!xdgData.isEmpty())
            env.insert("XDG_DATA_HOME", xdgData);
        const AppPaths::TUserPaths paths = AppPaths::ChooseUserPaths("/opt/ostrel", portable, admin, env);
        QTEST(paths.settingsFile, "settingsFile");
        QTEST(paths.userDataFolder, "userDataFolder");
    }

    // An installed bin/ostrel finds its files in ../share/ostrel; a portable copy beside itself.
    void sharedFilesFolder()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        // The order matters: sql.ini exists at first in the share folder alone, and is added
        // beside the program after the first check, where it takes precedence. With neither file
        // present, the program's own folder is the answer.
        touch(root + "/usr/share/ostrel/sql.ini");
        QVERIFY(QDir().mkpath(root + "/usr/bin"));
        QCOMPARE(AppPaths::SharedFilesFolder(root + "/usr/bin"), root + "/usr/share/ostrel/");
        touch(root + "/usr/bin/sql.ini");
        QCOMPARE(AppPaths::SharedFilesFolder(root + "/usr/bin"), root + "/usr/bin/");
        QCOMPARE(AppPaths::SharedFilesFolder(root + "/elsewhere"), root + "/elsewhere/");
    }

    void portability()
    {
        QTemporaryDir dir;
        AppPaths::SetApplicationFolder(dir.path());
        QVERIFY(AppPaths::IsPortable());
        QCOMPARE(AppPaths::SettingsFile(), dir.path() + "/lumo.ini");

        // Never a package's files, even where root may write.
        const QString share = dir.path() + "/usr/share/ostrel";
        // This folder is as writable as the one above, so it is the path that rules out a portable
        // copy.
        QVERIFY(QDir().mkpath(share));
        AppPaths::SetApplicationFolder(share);
        QVERIFY(!AppPaths::IsPortable());

        // Permission bits don't stop root from writing, so the read-only case would prove nothing;
        // the checks above have already run.
        if (geteuid() == 0)
            QSKIP("root may write into a read-only folder");
        const QString readOnly = dir.path() + "/ro";
        QVERIFY(QDir().mkpath(readOnly));
        QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
        AppPaths::SetApplicationFolder(readOnly);
        QVERIFY(!AppPaths::IsPortable());
        // Gives the owner write permission back before the temporary folder is removed.
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
