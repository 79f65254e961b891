#include "card/GraduateCommands.h"
#include "shell/AppPaths.h"
#include "shell/Icons.h"
#include "shell/Startup.h"
#include "shell/mainunit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QSplashScreen>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Острел"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QApplication::setWindowIcon(CommandIcon(QStringLiteral("FileProperties")));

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
    parser.process(app);

    const QString journal = Startup::JournalPathFromArguments(parser.positionalArguments(), QDir::currentPath());

    TMainForm mainForm;
    mainForm._FormCreate(AppPaths::ApplicationFolder() + QStringLiteral("lumo.ini"));
    mainForm.setGeometry(Startup::RestoreBounds(mainForm.AppSettings(), mainForm.geometry()));

    QSplashScreen splash(SplashPicture(), Qt::WindowStaysOnTopHint);
    splash.move(mainForm.geometry().center() - splash.rect().center());
    splash.show();
    app.processEvents();
    // The card is the slow window to build; the splash covers it.
    InstallGraduateCommands(mainForm);
    splash.hide();

    if (!journal.isEmpty())
        mainForm.OpenFromCommandLine(journal);
    if (!mainForm.Journal().IsOpen())
        mainForm.RunStartChooser();
    mainForm.show();
    return app.exec();
}
