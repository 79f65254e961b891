#pragma once

#include "shell/SharedTypes.h"

#include <QRect>
#include <QStringList>

namespace Startup {

// The designed bounds of the main window.
constexpr int DesignedLeft = 229, DesignedTop = 351, DesignedWidth = 891, DesignedHeight = 450;

// MainFormLeft, -Top, -Width, -Height applied in this order; the first missing or non-integer
// value ends the restoring, later bounds keep what they had.
QRect RestoreBounds(const TSettings &settings, const QRect &designed);
void StoreBounds(TSettings &settings, const QRect &bounds);

// The first argument is the journal; a bare file name is taken in the current folder.
QString JournalPathFromArguments(const QStringList &arguments, const QString &currentFolder);

} // namespace Startup
