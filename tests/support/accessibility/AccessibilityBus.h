#pragma once
// A private D-Bus session bus with the desktop's accessibility bus (AT-SPI) behind it, and what
// the programs on it show: Qt's own accessibility bridge reports the texts of a program's
// widgets there, which is how a screen reader, and this test, reads a Wayland window's text.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace glyph {

class AccessibilityBus {
public:
    AccessibilityBus();
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    bool running() const { return !address_.isEmpty(); }
    // `env` with this session bus, and Qt's accessibility bridge switched on.
    QProcessEnvironment environmentFor(QProcessEnvironment env) const;
    // The names (a label's name is its text) of every accessible object of every program on the
    // bus, depth first; empty while no program has registered.
    QStringList names() const;

private:
    QTemporaryDir runtime_; // the accessibility bus launcher's XDG_RUNTIME_DIR
    QProcess daemon_;
    QString address_;
};

} // namespace glyph
