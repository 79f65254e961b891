/*
 * Connects the window's CSV actions to the export and import of graduates. InstallExchangeCommands
 * creates one TCsvCommands and ties four actions to its slots, which differ only in direction and
 * in whether the name is one field or split. exportGraduates and importGraduates ask their
 * questions through the host's prompt, do the work inside RunCommand and report the result. Both
 * pass a callback from progress(), which shows a dialog for long jobs and carries a cancel back to
 * the import. Unlike the batch run, importGraduates does not itself save the journal.
 */
#include "exchange/CsvCommands.h"
#include "common/ActionNames.h"

#include "card/GraduateHost.h"
#include "journal/Journal.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProgressDialog>

#include <array>

namespace {
const QString ExportCaption = QStringLiteral("Экспорт выпускников");
const QString ImportCaption = QStringLiteral("Импорт выпускников");
} // namespace

TCsvCommands::TCsvCommands(IGraduateHost &form) : QObject(form.HostWindow()), m_form(form)
{
    setObjectName(QStringLiteral("CsvCommands"));
    // Without an export menu the two check items are not created; exportGraduates then takes both
    // options as off.
    if (QMenu *menu = form.ExportMenu()) {
        menu->addSeparator();
        m_header = menu->addAction(QStringLiteral("Первая строка — названия полей"));
        m_header->setObjectName(QStringLiteral("CsvHeader"));
        m_header->setCheckable(true);
        m_safeFormulas = menu->addAction(QStringLiteral("Апостроф перед =, +, -, @ (защита от формул)"));
        m_safeFormulas->setObjectName(QStringLiteral("CsvSafeFormulas"));
        m_safeFormulas->setCheckable(true);
        m_safeFormulas->setToolTip(QStringLiteral("Значения, которые электронная таблица выполнила бы как формулу, "
                                                  "записываются с апострофом впереди"));
    }
}

void TCsvCommands::CsvExportExecute() { exportGraduates(TCsvLayout::FullName); }
void TCsvCommands::ExportCSVFioExecute() { exportGraduates(TCsvLayout::SplitNames); }
void TCsvCommands::ImportCSVExecute() { importGraduates(TCsvLayout::FullName); }
void TCsvCommands::ImportCSVDFExecute() { importGraduates(TCsvLayout::SplitNames); }

QString TCsvCommands::journalFolder() const
{
    // An empty path means there is no journal file to take a folder from, so the file dialogs get
    // an empty starting folder.
    const QString path = m_form.Journal().CurrentPath();
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

// Returns a callback that gives false to stop the work. It holds the caller's dialog pointer by
// reference, so the pointer must outlive the callback; the label is copied. The dialog is created
// on the first call whose total exceeds ProgressThreshold, so a short job shows none and cannot be
// cancelled.
TCsvProgress TCsvCommands::progress(std::unique_ptr<QProgressDialog> &dialog, const QString &label, bool cancellable)
{
    return [this, &dialog, label, cancellable](int done, int total) {
        if (total <= ProgressThreshold)
            return true;
        if (!dialog) {
            dialog = std::make_unique<QProgressDialog>(m_form.HostWindow());
            dialog->setObjectName(QStringLiteral("CsvProgress"));
            // Only the import is cancellable, so the same flag also picks the title.
            dialog->setWindowTitle(cancellable ? ImportCaption : ExportCaption);
            // For a modal dialog setValue also processes pending events, which is how a click on
            // the cancel button gets noticed while the loop is running.
            dialog->setWindowModality(Qt::WindowModal);
            dialog->setMinimumDuration(0);
            dialog->setMinimumWidth(420);
            // Left on, these would reset and hide the dialog as soon as the value reached the
            // maximum; here the caller decides when it goes.
            dialog->setAutoClose(false);
            dialog->setAutoReset(false);
            if (cancellable)
                dialog->setCancelButtonText(QStringLiteral("Прервать"));
            else
                dialog->setCancelButton(nullptr);
            dialog->setRange(0, total);
            dialog->show();
        }
        dialog->setLabelText(QStringLiteral("%1\nВыпускник %2 из %3").arg(label).arg(done).arg(total));
        dialog->setValue(done);
        // Called before the cancel check, so a cancel made by the observer already counts in this
        // call.
        if (m_observer)
            m_observer(*dialog);
        return !dialog->wasCanceled();
    };
}

void TCsvCommands::exportGraduates(TCsvLayout layout)
{
    const QString journal = m_form.Journal().CurrentPath();
    // Only the last suffix is replaced: a journal "school.2024.db3" suggests "school.2024.csv".
    const QString initial = (journal.isEmpty() ? QStringLiteral("Выпускники") : QFileInfo(journal).completeBaseName())
        + QStringLiteral(".csv");
    QString path = m_form.Prompt().SaveFile(initial, QStringLiteral("Файл CSV (*.csv)"), journalFolder());
    if (path.isEmpty())
        return;
    path = WithCsvExtension(path);
    // Asked on the final name, after the extension is in place.
    if (QFileInfo::exists(path)
        && m_form.Prompt().Question(QStringLiteral("Файл %1 уже существует.\nЗаменить?").arg(QDir::toNativeSeparators(path)),
                                    QStringLiteral("Подтвердите сохранение"), false)
               != IPrompt::Yes)
        return;
    // The lambda captures path and layout by reference, so it must finish before this function
    // returns.
    m_form.RunCommand([&] {
        // Owned here so that an exception from the export also removes the dialog.
        std::unique_ptr<QProgressDialog> dialog;
        const TCsvExportResult r =
            ExportGraduatesToCsv(m_form.Journal(), path, layout, m_header && m_header->isChecked(),
                                 progress(dialog, QStringLiteral("Выгрузка выпускников в файл CSV…"), false),
                                 m_safeFormulas && m_safeFormulas->isChecked());
        // This is the smart pointer's reset: it destroys the dialog, so the message below does not
        // appear together with a finished progress window.
        dialog.reset();
        QString text = QStringLiteral("Выгружено выпускников: %1.\nФайл: %2")
                           .arg(r.Graduates)
                           .arg(QDir::toNativeSeparators(path));
        if (r.Lossy)
            text += QStringLiteral("\n\nНекоторые знаки не представимы в кодировке Windows-1251 и записаны как «?».");
        m_form.Prompt().Information(text, ExportCaption);
    });
}

void TCsvCommands::importGraduates(TCsvLayout layout)
{
    const QString path =
        m_form.Prompt().OpenFile(QStringLiteral("Файлы CSV (*.csv);;Все файлы (*)"), journalFolder());
    if (path.isEmpty())
        return;
    m_form.RunCommand([&] {
        // The whole file is checked first: a bad file imports nothing.
        const TCsvFile file = ReadCsvForImport(m_form.Journal().ConnectionName(), path, layout);
        // An error concerning the file as a whole takes precedence over the list of problems in
        // it.
        if (!file.Error.isEmpty() || !file.Problems.isEmpty()) {
            m_form.Prompt().Error(file.Error.isEmpty() ? CsvProblemsMessage(file.Problems) : file.Error);
            return;
        }
        // Stays in force when there are no duplicates, where the choice makes no difference and
        // the user is not asked.
        TCsvDuplicates duplicates = TCsvDuplicates::Add;
        if (file.Duplicates > 0) {
            const int choice = m_form.Prompt().Choose(
                QStringLiteral("В журнале уже есть выпускники с теми же ФИО и датой рождения, что в файле: %1.\n"
                               "Что сделать с ними?")
                    .arg(file.Duplicates),
                ImportCaption,
                {QStringLiteral("Пропустить"), QStringLiteral("Заменить"), QStringLiteral("Добавить всё равно"),
                 QStringLiteral("Отмена")});
            // Index 3 is the cancel button and a negative one means no choice; either way nothing
            // has been imported yet.
            if (choice < 0 || choice > 2)
                return;
            // The order must match the buttons above: 0 skips, 1 replaces, 2 adds. The check
            // before keeps the index within the array.
            duplicates = std::array{TCsvDuplicates::Skip, TCsvDuplicates::Replace, TCsvDuplicates::Add}[size_t(choice)];
        }
        std::unique_ptr<QProgressDialog> dialog;
        const TCsvImportResult r =
            ImportGraduatesFromCsv(m_form.Journal().ConnectionName(), path, layout, duplicates,
                                   progress(dialog, QStringLiteral("Загрузка выпускников из файла CSV…"), true));
        dialog.reset();
        // Also after a stop: the list must show what the journal now holds.
        m_form.LoadList();
        // A cancel is the user's own decision, so it is reported as information and not as an
        // error.
        if (r.Complete() || r.Cancelled)
            m_form.Prompt().Information(r.Message(), ImportCaption);
        else
            m_form.Prompt().Error(r.Message());
    });
}

TCsvCommands *InstallExchangeCommands(IGraduateHost &form)
{
    // The host window is the parent and deletes the object; the returned pointer does not pass
    // ownership.
    auto *commands = new TCsvCommands(form);
    auto connectAction = [&form, commands](QLatin1String name, void (TCsvCommands::*slot)()) {
        // An action the host does not have is passed over. With commands as the receiver, the
        // connection ends when that object is destroyed.
        if (QAction *a = form.Action(name))
            QObject::connect(a, &QAction::triggered, commands, slot);
    };
    connectAction(Actions::CsvExport, &TCsvCommands::CsvExportExecute);
    connectAction(Actions::ExportCSVFio, &TCsvCommands::ExportCSVFioExecute);
    connectAction(Actions::ImportCSV, &TCsvCommands::ImportCSVExecute);
    connectAction(Actions::ImportCSVDF, &TCsvCommands::ImportCSVDFExecute);
    return commands;
}
