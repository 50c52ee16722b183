/*
 * Starts a private sway in a temporary runtime folder, waits until it answers, and then drives and
 * observes it by running command-line clients against it. Construction finds two sockets, one for
 * Wayland clients and one for sway's IPC, and environment() hands both to each tool that run()
 * starts. An empty Wayland socket path marks a failed start, so running() must be checked before
 * the other calls. Window queries and close requests go through swaymsg as JSON, while keys and
 * screenshots use tools of their own.
 */
#include "tests/e2e/wayland/Compositor.h"

#include "tests/support/x11/ChildProcesses.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <pwd.h>
#include <unistd.h>

namespace glyph {
namespace {

// The output sits at 0,0, so a window's rectangle in the layout and its pixels in a screenshot
// share the same coordinates.
const char* const kConfig = "xwayland disable\n"
                            "output HEADLESS-1 resolution 1024x768 position 0 0\n";

// Walks the tree depth first, adding a parent before its children. Once the walk enters a floating
// branch the flag is passed down unchanged, so a window nested in a floating container counts as
// floating too.
void collectWindows(const QJsonObject& node, bool floating, QList<CompositorWindow>& out)
{
    // Both tests are needed: a missing key gives an Undefined value, for which isNull() is false,
    // so containers without an app_id would otherwise be listed as windows.
    if (!node.value(QStringLiteral("app_id")).isNull() && node.contains(QStringLiteral("app_id"))) {
        const QJsonObject r = node.value(QStringLiteral("rect")).toObject();
        out.append(
            {node.value(QStringLiteral("id")).toInteger(),
             node.value(QStringLiteral("app_id")).toString(),
             node.value(QStringLiteral("name")).toString(),
             QRect(r.value(QStringLiteral("x")).toInt(), r.value(QStringLiteral("y")).toInt(),
                   r.value(QStringLiteral("width")).toInt(),
                   r.value(QStringLiteral("height")).toInt()),
             node.value(QStringLiteral("focused")).toBool(), floating});
    }
    for (const QJsonValue child : node.value(QStringLiteral("nodes")).toArray())
        collectWindows(child.toObject(), floating, out);
    for (const QJsonValue child : node.value(QStringLiteral("floating_nodes")).toArray())
        collectWindows(child.toObject(), true, out);
}

} // namespace

Compositor::Compositor()
{
    if (!serverRuntime_.isValid() || !clientRuntime_.isValid())
        return;
    const QString dir = serverRuntime_.path();
    QFile config(dir + QStringLiteral("/sway.conf"));
    if (!config.open(QIODevice::WriteOnly) || config.write(kConfig) < 0)
        return;
    // Closing flushes the buffered text to disk before sway reads it; the file name stays usable
    // afterwards.
    config.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman")); // no GPU needed
    sway_.setProcessEnvironment(env);
    sway_.setStandardOutputFile(dir + QStringLiteral("/sway.log"));
    sway_.setStandardErrorFile(dir + QStringLiteral("/sway.log"), QIODevice::Append);
    const QStringList swayArguments = {QStringLiteral("-c"), config.fileName()};
    // QTemporaryDir makes its folder accessible to its owner alone, so it must change hands before
    // sway, running as nobody, can create its sockets there.
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody
            || chown(QFile::encodeName(dir).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
            return;
        sway_.start(QStringLiteral("setpriv"),
                    QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                QStringLiteral("--clear-groups"), QStringLiteral("sway")}
                        + swayArguments);
    } else {
        sway_.start(QStringLiteral("sway"), swayArguments);
    }
    if (!sway_.waitForStarted(10000))
        return;

    // Up once both its sockets exist and it answers on its IPC socket.
    const QDir runtime(dir);
    const bool up = waitUntil([&] {
        // A sway that has died ends the wait at once instead of using up the timeout; the state is
        // tested again below to tell this from success.
        if (sway_.state() != QProcess::Running)
            return true;
        // Sockets are listed under QDir::System. The single-character wildcard accepts wayland-1
        // but not wayland-1.lock.
        const QStringList display = runtime.entryList({QStringLiteral("wayland-?")}, QDir::System);
        const QStringList ipc =
            runtime.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
        if (display.isEmpty() || ipc.isEmpty())
            return false;
        // Both paths have to be stored before swaymsg runs, because run() builds its environment
        // from them.
        socket_ = runtime.filePath(display.first());
        ipcSocket_ = runtime.filePath(ipc.first());
        int status = -1;
        run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_version")},
            &status);
        return status == 0;
    });
    if (up && sway_.state() == QProcess::Running && startKeyboard())
        return;
    // The wait may already have stored a path, so a late failure must clear it for running() to
    // report false.
    socket_.clear();
}

bool Compositor::startKeyboard()
{
    // The seat has a keyboard only while a keyboard device exists, and the headless backend has
    // none: a client takes a keyboard when one appears, and keys sent before it has done so are
    // lost. A wtype that only waits keeps one virtual keyboard for the whole run, so the clients
    // hold theirs from the start and each later wtype's keys reach them.
    keyboard_.setProcessEnvironment(environment());
    // The wait is in milliseconds: 86400000 is 24 hours.
    keyboard_.start(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("86400000")});
    return keyboard_.waitForStarted(10000);
}

Compositor::~Compositor()
{
    // The keyboard is a client of sway, so it is stopped while its compositor still exists.
    stopServer(keyboard_);
    stopServer(sway_);
}

QByteArray Compositor::log() const
{
    QFile file(serverRuntime_.filePath(QStringLiteral("sway.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QProcessEnvironment Compositor::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY")); // nothing may fall back to X
    // This is a full path, which libwayland uses as it stands, so clients can keep an
    // XDG_RUNTIME_DIR other than sway's.
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), socket_);
    env.insert(QStringLiteral("SWAYSOCK"), ipcSocket_);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), clientRuntime_.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    return env;
}

QByteArray Compositor::run(const QString& program, const QStringList& arguments,
                           int* exitCode) const
{
    return ::runTool(environment(), program, arguments, exitCode);
}

QList<CompositorWindow> Compositor::windows() const
{
    QList<CompositorWindow> out;
    const QByteArray tree =
        run(QStringLiteral("swaymsg"),
            {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")});
    // Output that isn't valid JSON parses to an empty object, so a failed query looks the same as
    // a tree without windows.
    collectWindows(QJsonDocument::fromJson(tree).object(), false, out);
    return out;
}

// True means that sway accepted the request, not that the window has gone: the client may still
// refuse to close.
bool Compositor::closeWindow(qint64 id) const
{
    int status = -1;
    const QByteArray answer =
        run(QStringLiteral("swaymsg"),
            {QStringLiteral("-r"), QStringLiteral("[con_id=%1] kill").arg(id)}, &status);
    // sway answers with an array holding one result per command; with an empty or unreadable
    // answer the lookup falls through to false.
    const QJsonValue result = QJsonDocument::fromJson(answer).array().at(0);
    return status == 0 && result.toObject().value(QStringLiteral("success")).toBool();
}

bool Compositor::keys(const QStringList& wtypeArguments) const
{
    // Each wtype run adds a virtual keyboard of its own and removes it when it ends: short pauses
    // before the first key and after the last one.
    int status = -1;
    run(QStringLiteral("wtype"),
        QStringList{QStringLiteral("-s"), QStringLiteral("300")} + wtypeArguments
            + QStringList{QStringLiteral("-s"), QStringLiteral("300")},
        &status);
    return status == 0;
}

QImage Compositor::screenshot() const
{
    // The "-" makes grim write its PNG to standard output; if that fails, the image returned is
    // null.
    return QImage::fromData(run(QStringLiteral("grim"), {QStringLiteral("-")}), "PNG");
}

} // namespace glyph
