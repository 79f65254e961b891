#pragma once

#include "journal/Recovery.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

// One window for every working copy left by runs that ended without closing their journal:
// the journal, when the copy last changed, its size and graduates, and a note on copies that
// would bring back an older state. Восстановить / Удалить act on the selected copy, «Позже»
// keeps them all for the next start.
class TRecoveryForm : public QDialog
{
    Q_OBJECT

public:
    explicit TRecoveryForm(const QList<TLeftoverCopy> &copies, QWidget *parent = nullptr);
    TRecoveryChoice Choice() const { return m_choice; }

    // The window as a TRecoveryWindow for Recovery::OfferLeftovers.
    static TRecoveryWindow Window(QWidget *parent);

private:
    void selectionChanged();
    void choose(TRecoveryChoice::Action action);

    QList<TLeftoverCopy> m_copies;
    QTreeWidget *m_list;
    QLabel *m_note;
    QPushButton *m_restore;
    QPushButton *m_delete;
    TRecoveryChoice m_choice;
};
