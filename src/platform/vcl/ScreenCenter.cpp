#include "platform/vcl/ScreenCenter.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace glyph {
namespace {

QPoint centredFrame(const QWidget& window, QSize frame)
{
    const QScreen* screen = window.screen();
    if (!screen)
        return window.pos();
    const QRect area = screen->geometry();
    return {area.x() + std::max(0, (area.width() - frame.width()) / 2),
            area.y() + std::max(0, (area.height() - frame.height()) / 2)};
}

// Waits for the window's first exposure on the screen, when its real frame is known, and
// centres that frame if the estimate was wrong.
class FrameCorrection : public QObject {
public:
    FrameCorrection(QWidget& window, QPoint placed)
        : QObject(&window), window_(&window), placed_(placed)
    {
        // The platform window exists from the widget's show event on (creating it here through
        // winId() would mark the window native, and Qt would then give every control of its
        // parent a native window of its own).
        if (window.windowHandle())
            window.windowHandle()->installEventFilter(this);
        else
            window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!window_)
            return false;
        if (watched == window_ && event->type() == QEvent::Show && window_->windowHandle()) {
            window_->removeEventFilter(this);
            window_->windowHandle()->installEventFilter(this);
            return false;
        }
        if (watched != window_->windowHandle() || event->type() != QEvent::Expose
            || !window_->windowHandle()->isExposed())
            return false;
        // The window manager framed the window before mapping it; a move by the user since then
        // is theirs to keep.
        if (window_->pos() == placed_) {
            const QPoint wanted = centredFrame(*window_, window_->frameGeometry().size());
            if (wanted != placed_)
                window_->move(wanted);
        }
        deleteLater();
        window_->windowHandle()->removeEventFilter(this);
        return false;
    }

private:
    QPointer<QWidget> window_;
    QPoint placed_;
};

} // namespace

void centreOnScreen(QWidget& window, QSize frameExtra)
{
    // A window already on the screen knows its frame; otherwise the estimate stands in.
    const QSize frame =
        window.isVisible() ? window.frameGeometry().size() : window.size() + frameExtra;
    const QPoint placed = centredFrame(window, frame);
    window.move(placed);
    if (!window.isVisible())
        new FrameCorrection(window, placed);
}

} // namespace glyph
