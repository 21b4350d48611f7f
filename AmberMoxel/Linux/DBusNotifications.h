#pragma once
// The desktop's notifications over org.freedesktop.Notifications on the session bus (QtDBus).
// Notifications are allowed while a notification server owns the name or the bus can start one
// for it (an activatable name); with neither, a post is refused (and shows as a card instead). A notice with an action gets the identifier
// "action.<raw value>": posting it again replaces its notification, withdrawing it closes it,
// and a click on it (the server's "default" action) performs the action. Every call is
// asynchronous; answers come back on the main thread.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <QObject>

#include "Notices/SystemNotifications.h"

namespace moxel {

class DBusNotifications final : public QObject, public SystemNotifications {
    Q_OBJECT
public:
    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";
    static constexpr const char* interface = "org.freedesktop.Notifications";
    static constexpr const char* appName = "Amber Moxel";

    explicit DBusNotifications(QObject* parent = nullptr);
    ~DBusNotifications() override;

    void setListener(std::weak_ptr<Listener> listener) override { listener_ = std::move(listener); }
    void post(const std::string& title, const std::string& body, std::optional<NoticeCenter::Action> action,
              std::function<void()> refused) override;
    void withdraw(NoticeCenter::Action action) override;
    void refresh() override;
    void request() override { refresh(); }

    // The server's identifiers of the notifications shown now, by our identifier.
    const std::map<std::string, uint32_t>& shown() const { return shown_; }

private slots:
    void actionInvoked(uint id, const QString& key);
    void notificationClosed(uint id, uint reason);

private:
    // Asks whether a server owns the name or can be started for it, reports the answer unless a
    // later question's was reported already, then `done(allowed)`; on the main thread.
    void ask(std::function<void(bool allowed)> done);
    void report(bool allowed);
    void notify(const std::string& identifier, uint64_t post, const std::string& title, const std::string& body);
    bool withdrawnSince(const std::string& identifier, uint64_t post) const;

    std::weak_ptr<Listener> listener_;
    std::map<std::string, uint32_t> shown_;
    // Per identifier: the posts asked for, and the last of them withdrawn. A withdrawal that
    // comes while a post is still on its way closes that notification once the server names it
    // (or keeps it from being sent at all).
    std::map<std::string, uint64_t> posted_;
    std::map<std::string, uint64_t> withdrawn_;
    bool connected_ = false;
    uint64_t questions_ = 0;
    uint64_t answered_ = 0;
};

// The desktop's notifications.
std::shared_ptr<SystemNotifications> makeSystemNotifications();

}  // namespace moxel
