// The window's graduate list over the list query: texts read when shown, ticks kept by key.
#include "../common/JournalFiles.h"

#include "common/LumoError.h"
#include "common/ShownText.h"
#include "journal/LumoQueryUnit.h"
#include "shell/GraduateListModel.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestGraduateListModel : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_journals = 0;

    // A journal of the given graduates on a connection of its own; its name is returned.
    QString open(const QStringList &rows)
    {
        const QString name = QStringLiteral("list%1").arg(++m_journals);
        const QString path = m_dir.filePath(name + QStringLiteral(".db3"));
        MakeJournalFile(path, rows);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
        return name;
    }

private slots:
    // Dates in the day.month.year form; NULL, an unset date (day zero) and a missing column
    // empty; a text that is no date as it is stored; a huge name cut for showing.
    void texts_data()
    {
        QTest::addColumn<QString>("values"); // FIO, birth_date, diplom_sn, vid_date, resh_date
        QTest::addColumn<QString>("select");
        QTest::addColumn<QStringList>("shown");
        const QString all = QStringLiteral("select * from students");
        QTest::newRow("dates") << "'Вяткин Иван', '2005-03-07', '002451', '2026-06-30', '2026-06-24'" << all
                               << QStringList{"1", "Вяткин Иван", "07.03.2005", "002451", "30.06.2026", "24.06.2026"};
        QTest::newRow("null and day zero") << "'Ё Ё', NULL, NULL, '1899-12-30', '1899-12-30 00:00:00'" << all
                                           << QStringList{"1", "Ё Ё", "", "", "", ""};
        QTest::newRow("not a date, a number") << "'А Б', 'весна 2005', 17, '30.06.2026', ''" << all
                                              << QStringList{"1", "А Б", "весна 2005", "17", "30.06.2026", ""};
        QTest::newRow("a column missing leaves the rest empty")
            << "'Вяткин Иван', '2005-03-07', '2', '2026-06-30', '2026-06-24'"
            << "select id, FIO, diplom_sn, vid_date from students"
            << QStringList{"1", "Вяткин Иван", "", "", "", ""};
        QTest::newRow("huge name") << "'Б' || replace(hex(zeroblob(20000)), '0', 'я'), NULL, NULL, NULL, NULL" << all
                                   << QStringList{"1", QStringLiteral("Б") + QString(ShownTextLimit - 1, QChar(0x44F)) + QStringLiteral("…"),
                                                  "", "", "", ""};
    }
    void texts()
    {
        QFETCH(QString, values);
        QFETCH(QString, select);
        QFETCH(QStringList, shown);
        const QString connection = open(
            {"insert into students (FIO, birth_date, diplom_sn, vid_date, resh_date) values (" + values + ")"});
        TLumoZQuery q(connection);
        q.SetSQL(select);
        q.Open();
        TGraduateListModel model;
        model.Reset(&q);
        QCOMPARE(model.rowCount(), 1);
        QStringList texts;
        for (int c = 0; c < model.columnCount(); ++c)
            texts << model.index(0, c).data().toString();
        QCOMPARE(texts, shown);
        QCOMPARE(model.IdOfRow(0), qlonglong(1));
    }

    // A reload in another order keeps the ticks on their graduates; a view's click ticks
    // through the check state; only the first column has a box.
    void ticksFollowTheGraduates()
    {
        const QString connection = open({"insert into students (FIO) values ('Вяткин')",
                                         "insert into students (FIO) values ('Андреев')",
                                         "insert into students (FIO) values ('Борисова')"});
        TLumoZQuery q(connection);
        q.SetSQL("select * from students");
        q.Open();
        TGraduateListModel model;
        model.Reset(&q);
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(model.setData(model.index(1, 0), QVariant::fromValue(Qt::Checked), Qt::CheckStateRole));
        QVERIFY(!model.setData(model.index(1, 1), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model.index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model.TickedRows(), QList<int>{1});

        q.SetSQL("select * from students order by FIO");
        q.Open();
        model.Reset(&q, model.TickedIds());
        QCOMPARE(model.Text(0, 1), QString("Андреев"));
        QCOMPARE(model.TickedRows(), QList<int>{0});
        QCOMPARE(model.RowOfId(1), 2);
        QCOMPARE(model.RowOfId(7), -1);

        model.SetAllTicked(true);
        QCOMPARE(model.TickedRows(), (QList<int>{0, 1, 2}));
        model.SetTicked(2, false);
        QCOMPARE(model.TickedIds(), (QSet<qlonglong>{2, 3}));
        model.Clear();
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.TickedRows().isEmpty());
    }

    // The query read again with fewer rows before the list is refilled: the rows past its end
    // show nothing rather than reading past it.
    void queryShorterThanTheList()
    {
        const QString connection = open({"insert into students (FIO) values ('Вяткин')",
                                         "insert into students (FIO) values ('Андреев')"});
        TLumoZQuery q(connection);
        q.SetSQL("select * from students");
        q.Open();
        TGraduateListModel model;
        model.Reset(&q);
        q.SetSQL("select * from students where id = 1");
        q.Open();
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.Text(0, 1), QString("Вяткин"));
        QCOMPARE(model.Text(1, 1), QString());
        q.Close();
        QCOMPARE(model.Text(0, 1), QString());
    }

    // Reading a record by number leaves the current record where it was.
    void recordValueKeepsTheCurrentRecord()
    {
        const QString connection = open({"insert into students (FIO, birth_date) values ('Вяткин', '2005-03-07')",
                                         "insert into students (FIO, birth_date) values ('Андреев', NULL)"});
        TLumoZQuery q(connection);
        q.SetSQL("select * from students");
        q.Open();
        q.SetRecNo(2);
        const int birth = q.FieldIndex("birth_date");
        QCOMPARE(q.RecordValue(1, birth), QVariant(QDate(2005, 3, 7)));
        QCOMPARE(q.RecNo(), 2);
        QVERIFY(q.ValueAt(birth).isNull());
        QVERIFY_THROWS_EXCEPTION(ELumoError, q.RecordValue(3, birth));
        QVERIFY_THROWS_EXCEPTION(ELumoError, q.RecordValue(1, 99));
    }
};

QTEST_GUILESS_MAIN(TestGraduateListModel)
#include "tst_graduatelistmodel.moc"
