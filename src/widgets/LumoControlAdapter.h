#pragma once

#include "persistence/LumoObject.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <vector>

class QDateEdit;
#include <QWidget>

// Binds the properties of one record to the controls placed directly on one sheet: the
// control named Prefix + property name (letter case ignored) shows that property, and every
// change of the control is stored into the record at once. Supported: QLineEdit,
// QPlainTextEdit, QSpinBox, QComboBox, QDateEdit, TLumoDateEdit, QCheckBox. A value the record refuses
// puts the record's value back into an edit-like control, silently.
// Handlers a window connected to a control before Bind keep running, and run first.
class TLumoControlAdapter : public QObject
{
    Q_OBJECT

public:
    // The record is not owned and must outlive the adapter.
    explicit TLumoControlAdapter(TLumoObject *record, QObject *parent = nullptr);

    QString Prefix() const { return m_prefix; }
    void SetPrefix(const QString &prefix) { m_prefix = prefix; }

    void Bind(QWidget *sheet);
    // Shows every bound property in its control. Showing never writes the record, even when
    // a control cannot show a value exactly; a property that cannot be shown gets one line
    // on the standard output.
    void Refresh();

    QWidget *Control(int propertyIndex) const;
    // Stores the control's value into its property; throws "unsupported control " + class
    // name for a control of no supported kind.
    void ControlChanged(QWidget *control);

    // The value a control stands for, and showing a value in it; both throw ELumoError.
    static QVariant ReadControl(const QWidget *control);
    static void ShowValue(QWidget *control, const QVariant &value);

private:
    void hook(QWidget *control);

    TLumoObject *m_record;
    QString m_prefix;
    std::vector<QPointer<QWidget>> m_controls;
    QPointer<QWidget> m_sheet;
    QList<QMetaObject::Connection> m_connections;
    bool m_showing = false;
};

// A date picker that holds date zero (1899-12-30, an empty date of the journal) and shows it
// as "01.01.1900".
void LumoPrepareDateEdit(QDateEdit *edit);
