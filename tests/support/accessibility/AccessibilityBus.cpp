/*
 * Runs a private dbus-daemon and reads the accessible names of the programs connected through it.
 * The constructor starts the daemon and stores the address it prints; an empty address marks a
 * failed start. Programs given the environment from environmentFor() join this session bus.
 * names() asks that bus for the address of the separate accessibility bus, connects there and
 * walks the object tree with blocking calls, where a failed call counts as an empty result.
 */
#include "tests/support/accessibility/AccessibilityBus.h"

#include "tests/support/x11/ChildProcesses.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QPair>
#include <QUuid>

namespace glyph {
namespace {

using Node = QPair<QString, QString>; // service, object path

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

// Blocks for up to 5000 ms. A failure comes back as a message of a type other than ReplyMessage,
// so callers test the type before they use the arguments.
QDBusMessage call(const QDBusConnection& bus, const Node& node, const QString& interface,
                  const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(node.first, node.second, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 5000);
}

QList<Node> children(const QDBusConnection& bus, const Node& node)
{
    QList<Node> out;
    const QDBusMessage reply = call(bus, node, kAccessible, QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return out;
    // The reply is an array of (service, object path) structures; each begin call needs its
    // matching end call before reading can go on to the next element.
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString service;
        QDBusObjectPath path;
        list.beginStructure();
        list >> service >> path;
        list.endStructure();
        out.append({service, path.path()});
    }
    list.endArray();
    return out;
}

QString nameOf(const QDBusConnection& bus, const Node& node)
{
    const QDBusMessage reply = call(bus, node, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {kAccessible, QStringLiteral("Name")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant().toString();
}

} // namespace

AccessibilityBus::AccessibilityBus()
{
    if (!runtime_.isValid())
        return;
    // The services the bus starts (the accessibility bus launcher and its registry) inherit this
    // environment: their sockets go into the private runtime folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    daemon_.setProcessEnvironment(env);
    daemon_.setStandardErrorFile(QProcess::nullDevice());
    // --nofork keeps the daemon itself as the child of daemon_, so the destructor can stop it;
    // --print-address=1 sends the bus address to standard output, where it is read below.
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(10000))
        return;
    address_ = QString::fromUtf8(firstOutputLine(daemon_));
}

AccessibilityBus::~AccessibilityBus()
{
    // The launcher and the registry end when their buses go.
    stopServer(daemon_);
}

QProcessEnvironment AccessibilityBus::environmentFor(QProcessEnvironment env) const
{
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    return env;
}

QStringList AccessibilityBus::names() const
{
    // Qt looks connections up by name and would hand back an existing one, so a fresh id gives
    // each call its own pair.
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    QStringList out;
    {
        const QDBusConnection session =
            QDBusConnection::connectToBus(address_, QStringLiteral("s") + id);
        const QDBusMessage reply =
            call(session, {QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus")},
                 QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QString a11yAddress = reply.arguments().value(0).toString();
        // An error reply can carry its message text as first argument, so the type is tested as
        // well as the string.
        if (reply.type() == QDBusMessage::ReplyMessage && !a11yAddress.isEmpty()) {
            const QDBusConnection a11y =
                QDBusConnection::connectToBus(a11yAddress, QStringLiteral("a") + id);
            // Depth first from the registry's root (the programs), a few thousand objects at most.
            QList<Node> pending =
                children(a11y, {QStringLiteral("org.a11y.atspi.Registry"),
                                QStringLiteral("/org/a11y/atspi/accessible/root")});
            for (int visited = 0; !pending.isEmpty() && visited < 5000; ++visited) {
                const Node node = pending.takeFirst();
                out.append(nameOf(a11y, node));
                // Children go in front of the waiting siblings: if A is taken from A, B and has
                // the children A1 and A2, the list becomes A1, A2, B.
                pending = children(a11y, node) + pending;
            }
        }
    }
    // Closed after the inner block, once the QDBusConnection objects that refer to them are gone.
    QDBusConnection::disconnectFromBus(QStringLiteral("a") + id);
    QDBusConnection::disconnectFromBus(QStringLiteral("s") + id);
    return out;
}

} // namespace glyph
