// Importing a large CSV file into a journal against the floor for the same rows: the SQLite C
// library inserting them in one transaction with prepared statements. Also times the export.
#include "../common/SqliteExec.h"
#include "common/BatchPrompt.h"
#include "common/SharedTypes.h"
#include "exchange/CsvExchange.h"
#include "journal/Journal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

struct Row
{
    QByteArray fio, birth, sn, dat, vid, sex, klass, prikazDate, prikazNum;
    int year = 2026;
    bool otl = false;
    QList<QPair<QByteArray, int>> disciplines;
};

QList<Row> makeRows(int graduates, int disciplines)
{
    QList<Row> rows;
    for (int i = 1; i <= graduates; ++i) {
        Row r;
        r.fio = QStringLiteral("Фамилия%1 Имя Отчество").arg(i).toUtf8();
        r.birth = QStringLiteral("2008-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')).toUtf8();
        r.sn = QByteArray::number(69240000000000LL + i);
        r.dat = QStringLiteral("Фамилии%1 Имени Отчеству").arg(i).toUtf8();
        r.vid = "2026-06-26";
        r.otl = i % 10 == 0;
        r.sex = i % 2 ? "М" : "Ж";
        r.klass = "11 А";
        r.prikazDate = "2026-06-24";
        r.prikazNum = "154-у";
        for (int d = 0; d < disciplines; ++d)
            r.disciplines.append({QStringLiteral("Дисциплина %1").arg(d + 1).toUtf8(), 3 + (i + d) % 3});
        rows.append(r);
    }
    return rows;
}

QString russianDate(const QByteArray &iso)
{
    return QString::fromLatin1(iso.mid(8, 2) + '.' + iso.mid(5, 2) + '.' + iso.left(4));
}

// The rows as layout A, in Windows-1251.
QByteArray csvOf(const QList<Row> &rows)
{
    QString text;
    for (const Row &r : rows) {
        QStringList f{QString::fromUtf8(r.fio), russianDate(r.birth), QString::fromUtf8(r.sn), QString::fromUtf8(r.dat),
                      QString::number(r.year), russianDate(r.vid), r.otl ? "True" : "False", "False",
                      QString::fromUtf8(r.sex), QString::fromUtf8(r.klass), russianDate(r.prikazDate),
                      QString::fromUtf8(r.prikazNum)};
        for (const auto &d : r.disciplines)
            f << QString::fromUtf8(d.first) << QString::number(d.second);
        text += f.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    QStringEncoder cp1251("windows-1251");
    return cp1251(text);
}

bool makeEmptyJournal(const QString &path)
{
    QFile f(QStringLiteral(OSTREL_SOURCE_DIR "/data/schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    sqlite3 *db = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK && exec(db, f.readAll().constData());
    sqlite3_close(db);
    return ok;
}

// The least the work needs: a copy of the empty journal with the same rows inserted, on the
// same settings as the application's temporary copy.
qint64 floorRun(const QList<Row> &rows, const QString &empty, const QString &copy)
{
    QFile::remove(copy);
    QFile::copy(empty, copy);
    QElapsedTimer t;
    t.start();
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(copy).constData(), &db);
    exec(db, "PRAGMA synchronous=OFF");
    exec(db, "PRAGMA journal_mode=MEMORY");
    exec(db, "BEGIN");
    sqlite3_stmt *st = nullptr, *sd = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into students (FIO, birth_date, diplom_sn, dat_FIO, zakonchil_god, vid_date, diplom_otl, "
                       "diplom_dublikat, sex, klass, prikaz_date, prikaz_num_text) values (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    sqlite3_prepare_v2(db, "insert into disciplines (student_id, name, ball, last_year_ball, ege_ball) values (?, ?, ?, 0, 0)",
                       -1, &sd, nullptr);
    for (const Row &r : rows) {
        const QByteArray *texts[] = {&r.fio, &r.birth, &r.sn, &r.dat};
        for (int c = 0; c < 4; ++c)
            sqlite3_bind_text(st, c + 1, texts[c]->constData(), int(texts[c]->size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 5, r.year);
        sqlite3_bind_text(st, 6, r.vid.constData(), int(r.vid.size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 7, r.otl);
        sqlite3_bind_text(st, 8, r.sex.constData(), int(r.sex.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 9, r.klass.constData(), int(r.klass.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 10, r.prikazDate.constData(), int(r.prikazDate.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 11, r.prikazNum.constData(), int(r.prikazNum.size()), SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        for (const auto &d : r.disciplines) {
            sqlite3_bind_int64(sd, 1, id);
            sqlite3_bind_text(sd, 2, d.first.constData(), int(d.first.size()), SQLITE_STATIC);
            sqlite3_bind_int(sd, 3, d.second);
            sqlite3_step(sd);
            sqlite3_reset(sd);
        }
    }
    sqlite3_finalize(st);
    sqlite3_finalize(sd);
    exec(db, "COMMIT");
    sqlite3_close(db);
    return t.nsecsElapsed();
}

double median(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // "bench_csv 1": one run, for a profiler.
    const int graduates = 5000, disciplines = 20, runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QTemporaryDir dir;
    const QString empty = dir.filePath("empty.db3"), csv = dir.filePath("big.csv"), out = dir.filePath("out.csv");
    if (!makeEmptyJournal(empty)) {
        std::fprintf(stderr, "could not build the journal\n");
        return 1;
    }
    const QList<Row> rows = makeRows(graduates, disciplines);
    {
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly) || f.write(csvOf(rows)) < 0)
            return 1;
    }
    std::printf("file: %d graduates, %d disciplines each, %lld bytes\n", graduates, disciplines,
                static_cast<long long>(QFileInfo(csv).size()));

    QTextStream messages(stderr);
    TBatchPrompt prompt(&messages);
    TSettings properties;
    TJournal journal(properties, prompt, nullptr, QStringLiteral("Bench"));
    journal.SetTempFolder(dir.path());
    QList<qint64> import, floor, exportTimes;
    for (int r = 0; r < runs; ++r) {
        journal.OpenDatabase(empty);
        QElapsedTimer t;
        t.start();
        const TCsvImportResult result = ImportGraduatesFromCsv(journal.ConnectionName(), csv, TCsvLayout::FullName, TCsvDuplicates::Add);
        import << t.nsecsElapsed();
        if (!result.Complete() || result.Imported != graduates) {
            std::fprintf(stderr, "import: %s\n", qPrintable(result.Message()));
            return 1;
        }
        t.restart();
        const TCsvExportResult exported = ExportGraduatesToCsv(journal, out, TCsvLayout::FullName);
        exportTimes << t.nsecsElapsed();
        if (exported.Graduates != graduates)
            return 1;
        journal.SavePrompt(true); // answered "Нет": closes without saving
        floor << floorRun(rows, empty, dir.filePath("floor.db3"));
    }
    const double i = median(import), f = median(floor), e = median(exportTimes);
    std::printf("import_ms=%.1f floor_ms=%.1f ratio=%.2f export_ms=%.1f\n", i, f, i / f, e);
    return 0;
}
