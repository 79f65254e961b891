#pragma once

#include <QStringList>

class QWidget;

namespace fr {

class FrReport;

// Opens the designer modally on the report the caller holds; file is where Save writes (empty:
// Save asks for a name). variables are the names the application answers, offered for insertion
// into texts as [name] (plain variables and data-set fields such as Student."Фамилия").
// Returns true when anything was saved. The report itself is left as it was last saved, so the
// caller may as well reload the file.
bool DesignReport(FrReport &report, const QString &file, const QStringList &variables = {}, QWidget *parent = nullptr);

// "ostrel-report design FILE.fr3": the designer on a file of its own; a missing file starts a
// new template there. Needs a QApplication. Returns the process exit code.
int RunDesigner(const QString &file);

} // namespace fr
