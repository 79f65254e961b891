// ostrel-report: render, rasterise and re-save .fr3 templates without the application.
#include "report/designer/FrDesigner.h"
#include "report/engine/FrReport.h"
#include "report/model/FrFonts.h"
#include "report/preview/FrPreviewWindow.h"

#include <QFileInfo>
#include <QApplication>
#include <QSet>
#include <QStringList>
#include <cstdio>

namespace {

// Converts to the local 8-bit encoding because fputs takes bytes, and the messages are Cyrillic.
void err(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

// Returns 2, the exit code for a wrong command line, so that callers can write "return usage()";
// failures to load, save or export give 1 instead.
int usage()
{
    err(QStringLiteral(
        "Использование:\n"
        "  ostrel-report render IN.fr3 OUT.pdf          подготовить шаблон с пустыми данными и сохранить PDF\n"
        "  ostrel-report png IN.fr3 OUTDIR [--dpi N]    одна картинка PNG на страницу (по умолчанию 150 точек на дюйм)\n"
        "  ostrel-report resave IN.fr3 OUT.fr3          прочитать и записать шаблон в текущей форме\n"
        "  ostrel-report preview IN.fr3                 показать подготовленные страницы в окне просмотра\n"
        "  ostrel-report design FILE.fr3                открыть шаблон в дизайнере отчёта"));
    return 2;
}

// Prints the reason itself, so callers only return 1. A failed load with an empty errorString is
// reported as a file not found.
bool loadTemplate(fr::FrReport &report, const QString &path)
{
    if (!report.load(path)) {
        err(report.errorString().isEmpty()
                ? QStringLiteral("Файл «%1» не найден").arg(path)
                : QStringLiteral("%1: %2").arg(path, report.errorString()));
        return false;
    }
    return true;
}

// Once per report and font: a face of other widths may break lines where Windows does not.
void warnSubstitutedFonts(const fr::FrReport &report)
{
    // The set folds repeated names: ten text items in one font add one name. It is filled from
    // preparedPages, so prepare has to run first.
    QSet<QString> names;
    for (const fr::FrPreparedPage &page : report.preparedPages())
        for (const fr::FrPreparedItem &item : page.items)
            if (item.style && (item.type == fr::FrPreparedItem::Text || item.type == fr::FrPreparedItem::BarCode))
                names.insert(item.style->font.name);
    for (const QString &w : fr::FrFonts::substitutionWarnings(names))
        err(QStringLiteral("предупреждение: ") + w);
}

} // namespace

int main(int argc, char **argv)
{
    // Only the preview shows a window; the rest work without a display.
    const bool preview = argc > 1 && qstrcmp(argv[1], "preview") == 0;
    const bool design = argc > 1 && qstrcmp(argv[1], "design") == 0;
    // Must come before QApplication is constructed, since the constructor picks the platform
    // plugin. A value already set in the environment wins.
    if (!preview && !design && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication has removed the options Qt itself handles, and mid(1) drops the program name,
    // so args.at(0) is the command and args.at(1) the input file.
    const QStringList args = app.arguments().mid(1);
    if (args.size() < (preview || design ? 2 : 3))
        return usage();
    if (design)
        return args.size() == 2 ? fr::RunDesigner(args.at(1)) : usage();
    const QString command = args.at(0);

    fr::FrReport report;
    // Installed before the first load, so that warnings raised from there on reach stderr.
    report.setWarningHandler([](const QString &w) { err(QStringLiteral("предупреждение: ") + w); });
    if (command == QLatin1String("resave")) {
        if (args.size() != 3)
            return usage();
        if (!loadTemplate(report, args.at(1)))
            return 1;
        QString error;
        if (!report.save(args.at(2), &error)) {
            err(error);
            return 1;
        }
        return 0;
    }
    if (preview) {
        if (args.size() != 2 || !loadTemplate(report, args.at(1)))
            return args.size() != 2 ? usage() : 1;
        // A failed prepare does not stop the preview: the errors are printed and the window still
        // opens, with exit code 0.
        if (!report.prepare(true))
            for (const QString &e : report.errors())
                err(QStringLiteral("ошибка: ") + e);
        warnSubstitutedFonts(report);
        if (report.reportName().isEmpty())
            report.setReportName(QFileInfo(args.at(1)).fileName());
        fr::FrPreviewWindow::showReport(report);
        return 0;
    }
    double dpi = 150;
    if (command == QLatin1String("png")) {
        if (args.size() == 5 && args.at(3) == QLatin1String("--dpi")) {
            bool ok = false;
            dpi = args.at(4).toDouble(&ok);
            // Both bounds are accepted: 10 and 2400 pass, 9.9 gives exit code 2. Text that is not
            // a number clears ok.
            if (!ok || dpi < 10 || dpi > 2400) {
                err(QStringLiteral("Неверное разрешение: %1").arg(args.at(4)));
                return 2;
            }
        } else if (args.size() != 3) {
            return usage();
        }
    } else if (command != QLatin1String("render") || args.size() != 3) {
        // An unknown command also ends here. Past this point the command is either render or png,
        // which the choice of export below relies on.
        return usage();
    }
    if (!loadTemplate(report, args.at(1)))
        return 1;
    // Errors here are printed but export still runs, and its result alone decides between exit
    // codes 0 and 1.
    if (!report.prepare(true)) {
        for (const QString &e : report.errors())
            err(QStringLiteral("ошибка: ") + e);
    }
    warnSubstitutedFonts(report);
    QString error;
    const bool ok = command == QLatin1String("render")
        ? report.exportPdf(args.at(2), &error)
        : report.exportPng(args.at(2), dpi, nullptr, &error);
    if (!ok) {
        err(error);
        return 1;
    }
    return 0;
}
