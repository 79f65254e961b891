#include "../common/FakePrompt.h"

#include "ledger/BlankLedgerForm.h"

#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

// The window's commands against a real ledger file, the journal side played by host functions.
class TestBlankLedgerForm : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        QTemporaryDir dir;
        TBlankLedger ledger{dir.filePath(TBlankLedger::FileName)};
        FakePrompt prompt;
        QList<TLedgerGraduate> ticked;
        QMap<int, QString> written; // list row → number
        TBlankLedgerForm::THost host()
        {
            TBlankLedgerForm::THost h;
            h.journal = QStringLiteral("/школа/11а.db3");
            h.ticked = [this] { return ticked; };
            h.all = [this] {
                return QList<TLedgerGraduate>{{1, 0, QStringLiteral("Абрамов Артём Сергеевич")},
                                              {2, 0, QStringLiteral("Белова Анастасия Игоревна")}};
            };
            h.writeNumber = [this](int row, const QString &number) { written.insert(row, number); };
            return h;
        }
    };

private slots:
    // Ticked graduates get the pack's next numbers in the order the host gives (the register's);
    // each number goes to its own list row.
    void assignWritesNumbersToTheRows()
    {
        Fixture f;
        f.ledger.AddPack({TBlankKind::Title, 11, false}, 6924000003180, 6924000003189, QDate(2026, 5, 27), "РУО");
        f.ticked = {{2, 5, QStringLiteral("Белова Анастасия Игоревна")}, {1, 9, QStringLiteral("Абрамов Артём Сергеевич")}};
        f.prompt.answers = {IPrompt::Yes};
        TBlankLedgerForm form(f.ledger, f.prompt, f.host());
        form.PacksTable()->selectRow(0);
        form.AssignExecute();
        QVERIFY2(f.prompt.errors.isEmpty(), qPrintable(f.prompt.errors.join('\n')));
        QCOMPARE(f.written.value(2), QStringLiteral("06924000003180"));
        QCOMPARE(f.written.value(1), QStringLiteral("06924000003181"));
        QCOMPARE(form.UsesTable()->rowCount(), 2);
        QCOMPARE(form.BalanceTable()->item(0, 4)->text(), QStringLiteral("8"));
        QCOMPARE(form.PacksTable()->item(0, 5)->text(), QStringLiteral("8"));

        // Again for the same graduates: refused with a message, nothing written, nothing recorded.
        f.written.clear();
        f.prompt.answers = {IPrompt::Yes};
        form.AssignExecute();
        QCOMPARE(f.prompt.errors.size(), 1);
        QVERIFY(f.prompt.errors.first().contains(QStringLiteral("уже выдан бланк")));
        QVERIFY(f.written.isEmpty());
        QCOMPARE(form.UsesTable()->rowCount(), 2);
    }

    // An attachment's number is recorded in the ledger, never written over the certificate's.
    void attachmentNumbersStayInTheLedger()
    {
        Fixture f;
        f.ledger.AddPack({TBlankKind::Attachment, 11, false}, 6924000013180, 6924000013189, QDate(2026, 5, 27), "РУО");
        f.prompt.answers = {IPrompt::Yes};
        TBlankLedgerForm form(f.ledger, f.prompt, f.host());
        form.AssignExecute();
        QVERIFY2(f.prompt.errors.isEmpty(), qPrintable(f.prompt.errors.join('\n')));
        QCOMPARE(f.ledger.Uses().size(), 2);
        QVERIFY(f.written.isEmpty());
    }

    // Declining the question changes nothing.
    void assignDeclined()
    {
        Fixture f;
        f.ledger.AddPack({TBlankKind::Title, 9, false}, 6924000003180, 6924000003189, QDate(2026, 5, 27), "РУО");
        f.prompt.answers = {IPrompt::No};
        TBlankLedgerForm form(f.ledger, f.prompt, f.host());
        form.AssignExecute(); // the only pack is taken without a selection; no ticks: all graduates
        QCOMPARE(f.prompt.questions.size(), 1);
        QVERIFY(f.prompt.questions.first().contains(QStringLiteral("выпускникам: 2")));
        QVERIFY(f.written.isEmpty());
        QCOMPARE(f.ledger.Uses().size(), 0);
    }
};

QTEST_MAIN(TestBlankLedgerForm)
#include "tst_blankledgerform.moc"
