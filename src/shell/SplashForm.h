#pragma once

#include <QWidget>

// The splash picture window: borderless, on top of the others, as large as its picture. It
// paints the picture straight into the window, so start-up builds no copy of it.
class TSplashForm : public QWidget
{
public:
    TSplashForm();

protected:
    void paintEvent(QPaintEvent *event) override;
};
