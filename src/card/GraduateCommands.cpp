/*
 * Carries out the graduate commands of the main window on the open journal. Each command takes its
 * rows from the host's list, edits one shared record through the card where a dialog is needed,
 * writes through a store bound to the journal's connection, and then has the host reload the list.
 * The work runs inside the host's RunCommand, so an error ends the command there. The journal's
 * template, reloaded at each opening and after the template list closes, feeds new graduates and
 * the command that applies it to existing ones.
 */
#include "card/GraduateCommands.h"
#include "common/ActionNames.h"

#include "journal/Journal.h"
#include "journal/LumoQueryUnit.h"
#include "names/NameRules.h"
#include "persistence/GraduateStore.h"
#include "templates/TemplatesForm.h"
#include "templates/TemplateUnit.h"

#include <QAction>
#include <QLineEdit>

TGraduateCommands::TGraduateCommands(IGraduateHost &host)
    : QObject(host.HostWindow()), m_host(host), m_runModal([](QDialog &d) { return d.exec(); })
{
    setObjectName(QStringLiteral("GraduateCommands"));
    m_card = new TStudentsForm(host.Prompt(), host.HostWindow());
    // The card keeps these two addresses, so the host's template and vocabulary must outlive it.
    // The parts are passed as a function, so a settings change counts at the next use.
    m_card->SetTemplateSource(&host.JournalTemplate(), &host.MarksVocabulary(),
                              [this] { return TemplatePartsFromSettings(); });
}

TTemplatesForm *TGraduateCommands::TemplatesForm()
{
    // Built on first use and kept, so that start-up does not pay for it.
    if (!m_templates)
        m_templates = new TTemplatesForm(*this, m_host.HostWindow());
    return m_templates;
}

void TGraduateCommands::SetModalRunner(TModalRunner runner)
{
    // The card and the template list both run through this function, and its result decides
    // whether the card's edits are stored.
    m_runModal = std::move(runner);
}

bool TGraduateCommands::EditTemplate(const QString &caption)
{
    // The card shows whatever its current record holds, so the template must already be in
    // CardRecord() at the call.
    m_card->RefreshAll();
    m_card->SetMode(TStudentsForm::TemplateMode, m_host.Journal().Kind());
    // Comes after SetMode, which empties the name field in template mode.
    m_card->SetTemplateName(caption);
    return m_runModal(*m_card) == QDialog::Accepted;
}

TTemplateParts TGraduateCommands::TemplatePartsFromSettings() const
{
    return TGraduateStore::TemplatePartsFromSettings(m_host.AppSettings());
}

TGraduateStore TGraduateCommands::store() const
{
    // Made anew for each use, so it follows the connection of the journal open at that moment.
    return TGraduateStore(m_host.Journal().ConnectionName());
}

void TGraduateCommands::LoadJournalTemplate()
{
    const QString name = m_host.JournalProperties().Value(QStringLiteral("templ"));
    if (name.isEmpty())
        return;
    const QString file = TemplateFileName(TemplateFolder(m_host.AppSettings()), name);
    // The loader is handed the card's own record to work with, so callers must not expect that
    // record to survive.
    TTemplateLoader(&m_card->CurrentStudent()).Load(file, m_host.JournalTemplate());
}

void TGraduateCommands::StudentCreateExecute()
{
    m_host.RunCommand([this] {
        m_card->SetMode(TStudentsForm::GraduateMode, m_host.Journal().Kind());
        // Loaded again for each new graduate, and before Clear, because the loader works in the
        // same record that is about to be filled.
        LoadJournalTemplate();
        TStudent &current = m_card->CurrentStudent();
        current.Clear();
        // After this the year is taken from "end_year" only if it is still 0: " 2024 " becomes
        // 2024, while empty or non-numeric text gives 0.
        current.ApplyTemplate(m_host.JournalTemplate(), TemplatePartsFromSettings());
        // The journal's year of finishing, unless the template brings one of its own.
        if (current.zakonchil_god() == 0)
            current.Setzakonchil_god(m_host.JournalProperties().Value(QStringLiteral("end_year")).trimmed().toInt());
        m_card->RefreshAll();
        // Set after SetMode, which writes a title of its own.
        m_card->setWindowTitle(QStringLiteral("Добавить карточку выпускника"));
        if (m_runModal(*m_card) != QDialog::Accepted)
            return;
        store().InsertGraduate(current);
        m_host.LoadList();
        m_host.SelectGraduate(current.id());
    });
}

void TGraduateCommands::StudentEditExecute()
{
    // Rows count from 1, so 0 or less means that nothing is selected.
    const int row = m_host.SelectedRow();
    if (row <= 0)
        return;
    m_host.RunCommand([this, row] {
        // The controls are bound to the record, so they are emptied before loading; emptying them
        // afterwards could overwrite the graduate just read.
        m_card->ClearControls();
        store().LoadCurrentGraduate(m_host.Journal().ListQuery(), row, m_card->CurrentStudent());
        m_card->RefreshAll();
        m_card->SetMode(TStudentsForm::GraduateMode, m_host.Journal().Kind());
        m_card->setWindowTitle(QStringLiteral("Редактировать карточку выпускника - ") + m_card->edtFIO()->text());
        if (m_runModal(*m_card) != QDialog::Accepted)
            return;
        store().UpdateGraduate(m_card->CurrentStudent());
        // The same graduate stays selected, wherever the sort order moves the row.
        m_host.LoadList();
        m_host.SelectGraduate(m_card->CurrentStudent().id());
    });
}

void TGraduateCommands::StudentDeleteExecute()
{
    const int row = m_host.SelectedRow();
    if (row <= 0)
        return;
    TLumoZQuery &listQuery = m_host.Journal().ListQuery();
    listQuery.SetRecNo(row);
    // simplified() turns a name of spaces alone into an empty one, so row 3 is then asked about as
    // "без ФИО (строка 3)".
    const QString fio = TLumoZQuery::ValueAsString(listQuery.FieldValue(QStringLiteral("FIO"))).simplified();
    const QString whom = fio.isEmpty() ? QStringLiteral("без ФИО (строка %1)").arg(row) : QStringLiteral("«%1»").arg(fio);
    if (!m_host.Prompt().Confirm(QStringLiteral("Удалить карточку выпускника %1?").arg(whom), QStringLiteral("Удаление")))
        return;
    m_host.RunCommand([this, row] {
        TLumoZQuery &list = m_host.Journal().ListQuery();
        list.SetRecNo(row);
        const int id = list.FieldValue(QStringLiteral("id")).toInt();
        // Caught here rather than left to RunCommand, so that the list is reloaded after a failed
        // deletion too.
        try {
            store().DeleteGraduate(id);
        } catch (const ELumoError &e) {
            // Rolled back: the graduate is still there, and the user must know it.
            m_host.Prompt().Error(QStringLiteral("Не удалось удалить карточку выпускника: %1\n"
                                                 "Карточка осталась в журнале без изменений.")
                                      .arg(e.message()));
        }
        m_host.LoadList();
    });
}

void TGraduateCommands::Action29Execute()
{
    m_host.RunCommand([this] {
        const QList<int> checked = m_host.CheckedRows();
        const int selected = m_host.SelectedRow();
        const TTemplateParts parts = TemplatePartsFromSettings();
        TLumoZQuery &list = m_host.Journal().ListQuery();
        const int count = list.RecordCount();
        for (int row = 1; row <= count; ++row) {
            // The selected row joins the ticked ones: ticks on 2 and 5 with row 3 selected give 2,
            // 3 and 5. The list is reloaded only after the loop, so row numbers keep their
            // meaning.
            if (row != selected && !checked.contains(row))
                continue;
            store().ApplyTemplateToGraduate(list, row, m_host.JournalTemplate(), parts);
        }
        m_host.LoadList();
    });
}

void TGraduateCommands::SpecEditExecute()
{
    // The dialog's result is not looked at: the template is reloaded however the list was closed.
    m_runModal(*TemplatesForm());
    // A change to the journal's template file takes effect at once.
    if (m_host.Journal().IsOpen())
        m_host.RunCommand([this] { LoadJournalTemplate(); });
}

void TGraduateCommands::FillDativeExecute()
{
    m_host.RunCommand([this] {
        // Read before anything is written, so missing rules leave the journal as it was.
        ApplicationNameRules();
        // Unlike Action29, the selected row plays no part: ticks limit the work, and with none
        // ticked the whole list is gone through.
        const QList<int> checked = m_host.CheckedRows();
        TLumoZQuery &list = m_host.Journal().ListQuery();
        const int count = list.RecordCount();
        // Names are collected first and handed to the store in one call, so nothing is written
        // while the query is being walked.
        QList<QPair<int, QString>> names;
        for (int row = 1; row <= count; ++row) {
            if (!checked.isEmpty() && !checked.contains(row))
                continue;
            list.SetRecNo(row);
            if (!list.FieldAsString(QStringLiteral("dat_FIO")).trimmed().isEmpty())
                continue;
            const QString dative = DativeName(list.FieldAsString(QStringLiteral("FIO")),
                                              list.FieldAsString(QStringLiteral("sex")));
            if (!dative.isEmpty())
                names.append({list.FieldValue(QStringLiteral("id")).toInt(), dative});
        }
        store().SetDativeNames(names);
        const int filled = int(names.size());
        m_host.LoadList();
        m_host.Prompt().Information(
            filled ? QStringLiteral("Дательный падеж заполнен у выпускников: %1.").arg(filled)
                   : checked.isEmpty() ? QStringLiteral("У всех выпускников дательный падеж уже заполнен.")
                                       : QStringLiteral("У отмеченных выпускников дательный падеж уже заполнен."),
            QStringLiteral("Заполнить дательный падеж"));
    });
}

TGraduateCommands *InstallGraduateCommands(IGraduateHost &host)
{
    auto *commands = new TGraduateCommands(host);
    auto connectAction = [&host, commands](QLatin1String name, void (TGraduateCommands::*slot)()) {
        // An action the host does not have comes back null and is left unconnected.
        if (QAction *a = host.Action(name))
            QObject::connect(a, &QAction::triggered, commands, slot);
    };
    connectAction(Actions::StudentCreate, &TGraduateCommands::StudentCreateExecute);
    connectAction(Actions::StudentEdit, &TGraduateCommands::StudentEditExecute);
    connectAction(Actions::StudentDelete, &TGraduateCommands::StudentDeleteExecute);
    connectAction(Actions::Action29, &TGraduateCommands::Action29Execute);
    connectAction(Actions::SpecEdit, &TGraduateCommands::SpecEditExecute);
    connectAction(Actions::FillDative, &TGraduateCommands::FillDativeExecute);
    // Wrapped in RunCommand so that a missing template file ends as a command error. The host is
    // captured by reference and must outlive the commands.
    host.WhenJournalOpened(commands,
                           [&host, commands] { host.RunCommand([commands] { commands->LoadJournalTemplate(); }); });
    return commands;
}
