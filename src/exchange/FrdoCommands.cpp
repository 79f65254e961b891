/*
 * Leads the user through the export, from the menu action to the written workbook. The steps run
 * in a fixed order: profile, rows, checks, findings window, file name, overwrite question,
 * writing; an error or a refusal at any of them ends the command. The row numbers are settled once
 * and serve both the checks and the sheet. The findings window is a replaceable function; it gets
 * a callback that opens a graduate's card and returns the findings of a new check.
 */
#include "exchange/FrdoCommands.h"

#include "exchange/FrdoChecks.h"
#include "exchange/FrdoExport.h"
#include "persistence/GraduateStore.h"
#include "card/GraduateHost.h"
#include "common/ActionNames.h"
#include "common/Prompt.h"
#include "common/SharedTypes.h"
#include "journal/Journal.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTreeWidget>

namespace {
const QString Caption = QStringLiteral("Экспорт для ФИС ФРДО");
} // namespace

// The host window becomes the QObject parent and so deletes this object. The form is held by
// reference, here and in the default findings window, and must outlive both.
TFrdoCommands::TFrdoCommands(IGraduateHost &form)
    : QObject(form.HostWindow()), m_form(form),
      m_checks([&form](const QList<TPrintFinding> &findings, const TPrintCheckForm::CardOpener &openCard) {
          TPrintCheckForm window(form.HostWindow());
          window.setWindowTitle(QStringLiteral("Проверка перед выгрузкой в ФИС ФРДО"));
          window.PrintButton()->setText(QStringLiteral("Выгрузить"));
          window.SetWording({QStringLiteral("Проверьте данные перед выгрузкой в ФИС ФРДО."),
                             QStringLiteral("Реестр не примет или запишет неверно строки с ошибками: исправьте данные "
                                            "в карточке или отмените выгрузку."),
                             QStringLiteral("Предупреждения могут оказаться верными: если данные в карточке правильные, "
                                            "можно выгружать."),
                             QStringLiteral("Ошибок не найдено: можно выгружать.")});
          window.SetCardOpener(openCard);
          window.SetFindings(findings);
          // Any way of closing the window other than accepting it gives false, which ends the
          // export before a file name is asked for.
          return window.exec() == QDialog::Accepted;
      })
{
    setObjectName(QStringLiteral("FrdoCommands"));
}

QList<int> TFrdoCommands::rowsToExport() const
{
    // With nothing ticked the whole list is taken, so an empty result means that the journal
    // itself has no graduates.
    QList<int> rows = m_form.CheckedRows();
    if (rows.isEmpty())
        for (int i = 1; i <= m_form.Journal().ListQuery().RecordCount(); ++i)
            rows << i;
    return rows;
}

QList<TPrintFinding> TFrdoCommands::check(const QList<int> &rows, const TFrdoProfile &profile)
{
    // The list, the connection and the template name are fetched at each call, so a check repeated
    // after an edit does not work from stale copies.
    return CheckFrdoRows(m_form.Journal().ListQuery(), TGraduateStore(m_form.Journal().ConnectionName()), rows,
                         profile, m_form.JournalProperties().Value(QStringLiteral("templ")));
}

void TFrdoCommands::ExportFrdoExecute()
{
    m_form.RunCommand([this] {
        const QString profilePath = TFrdoProfile::FindFile();
        if (profilePath.isEmpty()) {
            m_form.Prompt().Error(QStringLiteral("Не найден профиль выгрузки: в папке данных пользователя нет файла Templates/%1.")
                                      .arg(TFrdoProfile::FileName));
            return;
        }
        TFrdoProfile profile;
        if (const QString error = profile.Load(profilePath); !error.isEmpty()) {
            m_form.Prompt().Error(error);
            return;
        }
        // Taken once: ticks changed later do not alter which row numbers are checked and written.
        const QList<int> rows = rowsToExport();
        if (rows.isEmpty()) {
            m_form.Prompt().Information(QStringLiteral("В журнале нет выпускников."), Caption);
            return;
        }
        const QList<TPrintFinding> findings = check(rows, profile);
        // With no findings the window is not shown and the command goes straight on to the file
        // name.
        if (!findings.isEmpty()) {
            // The card edits the selected row; afterwards the checks run again on the reloaded list.
            auto openCard = [this, rows, profile](int row) {
                TLumoZQuery &list = m_form.Journal().ListQuery();
                if (row >= 1 && row <= list.RecordCount()) {
                    // FieldValue reads the current record, so the row has to be made current
                    // before its id is taken. The graduate is then selected by that id, not by the
                    // row number.
                    list.SetRecNo(row);
                    m_form.SelectGraduate(list.FieldValue(QStringLiteral("id")).toInt());
                }
                m_form.Action(Actions::StudentEdit)->trigger();
                return check(rows, profile);
            };
            if (!m_checks(findings, openCard))
                return;
        }

        const QString journal = m_form.Journal().CurrentPath();
        const QString folder = journal.isEmpty() ? QString() : QFileInfo(journal).absolutePath();
        // A journal «Школа.2024.db3» suggests «Школа.2024 ФРДО.xlsx» in its own folder, as
        // completeBaseName drops only the last suffix. Without a path the name starts with
        // «Выпускники» and no folder is suggested.
        const QString initial = (journal.isEmpty() ? QStringLiteral("Выпускники") : QFileInfo(journal).completeBaseName())
            + QStringLiteral(" ФРДО.xlsx");
        QString path = m_form.Prompt().SaveFile(initial, QStringLiteral("Книга Excel (*.xlsx)"), folder);
        if (path.isEmpty())
            return;
        // «отчёт» becomes «отчёт.xlsx», while «отчёт.XLSX» stays as typed. This must come before
        // the test for an existing file, which needs the final name.
        if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
            path += QStringLiteral(".xlsx");
        // Asked here because the name may have just gained its extension and now point to another
        // file than the one chosen. Any answer but Yes leaves the existing file alone.
        if (QFileInfo::exists(path)
            && m_form.Prompt().Question(QStringLiteral("Файл %1 уже существует.\nЗаменить?").arg(QDir::toNativeSeparators(path)),
                                        QStringLiteral("Подтвердите сохранение"), false)
                   != IPrompt::Yes)
            return;
        const TGraduateStore store(m_form.Journal().ConnectionName());
        // The graduates are loaded again here, after any edits in the card, so the sheet does not
        // reuse what the first check read.
        const QList<QStringList> sheet = FrdoRows(m_form.Journal().ListQuery(), store, rows, profile,
                                                  m_form.JournalProperties().Value(QStringLiteral("templ")));
        if (const QString error = WriteFrdoWorkbook(path, profile, sheet); !error.isEmpty()) {
            m_form.Prompt().Error(error);
            return;
        }
        m_form.Prompt().Information(
            QStringLiteral("Выгружено выпускников: %1.\nФайл: %2").arg(sheet.size()).arg(QDir::toNativeSeparators(path)),
            Caption);
    });
}

TFrdoCommands *InstallFrdoCommands(IGraduateHost &form)
{
    // The object belongs to the host window, not to the caller. When the host has no such action
    // it is still returned, only unconnected.
    auto *commands = new TFrdoCommands(form);
    if (QAction *a = form.Action(Actions::ExportFrdo))
        QObject::connect(a, &QAction::triggered, commands, &TFrdoCommands::ExportFrdoExecute);
    return commands;
}
