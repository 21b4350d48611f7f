#pragma once
// The desktop's file manager on the test's own session bus (`PrivateSessionBus`): it answers
// org.freedesktop.FileManager1's ShowItems and records the items it was asked to show.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>

#include "notices/NotificationStandIn.h"

namespace moxel::test {

class FileManagerStandIn final : public QDBusVirtualObject {
public:
    FileManagerStandIn()
        : connection_(QDBusConnection::connectToBus(QString::fromStdString(PrivateSessionBus::shared().address()),
                                                    QStringLiteral("file-manager-stand-in"))) {
        // The && chain stops at the first failure, and the object is in place before the name is
        // claimed, so a caller that sees the name finds ShowItems answered.
        ready_ = connection_.isConnected() &&
                 connection_.registerVirtualObject("/org/freedesktop/FileManager1", this, QDBusConnection::SingleNode) &&
                 connection_.registerService("org.freedesktop.FileManager1");
    }
    ~FileManagerStandIn() override {
        connection_.unregisterService("org.freedesktop.FileManager1");
        connection_.unregisterObject("/org/freedesktop/FileManager1");
        QDBusConnection::disconnectFromBus(QStringLiteral("file-manager-stand-in"));
    }
    bool ready() const { return ready_; }
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.FileManager1\"><method name=\"ShowItems\">"
            "<arg type=\"as\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/></method></interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != "org.freedesktop.FileManager1" || message.member() != "ShowItems") return false;
        // Argument 0 is the URI list; a call without arguments yields an empty list.
        shown << message.arguments().value(0).toStringList();
        connection.send(message.createReply());
        return true;
    }
    QStringList shown;

private:
    QDBusConnection connection_;
    bool ready_ = false;
};

}  // namespace moxel::test
