#pragma once
// Every event handler runs through guarded(): no exception crosses Qt's event loop. Exceptions of
// the family (and the C++ library's, mapped into it) reach the error report; EAbort is silent.
// Anything else is reported as an unknown failure rather than terminating the program.

#include "platform/vcl/Application.h"

#include <utility>

namespace glyph {

template <typename Handler> void guarded(Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        try {
            if (Application)
                Application->HandleException();
        } catch (...) {
            // An exception outside every family the report knows: nothing sensible to show.
        }
    }
}

} // namespace glyph
