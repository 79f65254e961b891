#pragma once

#include "common/SharedTypes.h"

#include <QRect>
#include <QStringList>

namespace Startup {

// The designed bounds of the main window.
constexpr int DesignedLeft = 229, DesignedTop = 351, DesignedWidth = 891, DesignedHeight = 450;

// MainFormLeft, -Top, -Width, -Height applied in this order; the first missing or non-integer
// value ends the restoring, later bounds keep what they had.
// Values beyond any screen are clamped, so that the rectangle's arithmetic cannot overflow.
QRect RestoreBounds(const TSettings &settings, const QRect &designed);
// The bounds moved and shrunk as little as needed to lie on one of the screens' available
// areas (the one they overlap most, else the first) with at least a usable size.
QRect FitOnScreens(const QRect &bounds, const QList<QRect> &screens);
void StoreBounds(TSettings &settings, const QRect &bounds);

// The first argument is the journal; a bare file name is taken in the current folder.
QString JournalPathFromArguments(const QStringList &arguments, const QString &currentFolder);

// Copies the shipped report templates and discipline templates ("Blanks", "Blanks/Defaults",
// "Templates") that the user data folder lacks from the application folder; a file already
// there is never overwritten. Nothing happens when both folders are the same. Failures are
// silent: printing then names the missing file.
void CopyMissingShippedFiles(const QString &applicationFolder, const QString &userDataFolder);

} // namespace Startup
