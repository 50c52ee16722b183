#pragma once
// A private Xvfb server for one test, and the X tools that drive and observe it.

#include "tests/support/x11/ChildProcesses.h"

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// A visible top-level window of a program, as the X tools describe it.
// A window's place on the screen and its size, from what xwininfo printed about it (the client
// area, without a window manager's frame); (-1, -1) for a place it did not print.
QRect xwininfoGeometry(const QByteArray& info);

struct ProgramWindow {
    QString id;
    QString title;
    QByteArray info;    // what xwininfo printed
    bool popup = false; // override-redirect (a menu), not managed
};

class XServer {
public:
    // A 1024 x 768 screen; with `windowManager`, openbox manages it (frames, maximising, moving)
    // once it has taken the screen.
    explicit XServer(bool windowManager = false, QSize screen = QSize(1024, 768));
    // The X server of another process (its display name), to run the X tools against: nothing is
    // started here, and nothing is stopped when this object goes.
    struct Existing {
        QString display;
    };
    explicit XServer(const Existing& existing);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const
    {
        return !display_.isEmpty() && (!wantWindowManager_ || windowManagerUp_);
    }
    QString display() const { return display_; }
    // The environment for a program that should show its windows on this server.
    QProcessEnvironment environment() const;

    // Runs an X tool (xdotool, import, xclip...) against this server; returns its standard output.
    QByteArray run(const QString& program, const QStringList& arguments,
                   int* exitCode = nullptr) const;
    // The whole screen.
    QImage screenshot() const;
    // Waits for a top-level window whose title is `title` and gives it the input focus (there is
    // no window manager to do it). Returns its id, or an empty string.
    QString focusWindow(const QString& title, int timeoutMs = 20000) const;
    // The visible top-level windows whose class name is `className`.
    QList<ProgramWindow> programWindows(const QString& className) const;
    // Whether a program of `className` shows a popup (an open menu: override-redirect).
    bool popupOpen(const QString& className) const;
    // Waits for a visible managed window of `className` whose title is neither empty nor
    // `mainTitle` (a program's dialog) and gives it the input focus; nullopt when none appeared.
    std::optional<ProgramWindow> focusDialog(const QString& className,
                                             const QString& mainTitle) const;

private:
    bool startWindowManager();
    QProcess server_;
    QProcess windowManager_;
    bool wantWindowManager_ = false;
    bool windowManagerUp_ = false;
    QString display_;
};
