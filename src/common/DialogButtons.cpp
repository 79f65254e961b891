#include "common/DialogButtons.h"

#include <QDialog>
#include <QPushButton>

QDialogButtonBox *OkCancelButtons(QDialog *dialog, bool okOnly, TEnterKey enter)
{
    auto *buttons = new QDialogButtonBox(dialog);
    // A shown box makes its first AcceptRole button the default; YesRole accepts just the same
    // and stands in the same place, but is left alone.
    const bool okDefault = enter == TEnterKey::PressesOk;
    QPushButton *ok = buttons->addButton(QStringLiteral("ОК"),
                                         okDefault ? QDialogButtonBox::AcceptRole : QDialogButtonBox::YesRole);
    QPushButton *cancel = okOnly ? nullptr : buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    if (okDefault) {
        ok->setDefault(true);
    } else {
        // Nor may a button become the default by taking the focus.
        ok->setAutoDefault(false);
        if (cancel)
            cancel->setAutoDefault(false);
    }
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

namespace {

QPushButton *buttonIn(const QDialogButtonBox *row, QDialogButtonBox::ButtonRole a, QDialogButtonBox::ButtonRole b)
{
    const QList<QAbstractButton *> all = row->buttons();
    for (QAbstractButton *button : all) {
        const QDialogButtonBox::ButtonRole role = row->buttonRole(button);
        if (role == a || role == b)
            return qobject_cast<QPushButton *>(button);
    }
    return nullptr;
}

} // namespace

QPushButton *OkButton(const QDialogButtonBox *row)
{
    return buttonIn(row, QDialogButtonBox::AcceptRole, QDialogButtonBox::YesRole);
}

QPushButton *CancelButton(const QDialogButtonBox *row)
{
    return buttonIn(row, QDialogButtonBox::RejectRole, QDialogButtonBox::RejectRole);
}
