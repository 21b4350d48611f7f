#include "Linux/DBusNotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace moxel {

DBusNotifications::DBusNotifications(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    connected_ = bus.connect(service, path, interface, "ActionInvoked", this, SLOT(actionInvoked(uint, QString)));
    bus.connect(service, path, interface, "NotificationClosed", this, SLOT(notificationClosed(uint, uint)));
}

DBusNotifications::~DBusNotifications() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.disconnect(service, path, interface, "ActionInvoked", this, SLOT(actionInvoked(uint, QString)));
    bus.disconnect(service, path, interface, "NotificationClosed", this, SLOT(notificationClosed(uint, uint)));
}

void DBusNotifications::ask(std::function<void(bool)> done) {
    // Answers can come back out of turn (a reply that came before its watcher is handed on a
    // step later): the access reported is the newest question's.
    const uint64_t turn = ++questions_;
    auto answer = [this, turn, done = std::move(done)](bool allowed) {
        if (turn > answered_) {
            answered_ = turn;
            report(allowed);
        }
        done(allowed);
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QMetaObject::invokeMethod(this, [answer] { answer(false); }, Qt::QueuedConnection);
        return;
    }
    // A server running now, or one the bus starts on the first call to it.
    auto question = [](const char* method) {
        return QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                              method);
    };
    QDBusMessage owned = question("NameHasOwner");
    owned << QString::fromLatin1(service);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(owned, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, answer, question](QDBusPendingCallWatcher* call) {
        QDBusPendingReply<bool> reply = *call;
        call->deleteLater();
        if (!reply.isError() && reply.value()) return answer(true);
        auto* listed = new QDBusPendingCallWatcher(
            QDBusConnection::sessionBus().asyncCall(question("ListActivatableNames"), 2000), this);
        connect(listed, &QDBusPendingCallWatcher::finished, this, [answer](QDBusPendingCallWatcher* names) {
            QDBusPendingReply<QStringList> activatable = *names;
            names->deleteLater();
            answer(!activatable.isError() && activatable.value().contains(QString::fromLatin1(service)));
        });
    });
}

void DBusNotifications::report(bool allowed) {
    if (auto listener = listener_.lock()) listener->accessChanged(allowed ? NoticeAccess::allowed : NoticeAccess::denied);
}

void DBusNotifications::refresh() {
    ask([](bool) {});
}

void DBusNotifications::post(const std::string& title, const std::string& body,
                             std::optional<NoticeCenter::Action> action, std::function<void()> refused) {
    std::string id = identifier(action);
    const uint64_t number = ++posted_[id];
    ask([this, id, number, title, body, refused = std::move(refused)](bool allowed) {
        if (!allowed) {
            if (refused) refused();
            return;
        }
        if (withdrawnSince(id, number)) return;
        notify(id, number, title, body);
    });
}

bool DBusNotifications::withdrawnSince(const std::string& identifier, uint64_t post) const {
    auto withdrawn = withdrawn_.find(identifier);
    return withdrawn != withdrawn_.end() && withdrawn->second >= post;
}

void DBusNotifications::notify(const std::string& identifier, uint64_t post, const std::string& title,
                               const std::string& body) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, "Notify");
    auto earlier = shown_.find(identifier);
    uint replaces = earlier == shown_.end() ? 0u : earlier->second;
    // A click on the notification itself is its "default" action.
    call << QString::fromLatin1(appName) << replaces << QString() << QString::fromStdString(title)
         << QString::fromStdString(body) << QStringList{QStringLiteral("default"), QStringLiteral("Open")}
         << QVariantMap{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}} << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, identifier, post](QDBusPendingCallWatcher* pending) {
                QDBusPendingReply<uint> reply = *pending;
                pending->deleteLater();
                if (reply.isError()) return;
                if (!withdrawnSince(identifier, post)) {
                    shown_[identifier] = reply.value();
                    return;
                }
                // Withdrawn while it was on its way: closed as soon as the server names it.
                if (shown_.count(identifier) && shown_[identifier] == reply.value()) shown_.erase(identifier);
                QDBusMessage close = QDBusMessage::createMethodCall(service, path, interface, "CloseNotification");
                close << reply.value();
                QDBusConnection::sessionBus().asyncCall(close, 5000);
            });
}

void DBusNotifications::withdraw(NoticeCenter::Action action) {
    const std::string id = identifier(action);
    if (auto posted = posted_.find(id); posted != posted_.end()) withdrawn_[id] = posted->second;
    auto shown = shown_.find(id);
    if (shown == shown_.end()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, "CloseNotification");
    call << shown->second;
    shown_.erase(shown);
    QDBusConnection::sessionBus().asyncCall(call, 5000);
}

void DBusNotifications::actionInvoked(uint id, const QString& key) {
    // Anything but a click on the notification itself (a button of another kind) does nothing.
    if (key != QStringLiteral("default")) return;
    for (const auto& [identifier, shownID] : shown_) {
        if (shownID != id) continue;
        if (auto action = SystemNotifications::action(identifier))
            if (auto listener = listener_.lock()) listener->clicked(*action);
        return;
    }
}

void DBusNotifications::notificationClosed(uint id, uint) {
    std::erase_if(shown_, [id](const auto& entry) { return entry.second == id; });
}

std::shared_ptr<SystemNotifications> makeSystemNotifications() { return std::make_shared<DBusNotifications>(); }

}  // namespace moxel
