/*
 * Builds a date from key presses in a ten-character template with '_' for open places, instead of
 * letting QLineEdit edit the text. A digit goes from keyPressEvent through typeDigit to
 * afterTyping, which shows the template or, once it is a whole date in range, commits it. setDate
 * is the one place that changes m_date; it also ends the typing run and emits dateChanged. Enter,
 * a click or leaving the field goes through finish, which settles the run or falls back to the
 * last date.
 */
#include "widgets/LumoDateEdit.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QKeyEvent>
#include <QStyle>
#include <QTimer>

namespace {

const QString Format = QStringLiteral("dd.MM.yyyy");
const QString Blank = QStringLiteral("__.__.____");
// Offsets of day, month and year in both Format and Blank; the dots stand at 2 and 5.
constexpr int SectionStart[] = {0, 3, 6};

// A caret just after a whole section counts for the next one: 2 is already the month, 5 the year.
int sectionAt(int pos) { return pos <= 1 ? 0 : pos <= 4 ? 1 : 2; }

bool inRange(const QDate &date)
{
    return date.isValid() && date.year() >= TLumoDateEdit::MinYear && date.year() <= TLumoDateEdit::MaxYear;
}

// Day.month.year with one or two digits for day and month, or the same with "/".
QDate parseDate(const QString &text)
{
    QString t = text.trimmed();
    // "5/3/2024" becomes "5.3.2024", the 5th of March. Whatever is unreadable or out of range
    // comes back null, so callers need only test isValid().
    t.replace(QLatin1Char('/'), QLatin1Char('.'));
    const QDate date = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    return inRange(date) ? date : QDate();
}

} // namespace

TLumoDateEdit::TLumoDateEdit(QWidget *parent) : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("дд.мм.гггг"));
    setMaxLength(10);
    QAction *calendar = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    calendar->setToolTip(QStringLiteral("Календарь (Alt+↓)"));
    connect(calendar, &QAction::triggered, this, &TLumoDateEdit::showCalendar);
    const int width = fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 48;
    setMinimumWidth(width);
}

void TLumoDateEdit::setDate(const QDate &date)
{
    // If m_typing stayed set, finish would later settle the old template over this date.
    m_typing = false;
    const QDate value = inRange(date) ? date : QDate();
    // Compared after the range check: an out-of-range date given to an unset field is null against
    // null and emits nothing.
    const bool changed = value != m_date;
    m_date = value;
    showDate();
    if (changed)
        emit dateChanged(m_date);
}

void TLumoDateEdit::commit(const QDate &date) { setDate(date); }

void TLumoDateEdit::showDate()
{
    const QString text = m_date.isValid() ? m_date.toString(Format) : QString();
    // setText drops the selection and moves the caret to the end, so equal text is left alone.
    if (QLineEdit::text() != text)
        setText(text);
}

void TLumoDateEdit::showCalendar()
{
    if (!m_calendar) {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setWindowFlags(Qt::Popup);
        m_calendar->setMinimumDate(QDate(MinYear, 1, 1));
        m_calendar->setMaximumDate(QDate(MaxYear, 12, 31));
        connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate &date) {
            m_calendar->hide();
            setDate(date);
            setFocus();
        });
        // One click picks a day; activated alone would need a double click or Enter.
        connect(m_calendar, &QCalendarWidget::clicked, m_calendar, &QCalendarWidget::activated);
    }
    // This only highlights a day; the field's date changes when a day is picked.
    m_calendar->setSelectedDate(m_date.isValid() ? m_date : QDate::currentDate());
    m_calendar->adjustSize();
    m_calendar->move(mapToGlobal(QPoint(0, height())));
    m_calendar->show();
    m_calendar->setFocus();
}

void TLumoDateEdit::startTyping()
{
    // Runs before every digit, but only the first digit of a run sets up the template.
    if (m_typing)
        return;
    m_typing = true;
    m_inSection = 0;
    const bool all = text().isEmpty() || selectedText().size() == text().size();
    if (all || !m_date.isValid()) {
        m_typed = Blank;
        m_pos = 0;
        return;
    }
    // One section typed anew; the date takes it as soon as the section is whole.
    const int section = sectionAt(hasSelectedText() ? selectionStart() : cursorPosition());
    // With 15.03.2024 and the caret at 4, the section is the month: m_typed becomes "15.__.2024"
    // and m_pos 3.
    m_typed = m_date.toString(Format);
    m_pos = SectionStart[section];
    for (int i = m_pos; i < 10 && m_typed.at(i) != QLatin1Char('.'); ++i)
        m_typed[i] = QLatin1Char('_');
}

void TLumoDateEdit::typeDigit(int d)
{
    startTyping();
    if (m_pos == 2 || m_pos == 5)
        ++m_pos;
    // The run is still on after a full template that is no date, such as 31.02.2024; further
    // digits only beep.
    if (m_pos >= 10) {
        QApplication::beep();
        return;
    }
    const int section = sectionAt(m_pos);
    // k counts the digits of this section before the new one; first is the section's opening
    // digit, or -1 when there is none yet.
    const int k = m_pos - SectionStart[section];
    const int first = k > 0 ? m_typed.at(SectionStart[section]).digitValue() : -1;
    // A day from 4 or a month from 2 is whole in one digit: "5" is the fifth.
    if (k == 0 && section < 2 && d > (section == 0 ? 3 : 1)) {
        // "5" typed as the day gives "05" with m_pos 3; "2" as the month gives "02" with m_pos 6.
        m_typed.replace(m_pos, 2, QStringLiteral("0%1").arg(d));
        m_pos = SectionStart[section + 1];
        // Zero makes typeSeparator ignore a "." typed out of habit after the completed section.
        m_inSection = 0;
        afterTyping();
        return;
    }
    // Second digits are held to days 01–31 and months 01–12. Whether the month has that day is
    // checked in afterTyping.
    bool ok = true;
    if (section == 0)
        ok = k == 0 || (first == 3 ? d <= 1 : first != 0 || d != 0);
    else if (section == 1)
        ok = k == 0 || (first == 1 ? d <= 2 : d != 0);
    else { // only 1900–2100
        const QString year = m_typed.mid(6, k) + QString::number(d);
        // Digit strings of equal length compare like numbers, so each prefix is tested: "21"
        // passes, "22" fails, and "2101" fails against "2100".
        ok = QStringLiteral("1900").left(year.size()) <= year && year <= QStringLiteral("2100").left(year.size());
    }
    if (!ok) {
        QApplication::beep();
        return;
    }
    m_typed[m_pos] = QChar(u'0' + d);
    ++m_pos;
    m_inSection = k + 1;
    if (m_pos == 2 || m_pos == 5) {
        ++m_pos;
        m_inSection = 0;
    }
    afterTyping();
}

void TLumoDateEdit::afterTyping()
{
    // When one section of a set date is retyped, the template is whole again as soon as that
    // section is, so the date is taken at once.
    if (!m_typed.contains(QLatin1Char('_'))) {
        const QDate date = QDate::fromString(m_typed, Format);
        if (inRange(date)) {
            commit(date);
            // commit ends the run and its setText moves the caret to the end. The next digit
            // starts from the caret, so it must stand at the next section.
            setCursorPosition(m_pos);
            return;
        }
        QApplication::beep(); // 31.02: shown as typed, taken back when the field is left
    }
    // m_date keeps the last date meanwhile, which is what Escape and finish go back to.
    setText(m_typed);
    setCursorPosition(m_pos);
}

void TLumoDateEdit::typeSeparator()
{
    if (!m_typing || m_inSection != 1)
        return; // after a whole day or month the caret has moved on already
    const int section = sectionAt(m_pos - 1);
    if (section == 2)
        return;
    const int start = SectionStart[section];
    const QChar digit = m_typed.at(start);
    if (digit == QLatin1Char('0')) {
        QApplication::beep();
        return;
    }
    // "3." turns "3_.__.____" into "03.__.____" and moves on to the month.
    m_typed[start] = QLatin1Char('0');
    m_typed[start + 1] = digit;
    m_pos = SectionStart[section + 1];
    m_inSection = 0;
    afterTyping();
}

void TLumoDateEdit::finish()
{
    if (m_typing) {
        m_typing = false;
        // A template with gaps counts as no date, so a half-typed run gives way to the last date.
        const QDate date = m_typed.contains(QLatin1Char('_')) ? QDate() : QDate::fromString(m_typed, Format);
        if (inRange(date))
            commit(date);
        else
            showDate();
        return;
    }
    // Text that came some other way (the context menu's paste).
    const QString shown = m_date.isValid() ? m_date.toString(Format) : QString();
    if (text() == shown)
        return;
    if (text().trimmed().isEmpty())
        commit(QDate());
    else if (const QDate date = parseDate(text()); date.isValid())
        commit(date);
    else
        showDate();
}

void TLumoDateEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const QString text = event->text();
    if ((key == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) || key == Qt::Key_F4) {
        showCalendar();
        return;
    }
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        m_typing = false;
        commit(QDate());
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        // The first Escape only drops the typed digits and is consumed; without a run it goes on
        // to the dialog.
        if (key == Qt::Key_Escape && m_typing) {
            m_typing = false;
            showDate();
            return;
        }
        // Settled before the dialog sees the key, so a default button reads the new date.
        finish();
        event->ignore(); // on to the dialog's default button
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        const QDate date = parseDate(QApplication::clipboard()->text());
        if (date.isValid())
            commit(date);
        else
            QApplication::beep();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        copy();
        commit(QDate());
        return;
    }
    // Undo in QLineEdit would bring back text that m_date does not follow.
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        return;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        QLineEdit::keyPressEvent(event); // Ctrl+A, Ctrl+C, Ctrl+Left …
        return;
    }
    const QChar c = text.size() == 1 ? text.at(0) : QChar();
    // isDigit also accepts digits of other scripts; only ASCII ones go into the template.
    if (c.isDigit() && c.unicode() < 128) {
        typeDigit(c.digitValue());
        return;
    }
    if (c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char(',')) {
        typeSeparator();
        return;
    }
    if (!c.isNull() && c.isPrint())
        return; // letters have no place in a date
    // Moving the caret ends a typing run; what was typed stays on show until the field is left.
    if (m_typing && (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End))
        finish();
    QLineEdit::keyPressEvent(event);
}

void TLumoDateEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    m_typing = false;
    // Whatever the click hit, typing starts at the day.
    if (event->reason() == Qt::MouseFocusReason)
        QTimer::singleShot(0, this, [this] {
            // Focus arrives before the click places its caret, so the selection waits for the
            // event loop, by which time the focus may have gone.
            if (hasFocus())
                selectAll();
        });
}

void TLumoDateEdit::focusOutEvent(QFocusEvent *event)
{
    // A popup such as the calendar or the context menu borrows the focus; the run is not settled
    // for it.
    if (event->reason() != Qt::PopupFocusReason)
        finish();
    QLineEdit::focusOutEvent(event);
}

void TLumoDateEdit::mousePressEvent(QMouseEvent *event)
{
    // finish may rewrite the text, so it comes before the base class places the caret.
    if (m_typing)
        finish();
    QLineEdit::mousePressEvent(event);
}
