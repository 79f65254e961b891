// The date field typed by keyboard: sequences of keys from where the secretary's fingers go.
#include "widgets/LumoDateEdit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Plain characters are typed as they stand; {A} is Ctrl+A, {Del}, {Bs}, {Home}, {End}, {Left},
// {Right}, {Tab} and {Esc} the keys of those names.
void press(QWidget *widget, const QString &keys)
{
    // {A} is not in this table because it needs the Ctrl modifier and has its own branch below. A
    // name found in neither place gives the hash's default key value, so a new key name has to be
    // added here before a row uses it.
    static const QHash<QString, Qt::Key> named = {
        {"Del", Qt::Key_Delete}, {"Bs", Qt::Key_Backspace}, {"Home", Qt::Key_Home}, {"End", Qt::Key_End},
        {"Left", Qt::Key_Left}, {"Right", Qt::Key_Right}, {"Tab", Qt::Key_Tab}, {"Esc", Qt::Key_Escape}};
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // The target is looked up again for each key because {Tab} moves the focus: keys after it
        // go to the field that now has it. The widget passed in serves only while nothing has
        // focus.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : widget;
        if (keys.at(i) == QLatin1Char('{')) {
            // For "{Del}15" end is 4, the name is the three characters from 1, and i becomes 4, so
            // the loop's increment lands on '1'. Every opening brace needs its closing one.
            const qsizetype end = keys.indexOf(QLatin1Char('}'), i);
            const QString name = keys.mid(i + 1, end - i - 1);
            i = end;
            if (name == QLatin1String("A"))
                QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
            else
                QTest::keyClick(target, named.value(name));
        } else {
            QTest::keyClick(target, keys.at(i).toLatin1());
        }
    }
}

} // namespace

// A date edit with a field after it for Tab, shown and focused.
struct DateEditWindow
{
    QWidget window;
    // Both fields start without a parent. Adding them to the window's layout makes them children
    // of window, which deletes them with itself.
    TLumoDateEdit *edit = new TLumoDateEdit;
    QLineEdit *next = new QLineEdit;
    explicit DateEditWindow(const QDate &initial)
    {
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(next);
        edit->setDate(initial);
    }
    bool focus()
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        // The keyboard focus belongs to the active window, so activation comes before setFocus().
        // A true result says only that the window was exposed, so the tests check the focus
        // themselves.
        QApplication::setActiveWindow(&window);
        edit->setFocus();
        return true;
    }
};

class TestDateEdit : public QObject
{
    Q_OBJECT

private slots:
    void typing_data();
    void typing();
    void tabAlwaysMovesOn_data();
    void tabAlwaysMovesOn();
    void setDateOutsideTheRangeUnsets();
};

// Each row streams its values in the order of the columns. The text column is what the field shows
// after the last key, and it can differ from the date while the input is incomplete or impossible.
void TestDateEdit::typing_data()
{
    QTest::addColumn<QDate>("initial"); // null: unset
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    const QDate first(2009, 3, 1), feb(2009, 2, 10), ides(2009, 3, 15);
    QTest::newRow("all selected, 15.03.2009 over 01.03.2009") << first << "{A}15.03.2009" << ides << "15.03.2009";
    QTest::newRow("cleared, then typed") << first << "{Del}15.03.2009" << ides << "15.03.2009";
    QTest::newRow("digits only") << first << "{A}15032009" << ides << "15.03.2009";
    QTest::newRow("slashes") << first << "{A}5/3/2009" << QDate(2009, 3, 5) << "05.03.2009";
    QTest::newRow("one-digit day and month with dots") << QDate() << "1.3.2009" << first << "01.03.2009";
    // No day starts with 4, so the first digit fills the day as 04; 12 and 2009 follow without
    // separators.
    QTest::newRow("day 4 and over is a whole day") << QDate() << "4122009" << QDate(2009, 12, 4) << "04.12.2009";
    QTest::newRow("letters are ignored") << first << "{A}1x5.a03.2009" << ides << "15.03.2009";
    // Only the 3 is dropped: 2, 0 and 0 then fill three places of the year, which leaves one blank
    // and no date.
    QTest::newRow("year 3200 refused") << QDate() << "01.03.3200" << QDate() << "01.03.200_";
    QTest::newRow("year 3200 refused, field left") << QDate() << "01.03.3200{Tab}" << QDate() << "";
    QTest::newRow("2100 is the last year") << first << "{A}31.12.2100" << QDate(2100, 12, 31) << "31.12.2100";
    QTest::newRow("2101 refused: the date stays") << first << "{A}01.01.2101{Tab}" << first << "01.03.2009";
    QTest::newRow("1899 refused") << first << "{A}01.01.1899{Tab}" << first << "01.03.2009";
    QTest::newRow("1900 is the first year") << first << "{A}01.01.1900" << QDate(1900, 1, 1) << "01.01.1900";
    QTest::newRow("month 13 refused") << first << "{A}01.13" << first << "01.1_.____";
    QTest::newRow("day 32 refused") << first << "{A}32" << first << "3_.__.____";
    QTest::newRow("unset shows empty") << QDate() << "" << QDate() << "";
    QTest::newRow("Delete clears") << first << "{Del}" << QDate() << "";
    QTest::newRow("Backspace clears") << first << "{End}{Bs}" << QDate() << "";
    QTest::newRow("month from the caret") << ides << "{Home}{Right}{Right}{Right}{Right}04" << QDate(2009, 4, 15)
                                          << "15.04.2009";
    QTest::newRow("year from the caret") << ides << "{End}2010" << QDate(2010, 3, 15) << "15.03.2010";
    QTest::newRow("day of one digit from the caret") << ides << "{Home}7" << QDate(2009, 3, 7) << "07.03.2009";
    QTest::newRow("day then month from the caret") << ides << "{Home}2.4" << QDate(2009, 4, 2) << "02.04.2009";
    // This row and the next two belong together: 31.02 stays visible while the date is still 10
    // February, typing 03 completes it as 31 March, and leaving the field puts 10.02.2009 back.
    QTest::newRow("31 over February waits for the month") << feb << "{Home}31" << feb << "31.02.2009";
    QTest::newRow("31 over February, then March") << feb << "{Home}3103" << QDate(2009, 3, 31) << "31.03.2009";
    QTest::newRow("31 over February, field left") << feb << "{Home}31{Tab}" << feb << "10.02.2009";
    QTest::newRow("Esc takes back what was typed") << first << "{A}15.0{Esc}" << first << "01.03.2009";
}

void TestDateEdit::typing()
{
    QFETCH(QDate, initial);
    QFETCH(QString, keys);
    QFETCH(QDate, date);
    QFETCH(QString, text);
    DateEditWindow w(initial);
    QVERIFY(w.focus());
    TLumoDateEdit *edit = w.edit;
    QVERIFY(edit->hasFocus());
    // The spy starts after the window has set the initial date, so it records only changes made by
    // the keys.
    QSignalSpy changes(edit, &TLumoDateEdit::dateChanged);
    press(edit, keys);
    QCOMPARE(edit->date(), date);
    QCOMPARE(edit->text(), text);
    // A signal must come exactly when the final date differs from the initial one, so a change
    // that is later undone fails too. How many signals come is not checked. Two null dates compare
    // equal, so rows that stay unset expect none.
    QCOMPARE(changes.isEmpty(), date == initial);
}

// Rows leave out {Tab}, which the test appends. Their keys must not complete a new date, since the
// test expects the initial one afterwards.
void TestDateEdit::tabAlwaysMovesOn_data()
{
    QTest::addColumn<QDate>("initial");
    QTest::addColumn<QString>("keys");
    QTest::newRow("unset") << QDate() << "";
    QTest::newRow("half typed") << QDate(2009, 3, 1) << "{A}15.0";
    QTest::newRow("a date that does not exist") << QDate(2009, 2, 10) << "{Home}31";
}

void TestDateEdit::tabAlwaysMovesOn()
{
    QFETCH(QDate, initial);
    QFETCH(QString, keys);
    DateEditWindow w(initial);
    QVERIFY(w.focus());
    TLumoDateEdit *edit = w.edit;
    QLineEdit *next = w.next;
    press(edit, keys + "{Tab}");
    QVERIFY(next->hasFocus());
    QCOMPARE(edit->date(), initial);
}

void TestDateEdit::setDateOutsideTheRangeUnsets()
{
    TLumoDateEdit edit;
    edit.setDate(QDate(1899, 12, 30)); // the stored form of an unset date
    QVERIFY(edit.date().isNull());
    QCOMPARE(edit.text(), QString());
    edit.setDate(QDate(2101, 1, 1));
    QVERIFY(edit.date().isNull());
    edit.setDate(QDate(2026, 6, 30));
    QCOMPARE(edit.text(), QStringLiteral("30.06.2026"));
}

QTEST_MAIN(TestDateEdit)
#include "tst_dateedit.moc"
