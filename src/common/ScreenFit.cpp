/*
 * Keeps windows within the usable part of their screen. InstallScreenFit puts an event filter on
 * the application, which passes each ordinary window to FitToScreen when it is shown. An oversized
 * window is shrunk and centred, one partly outside is moved in, and dialogs are left to place
 * themselves.
 */
#include "common/ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace {

// Room for the title bar and borders the window manager adds outside the window's geometry.
constexpr int FrameWidth = 8;
constexpr int FrameHeight = 36;

class TScreenFit : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            const Qt::WindowType type = widget->windowType();
            // Child widgets get Show events too, hence isWindow. Maximized and full-screen windows
            // have their size from the window manager.
            if (widget->isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen
                && !widget->isMaximized() && !widget->isFullScreen())
                FitToScreen(widget);
        }
        // The event is observed, not consumed; returning true would keep it from the window.
        return false;
    }
};

} // namespace

void FitToScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize room(area.width() - FrameWidth, area.height() - FrameHeight);
    // A dialog places itself after this, over its parent and inside the screen; moving it here
    // would stop that.
    const bool placesItself = qobject_cast<QDialog *>(window) != nullptr;
    QRect frame = window->geometry();
    if (frame.width() > room.width() || frame.height() > room.height()) {
        const QSize size = frame.size().boundedTo(room);
        // The minimum goes down first, since resize would not go below it.
        window->setMinimumSize(window->minimumSize().boundedTo(size));
        window->resize(size);
        if (placesItself)
            return;
        frame = QRect(QPoint(), window->size());
        frame.moveCenter(area.center());
        frame.moveTop(qMax(area.top() + FrameHeight - FrameWidth, frame.top()));
        window->move(frame.topLeft());
        return;
    }
    if (placesItself)
        return;
    // Whole, but partly off the screen: moved inside.
    const QRect inner = area.adjusted(FrameWidth / 2, FrameHeight - FrameWidth / 2, -FrameWidth / 2, -FrameWidth / 2);
    if (!inner.contains(frame)) {
        // The + 1 is there because QRect::right() is left + width - 1. With inner spanning 4 to
        // 1915, a window 800 wide at 1500 moves to 1116. The size check above ensures the lower
        // bound does not exceed the upper.
        frame.moveLeft(qBound(inner.left(), frame.left(), inner.right() - frame.width() + 1));
        frame.moveTop(qBound(inner.top(), frame.top(), inner.bottom() - frame.height() + 1));
        window->move(frame.topLeft());
    }
}

void InstallScreenFit(QObject *owner)
{
    // The filter belongs to owner and stops working when owner is destroyed. The application
    // object must already exist.
    qApp->installEventFilter(new TScreenFit(owner));
}
