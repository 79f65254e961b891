#pragma once

#include <QStringList>

// Names of the discipline templates (*.dtmpl, without the extension) in a folder, in the order
// the file system gives them. A relative folder is taken relative to the application folder.
// Throws ELumoError when the folder does not exist or cannot be read.
QStringList ListTemplateNames(const QString &templateFolder);
