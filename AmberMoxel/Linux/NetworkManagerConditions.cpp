// The network conditions for automatic model updates, read from NetworkManager on the system
// bus: no full connectivity holds as offline, a metered connection as expensive. Replies and
// signals arrive on the main thread. Without a system bus or NetworkManager nothing holds.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>
#include <QVariantMap>

#include "Inference/ModelUpdates.h"

namespace moxel {

namespace {

constexpr const char* service = "org.freedesktop.NetworkManager";
constexpr const char* path = "/org/freedesktop/NetworkManager";

class NetworkManagerConditions final : public QObject, public UpdateConditions {
    Q_OBJECT

public:
    NetworkManagerConditions() {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) {
            hold_.reset();
            return;
        }
        bus.connect(service, path, "org.freedesktop.DBus.Properties", "PropertiesChanged", this,
                    SLOT(propertiesChanged()));
        read();
    }

    std::optional<UpdateHold> hold() const override { return hold_; }

private slots:
    void propertiesChanged() { read(); }

private:
    void read() {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, "org.freedesktop.DBus.Properties", "GetAll");
        call << QString(service);
        auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call, 5000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            QDBusPendingReply<QVariantMap> reply = *done;
            if (reply.isError()) {
                store(std::nullopt);
                return;
            }
            const QVariantMap properties = reply.value();
            const uint connectivity = properties.value("Connectivity").toUInt();
            const uint state = properties.value("State").toUInt();
            const uint metered = properties.value("Metered").toUInt();
            // Connectivity: 1 none, 2 behind a portal, 3 limited, 4 full, 0 unknown (checks off),
            // then the state decides: 70 is connected globally.
            const bool online = connectivity == 4 || (connectivity == 0 && state >= 70);
            if (!online) store(UpdateHold::offline);
            else if (metered == 1 || metered == 3) store(UpdateHold::expensive);
            else store(std::nullopt);
        });
    }

    void store(std::optional<UpdateHold> hold) {
        if (hold == hold_) return;
        hold_ = hold;
        if (onChange) onChange();
    }

    std::optional<UpdateHold> hold_ = UpdateHold::offline;
};

}  // namespace

std::shared_ptr<UpdateConditions> makeNetworkConditions() { return std::make_shared<NetworkManagerConditions>(); }

}  // namespace moxel

#include "NetworkManagerConditions.moc"
