// Printing four per-graduate documents for a class of 30 graduates with 20 disciplines each,
// against the floor for that work: the same four templates prepared 30 times each by the
// engine alone, with the same values answered from memory.
#include "common/BatchPrompt.h"
#include "common/MarksVocabulary.h"
#include "journal/Journal.h"
#include "persistence/GraduateStore.h"
#include "printing/DocumentCatalogue.h"
#include "printing/DocumentPrinter.h"
#include "printing/ReportCallbacks.h"
#include "report/engine/FrReport.h"
#include "report/engine/FrTableDataSet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Graduates = 30;
constexpr int Disciplines = 20;
constexpr int Repeats = 7;

bool makeJournal(const QString &path)
{
    QFile schemaFile(QStringLiteral(OSTREL_SOURCE_DIR "/data/schema.sql"));
    if (!schemaFile.open(QIODevice::ReadOnly))
        return false;
    QByteArray sql = schemaFile.readAll();
    sql += "BEGIN;";
    for (int g = 1; g <= Graduates; ++g) {
        sql += QStringLiteral("insert into students (id, FIO, dat_FIO, birth_date, diplom_sn, zakonchil_god, vid_date, sex, klass) "
                              "values (%1, 'Выпускников%1 Иван Петрович', 'Выпускникову%1 Ивану Петровичу', '2008-03-07', "
                              "'069240000%2', 2026, '2026-06-26', 'М', '11 А');")
                   .arg(g).arg(10000 + g).toUtf8();
        for (int d = 1; d <= Disciplines; ++d)
            sql += QStringLiteral("insert into disciplines (student_id, name, ball) values (%1, 'Учебный предмет %2', %3);")
                       .arg(g).arg(d).arg(3 + (g + d) % 3).toUtf8();
        sql += QStringLiteral("insert into notes (student_id, note) values (%1, 'Индивидуальный проект: отлично');").arg(g).toUtf8();
    }
    sql += "COMMIT;";
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    char *err = nullptr;
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err) == SQLITE_OK;
    if (!ok)
        std::fprintf(stderr, "%s\n", err);
    sqlite3_free(err);
    sqlite3_close(db);
    return ok;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("OSTREL_USER_DATA_PATH", dir.path().toUtf8());
    QDir(dir.path()).mkpath(QStringLiteral("Blanks"));
    const QDir blanks(QStringLiteral(OSTREL_SOURCE_DIR "/data/Blanks"));
    for (const QString &f : blanks.entryList({QStringLiteral("*.fr3")}, QDir::Files))
        QFile::copy(blanks.filePath(f), dir.filePath(QStringLiteral("Blanks/") + f));
    const QString file = dir.filePath(QStringLiteral("class.db3"));
    if (!makeJournal(file))
        return 1;

    QTextStream messages(stderr);
    TBatchPrompt prompt(&messages);
    TSettings properties, settings;
    settings.SetValue(QStringLiteral("DiscZLeft"), QStringLiteral("1"));
    settings.SetValue(QStringLiteral("DiscZRight"), QStringLiteral("1"));
    settings.SetValue(QStringLiteral("DopsvZ"), QStringLiteral("1"));
    TJournal journal(properties, prompt);
    journal.SetTempFolder(dir.path());
    journal.OpenDatabase(file);
    TStudent marks, current;
    for (const auto &m : BuiltInMarks())
        marks.markslist().AddMark(m.first, m.second);
    const TGraduateStore store(journal.ConnectionName());
    TPrintSources sources;
    sources.listQuery = &journal.ListQuery();
    sources.current = &current;
    sources.properties = &properties;
    sources.settings = &settings;
    sources.marks = &marks.markslist();
    sources.loadGraduate = [&](int n) { store.LoadGraduateOfRecord(journal.ListQuery(), n, current); };
    TReportCallbacks callbacks(sources);
    fr::FrReport report;
    callbacks.Attach(report);
    TDocumentPrinter printer(report, callbacks);

    const QStringList documents{QStringLiteral("title"), QStringLiteral("attachment-front"),
                                QStringLiteral("attachment-back"), QStringLiteral("draft")};
    QList<int> rows;
    for (int i = 1; i <= Graduates; ++i)
        rows << i;

    // What each graduate's run asks, recorded once: the floor answers it from memory.
    QHash<QString, QVariant> answers;   // "row|name"
    QList<QList<QVariantList>> discRows, noteRows, studentRows;
    QStringList studentFields = report.dataSet(QStringLiteral("Student"))->fields();
    for (int g = 1; g <= Graduates; ++g) {
        store.LoadCurrentGraduate(journal.ListQuery(), g, current);
        QList<QVariantList> d, n;
        for (int i = 0; i < current.disciplines().Count(); ++i) {
            auto *x = current.disciplines().ItemAs<TDiscipline>(i);
            d << QVariantList{x->name(), marks.markslist().MarkText(x->ball())};
        }
        for (int i = 0; i < current.notes().Count(); ++i)
            n << QVariantList{current.notes().ItemAs<TNote>(i)->note()};
        QVariantList s;
        for (const QString &f : studentFields)
            s << report.dataSet(QStringLiteral("Student"))->value(f);
        discRows << d;
        noteRows << n;
        studentRows << QList<QVariantList>{s};
    }
    int recordingRow = 0;
    report.setValueCallback([&](const QString &name, QVariant &value) {
        callbacks.frxReport1GetValue(name, value);
        answers.insert(QString::number(recordingRow) + QLatin1Char('|') + name, value);
    });
    for (const QString &doc : documents)
        for (int g = 1; g <= Graduates; ++g) {
            recordingRow = g;
            printer.PrintPerGraduate(WorkingCopyPath(DocumentByBatchName(doc)->baseName), {g}, 0);
        }
    callbacks.Attach(report);

    QList<double> printMs, engineMs;
    int pages = 0;
    for (int r = 0; r < Repeats; ++r) {
        QElapsedTimer t;
        t.start();
        for (const QString &doc : documents) {
            const TPrintOutcome o = printer.PrintPerGraduate(WorkingCopyPath(DocumentByBatchName(doc)->baseName), rows, 0);
            if (!o.errors.isEmpty()) {
                std::fprintf(stderr, "error: %s\n", qPrintable(o.errors.join('\n')));
                return 1;
            }
            pages += report.preparedPageCount();
        }
        printMs << t.nsecsElapsed() / 1e6;
    }

    for (int r = 0; r < Repeats; ++r) {
        fr::FrReport floor;
        int row = 0;
        fr::FrTableDataSet disc, notes, student;
        floor.registerDataSet(QStringLiteral("Дисциплины"), &disc);
        floor.registerDataSet(QStringLiteral("Примечания"), &notes);
        floor.registerDataSet(QStringLiteral("Student"), &student);
        floor.setValueCallback([&](const QString &name, QVariant &value) {
            value = answers.value(QString::number(row) + QLatin1Char('|') + name);
        });
        QElapsedTimer t;
        t.start();
        for (const QString &doc : documents) {
            floor.load(WorkingCopyPath(DocumentByBatchName(doc)->baseName));
            for (row = 1; row <= Graduates; ++row) {
                disc = fr::FrTableDataSet({QStringLiteral("Название_дисциплины"), QStringLiteral("Оценка")}, discRows.at(row - 1));
                notes = fr::FrTableDataSet({QStringLiteral("Наименование")}, noteRows.at(row - 1));
                student = fr::FrTableDataSet(studentFields, studentRows.at(row - 1));
                floor.prepare(row == 1);
            }
        }
        engineMs << t.nsecsElapsed() / 1e6;
    }
    const double p = median(printMs), e = median(engineMs);
    std::printf("graduates=%d disciplines=%d documents=%d pages=%d\n", Graduates, Disciplines, int(documents.size()),
                pages / Repeats);
    std::printf("print_ms=%.1f engine_ms=%.1f ratio=%.2f\n", p, e, p / e);
    return 0;
}
