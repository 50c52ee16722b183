#pragma once
// The error report's window: a modal critical message box with the application's title, the
// report's text and one OK button, wide enough for the window manager to show the whole title.

#include <QString>

class QWidget;

namespace glyph {

// The width, in the box's own pixels, that leaves room in a window manager's title bar for the
// whole title beside the window's icon and buttons. Window managers draw titles in a bold face of
// about the application's size, with the icon and up to three buttons on a bar about one and a
// half lines high.
int titleFittingWidth(const QString& title);

// Shows the box modally over `owner` (none: no owner) and returns when it is closed.
void showErrorReportBox(const QString& title, const QString& text, QWidget* owner);

} // namespace glyph
