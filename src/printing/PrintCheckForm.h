#pragma once

#include "printing/PrintChecks.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;

// The findings of the checks before printing on blanks, graduate by graduate. "Печатать"
// accepts, "Отмена" rejects; "Открыть карточку" hands the selected problem's row to the opener
// and shows what the checks find afterwards.
class TPrintCheckForm : public QDialog
{
    Q_OBJECT
public:
    using CardOpener = std::function<QList<TPrintFinding>(int row)>;

    explicit TPrintCheckForm(QWidget *parent = nullptr);

    // The summary's words where the checks guard something other than printing on blanks.
    struct TWording
    {
        QString heading, errorAdvice, warningAdvice, clean;
    };
    // Call before SetFindings.
    void SetWording(const TWording &wording) { m_wording = wording; }
    void SetFindings(const QList<TPrintFinding> &findings);
    void SetCardOpener(CardOpener opener) { m_openCard = std::move(opener); }
    // The list row of the selected problem, 0 when none.
    int SelectedRow() const;

    QTreeWidget *Findings() const { return m_tree; }
    QPushButton *PrintButton() const { return m_print; }
    QPushButton *CardButton() const { return m_card; }

private:
    void openCard();
    void updateButtons();

    QLabel *m_summary;
    QTreeWidget *m_tree;
    QPushButton *m_card;
    QPushButton *m_print;
    QPushButton *m_cancel;
    CardOpener m_openCard;
    TWording m_wording{QStringLiteral("Проверьте данные перед печатью на бланках."),
                       QStringLiteral("Испорченный бланк не восстановить: исправьте данные в карточке или отмените печать."),
                       QStringLiteral("Предупреждения могут оказаться верными: если данные в карточке правильные, можно печатать."),
                       QStringLiteral("Ошибок не найдено: можно печатать.")};
};
