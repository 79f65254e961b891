/*
 * Turns SQL rows into a throwaway journal wired to a report, builds template XML, and reads back
 * the printed text for tests to compare. The constructor writes the row builders' statements into
 * a journal file, opens it and attaches the callbacks. A test then stores a memoTemplate() result
 * with blank(), prints it, and flattens the prepared pages with preparedTexts(). Graduates are
 * loaded into one shared object that the callbacks reach by pointer, so it holds the last one
 * loaded.
 */
#pragma once

// A journal opened through its temporary copy, a current graduate, both settings stores and
// the report with the print callbacks attached: what the main window gives printing.

#include "../common/FakePrompt.h"
#include "../common/JournalFiles.h"

#include "common/AppPaths.h"
#include "common/MarksVocabulary.h"
#include "journal/Journal.h"
#include "persistence/GraduateStore.h"
#include "printing/ReportCallbacks.h"
#include "report/engine/FrReport.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

// One graduate row; the id keys its disciplines and notes.
inline QString graduateRow(int id, const QString &fio, const QString &sn = QStringLiteral("06924000000001"))
{
    // The id fills %1 first; name and number then fill %2 and %3 in one pass. The name lands
    // twice: as it is in FIO, and after 'Дат ' in dat_FIO.
    return QStringLiteral("insert into students (id, FIO, dat_FIO, birth_date, diplom_sn, zakonchil_god, vid_date, sex, klass, "
                          "prikaz_num_text) values (%1, '%2', 'Дат %2', '2008-03-07', '%3', 2026, '2026-06-30', 'Ж', '11 Б', '15-у')")
        .arg(id)
        .arg(fio, sn);
}

inline QString disciplineRow(int studentId, const QString &name, int ball)
{
    return QStringLiteral("insert into disciplines (student_id, name, ball, last_year_ball, ege_ball) values (%1, '%2', %3, 0, 0)")
        .arg(studentId)
        .arg(name)
        .arg(ball);
}

// Members are destroyed in reverse order, so the report goes before the callbacks attached to it,
// and the directory goes last. The callbacks hold pointers to members and a lambda over this, so a
// fixture must stay where it was built.
struct PrintFixture
{
    QTemporaryDir dir;
    FakePrompt prompt;
    TSettings properties;
    TSettings settings;
    TJournal journal{properties, prompt, nullptr, QStringLiteral("PrintFixture")};
    TStudent journalTemplate;
    TStudent current;
    QList<int> loads;   // list records loaded, in order
    std::unique_ptr<TReportCallbacks> callbacks;
    fr::FrReport report;

    explicit PrintFixture(const QStringList &rows = {})
    {
        qputenv("OSTREL_USER_DATA_PATH", dir.path().toUtf8());
        // QFile does not create folders, so blank() relies on this one.
        QDir(dir.path()).mkpath(QStringLiteral("Blanks"));
        for (const auto &mark : BuiltInMarks())
            journalTemplate.markslist().AddMark(mark.first, mark.second);
        const QString file = dir.filePath(QStringLiteral("journal.db3"));
        MakeJournalFile(file, rows);
        journal.SetTempFolder(dir.path());
        journal.OpenDatabase(file);
        TPrintSources s;
        s.listQuery = &journal.ListQuery();
        s.current = &current;
        s.properties = &properties;
        s.settings = &settings;
        s.marks = &journalTemplate.markslist();
        // n is a record number in the list as currently sorted, not a student id.
        s.loadGraduate = [this](int n) {
            loads << n;
            TGraduateStore(journal.ConnectionName()).LoadGraduateOfRecord(journal.ListQuery(), n, current);
        };
        callbacks = std::make_unique<TReportCallbacks>(s);
        callbacks->Attach(report);
    }

    // Writes a template into the user data folder's Blanks and gives its path.
    QString blank(const QString &baseName, const QString &xml)
    {
        // Opening for writing truncates, so a second call with the same base name replaces the
        // earlier template.
        const QString path = dir.filePath(QStringLiteral("Blanks/") + baseName + QStringLiteral(".fr3"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(xml.toUtf8());
        return path;
    }

    QVariant value(const QString &name)
    {
        QVariant v;
        callbacks->frxReport1GetValue(name, v);
        return v;
    }
};

// A one-page template whose memos print the given texts, one per line.
inline QString memoTemplate(const QStringList &texts, const QString &script = QStringLiteral("begin end."),
                            const QString &bands = QString())
{
    QString memos;
    // Memo i+1 stands at Top i*20, directly under the one before. The text is substituted last, so
    // a percent sign in it is not taken for a placeholder.
    for (int i = 0; i < texts.size(); ++i)
        memos += QStringLiteral("    <TfrxMemoView Name=\"Memo%1\" Left=\"0\" Top=\"%2\" Width=\"700\" Height=\"20\" WordWrap=\"False\" Text=\"%3\"/>\n")
                     .arg(i + 1)
                     .arg(i * 20)
                     .arg(texts.at(i).toHtmlEscaped());
    // Script and texts are escaped because they sit inside attributes; bands is inserted as raw
    // XML, so its caller must escape quotes itself.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
                          "<TfrxReport Version=\"6.4.1\" ScriptLanguage=\"PascalScript\" ScriptText.Text=\"%1\">\n"
                          "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"0\" RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\">\n"
                          "%2%3  </TfrxReportPage>\n</TfrxReport>\n")
        .arg(script.toHtmlEscaped(), memos, bands);
}

// Every text item of the prepared pages, page by page, in order.
inline QStringList preparedTexts(const fr::FrReport &report)
{
    QStringList texts;
    for (const fr::FrPreparedPage &p : report.preparedPages())
        for (const fr::FrPreparedItem &item : p.items)
            if (item.type == fr::FrPreparedItem::Text)
                texts << item.text;
    return texts;
}
