/*
 * Starts the program and decides between a run with a window and a batch run without one. The
 * command line is parsed first and the user's settings and shipped files are put in place; then a
 * print, CSV or FRDO option hands its values to its batch function and returns that function's
 * exit code before a window is built. Otherwise the main form is created from the settings file,
 * the command sets are installed on it behind a splash, leftover work is offered for recovery, a
 * journal is opened or chosen, and the event loop starts.
 */
#include "card/GraduateCommands.h"
#include "common/AppPaths.h"
#include "common/Icons.h"
#include "exchange/CsvBatch.h"
#include "exchange/FrdoBatch.h"
#include "exchange/FrdoCommands.h"
#include "ledger/BlankLedgerForm.h"
#include "exchange/CsvCommands.h"
#include "journal/Recovery.h"
#include "parameters/SettingsUnit.h"
#include "parameters/ShippedOptions.h"
#include "printing/KorrectorUnit.h"
#include "printing/PrintBatch.h"
#include "printing/PrintCommands.h"
#include "shell/RecoveryForm.h"
#include "shell/SplashForm.h"
#include "shell/Startup.h"
#include "shell/mainunit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTextStream>
#include <QTranslator>
#include <QWindow>

#include <new>

namespace {
// Batch options run without a window, so they need no display either.
bool isBatchRun(int argc, char *argv[])
{
    // Reads the raw arguments because the platform must be chosen before QApplication exists,
    // while the parser runs after it. Both spellings count: "--print title" arrives as "--print",
    // and "--print=title" matches the prefix. A new option that needs no display has to be added
    // here too.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--print" || a.startsWith("--print=") || a == "--export-csv" || a.startsWith("--export-csv=")
            || a == "--import-csv" || a.startsWith("--import-csv=") || a == "--export-frdo"
            || a.startsWith("--export-frdo="))
            return true;
        // So do the help and version texts.
        if (a == "-h" || a == "--help" || a == "--help-all" || a == "-v" || a == "--version")
            return true;
    }
    // --quit-after-start is deliberately not matched above: it waits for a real window to appear.
    return false;
}

// Ends the run once the window's first frame is on screen; used to time start-up.
class QuitWhenExposed : public QObject
{
public:
    // The filter is not a child of the window, so its owner must keep it alive while the event
    // loop runs; a destroyed QObject drops out of the window's filters by itself.
    explicit QuitWhenExposed(QWindow *window) { window->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An Expose event also comes when a window stops being visible, hence the isExposed check.
        // The cast holds because the filter is installed on a QWindow alone.
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())
            // Queued, so that the frame this exposure asks for is painted first; exit, unlike
            // quit, closes no window: no save question, lumo.ini untouched.
            QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        // False passes the event on; swallowing it would keep the window from painting the frame
        // being waited for.
        return false;
    }
};
} // namespace

int main(int argc, char *argv[])
{
    // Set before any widget exists, so dates and numbers follow Russian rules whatever the system
    // locale is.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // A platform already named in the environment wins; an unset and an empty variable are treated
    // alike.
    if (isBatchRun(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Острел"));
    QApplication::setApplicationVersion(QStringLiteral(OSTREL_VERSION));
    // An installed copy has its own icon in the icon theme, and its desktop entry.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("ostrel"), CommandIcon(QStringLiteral("FileProperties"))));
    QGuiApplication::setDesktopFileName(QStringLiteral("ru.veskor.ostrel"));

    // installTranslator does not take ownership, so the translator lives in main as long as the
    // application. If loading fails, Qt's own texts stay untranslated.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Острел: печать документов об образовании."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("JOURNAL"), QStringLiteral("Журнал (.db3), который открыть при запуске."),
                                 QStringLiteral("[JOURNAL]"));
    const QCommandLineOption printOption(
        QStringLiteral("print"),
        QStringLiteral("Напечатать документ журнала в PDF без окна: title, attachment-front, attachment-back, "
                       "study-certificate, draft, register, list."),
        QStringLiteral("DOCUMENT"));
    const QCommandLineOption pdfOption(QStringLiteral("pdf"), QStringLiteral("Файл PDF для --print."),
                                       QStringLiteral("OUT.pdf"));
    const QCommandLineOption rowsOption(
        QStringLiteral("rows"),
        QStringLiteral("Строки списка для --print, например 1,3-5 (без него печатаются все выпускники)."),
        QStringLiteral("LIST"));
    const QCommandLineOption strictOption(QStringLiteral("strict"),
                                          QStringLiteral("С --print: предупреждения макета и замечания проверки данных выпускников тоже считаются ошибкой, документ не печатается; "
                                                         "с --export-frdo: при ошибках и предупреждениях проверки файл не записывается."));
    const QCommandLineOption frdoOption(QStringLiteral("export-frdo"),
                                        QStringLiteral("Выгрузить всех выпускников журнала в файл для ФИС ФРДО (.xlsx) и выйти."),
                                        QStringLiteral("OUT.xlsx"));
    const QCommandLineOption quitAfterStartOption(
        QStringLiteral("quit-after-start"),
        QStringLiteral("Выйти, как только главное окно показано со списком журнала (для замера запуска); "
                       "код выхода 1, если журнал не открыт."));
    parser.addOptions({printOption, pdfOption, rowsOption, strictOption, frdoOption, quitAfterStartOption});
    // process() ends the program on an option it does not know, so the CSV options must be added
    // before it. It also answers --help and --version and exits there.
    AddCsvBatchOptions(parser);
    parser.process(app);

    const QString journal = Startup::JournalPathFromArguments(parser.positionalArguments(), QDir::currentPath());
    if (!AppPaths::IsPortable()) {
        // An installed copy: the user's settings start as the shipped ones. Failures are left to
        // the first save of the settings, which names the file.
        const QString settingsFile = AppPaths::SettingsFile();
        // mkpath also succeeds when the folder is already there; the file cannot be written before
        // its folder exists.
        if (QDir().mkpath(QFileInfo(settingsFile).path()))
            ShippedOptions::WriteIfMissing(settingsFile, nullptr);
    }
    // Stands before the batch branches, so batch runs get the shipped files as well.
    Startup::CopyMissingShippedFiles(AppPaths::ApplicationFolder(), AppPaths::UserDataFolder());

    // The branches are tried in the order print, CSV, FRDO, and each returns, so with several
    // batch options given the first of these decides.
    if (parser.isSet(printOption)) {
        QTextStream err(stderr);
        if (journal.isEmpty()) {
            err << QStringLiteral("Для --print нужен журнал: ostrel ЖУРНАЛ --print ДОКУМЕНТ --pdf ВЫХОД.pdf") << Qt::endl;
            return 2;
        }
        TPrintBatchOptions options;
        options.journal = journal;
        options.document = parser.value(printOption);
        options.pdf = parser.value(pdfOption);
        options.rows = parser.value(rowsOption);
        options.strict = parser.isSet(strictOption);
        // Running out of memory gets its own exit code, 5; other results are passed through from
        // RunPrintBatch.
        try {
            return RunPrintBatch(options, err);
        } catch (const std::bad_alloc &) {
            err << QStringLiteral("Не хватило памяти: документ не напечатан.") << Qt::endl;
            return 5;
        }
    }
    if (CsvBatchRequested(parser))
        return RunCsvBatch(parser, journal);
    if (parser.isSet(frdoOption)) {
        QTextStream out(stdout), err(stderr);
        TFrdoBatchOptions options;
        options.journal = journal;
        options.output = parser.value(frdoOption);
        options.strict = parser.isSet(strictOption);
        return RunFrdoBatch(options, out, err);
    }

    TMainForm mainForm;
    mainForm._FormCreate(AppPaths::SettingsFile());
    {
        // availableGeometry leaves out task bars and panels, so the restored window is fitted to
        // the part of each screen it can use. RestoreBounds reads AppSettings, so this comes after
        // _FormCreate has been given the settings file.
        QList<QRect> screens;
        for (const QScreen *screen : QGuiApplication::screens())
            screens << screen->availableGeometry();
        mainForm.setGeometry(
            Startup::FitOnScreens(Startup::RestoreBounds(mainForm.AppSettings(), mainForm.geometry()), screens));
    }

    TSplashForm splash;
    // Centre minus half size gives the top left corner: a main window centred at (600,400) and a
    // 400x200 splash, whose own centre is (199,99), give (401,301).
    splash.move(mainForm.geometry().center() - splash.rect().center());
    splash.show();
    // The event loop is not running yet; without this call the splash would not be painted.
    app.processEvents();
    // The card is the slow window to build; the splash covers it.
    InstallGraduateCommands(mainForm);
    // Kept because the settings dialog needs the print commands. All command sets are installed
    // before a journal is opened below, since InstallGraduateCommands registers a handler for each
    // opening and would miss an earlier one.
    TPrintCommands *printCommands = InstallPrintCommands(mainForm);
    InstallCorrector(mainForm);
    InstallSettingsDialog(mainForm, *printCommands);
    InstallExchangeCommands(mainForm);
    InstallFrdoCommands(mainForm);
    InstallBlankLedgerCommands(mainForm);
    splash.hide();

    // Work that a killed run left behind comes first; taking it back opens its journal.
    const bool recovered =
        Recovery::OfferLeftovers(mainForm.Journal(), mainForm.Prompt(), TRecoveryForm::Window(&mainForm));
    // Recovered work goes before the journal named on the command line, which is then not opened.
    if (!recovered && !journal.isEmpty())
        mainForm.OpenFromCommandLine(journal);
    const bool quitAfterStart = parser.isSet(quitAfterStartOption);
    if (!mainForm.Journal().IsOpen() && !quitAfterStart)
        mainForm.RunStartChooser();
    mainForm.show();
    if (quitAfterStart) {
        // The native window exists only after show(), so windowHandle() is not taken earlier.
        QuitWhenExposed quit(mainForm.windowHandle());
        app.exec();
        return mainForm.Journal().IsOpen() ? 0 : 1;
    }
    return app.exec();
}
