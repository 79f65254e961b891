/*
 * Runs the command-line printing of school documents from a journal to a PDF and judges it by its
 * exit code, its messages and the resulting file. Each printing test builds a BatchFixture, a
 * temporary user data folder with a copy of the demo journal, adds the templates if the case needs
 * them, and calls run(), which hands the options to RunPrintBatch. Text positions and contents are
 * then read back from the PDF with the external tools pdftotext and pdfinfo; where these are
 * missing the test is skipped at that point. The fixture changes the application folder and an
 * environment variable for the whole process, so it has to be built before anything is printed.
 */
#include "../common/JournalFiles.h"
#include "HardClass.h"

#include "common/AppPaths.h"
#include "printing/DocumentCatalogue.h"
#include "printing/PrintBatch.h"
#include "shell/Startup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

namespace {

// One word as it stands on a page. Pages count from 0, and the box is in points from the top-left
// corner of the sheet.
struct Word { int page; QRectF box; QString text; };

// Words of a PDF with their boxes in points, as poppler reads them; empty when pdftotext is missing.
QList<Word> pdfWords(const QString &pdf)
{
    // The final "-" makes pdftotext write to standard output, so no extra file is left behind. If
    // the program cannot be started, waitForFinished returns false and the list stays empty.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QList<Word> words;
    // Starts before the first page: the first page element raises it to 0, the next to 1.
    int page = -1;
    // Groups 1 to 4 are the left, top, right and bottom edges and group 5 the word itself. Being
    // static, the expression is compiled once for all calls.
    static const QRegularExpression wordRe(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // Works line by line, relying on pdftotext to put each page and word element on a line of its
    // own.
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("<page ")))
            ++page;
        const auto m = wordRe.match(line);
        if (m.hasMatch())
            words.append({page, QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                       QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                          m.captured(5)});
    }
    return words;
}

// Identifies a file's content, so that a test can show it is unchanged. A file that cannot be
// opened gives an empty array, which no SHA-256 digest equals.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// The demo journal and our blanks in a user data folder of their own.
struct BatchFixture
{
    // Deleted with everything in it when the fixture goes out of scope, so journals and PDFs do
    // not outlive the test row.
    QTemporaryDir dir;
    QString journal;
    BatchFixture()
    {
        // Folder and environment variable are both pointed at the temporary folder, so a test
        // neither reads nor changes the real user's files.
        AppPaths::SetApplicationFolder(dir.path());
        qputenv("OSTREL_USER_DATA_PATH", dir.path().toUtf8());
        QDir(dir.path()).mkpath(QStringLiteral("Blanks"));
        // the demo journal's discipline template words its marks
        QDir(dir.path()).mkpath(QStringLiteral("Templates"));
        const QDir templates(QStringLiteral(OSTREL_APP_DIR "/Templates"));
        for (const QString &t : templates.entryList(QDir::Files))
            QFile::copy(templates.filePath(t), dir.filePath(QStringLiteral("Templates/") + t));
        journal = dir.filePath(QStringLiteral("demo.db3"));
        QFile::copy(QStringLiteral(OSTREL_APP_DIR "/demo.db3"), journal);
        // A copied file takes over the permissions of its source, which may be read-only. The
        // owner is given write access because checksBeforeBlanks edits this copy.
        QFile(journal).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QFile ini(dir.filePath(QStringLiteral("lumo.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[main]\r\nDiscZLeft=1\r\nDiscZRight=1\r\nDopsvZ=1\r\nDiscZLW=0\r\nDiscZLH=0\r\n");
    }
    // Kept out of the constructor so that a test can also run without templates, as the "missing
    // template" case does.
    void installBlanks()
    {
        const QDir source(QStringLiteral(OSTREL_SOURCE_DIR "/data/Blanks"));
        for (const QString &f : source.entryList({QStringLiteral("*.fr3")}, QDir::Files))
            QFile::copy(source.filePath(f), dir.filePath(QStringLiteral("Blanks/") + f));
    }
    // Fills in the options and returns the exit code. An empty row list stands for the whole list,
    // an empty journal path for the demo journal. All that was written to the error stream goes to
    // message, replacing its former content, so one variable can serve several runs.
    int run(const QString &document, const QString &pdf, const QString &rows = QString(), QString *message = nullptr,
            const QString &journalPath = QString(), bool strict = false)
    {
        TPrintBatchOptions o;
        o.journal = journalPath.isEmpty() ? journal : journalPath;
        o.document = document;
        o.pdf = pdf;
        o.rows = rows;
        o.strict = strict;
        QString text;
        QTextStream err(&text);
        const int code = RunPrintBatch(o, err);
        err.flush();
        if (message)
            *message = text;
        return code;
    }
};

// An inch has 72 points and 25.4 mm, so one millimetre is about 2.835 points; 163 mm, for example,
// is about 462 points.
constexpr double PtPerMm = 72.0 / 25.4;

} // namespace

// The printing tests go through RunPrintBatch as a whole, while rowList and
// shippedFilesReachTheUserFolder call one function directly and need no fixture.
class TestPrintBatch : public QObject
{
    Q_OBJECT

private slots:
    void rowList_data();
    void rowList();
    void failures_data();
    void failures();
    void documents_data();
    void documents();
    void checksBeforeBlanks_data();
    void checksBeforeBlanks();
    void shippedFilesReachTheUserFolder();
    void hardClass();
    void pdfTitleNamesTheDocument_data();
    void pdfTitleNamesTheDocument();
};

// All rows are read against a list of five graduates. An invalid part makes the whole text
// invalid, so an empty result stands for a refusal.
void TestPrintBatch::rowList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("single and range") << "1,3-5" << QList<int>{1, 3, 4, 5};
    // 4 comes first as written, then 2; the range 2-3 repeats 2, which is dropped, and adds 3.
    QTest::newRow("order as written, once each") << "4, 2,2-3" << QList<int>{4, 2, 3};
    // The range is refused and not cut down to 1-5, so a typing error does not silently print
    // something else.
    QTest::newRow("past the end") << "1-9" << QList<int>{};
    QTest::newRow("zero") << "0" << QList<int>{};
    QTest::newRow("backwards range") << "3-1" << QList<int>{};
    QTest::newRow("not a number") << "первый" << QList<int>{};
    QTest::newRow("empty part") << "1,,2" << QList<int>{};
}

void TestPrintBatch::rowList()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, rows);
    QString error;
    QCOMPARE(ParseRowList(text, 5, &error), rows);
    // An error text must be present exactly when no rows came back, so a caller may rely on either
    // one.
    QCOMPARE(error.isEmpty(), !rows.isEmpty());
}

// Apart from the first row, which is the working case, each row spoils one thing and expects the
// exit code that belongs to it. Scripts can tell the failures apart by these numbers.
void TestPrintBatch::failures_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<bool>("blanks");
    QTest::addColumn<bool>("goodJournal");
    QTest::addColumn<bool>("goodPdf");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("printed") << "title" << "2" << true << true << true << 0 << "";
    QTest::newRow("unknown document") << "diploma" << "" << true << true << true << 2 << "Неизвестный документ";
    QTest::newRow("bad rows") << "title" << "1-99" << true << true << true << 2 << "Неверный список строк";
    QTest::newRow("missing template") << "register" << "" << false << true << true << 4 << "не найден, переустановите";
    QTest::newRow("journal not openable") << "title" << "" << true << false << true << 3 << "не открыт";
    // Everything but the output path is in order here, so the failure occurs when the PDF is to be
    // written.
    QTest::newRow("pdf not writable") << "list" << "" << true << true << false << 6 << "Не удалось записать";
}

// Besides code and message it checks two things for each case: a PDF exists only after success,
// and the journal's bytes stay the same.
void TestPrintBatch::failures()
{
    QFETCH(QString, document);
    QFETCH(QString, rows);
    QFETCH(bool, blanks);
    QFETCH(bool, goodJournal);
    QFETCH(bool, goodPdf);
    QFETCH(int, code);
    QFETCH(QString, message);
    BatchFixture f;
    if (blanks)
        f.installBlanks();
    QString journal = f.journal;
    if (!goodJournal) {
        // A file with plain text in it exists and can be read, but is no SQLite database, so
        // opening the journal fails on its content and not on a missing file.
        journal = f.dir.filePath(QStringLiteral("not-a-journal.db3"));
        QFile bad(journal);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("this is not a database");
    }
    // Taken before the run and from the file really used, which may be the damaged one.
    const QByteArray before = fileHash(journal);
    // The folders in the second path are not created anywhere, so the file cannot be opened for
    // writing.
    const QString pdf = goodPdf ? f.dir.filePath(QStringLiteral("out.pdf")) : f.dir.filePath(QStringLiteral("no/such/folder/out.pdf"));
    QString text;
    QCOMPARE(f.run(document, pdf, rows, &text, journal), code);
    // The successful case expects an empty text, which every string contains, so its messages are
    // not restricted here.
    QVERIFY2(text.contains(message), qPrintable(text));
    QCOMPARE(QFileInfo::exists(pdf), code == 0);
    QCOMPARE(fileHash(journal), before);   // never written, whatever happened
}

void TestPrintBatch::documents_data()
{
    // Where a text stands on the sheet, in millimetres from its top-left corner: the box the
    // template gives the inscription (or the table cell).
    QTest::addColumn<QString>("document");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QRectF>("box");
    // Adds one table row. The name is made up of document, word and page, so a failure shows at
    // once which text moved. The box is given by its two corners and not by width and height.
    auto row = [](const char *doc, int page, const char *word, double x0, double y0, double x1, double y1) {
        QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(QLatin1String(doc), QString::fromUtf8(word)).arg(page)))
            << QString::fromLatin1(doc) << page << QString::fromUtf8(word) << QRectF(QPointF(x0, y0), QPointF(x1, y1));
    };
    row("title", 0, "Абрамов", 163, 64, 283, 71);
    row("title", 0, "Сергеевич", 163, 75, 283, 82);
    row("title", 0, "2026", 168, 88, 188, 94);
    row("title", 0, "27", 60, 172, 110, 178);
    row("title", 0, "июня", 40, 160, 120, 166);
    row("title", 0, "Пушкина»", 14, 108, 134.5, 138);
    // The per-graduate documents are printed for rows 1-2, so page 1 is the second graduate's
    // sheet.
    row("title", 1, "Белова", 163, 64, 283, 71);
    row("title", 1, "28", 60, 172, 110, 178);
    row("attachment-front", 0, "Артём", 24, 58, 124, 64);
    row("attachment-front", 0, "августа", 44, 80, 124, 86);
    row("attachment-front", 0, "06924000003188", 54, 134, 124, 140);
    row("attachment-front", 0, "Индивидуальный", 160, 42, 285, 48);
    row("attachment-front", 0, "Соколова", 74, 180, 136, 186);
    row("attachment-back", 0, "Русский", 14, 37, 110, 42.3);
    row("attachment-back", 0, "Основы", 14, 111.2, 110, 116.5);
    row("attachment-back", 0, "хорошо", 112, 63.5, 144, 68.8);
    row("study-certificate", 0, "СПРАВКА", 25, 45, 195, 54);
    row("study-certificate", 0, "Абрамову", 25, 59, 195, 85);
    row("study-certificate", 0, "Химия", 39, 80, 150, 282);
    row("study-certificate", 0, "Соколова", 25, 80, 195, 282);
    row("draft", 0, "КОНТРОЛЬНЫЙ", 20, 10, 200, 20);
    row("draft", 0, "Абрамову", 72, 30, 200, 287);
    row("draft", 0, "Индивидуальный", 20, 30, 200, 287);
    row("register", 0, "27", 15, 50, 31, 60);
    row("register", 0, "Абрамов", 31, 50, 93, 60);
    // The register's rows are 10 mm high here, so the second graduate stands 10 mm below the
    // first, at 60 mm.
    row("register", 0, "28", 15, 60, 31, 70);
    row("register", 0, "154-у", 175, 50, 213, 60);
    row("list", 0, "Абрамов", 32, 57, 110, 64);
    // The list's rows are 7 mm high and the first begins at 57 mm, so row 25 begins at 57 + 24 * 7
    // = 225 mm. An error in the row height would add up and show here.
    row("list", 0, "25", 20, 225, 32, 232);
    row("list", 0, "Шевченко", 32, 225, 110, 232);
}

// Prints the document and looks for the word on the given page. It passes as soon as one
// occurrence lies within its box; otherwise the failure lists where the word was found.
void TestPrintBatch::documents()
{
    QFETCH(QString, document);
    QFETCH(int, page);
    QFETCH(QString, word);
    QFETCH(QRectF, box);
    BatchFixture f;
    f.installBlanks();
    const QString pdf = f.dir.filePath(QStringLiteral("out.pdf"));
    QString text;
    // Documents with a sheet per graduate are limited to two graduates; the others take the whole
    // list, since they print it as one table.
    QCOMPARE(f.run(document, pdf, DocumentByBatchName(document)->perGraduate ? QStringLiteral("1-2") : QString(), &text), 0);
    QVERIFY2(text.isEmpty(), qPrintable(text));
    const QList<Word> words = pdfWords(pdf);
    if (words.isEmpty())
        QSKIP("pdftotext is not installed");
    // The PDF words are measured in points, so the box is converted once, corner by corner.
    const QRectF pt(box.topLeft() * PtPerMm, box.bottomRight() * PtPerMm);
    QStringList seen;
    for (const Word &w : words) {
        // The whole word has to match, punctuation included, which is why the table has «Пушкина»»
        // with its closing quote.
        if (w.page != page || w.text != word)
            continue;
        // One point of tolerance on each side, about 0.35 mm, allows for glyph boxes that reach
        // slightly over the edge of the inscription.
        if (pt.adjusted(-1, -1, 1, 1).contains(w.box))
            return;
        seen << QStringLiteral("(%1, %2)-(%3, %4) mm").arg(w.box.left() / PtPerMm, 0, 'f', 1).arg(w.box.top() / PtPerMm, 0, 'f', 1)
                    .arg(w.box.right() / PtPerMm, 0, 'f', 1).arg(w.box.bottom() / PtPerMm, 0, 'f', 1);
    }
    QFAIL(qPrintable(QStringLiteral("«%1» not in its box; found at: %2").arg(word, seen.join(QStringLiteral("; ")))));
}

// Strict changes the outcome only for documents that are checked: the title ends with code 0 or 7
// for the same fault, while draft and list end with 0 even when strict is set.
void TestPrintBatch::checksBeforeBlanks_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("reported");
    QTest::newRow("title goes on") << "title" << false << 0 << true;
    QTest::newRow("title strict") << "title" << true << 7 << true;
    QTest::newRow("attachment back strict") << "attachment-back" << true << 7 << true;
    QTest::newRow("draft is not checked") << "draft" << true << 0 << false;
    QTest::newRow("list is not checked") << "list" << true << 0 << false;
}

// The first graduate in the list loses the document number: the blanks report it, the strict
// run prints nothing; the draft and the list print without checks.
void TestPrintBatch::checksBeforeBlanks()
{
    QFETCH(QString, document);
    QFETCH(bool, strict);
    QFETCH(int, code);
    QFETCH(bool, reported);
    BatchFixture f;
    f.installBlanks();
    {
        // The database and query objects live in a block of their own, because Qt requires them to
        // be gone before removeDatabase is called on their connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("spoil"));
        db.setDatabaseName(f.journal);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("update students set diplom_sn = '' where FIO like 'Абрамов%'")));
        // Confirms that exactly one graduate was changed; if the demo data no longer matched, the
        // later checks would fail without a clear cause.
        QCOMPARE(q.numRowsAffected(), 1);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("spoil"));
    const QString pdf = f.dir.filePath(QStringLiteral("out.pdf"));
    QString text;
    QCOMPARE(f.run(document, pdf, DocumentByBatchName(document)->perGraduate ? QStringLiteral("1-2") : QString(), &text,
                   QString(), strict),
             code);
    // Compared with the flag and not just required, so the unchecked documents must also stay
    // silent.
    QCOMPARE(text.contains(QStringLiteral("Строка 1, Абрамов")), reported);
    QCOMPARE(text.contains(QStringLiteral("ошибка: Не указаны серия и номер документа")), reported);
    // The second graduate's data was not touched, so a message for row 2 would be a false alarm.
    QVERIFY2(!text.contains(QStringLiteral("Строка 2")), qPrintable(text));
    // The strict run has to stop before the file is created, so no half-valid PDF is left for
    // someone to print.
    QCOMPARE(QFileInfo::exists(pdf), code == 0);
}

// A user data folder elsewhere gets what it lacks; what it has is never overwritten.
void TestPrintBatch::shippedFilesReachTheUserFolder()
{
    // Two separate folders stand for the installed program and the user's data; both are removed
    // at the end.
    QTemporaryDir app, user;
    QDir(app.path()).mkpath(QStringLiteral("Blanks/Defaults"));
    QDir(app.path()).mkpath(QStringLiteral("Templates"));
    auto write = [](const QString &path, const QByteArray &data) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    // Returns a marker for a file that cannot be opened, so a missing copy is not confused with an
    // empty one.
    auto read = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    write(app.filePath(QStringLiteral("Blanks/Титул аттестата.fr3")), "shipped");
    write(app.filePath(QStringLiteral("Blanks/Defaults/Титул аттестата.fr3")), "factory");
    write(app.filePath(QStringLiteral("Templates/11 класс.dtmpl")), "template");
    write(app.filePath(QStringLiteral("Blanks/Список выпускников.fr3")), "shipped list");
    // The user folder starts with Blanks alone. Blanks/Defaults and Templates are lacking, so the
    // copying has to create folders as well as files.
    QDir(user.path()).mkpath(QStringLiteral("Blanks"));
    // The same name exists in both folders with different content, which shows afterwards which of
    // the two was kept.
    write(user.filePath(QStringLiteral("Blanks/Список выпускников.fr3")), "edited by the school");

    // Both paths end in a slash here and have none in the call further down, so both spellings are
    // exercised.
    Startup::CopyMissingShippedFiles(app.path() + QLatin1Char('/'), user.path() + QLatin1Char('/'));
    QCOMPARE(read(user.filePath(QStringLiteral("Blanks/Титул аттестата.fr3"))), QByteArray("shipped"));
    QCOMPARE(read(user.filePath(QStringLiteral("Blanks/Defaults/Титул аттестата.fr3"))), QByteArray("factory"));
    QCOMPARE(read(user.filePath(QStringLiteral("Templates/11 класс.dtmpl"))), QByteArray("template"));
    QCOMPARE(read(user.filePath(QStringLiteral("Blanks/Список выпускников.fr3"))), QByteArray("edited by the school"));
    // the same folder: nothing to do
    Startup::CopyMissingShippedFiles(app.path(), app.path());
    // The program folder has only subfolders at its top level, so a count of 0 shows that no stray
    // file was written beside them.
    QCOMPARE(QDir(app.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 0);
}

// The class of every hard case: the strict run refuses the blanks, a plain run names what is
// wrong and prints; the duplicate says so on every blank and in the register; no unset date
// comes out as 1899.
void TestPrintBatch::hardClass()
{
    BatchFixture f;
    f.installBlanks();
    const QString hard = f.dir.filePath(QStringLiteral("hard.db3"));
    // This journal is built from the same statements the fit checks use and lies beside the demo
    // journal in the fixture's folder, so it is removed with it.
    MakeJournalFile(hard, HardClassStatements());
    const QString pdf = f.dir.filePath(QStringLiteral("hard.pdf"));
    QString message;
    for (const char *document : {"title", "attachment-front", "attachment-back"}) {
        // No row list is given, so all graduates are checked, and a single one with an error is
        // enough to refuse the document.
        QCOMPARE(f.run(QLatin1String(document), pdf, QString(), &message, hard, true), 7);
        QVERIFY(!QFileInfo::exists(pdf));
        QVERIFY2(message.contains(QStringLiteral("документ не напечатан (--strict)")), qPrintable(message));
    }
    // The same data without strict: the message is still written, but the document is printed and
    // the code is 0.
    QCOMPARE(f.run(QStringLiteral("attachment-back"), pdf, QString(), &message, hard), 0);
    QVERIFY2(message.contains(QStringLiteral("Предметов 56, на обороте приложения 54 строки")), qPrintable(message));

    // Reads the text of a PDF with its layout kept, so words can be counted. The result is empty
    // when pdftotext is missing or fails.
    auto pdfText = [](const QString &path) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        return p.waitForFinished(30000) && p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
    };
    // The PDF just printed does contain text, so an empty result points to the missing tool.
    if (pdfText(pdf).isEmpty())
        QSKIP("pdftotext is not installed");
    const QStringList documents{"title", "attachment-front", "attachment-back", "study-certificate", "draft", "register", "list"};
    for (const QString &document : documents) {
        // Each run writes to the same path, so the text read next belongs to this document.
        QCOMPARE(f.run(document, pdf, QString(), &message, hard), 0);
        const QString text = pdfText(pdf);
        QVERIFY2(!text.contains(QStringLiteral("1899")), qPrintable(document));
        // The class has one graduate with a duplicate, so the word must occur exactly once: 0
        // would mean it was lost, 2 that it got onto someone else's sheet. The search is
        // case-sensitive, and the register has its own spelling.
        if (document == QLatin1String("title") || document.startsWith(QLatin1String("attachment")))
            QVERIFY2(text.count(QStringLiteral("ДУБЛИКАТ")) == 1, qPrintable(document));
        if (document == QLatin1String("register"))
            QCOMPARE(text.count(QStringLiteral("(дубликат)")), 1);
    }
    // The register's cells grow with long names: the hard class fits its book; an order number
    // with no place to break does not, and the strict run refuses the book.
    QCOMPARE(f.run(QStringLiteral("register"), pdf, QString(), &message, hard, true), 0);
    const QString unbroken = f.dir.filePath(QStringLiteral("unbroken.db3"));
    // The statement is added at the end, so the graduate with id 1 already exists when the order
    // number is changed.
    MakeJournalFile(unbroken, HardClassStatements() << QStringLiteral(
        "update students set prikaz_num_text = '154уОбОкончанииОбученияИВыдачеАттестатов' where id = 1"));
    // The earlier runs left a PDF at this path. It has to go first, or the check below could not
    // show that the refused run wrote nothing.
    QFile::remove(pdf);
    QCOMPARE(f.run(QStringLiteral("register"), pdf, QString(), &message, unbroken, true), 7);
    QVERIFY2(message.contains(QStringLiteral("Васильев Пётр Николаевич: ошибка: Приказ о выдаче")), qPrintable(message));
    QVERIFY(!QFileInfo::exists(pdf));
}


// The three counts also cover the Russian plural: 1 выпускник, 3 выпускника, 25 выпускников. The
// last row gives no rows, so the number is that of the whole demo journal.
void TestPrintBatch::pdfTitleNamesTheDocument_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("title");
    QTest::newRow("one graduate") << "title" << "3" << "Титул аттестата — 1 выпускник";
    QTest::newRow("three graduates") << "attachment-back" << "1-3" << "Приложение к аттестату обратная сторона — 3 выпускника";
    QTest::newRow("the list") << "list" << "" << "Список выпускников — 25 выпускников";
}

// The PDF's own title names the document and the number of graduates, never one pupil.
void TestPrintBatch::pdfTitleNamesTheDocument()
{
    QFETCH(QString, document);
    QFETCH(QString, rows);
    QFETCH(QString, title);
    BatchFixture f;
    f.installBlanks();
    const QString pdf = f.dir.filePath(QStringLiteral("out.pdf"));
    QCOMPARE(f.run(document, pdf, rows), 0);
    QProcess p;
    // pdfinfo prints the document's properties, the title among them, as plain text, one per line.
    p.start(QStringLiteral("pdfinfo"), {pdf});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        QSKIP("pdfinfo is not installed");
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    // The spaces after the colon are the padding pdfinfo uses to align its values, so they must be
    // matched exactly.
    QVERIFY2(info.contains(QStringLiteral("Title:           ") + title), qPrintable(info));
}

QTEST_MAIN(TestPrintBatch)
#include "tst_printbatch.moc"
