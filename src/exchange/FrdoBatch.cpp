/*
 * Exports a whole journal from the command line, with no window. Options are tested first, then
 * the profile is loaded, the journal opened, every listed graduate checked and the workbook
 * written. Each stage has its own exit code: 2 for missing options, 3 for the profile, 1 for the
 * journal, 7 for a strict refusal, 4 for a failed write and 0 for success. Messages and findings
 * go to err, so out receives only the closing count.
 */
#include "exchange/FrdoBatch.h"

#include "common/BatchPrompt.h"
#include "common/LumoError.h"
#include "common/SharedTypes.h"
#include "exchange/FrdoChecks.h"
#include "exchange/FrdoExport.h"
#include "journal/Journal.h"
#include "persistence/GraduateStore.h"

#include <QDir>
#include <QTextStream>

int RunFrdoBatch(const TFrdoBatchOptions &options, QTextStream &out, QTextStream &err)
{
    if (options.journal.isEmpty() || options.output.isEmpty()) {
        err << QStringLiteral("Нужны журнал и файл: ostrel ЖУРНАЛ.db3 --export-frdo ВЫХОД.xlsx") << Qt::endl;
        return 2;
    }
    const QString profilePath = options.profile.isEmpty() ? TFrdoProfile::FindFile() : options.profile;
    if (profilePath.isEmpty()) {
        err << QStringLiteral("Не найден профиль выгрузки Templates/%1 в папке данных пользователя.")
                   .arg(TFrdoProfile::FileName)
            << Qt::endl;
        return 3;
    }
    TFrdoProfile profile;
    if (const QString error = profile.Load(profilePath); !error.isEmpty()) {
        err << error << Qt::endl;
        return 3;
    }

    TBatchPrompt prompt(&err);
    TSettings properties;
    TJournal journal(properties, prompt, nullptr, QStringLiteral("FrdoBatch"));
    try {
        journal.OpenDatabase(options.journal);
    } catch (const ELumoError &e) {
        err << e.message() << Qt::endl;
        return 1;
    }
    // Catches an open that returned without throwing and still left no journal to read.
    if (!journal.IsOpen())
        return 1;

    try {
        TLumoZQuery &list = journal.ListQuery();
        const TGraduateStore store(journal.ConnectionName());
        QList<int> rows;
        // Row numbers start at 1. An empty journal gives no rows, and the workbook then holds only
        // its line of titles.
        for (int i = 1; i <= list.RecordCount(); ++i)
            rows << i;
        const QString templ = properties.Value(QStringLiteral("templ"));
        const QList<TPrintFinding> findings = CheckFrdoRows(list, store, rows, profile, templ);
        for (const TPrintFinding &f : findings)
            err << FindingLine(f) << Qt::endl;
        // Without strict the findings are only printed, and the file is written in spite of them.
        if (options.strict && BlockingCount(findings) > 0) {
            err << QStringLiteral("Проверка перед выгрузкой не пройдена: файл не записан (--strict).") << Qt::endl;
            return 7;
        }
        // Uses the same rows, profile and template name as the checks, so both choose the same
        // class for a graduate.
        const QString error = WriteFrdoWorkbook(options.output, profile, FrdoRows(list, store, rows, profile, templ));
        if (!error.isEmpty()) {
            err << error << Qt::endl;
            return 4;
        }
        out << QStringLiteral("Выгружено выпускников: %1 в файл «%2».")
                   .arg(rows.size())
                   .arg(QDir::toNativeSeparators(options.output))
            << Qt::endl;
    } catch (const ELumoError &e) {
        err << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
