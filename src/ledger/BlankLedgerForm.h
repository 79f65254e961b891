#pragma once

#include "ledger/BlankLedger.h"

#include <QDialog>

#include <functional>
#include <memory>

class IPrompt;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class IGraduateHost;

// A graduate the ledger gives a blank to: the journal row and the name the ledger records.
struct TLedgerGraduate
{
    int row = 0;
    int regnum = 0;
    QString name;
};

// «Сервис → Учёт бланков»: the packs, the balance and the used blanks of the ledger, with the
// commands that change it. The journal side reaches the window only through its host functions.
class TBlankLedgerForm : public QDialog
{
    Q_OBJECT

public:
    struct THost
    {
        QString journal;                                  // the open journal's file; empty: none
        std::function<QList<TLedgerGraduate>()> ticked;   // in register order
        std::function<QList<TLedgerGraduate>()> all;      // every graduate of the journal
        std::function<void(int row, const QString &number)> writeNumber;
        std::function<void(const QString &document)> print; // "act" or "book"
    };

    TBlankLedgerForm(TBlankLedger &ledger, IPrompt &prompt, THost host, QWidget *parent = nullptr);

    QTableWidget *PacksTable() const { return m_packs; }
    QTableWidget *BalanceTable() const { return m_balance; }
    QTableWidget *UsesTable() const { return m_uses; }

    void AddPackExecute();
    void RemovePackExecute();
    void AssignExecute();
    void SpoilExecute();
    void Reload();

private:
    int selectedPack() const;
    void writeTo(const QString &graduate, qint64 number);
    bool guarded(const std::function<void()> &change);

    TBlankLedger &m_ledger;
    IPrompt &m_prompt;
    THost m_host;
    QTableWidget *m_packs;
    QTableWidget *m_balance;
    QTableWidget *m_uses;
    QPushButton *m_assign;
};

// Opens the window for the main window's journal; installed on the action "BlankLedger".
void InstallBlankLedgerCommands(IGraduateHost &form);
