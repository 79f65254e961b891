#include "shell/SplashForm.h"

#include "common/Icons.h"

#include <QPainter>

TSplashForm::TSplashForm() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    setFixedSize(SplashPictureSize);
    // The picture covers every pixel: no background to fill first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSplashForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PaintSplashPicture(painter);
}
