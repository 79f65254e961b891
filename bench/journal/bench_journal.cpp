// Opening and listing a large journal as the application does it (the main window with its
// commands, the journal named at start-up) against the floor for that work: copying the file
// and reading the same rows with the SQLite C library.
#include "../common/SqliteExec.h"
#include "card/GraduateCommands.h"
#include "common/BatchPrompt.h"
#include "exchange/CsvCommands.h"
#include "printing/PrintCommands.h"
#include "shell/mainunit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeView>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

bool buildJournal(const QString &path, const QString &schemaFile, int graduates, int disciplines)
{
    QFile f(schemaFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray schema = f.readAll();
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    bool ok = exec(db, schema.constData()) && exec(db, "BEGIN");
    sqlite3_stmt *st = nullptr, *sd = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into students (FIO, birth_date, diplom_sn, dat_FIO, zakonchil_god, vid_date, sex, "
                       "klass, prikaz_date, prikaz_num_text, resh_date) values (?, ?, ?, ?, 2026, '2026-06-26', "
                       "'М', '11 А', '2026-06-24', '154-у', '2026-06-24')",
                       -1, &st, nullptr);
    sqlite3_prepare_v2(db, "insert into disciplines (student_id, name, ball, last_year_ball, ege_ball) values (?, ?, ?, ?, 0)",
                       -1, &sd, nullptr);
    for (int i = 1; ok && i <= graduates; ++i) {
        const QByteArray fio = QStringLiteral("Фамилия%1 Имя Отчество").arg(i).toUtf8();
        const QByteArray birth = QStringLiteral("2008-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')).toUtf8();
        const QByteArray sn = QStringLiteral("%1").arg(69240000000000LL + i).toUtf8();
        sqlite3_bind_text(st, 1, fio.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, birth.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, sn.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, fio.constData(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        for (int d = 0; ok && d < disciplines; ++d) {
            const QByteArray name = QStringLiteral("Дисциплина %1").arg(d + 1).toUtf8();
            sqlite3_bind_int64(sd, 1, id);
            sqlite3_bind_text(sd, 2, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(sd, 3, 3 + (i + d) % 3);
            sqlite3_bind_int(sd, 4, 3 + (i * d) % 3);
            ok = sqlite3_step(sd) == SQLITE_DONE;
            sqlite3_reset(sd);
        }
    }
    sqlite3_finalize(st);
    sqlite3_finalize(sd);
    ok = ok && exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

// The least the work needs: a copy of the file and every column of every graduate row read.
qint64 floorRun(const QString &journal, const QString &copy)
{
    QElapsedTimer t;
    t.start();
    QFile::remove(copy);
    QFile::copy(journal, copy);
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(copy).constData(), &db);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "select * from students", -1, &st, nullptr);
    qint64 bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int n = sqlite3_column_count(st);
        for (int c = 0; c < n; ++c)
            if (const unsigned char *v = sqlite3_column_text(st, c))
                bytes += v[0];
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    const qint64 ns = t.nsecsElapsed();
    if (bytes < 0)
        std::puts("");
    QFile::remove(copy);
    return ns;
}

double median(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // "bench_journal 1": one run, for a profiler.
    const int graduates = 5000, disciplines = 20, runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QTemporaryDir dir;
    const QString journal = dir.filePath("big.db3");
    if (!buildJournal(journal, QStringLiteral(OSTREL_SOURCE_DIR "/data/schema.sql"), graduates, disciplines)) {
        std::fprintf(stderr, "could not build the journal\n");
        return 1;
    }
    std::printf("journal: %d graduates, %d disciplines each, %lld bytes\n", graduates, disciplines,
                static_cast<long long>(QFileInfo(journal).size()));

    QTextStream messages(stderr);
    TBatchPrompt prompt(&messages);
    TMainForm form(&prompt);
    form.Journal().SetTempFolder(dir.path());
    InstallGraduateCommands(form);
    InstallPrintCommands(form);
    InstallExchangeCommands(form);
    QList<qint64> open, floor;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        if (!form.OpenFromCommandLine(journal))
            return 1;
        const qint64 ns = t.nsecsElapsed();
        if (form.ListView()->model()->rowCount() != graduates) {
            std::fprintf(stderr, "listed %d rows\n", form.ListView()->model()->rowCount());
            return 1;
        }
        open << ns;
        form.Journal().SavePrompt(true); // answered "Нет"
        floor << floorRun(journal, dir.filePath("floor.tmp"));
    }
    const double o = median(open), f = median(floor);
    std::printf("open_list_ms=%.1f floor_ms=%.1f ratio=%.2f\n", o, f, o / f);
    return 0;
}
