// The desktop's light or dark look from a stand-in desktop portal on the test's own session bus:
// the first read, the changes the portal signals, and no portal at all.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include "Linux/PortalAppearance.h"
#include "notices/NotificationStandIn.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

using test::PrivateSessionBus;
using test::pump;

// The portal's Settings interface as desktops serve it: Read answers the value wrapped twice.
class PortalStandIn final : public QDBusVirtualObject {
public:
    explicit PortalStandIn(uint scheme)
        : scheme_(scheme),
          connection_(QDBusConnection::connectToBus(QString::fromStdString(PrivateSessionBus::shared().address()),
                                                    QStringLiteral("portal-stand-in"))) {
        // As both members are initialised before this body runs, a call arriving as soon as the
        // name is taken already finds scheme_ set.
        ready_ = connection_.registerVirtualObject(PortalAppearance::path, this, QDBusConnection::SingleNode) &&
                 connection_.registerService(PortalAppearance::service);
    }
    ~PortalStandIn() override {
        connection_.unregisterService(PortalAppearance::service);
        connection_.unregisterObject(PortalAppearance::path);
        QDBusConnection::disconnectFromBus(QStringLiteral("portal-stand-in"));
    }
    bool ready() const { return ready_; }
    // Counts each Read, refused ones included, so a test can tell a value that was read from one
    // taken out of a signal.
    int reads = 0;

    // The user picks another look.
    void change(uint scheme) {
        // Stored before the signal goes out, so a Read made in response to it would answer the new
        // value too. The value alone therefore cannot show which way it came; `reads` can.
        scheme_ = scheme;
        QDBusMessage signal = QDBusMessage::createSignal(PortalAppearance::path, PortalAppearance::interface,
                                                         QStringLiteral("SettingChanged"));
        // The signal wraps the value in one variant, where the reply to Read uses two.
        signal << QString::fromLatin1(PortalAppearance::appearance) << QString::fromLatin1(PortalAppearance::colorScheme)
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
        connection_.send(signal);
    }

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.portal.Settings\">"
            "<method name=\"Read\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"v\" direction=\"out\"/></method>"
            "<signal name=\"SettingChanged\"><arg type=\"s\"/><arg type=\"s\"/><arg type=\"v\"/></signal>"
            "</interface>");
    }
    // Only the member name is compared, not the interface; anything but Read is left to Qt.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("Read")) return false;
        ++reads;
        const auto arguments = message.arguments();
        // The size is tested first, so the indexes are not touched on a short argument list. Any
        // other setting gets an error reply.
        if (arguments.size() != 2 || arguments[0].toString() != QLatin1String(PortalAppearance::appearance) ||
            arguments[1].toString() != QLatin1String(PortalAppearance::colorScheme)) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("Requested setting not found")));
            return true;
        }
        // For scheme 1 the reply is a variant holding a variant holding the unsigned integer 1, so
        // a reader has to unwrap twice.
        QVariant inner = QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme_)));
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        return true;
    }

private:
    uint scheme_;
    QDBusConnection connection_;
    bool ready_ = false;
};

TEST(PortalAppearance, FollowsTheDesktopsChoice) {
    // The bus comes before the Qt application so that DBUS_SESSION_BUS_ADDRESS is set by the time
    // Qt connects.
    ASSERT_TRUE(PrivateSessionBus::shared().ready());
    moxel::testing::qtApp();
    {
        // No portal: light.
        PortalAppearance appearance;
        // The predicate never holds, so this runs for the full 200 ms and gives a late answer time
        // to arrive; the false it returns is ignored.
        pump([] { return false; }, std::chrono::milliseconds(200));
        EXPECT_FALSE(appearance.dark());
    }
    // The portal is up before the second PortalAppearance is made, so its first read has someone
    // to answer it. Scheme 1 is expected to read as dark.
    PortalStandIn portal(1);
    ASSERT_TRUE(portal.ready());
    PortalAppearance appearance;
    ASSERT_TRUE(pump([&] { return appearance.dark(); })) << "the portal's dark choice was not read";
    EXPECT_EQ(portal.reads, 1);
    portal.change(2);  // prefers light
    ASSERT_TRUE(pump([&] { return !appearance.dark(); }));
    // Back to dark first: 2 and 0 both read as light, so going straight from one to the other
    // would satisfy the last wait at once and prove nothing.
    portal.change(1);
    ASSERT_TRUE(pump([&] { return appearance.dark(); }));
    portal.change(0);  // no preference reads light
    ASSERT_TRUE(pump([&] { return !appearance.dark(); }));
    // Three changes later the count is still the one from the first read.
    EXPECT_EQ(portal.reads, 1) << "a change was read again rather than taken from the signal";
}

}  // namespace
}  // namespace moxel
