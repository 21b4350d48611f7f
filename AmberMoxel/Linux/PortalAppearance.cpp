#include "Linux/PortalAppearance.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace moxel {

PortalAppearance::PortalAppearance(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.connect(service, path, interface, "SettingChanged", this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(service, path, interface, "Read");
    read << QString::fromLatin1(appearance) << QString::fromLatin1(colorScheme);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        QDBusPendingReply<QVariant> reply = *call;
        call->deleteLater();
        if (!reply.isError()) dark_ = prefersDark(reply.value());
    });
}

bool PortalAppearance::prefersDark(const QVariant& value) {
    QVariant inner = value;
    // Read answers the value inside a further variant.
    for (int depth = 0; depth < 3; ++depth) {
        if (inner.canConvert<QDBusVariant>() && inner.userType() == qMetaTypeId<QDBusVariant>())
            inner = inner.value<QDBusVariant>().variant();
        else if (inner.userType() == qMetaTypeId<QDBusArgument>())
            inner = qdbus_cast<QDBusVariant>(inner.value<QDBusArgument>()).variant();
        else
            break;
    }
    bool ok = false;
    uint scheme = inner.toUInt(&ok);
    return ok && scheme == 1;
}

void PortalAppearance::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group == QLatin1String(appearance) && key == QLatin1String(colorScheme)) dark_ = prefersDark(value.variant());
}

}  // namespace moxel
