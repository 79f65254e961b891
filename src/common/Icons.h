#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

class QPainter;

// Tool bar icons, row icons and the splash picture, drawn at run time so no binary artwork is kept.
QIcon CommandIcon(const QString &command);
// The card's row actions: AddItem, DeleteItem, UpItem, DownItem; small, in the manner of the
// tool bar's.
QIcon RowIcon(const QString &name);
// A row of the new-journal wizard's template list.
QIcon TemplateIcon();
constexpr QSize SplashPictureSize(984, 485);
QPixmap SplashPicture();
// The same picture painted straight onto a device of at least that size.
void PaintSplashPicture(QPainter &painter);
