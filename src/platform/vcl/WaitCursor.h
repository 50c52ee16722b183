#pragma once
// The wait cursor for the rest of a scope, once a long task asks for it: set at most once, and
// taken back when the scope ends, by return or by exception.

#include <QApplication>

namespace glyph {

class WaitCursor {
public:
    WaitCursor() = default;
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    ~WaitCursor()
    {
        if (shown_)
            QApplication::restoreOverrideCursor();
    }

    void show()
    {
        if (shown_)
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        shown_ = true;
    }

private:
    bool shown_ = false;
};

} // namespace glyph
