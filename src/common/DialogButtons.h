#pragma once

#include <QDialogButtonBox>

class QDialog;
class QPushButton;

// What Enter does in a dialog with an OK/Cancel row.
enum class TEnterKey
{
    PressesOk,     // "ОК" is the default button
    StaysInFields, // no button of the row is the default: Enter belongs to the fields and grids
};

// The dialogs' button row: "ОК" and, unless okOnly, "Отмена", wired to the dialog's accept and
// reject.
QDialogButtonBox *OkCancelButtons(QDialog *dialog, bool okOnly = false,
                                  TEnterKey enter = TEnterKey::PressesOk);
// The row's buttons, for the names, tips and captions a dialog gives them; null when absent.
QPushButton *OkButton(const QDialogButtonBox *row);
QPushButton *CancelButton(const QDialogButtonBox *row);
