#pragma once

#include <QString>

// File copies of the layout tab. A failed copy says why, and a copy never leaves half a file.
namespace LayoutFiles {

// Copies from over to, replacing it. False with a Russian reason in error.
bool CopyFile(const QString &from, const QString &to, QString *error);
// A file the report engine reads as a template with at least one report page; else error says
// why it cannot be printed.
bool IsTemplate(const QString &path, QString *error);

} // namespace LayoutFiles
