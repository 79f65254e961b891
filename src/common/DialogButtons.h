#pragma once

#include <QDialogButtonBox>

class QDialog;

// The dialogs' button row: "ОК" as the default button and, unless okOnly, "Отмена", wired to the
// dialog's accept and reject.
QDialogButtonBox *OkCancelButtons(QDialog *dialog, bool okOnly = false);
