/*
 * Starts a virtual X server, optionally with a window manager, or attaches to an existing display,
 * and drives its windows through command-line tools. The constructor settles the display number
 * first, because environment() passes it to each tool that run() starts. The window queries parse
 * the tools' text output, and those that wait for a window poll through waitUntil. A failed start
 * leaves the display empty or the window manager marked as not up, instead of throwing.
 */
#include "tests/support/x11/XServer.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

XServer::XServer(bool windowManager, QSize screen) : wantWindowManager_(windowManager)
{
    // -displayfd 1 makes the server choose a free display and write its number to stdout.
    const QString geometry = QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height());
    server_.start(QStringLiteral("Xvfb"),
                  {"-displayfd", "1", "-screen", "0", geometry, "-nolisten", "tcp", "-noreset"});
    if (!server_.waitForStarted(10000))
        return;
    // Blocks until the server has written its number, so a non-empty display_ also means that the
    // server got as far as choosing one.
    const QByteArray number = firstOutputLine(server_);
    if (!number.isEmpty())
        display_ = QStringLiteral(":") + QString::fromLatin1(number);
    if (wantWindowManager_ && !display_.isEmpty())
        windowManagerUp_ = startWindowManager();
}

// Starts no process, so the destructor finds nothing to stop and the existing server keeps
// running.
XServer::XServer(const Existing& existing) : display_(existing.display) {}

bool XServer::startWindowManager()
{
    // Openbox with its stock configuration; it owns the screen once it holds the WM_S0 selection
    // and has set _NET_SUPPORTING_WM_CHECK on the root window.
    windowManager_.setProcessEnvironment(environment());
    windowManager_.start(QStringLiteral("openbox"), {"--sm-disable"});
    if (!windowManager_.waitForStarted(10000))
        return false;
    bool up = false;
    // Waiting also ends when openbox exits, to avoid sitting out the full timeout. The result is
    // therefore taken from `up`, not from waitUntil.
    waitUntil([&] {
        up = run(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"})
                 .contains("window id");
        return up || windowManager_.state() != QProcess::Running;
    });
    return up;
}

XServer::~XServer()
{
    // The window manager goes first, while the display it is connected to still exists.
    stopServer(windowManager_);
    stopServer(server_);
}

QProcessEnvironment XServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    // Forces Qt programs onto X11. With WAYLAND_DISPLAY removed as well, a test run from a Wayland
    // session does not open its windows there.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

QByteArray XServer::run(const QString& program, const QStringList& arguments, int* exitCode) const
{
    return runTool(environment(), program, arguments, exitCode);
}

QImage XServer::screenshot() const
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("screen.png"));
    run(QStringLiteral("import"), {"-window", "root", file});
    // The image is loaded into memory before the temporary folder is deleted on return. If no
    // screenshot was written, the result is a null image.
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

QString XServer::focusWindow(const QString& title, int timeoutMs) const
{
    QString id;
    waitUntil(
        [&] {
            // The title is used as a regular expression anchored at both ends, so a longer title
            // does not match, but characters such as a dot or a bracket keep their special
            // meaning.
            const QByteArray ids = run(QStringLiteral("xdotool"),
                                       {"search", "--onlyvisible", "--name", "^" + title + "$"});
            // When several windows match, the first one listed is taken.
            id = QString::fromLatin1(ids.left(ids.indexOf('\n')).trimmed());
            return !id.isEmpty();
        },
        timeoutMs);
    if (!id.isEmpty())
        run(QStringLiteral("xdotool"), {"windowfocus", "--sync", id});
    // Empty when no such window appeared in time; nothing is focused then.
    return id;
}

QList<ProgramWindow> XServer::programWindows(const QString& className) const
{
    QList<ProgramWindow> windows;
    const QList<QByteArray> ids =
        run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--classname", className})
            .split('\n');
    for (const QByteArray& raw : ids) {
        // The output ends in a newline, so the split leaves an empty last piece, which is skipped
        // below.
        const QString id = QString::fromLatin1(raw.trimmed());
        if (id.isEmpty())
            continue;
        ProgramWindow window;
        window.id = id;
        window.info = run(QStringLiteral("xwininfo"), {"-id", id});
        // Override-redirect windows, such as menus and tooltips, bypass the window manager.
        window.popup = window.info.contains("Override Redirect State: yes");
        window.title =
            QString::fromUtf8(run(QStringLiteral("xdotool"), {"getwindowname", id})).trimmed();
        windows.push_back(window);
    }
    return windows;
}

bool XServer::popupOpen(const QString& className) const
{
    const QList<ProgramWindow> windows = programWindows(className);
    const auto popup = [](const ProgramWindow& window) { return window.popup; };
    return std::any_of(windows.begin(), windows.end(), popup);
}

std::optional<ProgramWindow> XServer::focusDialog(const QString& className,
                                                  const QString& mainTitle) const
{
    std::optional<ProgramWindow> dialog;
    waitUntil([&] {
        for (const ProgramWindow& window : programWindows(className)) {
            // What remains after popups, untitled windows and the main window is taken for the
            // dialog, so mainTitle must match the main window's title exactly.
            if (window.popup || window.title.isEmpty() || window.title == mainTitle)
                continue;
            run(QStringLiteral("xdotool"), {"windowfocus", "--sync", window.id});
            // The copy was made before the focus change, so its info describes the window as it
            // was then.
            dialog = window;
            return true;
        }
        return false;
    });
    return dialog;
}

// Reads the geometry from text that xwininfo printed, such as ProgramWindow::info. Fields that are
// absent leave the position at (-1, -1) and the size at 0 x 0.
QRect xwininfoGeometry(const QByteArray& info)
{
    int left = -1, top = -1, width = 0, height = 0;
    for (const QByteArray& line : info.split('\n')) {
        const QByteArray t = line.trimmed();
        // Computed for each line before its label is known: "Width: 640" gives 640, and text that
        // is not a number gives 0, which is used only if the label matches.
        const int value = t.mid(t.indexOf(':') + 1).trimmed().toInt();
        if (t.startsWith("Absolute upper-left X:"))
            left = value;
        else if (t.startsWith("Absolute upper-left Y:"))
            top = value;
        else if (t.startsWith("Width:"))
            width = value;
        else if (t.startsWith("Height:"))
            height = value;
    }
    return {left, top, width, height};
}
