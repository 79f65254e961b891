#include "widgets/LumoControlAdapter.h"
#include "widgets/LumoDateEdit.h"

#include "common/ShownText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include <cstdio>

TLumoControlAdapter::TLumoControlAdapter(TLumoObject *record, QObject *parent)
    : QObject(parent), m_record(record)
{
}

QWidget *TLumoControlAdapter::Control(int propertyIndex) const
{
    if (propertyIndex < 0 || propertyIndex >= int(m_controls.size()))
        return nullptr;
    return m_controls[size_t(propertyIndex)];
}

void TLumoControlAdapter::hook(QWidget *control)
{
    const auto changed = [this, control] {
        try {
            ControlChanged(control);
        } catch (const std::exception &) {
            // Only supported kinds are hooked; nothing may escape into the event loop.
        }
    };
    if (auto *w = qobject_cast<TLumoDateEdit *>(control))
        m_connections << connect(w, &TLumoDateEdit::dateChanged, this, changed);
    else if (auto *w = qobject_cast<QLineEdit *>(control))
        m_connections << connect(w, &QLineEdit::textChanged, this, changed);
    else if (auto *w = qobject_cast<QPlainTextEdit *>(control))
        m_connections << connect(w, &QPlainTextEdit::textChanged, this, changed);
    else if (auto *w = qobject_cast<QSpinBox *>(control))
        m_connections << connect(w, &QSpinBox::valueChanged, this, changed);
    else if (auto *w = qobject_cast<QComboBox *>(control))
        m_connections << connect(w, &QComboBox::currentTextChanged, this, changed);
    else if (auto *w = qobject_cast<QDateEdit *>(control))
        m_connections << connect(w, &QDateEdit::dateChanged, this, changed);
    else if (auto *w = qobject_cast<QCheckBox *>(control))
        m_connections << connect(w, &QCheckBox::toggled, this, changed);
}

void TLumoControlAdapter::Bind(QWidget *sheet)
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_controls.assign(size_t(m_record->PropertyCount()), nullptr);
    const QList<QWidget *> controls = sheet->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; i < m_record->PropertyCount(); ++i) {
        const QString name = m_prefix + m_record->PropertyName(i);
        for (QWidget *control : controls)
            if (control->objectName().compare(name, Qt::CaseInsensitive) == 0) {
                m_controls[size_t(i)] = control;
                hook(control);
            }
    }
    m_sheet = sheet;
}

QVariant TLumoControlAdapter::ReadControl(const QWidget *control)
{
    if (auto *w = qobject_cast<const TLumoDateEdit *>(control))
        return w->date().isValid() ? w->date() : TDateTime::ZeroDate(); // unset: date zero
    if (auto *w = qobject_cast<const QLineEdit *>(control))
        return w->text();
    if (auto *w = qobject_cast<const QPlainTextEdit *>(control))
        return w->toPlainText();
    if (auto *w = qobject_cast<const QSpinBox *>(control))
        return w->value();
    if (auto *w = qobject_cast<const QComboBox *>(control))
        return w->currentText();
    if (auto *w = qobject_cast<const QDateEdit *>(control))
        return w->date();
    if (auto *w = qobject_cast<const QCheckBox *>(control))
        return w->isChecked();
    throw ELumoError(QStringLiteral("unsupported control ")
                     + QString::fromLatin1(control ? control->metaObject()->className() : "(none)"));
}

void TLumoControlAdapter::ShowValue(QWidget *control, const QVariant &value)
{
    if (auto *w = qobject_cast<TLumoDateEdit *>(control)) {
        w->setDate(LumoConvertValue(TLumoPropertyKind::DateTime, value).value<TDateTime>().ToDate());
    } else if (auto *w = qobject_cast<QLineEdit *>(control)) {
        // An unchanged text keeps the cursor where the user left it.
        const QString text = ShownText(LumoValueText(value));
        if (w->text() != text)
            w->setText(text);
    } else if (auto *w = qobject_cast<QPlainTextEdit *>(control)) {
        const QString text = ShownText(LumoValueText(value));
        if (w->toPlainText() != text)
            w->setPlainText(text);
    } else if (auto *w = qobject_cast<QSpinBox *>(control)) {
        w->setValue(LumoConvertValue(TLumoPropertyKind::Integer, value).toInt());
    } else if (auto *w = qobject_cast<QComboBox *>(control)) {
        w->setCurrentIndex(w->findText(LumoValueText(value), Qt::MatchFixedString));
    } else if (auto *w = qobject_cast<QDateEdit *>(control)) {
        w->setDate(LumoConvertValue(TLumoPropertyKind::DateTime, value).value<TDateTime>().ToDate());
    } else if (auto *w = qobject_cast<QCheckBox *>(control)) {
        w->setChecked(LumoConvertValue(TLumoPropertyKind::Boolean, value).toBool());
    } else {
        throw ELumoError(QStringLiteral("unsupported control ")
                         + QString::fromLatin1(control ? control->metaObject()->className() : "(none)"));
    }
}

void TLumoControlAdapter::ControlChanged(QWidget *control)
{
    if (m_showing || !control)
        return;
    int index = -1;
    for (size_t i = 0; i < m_controls.size(); ++i)
        if (m_controls[i] == control)
            index = int(i);
    if (index < 0)
        return;
    const QVariant value = ReadControl(control);
    try {
        m_record->SetPropertyValue(index, value);
    } catch (const std::exception &) {
        const bool editLike = qobject_cast<QLineEdit *>(control) || qobject_cast<QPlainTextEdit *>(control)
            || qobject_cast<QSpinBox *>(control) || qobject_cast<QDateEdit *>(control);
        if (!editLike)
            return;
        m_showing = true;
        try {
            ShowValue(control, m_record->GetProperty(index).Value);
        } catch (const std::exception &) {
        }
        m_showing = false;
    }
}

void TLumoControlAdapter::Refresh()
{
    if (!m_sheet)
        return;
    m_showing = true;
    for (size_t i = 0; i < m_controls.size(); ++i) {
        QWidget *control = m_controls[i];
        if (!control)
            continue;
        const QVariant value = m_record->GetProperty(int(i)).Value;
        try {
            ShowValue(control, value);
        } catch (const ELumoError &e) {
            const QString line = e.message() + QStringLiteral("  ") + LumoValueText(value) + QStringLiteral("  ")
                + control->objectName() + QLatin1Char('\n');
            std::fputs(line.toLocal8Bit().constData(), stdout);
            std::fflush(stdout);
        }
    }
    m_showing = false;
}

void LumoPrepareDateEdit(QDateEdit *edit)
{
    edit->setMinimumDate(TDateTime::ZeroDate());
    edit->setSpecialValueText(QStringLiteral("01.01.1900"));
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
}
