/*
 * Wraps a message in a Qt event on the stack, has Qt deliver it before returning, and reads the
 * handler's result back from that same event.
 */
#include "platform/shell/WindowMessage.h"

#include <QCoreApplication>

namespace glyph {

WindowMessageEvent::WindowMessageEvent(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)
    : QEvent(eventType()), Msg(msg), WParam(wParam), LParam(lParam)
{
}

QEvent::Type WindowMessageEvent::eventType()
{
    // registerEventType() hands out a new number at each call, so the static keeps the one that
    // senders and receivers share.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

std::intptr_t sendWindowMessage(QObject* window, unsigned msg, std::uintptr_t wParam,
                                std::intptr_t lParam)
{
    WindowMessageEvent message(msg, wParam, lParam);
    QCoreApplication::sendEvent(window, &message);
    return message.Result;
}

} // namespace glyph
