#pragma once

#include "common/SharedTypes.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

// "Свойства журнала": template, head, school name and the first register number.
class TFilePropForm : public QDialog
{
    Q_OBJECT
public:
    explicit TFilePropForm(QWidget *parent = nullptr);

    void Prepare(const QStringList &templateNames, const TSettings &properties);
    // Puts the edited values into the journal properties; listtype and sort stay.
    void Store(TSettings &properties) const;

    QComboBox *ComboBox1() const { return m_templates; }
    QLineEdit *Edit1() const { return m_dir; }
    QPlainTextEdit *UzMemo() const { return m_uz; }
    QSpinBox *SpinEdit1() const { return m_year; }
    QSpinBox *SpinEdit2() const { return m_first; }

private:
    QComboBox *m_templates;
    QLineEdit *m_dir;
    QPlainTextEdit *m_uz;
    QPlainTextEdit *m_uzPrep;
    QSpinBox *m_year;
    QSpinBox *m_first;
    // The stored name, kept when its file is missing and the user chose no other.
    QString m_storedTemplate;
};
