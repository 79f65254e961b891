#pragma once

#include <QIcon>
#include <QPixmap>

// Tool bar icons and the splash picture, drawn at run time so no binary artwork is kept.
QIcon CommandIcon(const QString &command);
QPixmap SplashPicture();
