#pragma once

#include <QIcon>
#include <QPixmap>

// Tool bar icons, row icons and the splash picture, drawn at run time so no binary artwork is kept.
QIcon CommandIcon(const QString &command);
// The card's row actions: AddItem, DeleteItem, UpItem, DownItem; small, in the manner of the
// tool bar's.
QIcon RowIcon(const QString &name);
// A row of the new-journal wizard's template list.
QIcon TemplateIcon();
QPixmap SplashPicture();
