#include "../common/FakePrompt.h"

#include "common/AppPaths.h"
#include "printing/Corrector.h"
#include "printing/DocumentCatalogue.h"
#include "printing/KorrectorUnit.h"
#include "report/engine/FrReport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

// The corrector: millimetres in and out of its template, and its window's commands.
class TestCorrector : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        QTemporaryDir dir;
        FakePrompt prompt;
        TKorrectorForm form{prompt, nullptr};
        int previews = 0, designs = 0;
        QStringList previewTexts;
        Fixture()
        {
            qputenv("OSTREL_USER_DATA_PATH", dir.path().toUtf8());
            AppPaths::SetApplicationFolder(dir.path());
            QDir(dir.path()).mkpath(QStringLiteral("Blanks"));
            form.SetPreviewRunner([this](fr::FrReport &r) {
                ++previews;
                for (const fr::FrPreparedItem &item : r.preparedPages().value(0).items)
                    previewTexts << item.text;
            });
            form.SetDesignRunner([this](fr::FrReport &) { ++designs; });
        }
        QString path() const { return WorkingCopyPath(CorrectorBaseName()); }
        template <class T> T *control(const char *name) { return form.findChild<T *>(QLatin1String(name)); }
        void click(const char *name) { control<QPushButton>(name)->click(); }
    };

private slots:
    void millimetresRoundTripThroughTheFile()
    {
        // Every whole millimetre from -500 to 2000 written, saved, loaded and read back.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("k.fr3"));
        fr::FrReport report;
        Corrector::MakeBuiltInDesign(report);
        Corrector::TInscription in;
        QVERIFY(Corrector::Read(report, &in));
        QList<int> wrong;
        for (int n = -500; n <= 2000; ++n) {
            in.x = n;
            in.y = -n;
            in.width = n;
            in.height = n;
            QVERIFY(Corrector::Write(report, in));
            QVERIFY(report.save(file));
            fr::FrReport back;
            QVERIFY(back.load(file));
            Corrector::TInscription out;
            QVERIFY(Corrector::Read(back, &out));
            if (out.x != n || out.y != -n || out.width != n || out.height != n)
                wrong << n;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 values read back wrong, first %2").arg(wrong.size()).arg(wrong.value(0))));
    }

    void unitsToMillimetres_data()
    {
        QTest::addColumn<double>("units");
        QTest::addColumn<int>("mm");
        QTest::newRow("147.9 from the designer") << 147.9 << 39;
        QTest::newRow("built-in left") << 147.40167 << 39;
        QTest::newRow("built-in top") << 154.96073 << 41;
        QTest::newRow("built-in width") << 196.53556 << 52;
        QTest::newRow("built-in height") << 49.13389 << 13;
        QTest::newRow("7 mm") << 26.4565 << 7;
        QTest::newRow("negative truncates toward zero") << -147.9 << -39;
        QTest::newRow("just under one") << 3.7 << 0;
    }
    void unitsToMillimetres()
    {
        QFETCH(double, units);
        QFETCH(int, mm);
        QCOMPARE(Corrector::UnitsToMm(units), mm);
    }

    void builtInDesignWithoutFile()
    {
        Fixture f;
        f.form.FormShow();
        QCOMPARE(f.control<QSpinBox>("XEdit")->value(), 39);
        QCOMPARE(f.control<QSpinBox>("YEdit")->value(), 41);
        QCOMPARE(f.control<QSpinBox>("WEdit")->value(), 52);
        QCOMPARE(f.control<QSpinBox>("HEdit")->value(), 13);
        // The blank's own type: Times New Roman 11.
        QCOMPARE(f.control<QSpinBox>("FontSizeEdit")->value(), 11);
        QCOMPARE(f.control<QComboBox>("FontBox")->currentText(), QStringLiteral("Times New Roman"));
        QVERIFY(f.control<QPlainTextEdit>("KorrMemo")->toPlainText().isEmpty());
        QVERIFY(!QFile::exists(f.path()));
        QVERIFY(f.prompt.errors.isEmpty());
    }

    void printSavesThenPreviews()
    {
        Fixture f;
        f.form.FormShow();
        f.control<QPlainTextEdit>("KorrMemo")->setPlainText(QStringLiteral("Исправлено\nверно"));
        f.control<QSpinBox>("XEdit")->setValue(-7);
        f.control<QSpinBox>("YEdit")->setValue(179);
        f.click("Button1");
        QCOMPARE(f.previews, 1);
        QVERIFY(f.previewTexts.join(QLatin1Char('|')).contains(QStringLiteral("Исправлено")));
        QVERIFY(QFile::exists(f.path()));

        // Reopened: the same values come back from the file.
        f.control<QSpinBox>("XEdit")->setValue(0);
        f.control<QPlainTextEdit>("KorrMemo")->clear();
        f.form.FormShow();
        QCOMPARE(f.control<QSpinBox>("XEdit")->value(), -7);
        QCOMPARE(f.control<QSpinBox>("YEdit")->value(), 179);
        QCOMPARE(f.control<QPlainTextEdit>("KorrMemo")->toPlainText(), QStringLiteral("Исправлено\nверно"));
        fr::FrReport saved;
        QVERIFY(saved.load(f.path()));
        QCOMPARE(Corrector::MainMemo(saved)->text(), QStringLiteral("Исправлено\r\nверно"));
    }

    // A long inscription wraps inside the width set for it instead of running over the blank.
    void longTextWrapsWithinItsWidth()
    {
        Fixture f;
        double widest = 0;
        f.form.SetPreviewRunner([&](fr::FrReport &r) {
            for (const fr::FrPreparedItem &item : r.preparedPages().value(0).items)
                if (!item.text.isEmpty())
                    widest = qMax(widest, item.rect.width());
        });
        f.form.FormShow();
        f.control<QSpinBox>("WEdit")->setValue(52);
        f.control<QPlainTextEdit>("KorrMemo")->setPlainText(
            QStringLiteral("Исправленному верить: фамилия выпускника читать «Гусейнов-Алиев»"));
        f.click("Button1");
        QVERIFY(widest > 0);
        QVERIFY2(widest <= Corrector::MmToUnits(52) + 0.01, qPrintable(QString::number(widest / Corrector::UnitsPerMm)));
    }

    void editorSavesDesignsAndReloads()
    {
        Fixture f;
        f.form.FormShow();
        f.control<QSpinBox>("XEdit")->setValue(12);
        // The designer moves the inscription and saves, as a user would.
        f.form.SetDesignRunner([&f](fr::FrReport &r) {
            ++f.designs;
            Corrector::MainMemo(r)->setLeft(147.9);
            r.save(f.path());
        });
        f.click("Button2");
        QCOMPARE(f.designs, 1);
        QCOMPARE(f.control<QSpinBox>("XEdit")->value(), 39);
    }

    void templateWithoutMainMemo()
    {
        Fixture f;
        const QByteArray other = "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage Name=\"Page1\">"
                                 "<TfrxMemoView Name=\"Other\" Text=\"x\"/></TfrxReportPage></TfrxReport>";
        QFile file(f.path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(other);
        file.close();
        f.form.FormShow();
        QCOMPARE(f.prompt.errors.size(), 1);
        QVERIFY(f.prompt.errors.first().contains(QStringLiteral("MainMemo")));
        f.click("Button1");
        QCOMPARE(f.prompt.errors.size(), 2);
        QCOMPARE(f.previews, 0);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), other);   // nothing saved
    }
};

QTEST_MAIN(TestCorrector)
#include "tst_corrector.moc"
