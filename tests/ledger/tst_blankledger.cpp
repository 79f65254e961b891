/*
 * Checks the ledger of numbered blanks: receiving packs, assigning and issuing numbers, spoiling,
 * removing packs, and keeping it all in a file. Most rules are table rows of short text steps,
 * which run() turns into ledger calls and whose results or refusals it turns back into text. Each
 * row gets a fresh ledger, and its final balance is compared too, so a refused step that still
 * changed the counts would fail. Reopening the file and parsing printed numbers have tests of
 * their own.
 */
#include "common/LumoError.h"
#include "ledger/BlankLedger.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// One fixed date for all steps keeps the results independent of the day the tests run.
const QDate Day(2026, 6, 26);

// Short numbers of the tests: 7 stands for 06924000000007.
qint64 n(qint64 shortNumber) { return 6924000000000 + shortNumber; }

TBlankKind kindOf(const QString &code)
{
    // T11, T11h, A9 ...: title or attachment, class, with distinction.
    TBlankKind k;
    // Any first letter other than A means a title. For T11h the length is 4, so the class is the 2
    // characters after the first, 11; for A9 it is the single 9.
    k.document = code.startsWith(QLatin1Char('A')) ? TBlankKind::Attachment : TBlankKind::Title;
    k.honours = code.endsWith(QLatin1Char('h'));
    k.klass = code.mid(1, code.size() - 1 - (k.honours ? 1 : 0)).toInt();
    return k;
}

// Runs one step and says what came of it: the numbers given, "ok", or "refused: <message>".
//   pack KIND FIRST LAST          assign PACK NAME,NAME,...
//   issue NUMBER NAME             spoil NUMBER              remove PACK
QString run(TBlankLedger &ledger, const QString &step)
{
    // Words are split at single spaces, so a name in a step cannot contain one; several names are
    // joined by commas instead.
    const QStringList w = step.split(QLatin1Char(' '));
    try {
        if (w[0] == "pack")
            return QString::number(ledger.AddPack(kindOf(w[1]), n(w[2].toLongLong()), n(w[3].toLongLong()), Day, "РУО"));
        if (w[0] == "assign") {
            QStringList numbers;
            // Subtracting n(0) turns full numbers back into the short ones used in the table:
            // 6924000000003 becomes 3.
            for (qint64 x : ledger.Assign(w[1].toInt(), w[2].split(QLatin1Char(',')), "11а.db3", Day))
                numbers << QString::number(x - n(0));
            return numbers.join(QLatin1Char(','));
        }
        if (w[0] == "issue") {
            ledger.Issue(n(w[1].toLongLong()), w[2], "11а.db3", Day);
            return "ok";
        }
        if (w[0] == "spoil") {
            const qint64 r = ledger.Spoil(n(w[1].toLongLong()), Day, "опечатка");
            // Zero means that no replacement was given. It is returned as it stands, since
            // subtracting n(0) from it would produce a large negative number.
            return r ? QString::number(r - n(0)) : QStringLiteral("0");
        }
        if (w[0] == "remove") {
            ledger.RemovePack(w[1].toInt());
            return "ok";
        }
    } catch (const ELumoError &e) {
        // Only ELumoError counts as a refusal by the ledger; another kind of exception leaves
        // run() and fails the test.
        return "refused: " + e.message();
    }
    // A mistyped command ends up here, and rules() fails on it instead of passing over the step.
    return "bad step " + step;
}

QString balanceText(const TBlankLedger &ledger)
{
    QStringList parts;
    // The letter is the first one of the kind's caption, so a pack entered as A11 shows up as П11.
    // Ten titles received and three issued read "Т11 10/3/0/7"; an empty ledger gives an empty
    // string.
    for (const TBlankBalance &b : ledger.Balance())
        parts << QStringLiteral("%1 %2/%3/%4/%5")
                     .arg(b.kind.Caption().section(' ', 0, 0).left(1) + QString::number(b.kind.klass) + (b.kind.honours ? "h" : ""))
                     .arg(b.received)
                     .arg(b.issued)
                     .arg(b.spoiled)
                     .arg(b.Left());
    return parts.join("; ");
}

} // namespace

class TestBlankLedger : public QObject
{
    Q_OBJECT

private slots:
    // Steps before the last must succeed; the last one's outcome is compared (a refusal by a
    // fragment of its message), then the balance as received/issued/spoiled/left per kind.
    void rules_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("balance");

        QTest::newRow("pack received") << QStringList{"pack T11 1 10"} << "1" << "Т11 10/0/0/10";
        // Number ranges may not overlap even between different kinds: here the title and
        // attachment packs share only number 10.
        QTest::newRow("pack overlapping another")
            << QStringList{"pack T11 1 10", "pack A11 10 20"} << "refused: пересекаются с пачкой" << "Т11 10/0/0/10";
        QTest::newRow("pack inside another")
            << QStringList{"pack T11 1 10", "pack T11 3 4"} << "refused: пересекаются" << "Т11 10/0/0/10";
        QTest::newRow("pack backwards") << QStringList{"pack T11 10 1"} << "refused: меньше первого" << "";
        // Ranges include both ends, so 10 and 11 are neighbours and do not overlap. The outcome 2
        // is the new pack's id, which later steps use to name a pack.
        QTest::newRow("packs side by side")
            << QStringList{"pack T11 1 10", "pack T11 11 20"} << "2" << "Т11 20/0/0/20";
        QTest::newRow("assign in order")
            << QStringList{"pack T11 1 10", "assign 1 Абрамов,Белова,Васильев"} << "1,2,3" << "Т11 10/3/0/7";
        QTest::newRow("assign skips used numbers")
            << QStringList{"pack T11 1 10", "issue 2 Гаврилова", "assign 1 Абрамов,Белова"} << "1,3" << "Т11 10/3/0/7";
        QTest::newRow("assign more than left")
            << QStringList{"pack T11 1 2", "assign 1 Абрамов,Белова,Васильев"}
            << "refused: осталось бланков: 2, а выпускников: 3" << "Т11 2/0/0/2";
        // Белова comes first in the list and holds nothing, yet she gets no blank either: an
        // assignment goes through whole or not at all, and the issued count stays 1.
        QTest::newRow("assign to a graduate who holds a blank")
            << QStringList{"pack T11 1 10", "assign 1 Абрамов", "assign 1 Белова,Абрамов"}
            << "refused: Абрамов уже выдан бланк № 06924000000001" << "Т11 10/1/0/9";
        QTest::newRow("number issued twice")
            << QStringList{"pack T11 1 10", "issue 5 Абрамов", "issue 5 Белова"} << "refused: уже выдан: Абрамов"
            << "Т11 10/1/0/9";
        QTest::newRow("number outside every pack")
            << QStringList{"pack T11 1 10", "issue 11 Абрамов"} << "refused: не входит ни в одну" << "Т11 10/0/0/10";
        // Blank 1 moves from issued to spoiled and Абрамов receives 3, as 2 is taken. Issued
        // therefore stays 2, and 10 - 2 - 1 leaves 7.
        QTest::newRow("spoiled: the graduate gets the next free")
            << QStringList{"pack T11 1 10", "assign 1 Абрамов,Белова", "spoil 1"} << "3" << "Т11 10/2/1/7";
        QTest::newRow("spoiled unused blank: nobody to give one")
            << QStringList{"pack T11 1 10", "spoil 4"} << "0" << "Т11 10/0/1/9";
        QTest::newRow("spoiled twice")
            << QStringList{"pack T11 1 10", "spoil 4", "spoil 4"} << "refused: уже списан" << "Т11 10/0/1/9";
        QTest::newRow("spoiled outside every pack")
            << QStringList{"pack T11 1 10", "spoil 40"} << "refused: не входит ни в одну" << "Т11 10/0/0/10";
        // Pack 1 is used up, and 3 to 5 are attachments, so the replacement is 6. Of the 5 titles,
        // 1 and 6 are issued, 2 is spoiled and 2 are left.
        QTest::newRow("spoiled, replacement from the next pack of the kind")
            << QStringList{"pack T11 1 2", "pack A11 3 5", "pack T11 6 8", "assign 1 Абрамов,Белова", "spoil 2"}
            << "6" << "Т11 5/2/1/2; П11 3/0/0/3";
        // Blanks with distinction cannot stand in for plain ones. With no replacement the whole
        // step is refused, so blank 1 remains issued and is not counted as spoiled.
        QTest::newRow("spoiled with no blank of the kind left")
            << QStringList{"pack T11 1 1", "pack T11h 2 3", "assign 1 Абрамов", "spoil 1"}
            << "refused: не осталось" << "Т11 1/1/0/0; Т11h 2/0/0/2";
        QTest::newRow("spoilt blank is not issued again")
            << QStringList{"pack T11 1 10", "spoil 1", "issue 1 Абрамов"} << "refused: списан" << "Т11 10/0/1/9";
        QTest::newRow("pack with used blanks kept")
            << QStringList{"pack T11 1 10", "assign 1 Абрамов", "remove 1"} << "refused: удалить её нельзя"
            << "Т11 10/1/0/9";
        QTest::newRow("unused pack removed") << QStringList{"pack T11 1 10", "remove 1"} << "ok" << "";
    }
    void rules()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, outcome);
        QFETCH(QString, balance);
        QTemporaryDir dir;
        TBlankLedger ledger(dir.filePath(TBlankLedger::FileName));
        // Stops one short of the end, because the last step may be refused and is judged
        // separately below. A one-step row skips the loop.
        for (int i = 0; i + 1 < steps.size(); ++i) {
            const QString r = run(ledger, steps.at(i));
            QVERIFY2(!r.startsWith("refused") && !r.startsWith("bad"), qPrintable(steps.at(i) + ": " + r));
        }
        const QString last = run(ledger, steps.last());
        // The prefix "refused: " is 9 characters long; what follows it needs to be only a part of
        // the actual message. Other outcomes must match exactly.
        if (outcome.startsWith("refused: "))
            QVERIFY2(last.startsWith("refused: ") && last.contains(outcome.mid(9)), qPrintable(last));
        else
            QCOMPARE(last, outcome);
        QCOMPARE(balanceText(ledger), balance);
    }

    // The file keeps everything across openings; a refused change leaves nothing behind.
    void keptInTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(TBlankLedger::FileName);
        {
            // The inner block destroys this ledger before the file is opened again, so the checks
            // below read what was stored, not what was held in memory.
            TBlankLedger ledger(path);
            ledger.AddPack(kindOf("A9"), n(1), n(5), Day, "Управление образования");
            ledger.Assign(1, {"Абрамов", "Белова"}, "9б.db3", Day);
            ledger.Spoil(n(2), Day.addDays(1), "замятие в принтере");
            // Numbers 1 to 3 are used by now, the third as Белова's replacement, which leaves 4
            // and 5 for three names.
            QVERIFY_THROWS_EXCEPTION(ELumoError, ledger.Assign(1, {"В1", "В2", "В3"}, "9б.db3", Day));
        }
        TBlankLedger ledger(path);
        QCOMPARE(ledger.Packs().size(), 1);
        QCOMPARE(ledger.Packs().first().source, QStringLiteral("Управление образования"));
        // The spoiled blank 2 keeps its record beside the issued 1 and 3, so Белова appears twice,
        // while IssuedTo names only the blank she holds now.
        QCOMPARE(ledger.Uses().size(), 3);
        QCOMPARE(ledger.IssuedTo("Белова", "9б.db3"), n(3));
        const QList<TBlankUse> spoiled = ledger.Spoiled(Day, Day.addDays(1));
        QCOMPARE(spoiled.size(), 1);
        QCOMPARE(spoiled.first().graduate, QStringLiteral("Белова"));
        QCOMPARE(spoiled.first().reason, QStringLiteral("замятие в принтере"));
        // The blank was spoiled a day after Day. A period ending on that later date includes it,
        // and one ending on Day does not.
        QCOMPARE(ledger.Spoiled(Day, Day).size(), 0);
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("number");
        QTest::newRow("leading zero") << "06924000003188" << qint64(6924000003188);
        QTest::newRow("blanks around") << " 06924000003188 " << qint64(6924000003188);
        // Anything but 14 digits gives -1, including a letter O typed in place of a zero.
        QTest::newRow("13 digits") << "0692400000318" << qint64(-1);
        QTest::newRow("letter") << "0692400000318O" << qint64(-1);
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(qint64, number);
        QCOMPARE(TBlankLedger::ParseNumber(text), number);
        // For valid numbers the way back is checked too: NumberText must restore the leading zero
        // that the integer lost.
        if (number >= 0)
            QCOMPARE(TBlankLedger::NumberText(number), text.trimmed());
    }
};

QTEST_GUILESS_MAIN(TestBlankLedger)
#include "tst_blankledger.moc"
