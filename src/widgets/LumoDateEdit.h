#pragma once

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;

// A date field that types like a form on paper: digits fill day, month and year in that order
// from the section the caret is in (from the day when everything is selected), "." or "/" ends
// a day or month of one digit, and only years 1900 to 2100 go in. An unset date shows empty;
// Delete or Backspace clears the date. Tab always moves on. Alt+Down or F4 opens a calendar.
class TLumoDateEdit : public QLineEdit
{
    Q_OBJECT

public:
    static constexpr int MinYear = 1900;
    static constexpr int MaxYear = 2100;

    explicit TLumoDateEdit(QWidget *parent = nullptr);

    // Null when unset.
    QDate date() const { return m_date; }
    // A date that is not valid or lies outside 1900–2100 (date zero among them) unsets it.
    void setDate(const QDate &date);
    void showCalendar();

signals:
    void dateChanged(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void startTyping();
    void typeDigit(int digit);
    void typeSeparator();
    // Takes what the field shows: a whole date, nothing, or else back to the last date.
    void finish();
    void commit(const QDate &date);
    void showDate();
    // Shows what was typed; a whole date in the range is taken at once.
    void afterTyping();

    QDate m_date;
    bool m_typing = false;
    QString m_typed; // "dd.MM.yyyy" with '_' for digits not yet typed
    int m_pos = 0;   // where the next digit goes
    int m_inSection = 0; // digits typed into the current section
    QCalendarWidget *m_calendar = nullptr;
};
