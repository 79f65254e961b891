#pragma once

#include "journal/Journal.h"

#include <QDate>
#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;

// The new-journal wizard: template, school data, confirmation.
class TWizardForm : public QDialog
{
    Q_OBJECT
public:
    explicit TWizardForm(QWidget *parent = nullptr);

    // On show: first page, the template list refilled, nothing selected. Typed values stay.
    void Prepare(const QStringList &templateNames);
    TWizardResult Result() const;
    // The chosen template; empty for "Пустой журнал" or no choice.
    QString TemplateChoice() const;

    int CurrentPage() const;
    void SetPage(int page);
    QPushButton *Button1() const { return m_next; }
    QPushButton *Button2() const { return m_back; }
    QPushButton *Button3() const { return m_finish; }
    QPushButton *CancelButton() const { return m_cancel; }
    QListWidget *JvImageListBox1() const { return m_templates; }

private:
    void setButtons();

    QStackedWidget *m_pages;
    QListWidget *m_templates;
    QLineEdit *m_dirFio;
    QPlainTextEdit *m_uz;
    QPlainTextEdit *m_uzPrep;
    QSpinBox *m_year;
    QSpinBox *m_fn;
    QPushButton *m_back;
    QPushButton *m_next;
    QPushButton *m_finish;
    QPushButton *m_cancel;
};

// The year the school year running on that day ends in: its June falls in the next calendar
// year from September on.
int SchoolYearEnd(const QDate &today);

// A framed box with the tooltip background, as the dialogs' explanations are shown.
QLabel *MakeInfoBox(const QString &text, QWidget *parent);
// Multi-line text as one value: lines joined by CR LF.
QString JoinLinesCrLf(const QString &plainText);

// «Название школы (в предложном падеже)»: an edit that shows the name proposed from the accusative
// one and follows it until the user types in it. Prepare sets the stored name (empty: the proposal).
QPlainTextEdit *MakePrepositionalSchoolEdit(QPlainTextEdit *accusative, QWidget *parent);
void SetPrepositionalSchoolName(QPlainTextEdit *edit, QPlainTextEdit *accusative, const QString &stored);
