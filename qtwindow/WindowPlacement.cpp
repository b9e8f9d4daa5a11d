/*
 * Moves a window once, at its first show event, so that its frame and not just its contents is
 * centred. A filter owned by the window waits for that event, sets the position, then removes
 * itself.
 */
#include "qtwindow/WindowPlacement.h"

#include <QEvent>
#include <QRect>
#include <QWidget>
#include <QWindow>

namespace palvo {

namespace {

class CentreOnShow : public QObject {
public:
    CentreOnShow(QWidget& window, const QRect& area) : QObject(&window), area_(area) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == parent()) {
            auto& window = static_cast<QWidget&>(*parent());
            const QWindow* handle = window.windowHandle();
            const QMargins frame = handle ? handle->frameMargins() : QMargins();
            const QSize frameSize = window.size().grownBy(frame);
            const QPoint frameTopLeft = area_.center() - QRect(QPoint(), frameSize).center();
            // setGeometry places the contents without the frame, so the margins are added back: a
            // frame at (100, 100) with margins of 8 left and 30 top puts them at (108, 130).
            window.setGeometry(
                QRect(frameTopLeft + QPoint(frame.left(), frame.top()), window.size()));
            window.removeEventFilter(this);
            // Deleted later, since this object's own method is still running.
            deleteLater();
        }
        return false;
    }

private:
    QRect area_;
};

} // namespace

void centreWhenFirstShown(QWidget& window, const QRect& area) {
    window.installEventFilter(new CentreOnShow(window, area));
}

} // namespace palvo
