/*
 * Remembers a window and its focused control at construction and, if the window is still shown and
 * not minimized, reactivates it at destruction.
 */
#include "platform/vcl/FocusReturn.h"

namespace glyph {

FocusReturn::FocusReturn(QWidget* owner)
    : window_(owner ? owner->window() : nullptr),
      control_(window_ ? window_->focusWidget() : nullptr)
{
}

FocusReturn::~FocusReturn()
{
    if (!window_ || !window_->isVisible() || window_->isMinimized())
        return;
    window_->activateWindow();
    if (control_ && control_->window() == window_)
        control_->setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace glyph
