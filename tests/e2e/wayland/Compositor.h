#pragma once
// A private headless Wayland compositor (sway on wlroots' headless backend, software rendering)
// for one test, and the Wayland tools that drive and observe it: swaymsg for its window tree and
// its close requests, wtype for keys, wl-paste for the clipboard, grim for the screen.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace glyph {

// A top-level window as sway's tree lists it.
struct CompositorWindow {
    qint64 id = 0;
    QString appId;
    QString title;
    QRect rect;
    bool focused = false;
    bool floating = false;
};

class Compositor {
public:
    // A 1024 x 768 output. sway refuses to run as root: then it runs as `nobody`, in a runtime
    // folder of its own that root's clients reach by the socket's full path.
    Compositor();
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    bool running() const { return !socket_.isEmpty(); }
    // What sway printed, for a failure message.
    QByteArray log() const;

    // The environment of a client of this compositor: Qt's Wayland platform, no X display.
    QProcessEnvironment environment() const;

    // Runs a client tool against the compositor; its standard output.
    QByteArray run(const QString& program, const QStringList& arguments,
                   int* exitCode = nullptr) const;
    // The windows of the tree, floating ones included, in tree order.
    QList<CompositorWindow> windows() const;
    // Sends the compositor's close request (what a taskbar's or a title bar's close does).
    bool closeWindow(qint64 id) const;
    // Types with a virtual keyboard: wtype's arguments (-k KEY, -M MOD, -m MOD, text).
    bool keys(const QStringList& wtypeArguments) const;
    // The whole output.
    QImage screenshot() const;

private:
    bool startKeyboard();

    QTemporaryDir serverRuntime_; // sway's XDG_RUNTIME_DIR, owned by the user it runs as
    QTemporaryDir clientRuntime_; // the clients' XDG_RUNTIME_DIR
    QProcess sway_;
    QProcess keyboard_; // a virtual keyboard kept for the whole run
    QString socket_;
    QString ipcSocket_;
};

} // namespace glyph
