#include "card/GraduateCommands.h"

#include "journal/LumoQueryUnit.h"
#include "shell/mainunit.h"
#include "templates/TemplateUnit.h"
#include "templates/TemplatesForm.h"

#include <QAction>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

// The graduate store: rows of one graduate in and out of the journal, one query per step.

void LoadRows(const QString &connection, TLumoObjectList &list, const TStudent &graduate)
{
    TLumoZQuery q(connection);
    q.SetSQL(QStringLiteral("select * from %1 where student_id=%2").arg(list.TableName()).arg(graduate.id()));
    q.Open();
    list.Clear();
    for (q.First(); !q.Eof(); q.Next()) {
        std::unique_ptr<TLumoObject> item = list.NewItem();
        item->LoadFromDataSet(q);
        list.Append(std::move(item));
    }
}

void LoadGraduate(const QString &connection, const TLumoZQuery &row, TStudent &graduate)
{
    graduate.LoadFromDataSet(row);
    LoadRows(connection, graduate.disciplines(), graduate);
    LoadRows(connection, graduate.notes(), graduate);
}

// Replaces the stored rows of one list; all or nothing.
void SaveRows(const QString &connection, TLumoObjectList &list, const TStudent &graduate)
{
    TLumoZQuery q(connection);
    TLumoTransaction transaction(q);
    q.SetSQL(QStringLiteral("delete from %1 where student_id=%2;").arg(list.TableName()).arg(graduate.id()));
    q.ExecSQL();
    for (int i = 0; i < list.Count(); ++i) {
        auto *item = dynamic_cast<TUnderStudentObject *>(list.Item(i));
        if (item)
            item->Setstudent_id(graduate.id());
        q.SetSQL(QStringLiteral("insert into %1 %2;").arg(list.TableName(), list.Item(i)->GetInsertSQL()));
        q.ExecSQL();
    }
    transaction.Commit();
}

void InsertGraduate(const QString &connection, TStudent &graduate)
{
    {
        TLumoZQuery q(connection);
        q.SetSQL(QStringLiteral("insert into students %1 ").arg(graduate.GetInsertSQL()));
        q.ExecSQL();
        graduate.Setid(q.GetLastInserId());
    }
    SaveRows(connection, graduate.disciplines(), graduate);
    SaveRows(connection, graduate.notes(), graduate);
}

void UpdateGraduate(const QString &connection, TStudent &graduate)
{
    {
        TLumoZQuery q(connection);
        q.SetSQL(QStringLiteral("UPDATE students set %1 where id=%2;").arg(graduate.GetUpdateSQL()).arg(graduate.id()));
        q.ExecSQL();
    }
    SaveRows(connection, graduate.disciplines(), graduate);
    SaveRows(connection, graduate.notes(), graduate);
}

} // namespace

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
    const TSettings &s = m_form.AppSettings();
    const QLatin1String on("1");
    TTemplateParts parts;
    if (s.Value(QStringLiteral("AutoLoadStudent")) == on)
        parts |= tpGraduate;
    if (s.Value(QStringLiteral("AutoDisc")) == on)
        parts |= tpDisciplines;
    if (s.Value(QStringLiteral("AutoPrim")) == on)
        parts |= tpNotes;
    return parts;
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
        const QString connection = m_form.Journal().ConnectionName();
        m_card->SetMode(TStudentsForm::GraduateMode, m_form.Journal().Kind());
        LoadJournalTemplate();
        TStudent &current = m_card->CurrentStudent();
        current.Clear();
        current.ApplyTemplate(m_form.JournalTemplate(), TemplatePartsFromSettings());
        m_card->RefreshAll();
        m_card->setWindowTitle(QStringLiteral("Добавить карточку выпускника"));
        if (m_runModal(*m_card) != QDialog::Accepted)
            return;
        InsertGraduate(connection, current);
        m_form.LoadList();
    });
}

void TGraduateCommands::StudentEditExecute()
{
    const int row = m_form.SelectedRow();
    if (row <= 0)
        return;
    m_form.RunCommand([this, row] {
        const QString connection = m_form.Journal().ConnectionName();
        m_card->ClearControls();
        TLumoZQuery &list = m_form.Journal().ListQuery();
        list.SetRecNo(row);
        LoadGraduate(connection, list, m_card->CurrentStudent());
        m_card->RefreshAll();
        m_card->SetMode(TStudentsForm::GraduateMode, m_form.Journal().Kind());
        m_card->setWindowTitle(QStringLiteral("Редактировать карточку выпускника - ") + m_card->edtFIO()->text());
        if (m_runModal(*m_card) != QDialog::Accepted)
            return;
        UpdateGraduate(connection, m_card->CurrentStudent());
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
    if (m_form.Prompt().Question(QStringLiteral("Вы действительно хотите удалить данную карточку выпускника?"),
                                 QStringLiteral("Удаление"), false)
        != IPrompt::Yes)
        return;
    m_form.RunCommand([this, row] {
        TLumoZQuery &list = m_form.Journal().ListQuery();
        list.SetRecNo(row);
        const qlonglong id = list.FieldValue(QStringLiteral("id")).toLongLong();
        try {
            TLumoZQuery q(m_form.Journal().ConnectionName());
            TLumoTransaction transaction(q);
            for (const QString &sql : {QStringLiteral("delete  from disciplines where student_id=%1;"),
                                       QStringLiteral("delete  from notes where student_id=%1;"),
                                       QStringLiteral("delete from students where id=%1;")}) {
                q.SetSQL(sql.arg(id));
                q.ExecSQL();
            }
            transaction.Commit();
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
        const QString connection = m_form.Journal().ConnectionName();
        const QList<int> checked = m_form.CheckedRows();
        const int selected = m_form.SelectedRow();
        const TTemplateParts parts = TemplatePartsFromSettings();
        TLumoZQuery &list = m_form.Journal().ListQuery();
        const int count = m_form.ListView()->topLevelItemCount();
        for (int row = 1; row <= count; ++row) {
            if (row != selected && !checked.contains(row))
                continue;
            list.SetRecNo(row);
            TStudent graduate;
            LoadGraduate(connection, list, graduate);
            graduate.ApplyTemplate(m_form.JournalTemplate(), parts);
            UpdateGraduate(connection, graduate);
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
    QObject::connect(&form, &TMainForm::JournalOpenedSignal, commands,
                     [&form, commands] { form.RunCommand([commands] { commands->LoadJournalTemplate(); }); });
    return commands;
}
