#include "card/GraduateCommands.h"

#include "journal/LumoQueryUnit.h"
#include "names/NameRules.h"
#include "persistence/GraduateStore.h"
#include "shell/mainunit.h"
#include "templates/TemplateUnit.h"
#include "templates/TemplatesForm.h"

#include <QAction>
#include <QLineEdit>
#include <QTreeWidget>

TGraduateCommands::TGraduateCommands(TMainForm &form)
    : QObject(&form), m_form(form), m_runModal([](QDialog &d) { return d.exec(); })
{
    setObjectName(QStringLiteral("GraduateCommands"));
    m_card = new TStudentsForm(form.Prompt(), &form);
    m_card->SetTemplateSource(&form.JournalTemplate(), &form.MarksVocabulary(),
                              [this] { return TemplatePartsFromSettings(); });
    m_templates = new TTemplatesForm(form, *m_card, &form);
    m_templates->SetModalRunner(m_runModal);
}

void TGraduateCommands::SetModalRunner(TModalRunner runner)
{
    m_runModal = std::move(runner);
    m_templates->SetModalRunner(m_runModal);
}

TTemplateParts TGraduateCommands::TemplatePartsFromSettings() const
{
    return TGraduateStore::TemplatePartsFromSettings(m_form.AppSettings());
}

TGraduateStore TGraduateCommands::store() const
{
    return TGraduateStore(m_form.Journal().ConnectionName());
}

void TGraduateCommands::LoadJournalTemplate()
{
    const QString name = m_form.JournalProperties().Value(QStringLiteral("templ"));
    if (name.isEmpty())
        return;
    const QString file = TemplateFileName(TemplateFolder(m_form.AppSettings()), name);
    TTemplateLoader(&m_card->CurrentStudent()).Load(file, m_form.JournalTemplate());
}

void TGraduateCommands::StudentCreateExecute()
{
    m_form.RunCommand([this] {
        m_card->SetMode(TStudentsForm::GraduateMode, m_form.Journal().Kind());
        LoadJournalTemplate();
        TStudent &current = m_card->CurrentStudent();
        current.Clear();
        current.ApplyTemplate(m_form.JournalTemplate(), TemplatePartsFromSettings());
        m_card->RefreshAll();
        m_card->setWindowTitle(QStringLiteral("Добавить карточку выпускника"));
        if (m_runModal(*m_card) != QDialog::Accepted)
            return;
        store().InsertGraduate(current);
        m_form.LoadList();
    });
}

void TGraduateCommands::StudentEditExecute()
{
    const int row = m_form.SelectedRow();
    if (row <= 0)
        return;
    m_form.RunCommand([this, row] {
        m_card->ClearControls();
        store().LoadCurrentGraduate(m_form.Journal().ListQuery(), row, m_card->CurrentStudent());
        m_card->RefreshAll();
        m_card->SetMode(TStudentsForm::GraduateMode, m_form.Journal().Kind());
        m_card->setWindowTitle(QStringLiteral("Редактировать карточку выпускника - ") + m_card->edtFIO()->text());
        if (m_runModal(*m_card) != QDialog::Accepted)
            return;
        store().UpdateGraduate(m_card->CurrentStudent());
        m_form.LoadList();
        QTreeWidget *view = m_form.ListView();
        if (QTreeWidgetItem *item = view->topLevelItem(row - 1))
            view->setCurrentItem(item);
    });
}

void TGraduateCommands::StudentDeleteExecute()
{
    const int row = m_form.SelectedRow();
    if (row <= 0)
        return;
    if (!m_form.Prompt().Confirm(QStringLiteral("Вы действительно хотите удалить данную карточку выпускника?"),
                                 QStringLiteral("Удаление")))
        return;
    m_form.RunCommand([this, row] {
        TLumoZQuery &list = m_form.Journal().ListQuery();
        list.SetRecNo(row);
        const int id = list.FieldValue(QStringLiteral("id")).toInt();
        try {
            store().DeleteGraduate(id);
        } catch (const ELumoError &e) {
            // Rolled back: the graduate is still there, and the user must know it.
            m_form.Prompt().Error(QStringLiteral("Не удалось удалить карточку выпускника: %1\n"
                                                 "Карточка осталась в журнале без изменений.")
                                      .arg(e.message()));
        }
        m_form.LoadList();
    });
}

void TGraduateCommands::Action29Execute()
{
    m_form.RunCommand([this] {
        const QList<int> checked = m_form.CheckedRows();
        const int selected = m_form.SelectedRow();
        const TTemplateParts parts = TemplatePartsFromSettings();
        TLumoZQuery &list = m_form.Journal().ListQuery();
        const int count = m_form.ListView()->topLevelItemCount();
        for (int row = 1; row <= count; ++row) {
            if (row != selected && !checked.contains(row))
                continue;
            store().ApplyTemplateToGraduate(list, row, m_form.JournalTemplate(), parts);
        }
        m_form.LoadList();
    });
}

void TGraduateCommands::SpecEditExecute()
{
    m_runModal(*m_templates);
    // A change to the journal's template file takes effect at once.
    if (m_form.Journal().IsOpen())
        m_form.RunCommand([this] { LoadJournalTemplate(); });
}

void TGraduateCommands::FillDativeExecute()
{
    m_form.RunCommand([this] {
        // Read before anything is written, so missing rules leave the journal as it was.
        ApplicationNameRules();
        const QList<int> checked = m_form.CheckedRows();
        TLumoZQuery &list = m_form.Journal().ListQuery();
        const int count = list.RecordCount();
        TLumoZQuery update(m_form.Journal().ConnectionName());
        int filled = 0;
        {
            TLumoTransaction transaction(update);
            for (int row = 1; row <= count; ++row) {
                if (!checked.isEmpty() && !checked.contains(row))
                    continue;
                list.SetRecNo(row);
                if (!list.FieldAsString(QStringLiteral("dat_FIO")).trimmed().isEmpty())
                    continue;
                const QString dative = DativeName(list.FieldAsString(QStringLiteral("FIO")),
                                                  list.FieldAsString(QStringLiteral("sex")));
                if (dative.isEmpty())
                    continue;
                update.SetSQL(QStringLiteral("update students set dat_FIO=") + QuoteSQLText(dative)
                              + QStringLiteral(" where id=") + QString::number(list.FieldValue(QStringLiteral("id")).toInt()));
                update.ExecSQL();
                ++filled;
            }
            transaction.Commit();
        }
        m_form.LoadList();
        m_form.Prompt().Information(
            filled ? QStringLiteral("Дательный падеж заполнен у выпускников: %1.").arg(filled)
                   : checked.isEmpty() ? QStringLiteral("У всех выпускников дательный падеж уже заполнен.")
                                       : QStringLiteral("У отмеченных выпускников дательный падеж уже заполнен."),
            QStringLiteral("Заполнить дательный падеж"));
    });
}

TGraduateCommands *InstallGraduateCommands(TMainForm &form)
{
    auto *commands = new TGraduateCommands(form);
    auto connectAction = [&form, commands](const char *name, void (TGraduateCommands::*slot)()) {
        if (QAction *a = form.Action(QLatin1String(name)))
            QObject::connect(a, &QAction::triggered, commands, slot);
    };
    connectAction("StudentCreate", &TGraduateCommands::StudentCreateExecute);
    connectAction("StudentEdit", &TGraduateCommands::StudentEditExecute);
    connectAction("StudentDelete", &TGraduateCommands::StudentDeleteExecute);
    connectAction("Action29", &TGraduateCommands::Action29Execute);
    connectAction("SpecEdit", &TGraduateCommands::SpecEditExecute);
    connectAction("FillDative", &TGraduateCommands::FillDativeExecute);
    QObject::connect(&form, &TMainForm::JournalOpenedSignal, commands,
                     [&form, commands] { form.RunCommand([commands] { commands->LoadJournalTemplate(); }); });
    return commands;
}
