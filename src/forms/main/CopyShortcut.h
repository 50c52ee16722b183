#pragma once
// Ctrl+C for the main window. Wherever the focus is inside the window, while no modal dialog or
// popup is open, the key runs the menu's walk (the Edit menu's opening handler, then Copy if that
// left it enabled) and is consumed: neither a caption editor nor an item view gets it (they would
// copy their text), and a disabled action's shortcut does not let it through. The platform's other
// copy chords (Ctrl+Insert, the Copy key) do the same. Ctrl+Shift+C and Ctrl+Alt+C are not the
// shortcut. The save dialog and the About box keep their own Ctrl+C.

#include <QObject>
#include <functional>

class QWidget;

namespace glyph {

class CopyShortcut : public QObject {
    Q_OBJECT
public:
    CopyShortcut(QWidget* window, std::function<void()> run);
    ~CopyShortcut() override;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    bool isForWindow(QObject* receiver) const;
    QWidget* window_;
    std::function<void()> run_;
};

} // namespace glyph
