#pragma once
// Gives the keyboard back to a window after a modal dialog of its own has closed. Closing the
// active window leaves the choice of the next one to the window manager, and openbox at times
// chooses none when a dialog and the question it asked close together (the save dialog's
// overwrite question): no window is active and keys go nowhere. Held around the dialog's modal
// run, this activates the window again when the run ends and gives the focus to the control that
// had it before.

#include <QPointer>
#include <QWidget>

namespace glyph {

class FocusReturn {
public:
    // `owner`: a widget of the window to come back to (none: nothing is done).
    explicit FocusReturn(QWidget* owner);
    ~FocusReturn();
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> control_;
};

} // namespace glyph
