/*
 * Shows the register of numbered blanks in a dialog with three tables (packs, balance per kind,
 * used blanks) and carries out the commands that change it. Each changing command gathers its
 * input first and then runs the change through guarded, which reports an ELumoError and refills
 * the tables from the ledger. InstallBlankLedgerCommands builds the ledger, the host functions and
 * the window anew when the action fires; without an open journal only print is left set among the
 * functions. The act and the book of blanks are filled from that same ledger and opened in the
 * report preview.
 */
#include "ledger/BlankLedgerForm.h"

#include "card/GraduateHost.h"
#include "common/ActionNames.h"
#include "common/AppPaths.h"
#include "common/DialogButtons.h"
#include "common/LumoError.h"
#include "common/Prompt.h"
#include "ledger/BlankDocuments.h"
#include "journal/Journal.h"
#include "persistence/GraduateStore.h"
#include "printing/DocumentCatalogue.h"
#include "report/engine/FrReport.h"
#include "report/preview/FrPreviewWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString Caption = QStringLiteral("Учёт бланков");

// Builds a read-only grid with whole-row, single selection. The table starts with no rows: the
// rows argument sets only the minimum height, and Reload sets the real row count later.
QTableWidget *newTable(QWidget *parent, const char *name, const QStringList &titles, int stretchColumn, int rows)
{
    auto *t = new QTableWidget(0, int(titles.size()), parent);
    t->setObjectName(QLatin1String(name));
    t->setHorizontalHeaderLabels(titles);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    // The mode for all columns must be set first. Setting it after the stretch column would
    // overwrite that column's own mode.
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->horizontalHeader()->setSectionResizeMode(stretchColumn, QHeaderView::Stretch);
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 8);
    // Room for the header and the wanted rows, plus 4 pixels for the frame. With a font 16 pixels
    // high, 4 rows take 4 * (16 + 8) + 4 = 100 pixels under the header.
    t->setMinimumHeight(t->horizontalHeader()->sizeHint().height() + rows * (t->fontMetrics().height() + 8) + 4);
    t->setAlternatingRowColors(true);
    return t;
}

// Fills one existing row, so the row count must be set beforehand. The table takes ownership of
// each new item and deletes the one it replaces, which lets Reload call this repeatedly. The key
// goes into the first cell's UserRole, where selectedPack reads the pack's id.
void setRow(QTableWidget *t, int row, const QStringList &cells, const QVariant &key = QVariant())
{
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QTableWidgetItem(cells.at(c));
        if (c == 0)
            item->setData(Qt::UserRole, key);
        t->setItem(row, c, item);
    }
}

QLineEdit *numberEdit(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    // The validator accepts 0 to 14 digits, so a number can be typed step by step and a 15th digit
    // is refused. A short or empty number therefore still gets past the field and has to be caught
    // by the caller after OK. The line edit does not own its validator, hence the edit is also
    // given as its parent.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,14}")), e));
    e->setPlaceholderText(QStringLiteral("14 цифр"));
    e->setMinimumWidth(160);
    return e;
}

QDateEdit *dateEdit(QWidget *parent)
{
    auto *d = new QDateEdit(QDate::currentDate(), parent);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return d;
}

// An invalid date gives an empty string, which leaves its table cell blank.
QString dateText(const QDate &d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

} // namespace

// The ledger and the prompt are kept as references and must outlive the window; the host is taken
// by value and moved into m_host. All three tables must exist before the Reload at the end, since
// it fills each of them.
TBlankLedgerForm::TBlankLedgerForm(TBlankLedger &ledger, IPrompt &prompt, THost host, QWidget *parent)
    : QDialog(parent), m_ledger(ledger), m_prompt(prompt), m_host(std::move(host))
{
    setObjectName(QStringLiteral("BlankLedgerForm"));
    setWindowTitle(Caption);
    auto *layout = new QVBoxLayout(this);

    auto *packsBox = new QGroupBox(QStringLiteral("Полученные пачки"), this);
    auto *packsLayout = new QVBoxLayout(packsBox);
    m_packs = newTable(packsBox, "PacksGrid",
                       {QStringLiteral("Вид бланков"), QStringLiteral("Первый номер"), QStringLiteral("Последний номер"),
                        QStringLiteral("Получена"), QStringLiteral("От кого"), QStringLiteral("Свободно")},
                       4, 4);
    packsLayout->addWidget(m_packs);
    auto *packButtons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("Добавить пачку…"), packsBox);
    auto *remove = new QPushButton(QStringLiteral("Удалить пачку"), packsBox);
    m_assign = new QPushButton(QStringLiteral("Присвоить номера бланков"), packsBox);
    m_assign->setObjectName(QStringLiteral("AssignButton"));
    m_assign->setToolTip(QStringLiteral("Отмеченным выпускникам журнала (если отметок нет — всем) — следующие свободные "
                                        "номера выбранной пачки по порядку регистрационных номеров"));
    // In a dialog, push buttons are auto-default unless told otherwise, so Enter could press one
    // of them and start a command.
    for (QPushButton *b : {add, remove, m_assign})
        b->setAutoDefault(false);
    packButtons->addWidget(add);
    packButtons->addWidget(remove);
    packButtons->addStretch(1);
    packButtons->addWidget(m_assign);
    packsLayout->addLayout(packButtons);
    layout->addWidget(packsBox, 2);

    auto *balanceBox = new QGroupBox(QStringLiteral("Остаток бланков"), this);
    auto *balanceLayout = new QVBoxLayout(balanceBox);
    m_balance = newTable(balanceBox, "BalanceGrid",
                         {QStringLiteral("Вид бланков"), QStringLiteral("Получено"), QStringLiteral("Выдано"),
                          QStringLiteral("Испорчено"), QStringLiteral("Осталось")},
                         0, 3);
    m_balance->setSelectionMode(QAbstractItemView::NoSelection);
    balanceLayout->addWidget(m_balance);
    layout->addWidget(balanceBox, 1);

    auto *usesBox = new QGroupBox(QStringLiteral("Выданные и испорченные бланки"), this);
    auto *usesLayout = new QVBoxLayout(usesBox);
    m_uses = newTable(usesBox, "UsesGrid",
                      {QStringLiteral("Номер бланка"), QStringLiteral("Состояние"), QStringLiteral("Выпускник"),
                       QStringLiteral("Дата"), QStringLiteral("Причина порчи"), QStringLiteral("Журнал")},
                      4, 5);
    usesLayout->addWidget(m_uses);
    auto *useButtons = new QHBoxLayout;
    auto *spoil = new QPushButton(QStringLiteral("Испорчен…"), usesBox);
    spoil->setObjectName(QStringLiteral("SpoilButton"));
    spoil->setToolTip(QStringLiteral("Списать испорченный бланк; выпускник получит следующий свободный"));
    auto *act = new QPushButton(QStringLiteral("Акт о списании…"), usesBox);
    auto *book = new QPushButton(QStringLiteral("Книга учёта бланков"), usesBox);
    for (QPushButton *b : {spoil, act, book})
        b->setAutoDefault(false);
    useButtons->addWidget(spoil);
    useButtons->addStretch(1);
    useButtons->addWidget(act);
    useButtons->addWidget(book);
    usesLayout->addLayout(useButtons);
    layout->addWidget(usesBox, 3);

    QDialogButtonBox *row = OkCancelButtons(this, true, TEnterKey::StaysInFields);
    OkButton(row)->setText(QStringLiteral("Закрыть"));
    layout->addWidget(row);

    connect(add, &QPushButton::clicked, this, &TBlankLedgerForm::AddPackExecute);
    connect(remove, &QPushButton::clicked, this, &TBlankLedgerForm::RemovePackExecute);
    connect(m_assign, &QPushButton::clicked, this, &TBlankLedgerForm::AssignExecute);
    connect(spoil, &QPushButton::clicked, this, &TBlankLedgerForm::SpoilExecute);
    // Printing is optional for the host, so an unset function makes the button do nothing. The
    // strings "act" and "book" are the contract with the host: the one installed below takes any
    // value but "act" as the book.
    connect(act, &QPushButton::clicked, this, [this] {
        if (m_host.print)
            m_host.print(QStringLiteral("act"));
    });
    connect(book, &QPushButton::clicked, this, [this] {
        if (m_host.print)
            m_host.print(QStringLiteral("book"));
    });
    // Assigning needs graduates from a journal. The other commands work on the ledger alone and
    // stay enabled.
    m_assign->setEnabled(!m_host.journal.isEmpty());
    resize(1040, 760);
    Reload();
}

// Runs one change and then refills the tables whether it succeeded or not, so the window shows the
// ledger's state even after a change that stopped halfway. Only ELumoError is turned into a
// message; any other exception passes through, and the tables are then not refilled. The result is
// true when the change ran to its end.
bool TBlankLedgerForm::guarded(const std::function<void()> &change)
{
    try {
        change();
    } catch (const ELumoError &e) {
        m_prompt.Error(e.message());
        Reload();
        return false;
    }
    Reload();
    return true;
}

void TBlankLedgerForm::Reload()
{
    // Packs and uses are read once and shared by the tables below, so the free count of a pack and
    // the list of used blanks come from the same reading.
    const QList<TBlankPack> packs = m_ledger.Packs();
    const QList<TBlankUse> uses = m_ledger.Uses();
    m_packs->setRowCount(int(packs.size()));
    for (int i = 0; i < packs.size(); ++i) {
        const TBlankPack &p = packs.at(i);
        // Issued and spoilt blanks both count as used, since the state is not looked at. A pack of
        // size 25 with 2 issued and 1 spoilt shows 25 - 3 = 22 free.
        const qint64 used = std::count_if(uses.begin(), uses.end(), [&p](const TBlankUse &u) { return u.packId == p.id; });
        setRow(m_packs, i,
               {p.kind.Caption(), TBlankLedger::NumberText(p.first), TBlankLedger::NumberText(p.last), dateText(p.received),
                p.source, QString::number(p.Size() - used)},
               p.id);
    }
    const QList<TBlankBalance> balance = m_ledger.Balance();
    m_balance->setRowCount(int(balance.size()));
    for (int i = 0; i < balance.size(); ++i) {
        // No key is stored for these rows: the balance is for display, and its selection is
        // switched off.
        const TBlankBalance &b = balance.at(i);
        setRow(m_balance, i,
               {b.kind.Caption(), QString::number(b.received), QString::number(b.issued), QString::number(b.spoiled),
                QString::number(b.Left())});
    }
    m_uses->setRowCount(int(uses.size()));
    for (int i = 0; i < uses.size(); ++i) {
        const TBlankUse &u = uses.at(i);
        setRow(m_uses, i,
               {TBlankLedger::NumberText(u.number),
                u.state == TBlankUse::Spoiled ? QStringLiteral("испорчен") : QStringLiteral("выдан"), u.graduate,
                dateText(u.date), u.reason, QFileInfo(u.journal).fileName()},
               u.number);
    }
}

// Gives the id of the selected pack, or 0 for no choice, which callers must test before using it.
// When nothing is selected but the list holds exactly one pack, that pack is taken, so the user
// need not click it.
int TBlankLedgerForm::selectedPack() const
{
    const int row = m_packs->currentRow();
    if (row < 0 || !m_packs->item(row, 0))
        return m_packs->rowCount() == 1 ? m_packs->item(0, 0)->data(Qt::UserRole).toInt() : 0;
    return m_packs->item(row, 0)->data(Qt::UserRole).toInt();
}

void TBlankLedgerForm::AddPackExecute()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Полученная пачка бланков"));
    auto *form = new QFormLayout(&dialog);
    auto *kind = new QComboBox(&dialog);
    // The combo box is filled in the order of TBlankKind::All(), because its index is used later
    // to look the kind up in that same list. Sorting or filtering the entries here would record
    // the pack under the wrong kind.
    for (const TBlankKind &k : TBlankKind::All())
        kind->addItem(k.Caption());
    kind->setCurrentIndex(2); // the 11th class's title, the commonest
    auto *first = numberEdit(&dialog);
    auto *last = numberEdit(&dialog);
    auto *received = dateEdit(&dialog);
    auto *source = new QLineEdit(&dialog);
    source->setPlaceholderText(QStringLiteral("например, Управление образования"));
    form->addRow(QStringLiteral("Вид бланков:"), kind);
    form->addRow(QStringLiteral("Первый номер:"), first);
    form->addRow(QStringLiteral("Последний номер:"), last);
    form->addRow(QStringLiteral("Дата получения:"), received);
    form->addRow(QStringLiteral("От кого получена:"), source);
    form->addRow(OkCancelButtons(&dialog));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Parsing happens inside guarded so that a bad number takes the same path as a refusal by the
    // ledger: the message is shown and nothing is added. A negative result from ParseNumber marks
    // text that is not a full number.
    guarded([&] {
        const qint64 a = TBlankLedger::ParseNumber(first->text()), b = TBlankLedger::ParseNumber(last->text());
        if (a < 0 || b < 0)
            throw ELumoError(QStringLiteral("Первый и последний номер пачки — по 14 цифр, как на бланке."));
        m_ledger.AddPack(TBlankKind::All().at(kind->currentIndex()), a, b, received->date(), source->text());
    });
}

void TBlankLedgerForm::RemovePackExecute()
{
    // The id is read before the question is asked, so the removal applies to the pack that was
    // selected when the command began.
    const int pack = selectedPack();
    if (pack == 0) {
        m_prompt.Information(QStringLiteral("Выберите пачку в списке."), Caption);
        return;
    }
    if (!m_prompt.Confirm(QStringLiteral("Удалить пачку из учёта?"), QStringLiteral("Удаление")))
        return;
    guarded([&] { m_ledger.RemovePack(pack); });
}

void TBlankLedgerForm::AssignExecute()
{
    const int pack = selectedPack();
    if (pack == 0) {
        m_prompt.Information(QStringLiteral("Выберите пачку, из которой присвоить номера."), Caption);
        return;
    }
    // Ticked graduates take precedence; with none ticked, the whole journal is used. Either
    // function may be unset, and the list then stays empty and ends in the message below.
    QList<TLedgerGraduate> graduates = m_host.ticked ? m_host.ticked() : QList<TLedgerGraduate>();
    if (graduates.isEmpty() && m_host.all)
        graduates = m_host.all();
    if (graduates.isEmpty()) {
        m_prompt.Information(QStringLiteral("В журнале нет выпускников."), Caption);
        return;
    }
    // Names are collected in the order of graduates, because the numbers that come back are
    // matched to the graduates by position. Reordering either list would put numbers on the wrong
    // cards.
    QStringList names;
    for (const TLedgerGraduate &g : graduates)
        names << g.name;
    // The pack is copied here because both the question and the later choice between title and
    // attachment need its data.
    const TBlankPack p = m_ledger.Pack(pack);
    if (!m_prompt.Confirm(QStringLiteral("Присвоить номера бланков «%1» из пачки %2–%3 выпускникам: %4?")
                              .arg(p.kind.Caption(), TBlankLedger::NumberText(p.first), TBlankLedger::NumberText(p.last))
                              .arg(graduates.size()),
                          Caption))
        return;
    guarded([&] {
        // The ledger is changed first and the cards after it. If Assign throws, the lambda ends
        // here and no card is touched. With three graduates, numbers 0, 1 and 2 go to the rows of
        // graduates 0, 1 and 2.
        const QList<qint64> numbers = m_ledger.Assign(pack, names, m_host.journal, QDate::currentDate());
        // The card holds the certificate's number; an attachment's number is only recorded here.
        if (p.kind.document == TBlankKind::Title && m_host.writeNumber)
            for (int i = 0; i < numbers.size(); ++i)
                m_host.writeNumber(graduates.at(i).row, TBlankLedger::NumberText(numbers.at(i)));
    });
}

// Writes a number to the card of the first graduate in the journal whose name equals the one
// given. A used blank carries a name but no journal row, so the row has to be found by name.
// Without the host functions, or without a match, nothing is written.
void TBlankLedgerForm::writeTo(const QString &graduate, qint64 number)
{
    if (!m_host.all || !m_host.writeNumber)
        return;
    for (const TLedgerGraduate &g : m_host.all())
        if (g.name == graduate) {
            m_host.writeNumber(g.row, TBlankLedger::NumberText(number));
            return;
        }
}

void TBlankLedgerForm::SpoilExecute()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Испорченный бланк"));
    auto *form = new QFormLayout(&dialog);
    auto *number = numberEdit(&dialog);
    // The selected use only prefills the number. The user may overwrite it, so the code below goes
    // by the text in the field and not by the selected row.
    const int row = m_uses->currentRow();
    if (row >= 0 && m_uses->item(row, 0))
        number->setText(m_uses->item(row, 0)->text());
    auto *date = dateEdit(&dialog);
    auto *reason = new QLineEdit(&dialog);
    reason->setPlaceholderText(QStringLiteral("например, ошибка в фамилии, замятие в принтере"));
    reason->setMinimumWidth(320);
    form->addRow(QStringLiteral("Номер бланка:"), number);
    form->addRow(QStringLiteral("Дата:"), date);
    form->addRow(QStringLiteral("Причина порчи:"), reason);
    form->addRow(OkCancelButtons(&dialog));
    if (dialog.exec() != QDialog::Accepted)
        return;
    guarded([&] {
        const qint64 n = TBlankLedger::ParseNumber(number->text());
        if (n < 0)
            throw ELumoError(QStringLiteral("Номер бланка — 14 цифр."));
        QString graduate, journal;
        int packId = 0;
        // The graduate, journal and pack are noted before Spoil changes the ledger. If no use has
        // this number they stay empty and 0. The test of the journal further down comes before the
        // lookup of the pack, so Pack is called only when a use was found: an empty journal cannot
        // equal the open one.
        for (const TBlankUse &u : m_ledger.Uses())
            if (u.number == n) {
                graduate = u.graduate;
                journal = u.journal;
                packId = u.packId;
            }
        // Spoil returns the number of the replacement blank, or 0 when there is none. With 0 there
        // is no card to update and no message to show, and guarded still refills the tables.
        const qint64 replacement = m_ledger.Spoil(n, date->date(), reason->text());
        if (replacement == 0)
            return;
        // The card shows the new number when the graduate is in the open journal.
        if (!m_host.journal.isEmpty() && journal == m_host.journal
            && m_ledger.Pack(packId).kind.document == TBlankKind::Title)
            writeTo(graduate, replacement);
        m_prompt.Information(QStringLiteral("Бланк № %1 списан. Выпускнику %2 присвоен бланк № %3.")
                                 .arg(TBlankLedger::NumberText(n), graduate, TBlankLedger::NumberText(replacement)),
                             Caption);
    });
}

namespace {

// The act asks for its period; both documents open in the preview.
void printBlankDocument(IGraduateHost &form, QWidget *parent, const TBlankLedger &ledger, TBlankDocument document)
{
    // The default period runs from 1 January of the current year to today. School and director
    // come from the journal's properties, so they are left unset when no journal is open.
    TBlankDocumentSource source;
    source.today = QDate::currentDate();
    source.from = QDate(source.today.year(), 1, 1);
    source.to = source.today;
    if (form.Journal().IsOpen()) {
        source.school = form.JournalProperties().Value(QStringLiteral("uz_name"));
        source.director = form.JournalProperties().Value(QStringLiteral("fio_dir"));
    }
    // Only the act has a period to choose. The end date needs no setting, since dateEdit already
    // starts at today; cancelling ends the command before any data is gathered.
    if (document == TBlankDocument::Act) {
        QDialog dialog(parent);
        dialog.setWindowTitle(QStringLiteral("Акт о списании испорченных бланков"));
        auto *layout = new QFormLayout(&dialog);
        auto *from = dateEdit(&dialog);
        auto *to = dateEdit(&dialog);
        from->setDate(source.from);
        layout->addRow(QStringLiteral("Испорчены с:"), from);
        layout->addRow(QStringLiteral("по:"), to);
        layout->addRow(OkCancelButtons(&dialog));
        if (dialog.exec() != QDialog::Accepted)
            return;
        source.from = from->date();
        source.to = to->date();
    }
    TBlankDocumentData data;
    data.Fill(ledger, source);
    // An act without spoilt blanks is refused with the chosen period in the message. The book has
    // no such test and opens even when empty.
    if (document == TBlankDocument::Act && data.SpoiledCount() == 0) {
        form.Prompt().Information(QStringLiteral("С %1 по %2 испорченных бланков нет: списывать нечего.")
                                      .arg(dateText(source.from), dateText(source.to)),
                                  Caption);
        return;
    }
    fr::FrReport report;
    const QString base = BlankDocumentBaseName(document);
    // PrepareBlankDocument reports failure through its returned text; an empty string means the
    // report is ready to show.
    if (const QString error = PrepareBlankDocument(report, data, WorkingCopyPath(base)); !error.isEmpty()) {
        form.Prompt().Error(error);
        return;
    }
    report.setReportName(base);
    const QString journal = form.Journal().CurrentPath();
    // The PDF path handed to the preview lies beside the open journal, or in the user data folder
    // without one. absolutePath() gives no trailing slash, so one is added: a journal in D:/school
    // gives D:/school/ plus the base name and ".pdf".
    const QString folder = journal.isEmpty() ? AppPaths::UserDataFolder() : QFileInfo(journal).absolutePath() + QLatin1Char('/');
    fr::FrPreviewWindow::showReport(report, parent, folder + base + QStringLiteral(".pdf"));
}

} // namespace

void InstallBlankLedgerCommands(IGraduateHost &form)
{
    // A host that does not offer this action gets no command, and the function returns quietly.
    QAction *action = form.Action(Actions::BlankLedger);
    if (!action)
        return;
    // The host window is the context object, so the connection ends when that window is destroyed.
    // The lambda holds form by reference, so form must live as long as the action can fire.
    QObject::connect(action, &QAction::triggered, form.HostWindow(), [&form] {
        form.RunCommand([&form] {
            // The ledger, the host and windowParent are locals that the window and its callbacks
            // refer to. This holds because exec() returns only after the window is closed.
            TBlankLedger ledger(AppPaths::UserDataFolder() + TBlankLedger::FileName);
            TBlankLedgerForm::THost host;
            const bool open = form.Journal().IsOpen();
            host.journal = open ? form.Journal().CurrentPath() : QString();
            // Reads the given rows by moving the cursor of the journal's own list query, which is
            // shared with the rest of the program. The current record is therefore remembered and
            // put back afterwards, provided there was one.
            const auto graduates = [&form](const QList<int> &rows) {
                QList<TLedgerGraduate> list;
                TLumoZQuery &q = form.Journal().ListQuery();
                const int saved = q.RecNo();
                for (int row : rows) {
                    q.SetRecNo(row);
                    // Surrounding and repeated spaces are removed from the name. The same cleaned
                    // form goes to the ledger and comes back in writeTo, where names are compared
                    // for exact equality.
                    list.append({row, q.FieldValue(QStringLiteral("diplom_regnum")).toInt(),
                                 TLumoZQuery::ValueAsString(q.FieldValue(QStringLiteral("FIO"))).simplified()});
                }
                if (saved > 0)
                    q.SetRecNo(saved);
                // In the order of the register book; graduates without a line yet come last.
                std::stable_sort(list.begin(), list.end(), [](const TLedgerGraduate &a, const TLedgerGraduate &b) {
                    // A missing or zero number sorts as the largest integer. Register numbers 7,
                    // 0, 3 come out as 3, 7, 0, and the stable sort keeps graduates with equal
                    // keys in their row order.
                    const int ka = a.regnum > 0 ? a.regnum : INT_MAX, kb = b.regnum > 0 ? b.regnum : INT_MAX;
                    return ka < kb;
                });
                return list;
            };
            host.ticked = [&form, graduates] { return graduates(form.CheckedRows()); };
            host.all = [&form, graduates] {
                // Records are numbered from 1, so the loop runs from 1 up to and including the
                // count.
                QList<int> rows;
                for (int i = 1; i <= form.Journal().ListQuery().RecordCount(); ++i)
                    rows << i;
                return graduates(rows);
            };
            // As the card writes it: the whole graduate loaded, the number set, the row updated.
            host.writeNumber = [&form](int row, const QString &number) {
                const TGraduateStore store(form.Journal().ConnectionName());
                TStudent graduate;
                store.LoadCurrentGraduate(form.Journal().ListQuery(), row, graduate);
                graduate.Setdiplom_sn(number);
                store.UpdateGraduate(graduate);
            };
            // The callback must be built before the window exists, yet its dialogs should open
            // over that window. It captures this pointer by reference and reads it on the click,
            // after it has been redirected to the ledger window below.
            QWidget *windowParent = form.HostWindow();
            host.print = [&form, &ledger, &windowParent](const QString &document) {
                printBlankDocument(form, windowParent, ledger,
                                   document == QLatin1String("act") ? TBlankDocument::Act : TBlankDocument::Book);
            };
            // This must come before the window is constructed, as the window takes its own copy of
            // the host. The commands test these functions before calling them.
            if (!open) {
                host.ticked = nullptr;
                host.all = nullptr;
                host.writeNumber = nullptr;
            }
            TBlankLedgerForm window(ledger, form.Prompt(), host, form.HostWindow());
            windowParent = &window;
            window.exec();
            // Commands may have written new numbers to the cards, so the main list is loaded again
            // once the window is closed.
            if (open)
                form.LoadList();
        });
    });
}
