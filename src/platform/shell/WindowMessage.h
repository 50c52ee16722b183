#pragma once
// A window message, as the shell layer delivers it to a window: a Qt event of its own registered
// type carrying the message number, its two parameters and the handler's result. The window's
// form turns it into a call of its message dispatcher.

#include <QEvent>
#include <cstdint>

class QObject;

namespace glyph {

class WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);

    // The event type, registered with Qt once.
    static QEvent::Type eventType();

    unsigned Msg;
    std::uintptr_t WParam;
    std::intptr_t LParam;
    std::intptr_t Result = 0;
};

// Sends the message to the window synchronously (the handler has run on return) and returns the
// handler's result (0 when nothing handled it).
std::intptr_t sendWindowMessage(QObject* window, unsigned msg, std::uintptr_t wParam,
                                std::intptr_t lParam);

} // namespace glyph
