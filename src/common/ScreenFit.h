#pragma once

class QObject;
class QWidget;

// Every window of the application, as it is shown, made to fit the screen's available area
// (a 1366×768 laptop included) and centred on it when it had to shrink or stood partly off it.
// Lives as long as owner.
void InstallScreenFit(QObject *owner);
// The same for one window, at once.
void FitToScreen(QWidget *window);
