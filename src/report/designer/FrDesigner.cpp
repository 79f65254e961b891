#include "report/designer/FrDesigner.h"

#include "report/designer/FrDesignerWindow.h"
#include "report/engine/FrReport.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

namespace fr {

bool DesignReport(FrReport &report, const QString &file, const QStringList &variables, QWidget *parent)
{
    FrDesignerWindow window(report, file, variables, parent);
    window.exec();
    return window.savedAny();
}

int RunDesigner(const QString &file)
{
    // Standard buttons and file dialogs in Russian, as in the application.
    auto *translator = new QTranslator(qApp);
    if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    FrReport report;
    if (QFileInfo::exists(file) && !report.load(file)) {
        QMessageBox::critical(nullptr, QStringLiteral("Дизайнер отчёта"),
                              report.errorString().isEmpty() ? QStringLiteral("Не удалось открыть «%1»").arg(file)
                                                             : report.errorString());
        return 1;
    }
    DesignReport(report, QFileInfo(file).absoluteFilePath());
    return 0;
}

} // namespace fr
