// Notices on the system channel over the desktop's notification service, on a session bus of the
// test's own: a stand-in server receives them, a notice of an action replaces its earlier
// notification and is closed when withdrawn, a click performs the action, a server the bus starts
// on demand counts as there, and with no server anywhere the notice shows as a card.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>

#include "Linux/DBusNotifications.h"
#include "Notices/NoticeShell.h"
#include "Platform/MemoryPreferences.h"
#include "notices/NotificationStandIn.h"
#include "support/QtTestApp.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

using Action = NoticeCenter::Action;
using test::NotificationServerStandIn;
using test::PrivateSessionBus;
using test::pump;

struct Owner final : NoticeCenter::Owner {
    std::vector<Action> actions;
    int menuBar = 0;
    void action(Action a) override { actions.push_back(a); }
    void menuBarChanged() override { ++menuBar; }
};

class SystemNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(PrivateSessionBus::shared().ready()) << "no dbus-daemon";
        moxel::testing::qtApp();
        NoticeCenter::Dependencies d;
        d.preferences = std::make_shared<MemoryPreferences>(
            PreferenceTable{{NoticeCenter::channelKey, PreferenceValue(std::string("apple"))}});
        d.mainQueue = std::make_shared<ManualMainQueue>();
        d.continuous = std::make_shared<ManualClock>(std::chrono::seconds(1000));
        d.wall = std::make_shared<ManualClock>(std::chrono::seconds(1700000000));
        center = std::make_unique<NoticeCenter>(std::move(d));
        center->setOwner(owner);
        shell = NoticeShell::attach(*center, makeSystemNotifications());
    }
    void TearDown() override {
        shell.reset();
        center.reset();
    }

    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::unique_ptr<NoticeCenter> center;
    std::shared_ptr<NoticeShell> shell;
};

TEST_F(SystemNotificationsTest, NoticesReachTheServerAndItsClicksComeBack) {
    NotificationServerStandIn server;
    ASSERT_TRUE(server.ready());
    ASSERT_EQ(center->channel(), NoticeChannel::system);

    center->post("Amber Moxel 2.1 is ready", "See what\u2019s new, and update when you like.", "sparkles",
                 Action::showUpdate);
    ASSERT_TRUE(pump([&] { return server.shown().size() == 1; }));
    const auto first = server.shown()[0];
    EXPECT_EQ(first.app, "Amber Moxel");
    EXPECT_EQ(first.summary, "Amber Moxel 2.1 is ready");
    EXPECT_EQ(first.body, "See what\u2019s new, and update when you like.");
    EXPECT_EQ(first.replaces, 0u);
    EXPECT_TRUE(first.actions.contains(QStringLiteral("default")));
    EXPECT_EQ(first.hints.value(QStringLiteral("sound-name")).toString(), "message-new-instant")
        << "the notification does not ask for the desktop's sound";
    EXPECT_EQ(shell->access(), NoticeAccess::allowed);
    EXPECT_FALSE(center->shown()) << "a system notice also showed as a card";

    // The same action's notice takes the place of the first; a notice without one stands alone.
    center->post("Amber Moxel 2.1 is ready to install", "Install and relaunch when you\u2019re ready.", "sparkles",
                 Action::showUpdate);
    ASSERT_TRUE(pump([&] { return server.shown().size() == 2; }));
    EXPECT_EQ(server.shown()[1].replaces, first.id);
    center->say("Typo fixes stopped", "Turn them on again in Settings.", "bell");
    ASSERT_TRUE(pump([&] { return server.shown().size() == 3; }));
    EXPECT_EQ(server.shown()[2].replaces, 0u);
    EXPECT_NE(server.shown()[2].id, first.id);

    // A button other than the notification itself does nothing; a click on a notice without an
    // action does nothing; a click on the update's notification opens the update.
    server.click(first.id, QStringLiteral("other"));
    server.click(server.shown()[2].id);
    server.click(first.id);
    ASSERT_TRUE(pump([&] { return !owner->actions.empty(); }));
    EXPECT_EQ(owner->actions, std::vector<Action>{Action::showUpdate});

    // Withdrawn, the notification is closed once; a second withdrawal has nothing to close.
    center->withdraw(Action::showUpdate);
    ASSERT_TRUE(pump([&] { return !server.closed().empty(); }));
    EXPECT_EQ(server.closed(), std::vector<uint32_t>{first.id});
    center->withdraw(Action::showUpdate);
    center->post("Open Keyboard Settings", "Choose the Globe key\u2019s use.", "globe", Action::openKeyboardSettings);
    ASSERT_TRUE(pump([&] { return server.shown().size() == 4; }));
    EXPECT_EQ(server.closed().size(), 1u);
    EXPECT_EQ(server.shown()[3].replaces, 0u) << "the closed notification was replaced";
}

// A notice withdrawn while its post is still on its way never stays on screen.
TEST_F(SystemNotificationsTest, ANoticeWithdrawnOnItsWayIsNotLeftShown) {
    NotificationServerStandIn server;
    ASSERT_TRUE(server.ready());
    center->post("Amber Moxel 2.1 is ready", "See what\u2019s new, and update when you like.", "sparkles",
                 Action::showUpdate);
    center->withdraw(Action::showUpdate);
    // Whatever reached the server is closed again; the notice after it shows.
    center->say("Typo fixes stopped", "Turn them on again in Settings.", "bell");
    ASSERT_TRUE(pump([&] {
        for (const auto& n : server.shown())
            if (n.summary == "Typo fixes stopped") return true;
        return false;
    }));
    pump([] { return false; }, std::chrono::milliseconds(300));
    for (const auto& n : server.shown())
        if (n.summary == "Amber Moxel 2.1 is ready")
            EXPECT_NE(std::find(server.closed().begin(), server.closed().end(), n.id), server.closed().end())
                << "the withdrawn notification stayed on screen";
}

TEST_F(SystemNotificationsTest, WithNoServerTheNoticeShowsAsACard) {
    center->post("Amber Moxel 2.1 is ready", "See what\u2019s new, and update when you like.", "sparkles",
                 Action::showUpdate);
    ASSERT_TRUE(pump([&] { return center->shown().has_value(); }));
    EXPECT_EQ(center->shown()->title, "Amber Moxel 2.1 is ready");
    EXPECT_EQ(center->shown()->message, "See what\u2019s new, and update when you like.");
    EXPECT_EQ(center->shown()->symbol, NoticeShell::cardSymbol);
    EXPECT_EQ(shell->access(), NoticeAccess::denied);
    EXPECT_GT(owner->menuBar, 0) << "the menu bar was not told of the card";

    // A server that comes later is found on the next notice.
    NotificationServerStandIn server;
    ASSERT_TRUE(server.ready());
    center->say("Typo fixes stopped", "Turn them on again in Settings.", "bell");
    ASSERT_TRUE(pump([&] { return server.shown().size() == 1; }));
    EXPECT_EQ(shell->access(), NoticeAccess::allowed);
}

// No server runs, but the bus names one it starts on demand: the notice goes to it, not to a card.
TEST_F(SystemNotificationsTest, AServerTheBusStartsOnDemandCountsAsThere) {
    auto& bus = PrivateSessionBus::shared();
    const auto record = bus.services().parent_path() / "notified.txt";
    const auto serviceFile = bus.services() / "org.freedesktop.Notifications.service";
    {
        std::ofstream out(serviceFile);
        out << "[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=" << MOXEL_ACTIVATED_SERVER << " "
            << record.string() << "\n";
    }
    ASSERT_TRUE(bus.reload());
    auto* names = QDBusConnection::sessionBus().interface();
    ASSERT_FALSE(names->isServiceRegistered("org.freedesktop.Notifications").value()) << "a server runs already";

    center->post("Amber Moxel 2.1 is ready", "See what\u2019s new, and update when you like.", "sparkles",
                 Action::showUpdate);
    auto recorded = [&] {
        std::ifstream in(record);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const bool reached = pump([&] { return !recorded().empty(); }, std::chrono::seconds(20));
    EXPECT_TRUE(reached) << "the server was never started";
    EXPECT_EQ(recorded(), "Amber Moxel 2.1 is ready\n");
    EXPECT_FALSE(center->shown()) << "the notice showed as a card";
    EXPECT_EQ(shell->access(), NoticeAccess::allowed);

    // The started server goes with its service file, for the tests after this one.
    std::filesystem::remove(serviceFile);
    bus.reload();
    if (names->isServiceRegistered("org.freedesktop.Notifications").value()) {
        const uint pid = names->servicePid("org.freedesktop.Notifications").value();
        if (pid > 0) ::kill(pid_t(pid), SIGTERM);
        pump([&] { return !names->isServiceRegistered("org.freedesktop.Notifications").value(); });
    }
}

TEST(SystemNotificationIdentifiers, ActionsMapToTheirIdentifiersAndBack) {
    for (Action action : NoticeCenter::allActions()) {
        std::string id = SystemNotifications::identifier(action);
        EXPECT_EQ(id, std::string("action.") + NoticeCenter::rawValue(action));
        EXPECT_EQ(SystemNotifications::action(id), action);
    }
    std::string plain = SystemNotifications::identifier(std::nullopt);
    EXPECT_NE(plain, SystemNotifications::identifier(std::nullopt)) << "two plain notices share an identifier";
    EXPECT_EQ(SystemNotifications::action(plain), std::nullopt);
    EXPECT_EQ(SystemNotifications::action("action.elsewhere"), std::nullopt);
}

}  // namespace
}  // namespace moxel
