#pragma once
// A session bus of the test program's own (a dbus-daemon it starts) and a stand-in notification
// server on it that speaks org.freedesktop.Notifications as a desktop's server does: Notify
// answers an id (the one it replaces, or a fresh one), CloseNotification closes and signals
// NotificationClosed, and a click is the signal ActionInvoked with the key "default".
//
//   ASSERT_TRUE(PrivateSessionBus::shared().ready());   // before anything touches the session bus
//   NotificationServerStandIn server;                     // owns the name on its own connection
//   ... pump([&] { return server.shown().size() == 1; });
//   server.click(server.shown().back().id);
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace moxel::test {

class SpawnedProgram;

class PrivateSessionBus {
public:
    // Started on first use; DBUS_SESSION_BUS_ADDRESS names it from then on.
    static PrivateSessionBus& shared();
    ~PrivateSessionBus();
    bool ready() const { return !address_.empty(); }
    const std::string& address() const { return address_; }
    // The bus starts a name's program on demand from the service files here (and from nowhere
    // else); `reload()` after writing one.
    const std::filesystem::path& services() const { return services_; }
    bool reload();

private:
    PrivateSessionBus();
    std::filesystem::path folder_;
    std::filesystem::path services_;
    std::unique_ptr<SpawnedProgram> daemon_;
    std::string address_;
};

class NotificationServerStandIn final : public QDBusVirtualObject {
public:
    struct Notification {
        uint32_t id = 0;
        std::string app;
        uint32_t replaces = 0;
        std::string summary;
        std::string body;
        QStringList actions;
        QVariantMap hints;
    };

    // Takes the name on a connection of its own to the private bus.
    NotificationServerStandIn();
    ~NotificationServerStandIn() override;

    bool ready() const { return ready_; }
    // Every Notify in order, and the ids closed.
    const std::vector<Notification>& shown() const { return shown_; }
    const std::vector<uint32_t>& closed() const { return closed_; }
    // The user clicks the notification (its "default" action), or presses a button `key`.
    void click(uint32_t id, const QString& key = QStringLiteral("default"));

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void signal(const QString& name, const QList<QVariant>& arguments);

    QDBusConnection connection_;
    bool ready_ = false;
    uint32_t nextID_ = 1;
    std::vector<Notification> shown_;
    std::vector<uint32_t> closed_;
};

// Runs the Qt event loop until `done` holds or `limit` passes; answers `done()`.
bool pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace moxel::test
