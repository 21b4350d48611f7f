/*
 * Starts a dbus-daemon on a configuration written at run time and puts a recording notification
 * service on it. The bus constructor reads the address the daemon prints and exports it, so code
 * that later opens the session bus in this process lands on the private one. The service holds a
 * separate named connection; Qt hands its calls to handleMessage, which records them for the tests
 * to inspect and replies. Signals to clients go out through one helper, used for closing and for
 * clicks. Tests turn the event loop with pump while they wait for any of this to show.
 */
#include "notices/NotificationStandIn.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>

#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <thread>

#include "support/SpawnedProgram.h"

namespace moxel::test {

namespace {
constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* objectPath = "/org/freedesktop/Notifications";
constexpr const char* interfaceName = "org.freedesktop.Notifications";
constexpr const char* connectionName = "notification-stand-in";
}  // namespace

PrivateSessionBus& PrivateSessionBus::shared() {
    // Lives to the end of the program: the daemon is stopped when the program ends.
    static PrivateSessionBus bus;
    return bus;
}

// The process id in the folder name keeps test programs running at the same time apart. Nothing is
// reported on failure except through address_: it stays empty unless the daemon started and
// printed a line, and ready() is then false.
PrivateSessionBus::PrivateSessionBus() {
    // A session bus whose only services are the ones a test puts in its folder: none of the
    // machine's own is started on demand.
    folder_ = std::filesystem::temp_directory_path() / ("moxel-bus-" + std::to_string(::getpid()));
    services_ = folder_ / "services";
    std::error_code error;
    std::filesystem::create_directories(services_, error);
    const auto config = folder_ / "session.conf";
    {
        // The inner block closes the stream, and so flushes the file, before the daemon is
        // launched to read it.
        std::ofstream out(config);
        out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:tmpdir=/tmp</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <servicedir>" << services_.string() << "</servicedir>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n";
    }
    SpawnedProgram::Launch launch;
    launch.program = "/usr/bin/dbus-daemon";
    launch.arguments = {"--config-file=" + config.string(), "--nofork", "--nopidfile", "--print-address=1"};
    daemon_ = std::make_unique<SpawnedProgram>(launch);
    if (!daemon_->started()) return;
    // Waits up to ten seconds for the address. The variable must be set before the first
    // QDBusConnection::sessionBus() call, because Qt keeps that connection once it is made.
    if (auto line = daemon_->readLine(std::chrono::seconds(10)); line && !line->empty()) {
        address_ = *line;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
}

PrivateSessionBus::~PrivateSessionBus() {
    // The daemon goes first, as its configuration and service files lie in the folder removed
    // next.
    daemon_.reset();
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
}

// Blocks for up to five seconds until the daemon answers; an error or a timeout gives false.
bool PrivateSessionBus::reload() {
    QDBusMessage reload = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                         "org.freedesktop.DBus", "ReloadConfig");
    return QDBusConnection::sessionBus().call(reload, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

NotificationServerStandIn::NotificationServerStandIn()
    : connection_(QDBusConnection::connectToBus(QString::fromStdString(PrivateSessionBus::shared().address()),
                                                QString::fromLatin1(connectionName))) {
    if (!connection_.isConnected()) return;
    // The object is registered before the name, so a client that sees the name appear finds the
    // object behind it. ready_ stays false if either step fails.
    ready_ = connection_.registerVirtualObject(objectPath, this, QDBusConnection::SingleNode) &&
             connection_.registerService(service);
}

NotificationServerStandIn::~NotificationServerStandIn() {
    if (connection_.isConnected()) {
        connection_.unregisterService(service);
        connection_.unregisterObject(objectPath);
    }
    QDBusConnection::disconnectFromBus(QString::fromLatin1(connectionName));
}

QString NotificationServerStandIn::introspect(const QString&) const {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.Notifications\">"
        "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/>"
        "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"as\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/>"
        "<arg type=\"u\" direction=\"out\"/></method>"
        "<method name=\"CloseNotification\"><arg type=\"u\" direction=\"in\"/></method>"
        "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
        "<signal name=\"NotificationClosed\"><arg type=\"u\"/><arg type=\"u\"/></signal>"
        "<signal name=\"ActionInvoked\"><arg type=\"u\"/><arg type=\"s\"/></signal>"
        "</interface>");
}

bool NotificationServerStandIn::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    // False tells Qt the message was not handled here, which leaves other interfaces, such as
    // introspection, to Qt.
    if (message.interface() != QLatin1String(interfaceName)) return false;
    const auto arguments = message.arguments();
    // The count check keeps the indexes below in range; a Notify with another count ends in the
    // error reply at the bottom. Arguments 2 and 7 are not recorded.
    if (message.member() == QLatin1String("Notify") && arguments.size() == 8) {
        Notification n;
        n.app = arguments[0].toString().toStdString();
        n.replaces = arguments[1].toUInt();
        n.summary = arguments[3].toString().toStdString();
        n.body = arguments[4].toString().toStdString();
        n.actions = arguments[5].toStringList();
        // Qt leaves a nested a{sv} map undecoded as a QDBusArgument, so it has to be cast
        // explicitly.
        n.hints = qdbus_cast<QVariantMap>(arguments[6]);
        // Two fresh calls with a replacement between them, replaces 0, 1, 0, get ids 1, 1, 2: a
        // replacement does not advance nextID_. It is still appended, so shown_ then holds three
        // entries.
        n.id = n.replaces != 0 ? n.replaces : nextID_++;
        shown_.push_back(n);
        connection.send(message.createReply(QVariant::fromValue(uint(n.id))));
        return true;
    }
    if (message.member() == QLatin1String("CloseNotification") && arguments.size() == 1) {
        uint id = arguments[0].toUInt();
        closed_.push_back(id);
        connection.send(message.createReply());
        signal(QStringLiteral("NotificationClosed"), {QVariant::fromValue(id), QVariant::fromValue(uint(3))});
        return true;
    }
    if (message.member() == QLatin1String("GetCapabilities")) {
        connection.send(message.createReply(QStringList{QStringLiteral("actions"), QStringLiteral("body")}));
        return true;
    }
    // Answering with an error spares the caller a wait for its call to time out.
    connection.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
    return true;
}

// The id is not checked against shown_, so a test can click any notification, in any order.
void NotificationServerStandIn::click(uint32_t id, const QString& key) {
    signal(QStringLiteral("ActionInvoked"), {QVariant::fromValue(uint(id)), key});
}

// The signal has no destination, so it is broadcast to subscribers, and it leaves on the
// connection that owns the service name.
void NotificationServerStandIn::signal(const QString& name, const QList<QVariant>& arguments) {
    QDBusMessage message = QDBusMessage::createSignal(objectPath, interfaceName, name);
    message.setArguments(arguments);
    connection_.send(message);
}

// done() is tested before the first pass, so a condition that already holds returns at once
// without processing events. A predicate that is always false turns this into a plain wait of
// about `limit`.
bool pump(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace moxel::test
