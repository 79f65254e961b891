/*
 * Shows check findings as a two-level tree, graduates above their problems, and lets the user
 * print, cancel or open a graduate's card. SetFindings rebuilds the tree and the summary from a
 * list, and the selected item's row number links a problem back to the journal. Opening a card
 * passes that row to the opener, and the list it returns goes through SetFindings again, so the
 * window stays open while data are corrected. Wording and opener should be set before the first
 * SetFindings, which uses both.
 */
#include "printing/PrintCheckForm.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

namespace {
// Stored on graduate items and on finding items alike, so SelectedRow works whichever of them is
// selected.
constexpr int RowRole = Qt::UserRole + 1;

// Chooses the Russian plural form. The teens are tested first because they break the last-digit
// rule: 21 takes the first form, 22 the second, but 12 takes the third.
QString countText(int n, const QString &one, const QString &few, const QString &many)
{
    const int mod100 = n % 100, mod10 = n % 10;
    const QString &word = (mod100 >= 11 && mod100 <= 14) ? many : mod10 == 1 ? one : (mod10 >= 2 && mod10 <= 4) ? few : many;
    return QStringLiteral("%1 %2").arg(n).arg(word);
}
} // namespace

TPrintCheckForm::TPrintCheckForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintCheckForm"));
    setWindowTitle(QStringLiteral("Проверка перед печатью"));
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("SummaryLabel"));
    m_summary->setWordWrap(true);
    top->addWidget(m_summary, 1);
    layout->addLayout(top);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("FindingsTree"));
    m_tree->setColumnCount(1);
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setUniformRowHeights(true);
    // A long finding scrolls sideways rather than losing its end.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_tree, 1);

    // The card button stands apart on the left: it acts on the selected problem, not on the print.
    auto *bar = new QHBoxLayout;
    m_card = new QPushButton(QStringLiteral("Открыть карточку"), this);
    m_card->setObjectName(QStringLiteral("CardButton"));
    bar->addWidget(m_card);
    bar->addStretch();
    auto *buttons = new QDialogButtonBox(this);
    m_print = buttons->addButton(QStringLiteral("Печатать"), QDialogButtonBox::AcceptRole);
    m_print->setObjectName(QStringLiteral("PrintButton"));
    m_cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    // Enter must never print a spoiled blank by accident.
    for (QPushButton *b : {m_card, m_print})
        b->setAutoDefault(false);
    // With the other two buttons out of the auto-default chain, Enter falls to the cancel button.
    m_cancel->setDefault(true);
    bar->addWidget(buttons);
    layout->addLayout(bar);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_card, &QPushButton::clicked, this, &TPrintCheckForm::openCard);
    // A double click bypasses the button, so it has to respect the button's enabled state itself.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { if (m_card->isEnabled()) openCard(); });
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &TPrintCheckForm::updateButtons);
    resize(820, 460);
}

// Findings of one graduate must stand next to each other, as the grouping compares only with the
// previous row. Rows 3, 5, 3 would give three headings and a count of three graduates.
void TPrintCheckForm::SetFindings(const QList<TPrintFinding> &findings)
{
    // Taken before the tree is cleared, since clearing destroys the selected item.
    const int selected = SelectedRow();
    m_tree->clear();
    const QIcon errorIcon = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    const QIcon warningIcon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    QTreeWidgetItem *graduate = nullptr;
    QTreeWidgetItem *reselect = nullptr;
    int graduates = 0;
    for (const TPrintFinding &f : findings) {
        // A change of row starts a new heading, and the finding is added under it at once, so no
        // heading is left without a child.
        if (!graduate || graduate->data(0, RowRole).toInt() != f.row) {
            graduate = new QTreeWidgetItem(m_tree);
            const QString who = f.graduate.isEmpty() ? QStringLiteral("(ФИО не заполнено)") : f.graduate;
            graduate->setText(0, QStringLiteral("%1. %2").arg(f.row).arg(who));
            QFont bold = graduate->font(0);
            bold.setBold(true);
            graduate->setFont(0, bold);
            graduate->setData(0, RowRole, f.row);
            graduate->setExpanded(true);
            ++graduates;
        }
        auto *item = new QTreeWidgetItem(graduate);
        item->setText(0, f.text);
        item->setToolTip(0, f.text);
        item->setIcon(0, f.severity == TPrintFinding::Error ? errorIcon
                             : f.severity == TPrintFinding::Warning ? warningIcon
                                                                   : style()->standardIcon(QStyle::SP_MessageBoxInformation));
        item->setData(0, RowRole, f.row);
        // Remembers the first remaining problem of the row selected before, so the user stays on
        // the same graduate after a card is closed.
        if (f.row == selected && !reselect)
            reselect = item;
    }
    m_tree->expandAll();
    const int errors = ErrorCount(findings);
    const int warnings = int(findings.size()) - errors;
    if (findings.isEmpty()) {
        m_summary->setText(m_wording.clean);
    } else {
        QStringList counts;
        if (errors)
            counts << countText(errors, QStringLiteral("ошибка"), QStringLiteral("ошибки"), QStringLiteral("ошибок"));
        if (warnings)
            counts << countText(warnings, QStringLiteral("предупреждение"), QStringLiteral("предупреждения"),
                                QStringLiteral("предупреждений"));
        // A warning may describe data that are right (a graduate without a patronymic).
        const QString advice = errors ? m_wording.errorAdvice : m_wording.warningAdvice;
        // The summary is rich text, so the heading is escaped while the advice goes in as it is.
        // The graduate count needs genitive forms, in which the second and third plural forms are
        // the same word.
        m_summary->setText(QStringLiteral("<b>%1</b><br>Найдено: %2 у %3. %4")
                               .arg(m_wording.heading.toHtmlEscaped(), counts.join(QStringLiteral(" и ")),
                                    countText(graduates, QStringLiteral("выпускника"), QStringLiteral("выпускников"),
                                              QStringLiteral("выпускников")),
                                    advice));
    }
    // Reached when nothing was selected or that graduate has no problems left: the first problem
    // of the first graduate is taken.
    if (!reselect && m_tree->topLevelItemCount() > 0)
        reselect = m_tree->topLevelItem(0)->child(0);
    if (reselect)
        m_tree->setCurrentItem(reselect);
    // Needed besides the selection signal: with an empty list no item is selected afterwards, and
    // the card button must still go grey.
    updateButtons();
}

int TPrintCheckForm::SelectedRow() const
{
    const QList<QTreeWidgetItem *> sel = m_tree->selectedItems();
    return sel.isEmpty() ? 0 : sel.first()->data(0, RowRole).toInt();
}

void TPrintCheckForm::updateButtons()
{
    // Runs on a selection change or a new list, not when an opener is set, so an opener given
    // later does not enable the button by itself.
    m_card->setEnabled(m_openCard && SelectedRow() > 0);
}

void TPrintCheckForm::openCard()
{
    const int row = SelectedRow();
    if (row <= 0 || !m_openCard)
        return;
    // The opener must return the complete new list, because it replaces everything shown. The row
    // was copied beforehand, as the tree items do not survive this call.
    SetFindings(m_openCard(row));
}
