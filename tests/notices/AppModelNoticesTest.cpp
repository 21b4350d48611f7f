// The app model's notices: a model too slow for six quiet requests in a row is told as "No
// suggestion" through the notice center, as a card or as a desktop notification by the user's
// channel, with a stand-in notification server on a session bus of the test's own.
#include <gtest/gtest.h>

#include "Linux/DBusNotifications.h"
#include "Completion/ModelErrors.h"
#include "Shell/MainWindow.h"
#include "appmodel/AppModelRoad.h"
#include "notices/NotificationStandIn.h"

namespace moxel {
namespace {

using moxel::testing::RoadRig;
using test::NotificationServerStandIn;
using test::PrivateSessionBus;

constexpr const char* slowSentence = "The model didn\u2019t answer within 2 seconds. Choose a faster model.";

// A model that never answers in time.
class SlowRuntime final : public moxel::testing::ServingRuntime {
public:
    SlowRuntime() : ServingRuntime(BuiltInModel::catalog().front()) {}

protected:
    std::string complete(const CompletionRequest&, std::stop_token) override { throw InferenceError::deadline(); }
};

// Six requests in a row, each in a field met afresh, each missed.
void missSixTimes(RoadRig& rig, SlowRuntime& runtime) {
    for (int i = 1; i <= 6; ++i) {
        rig.key(KeyboardTap::Input::move());
        rig.show("Thanks for the");
        rig.type(" ");
        ASSERT_TRUE(rig.run([&] { return runtime.requests() == i; })) << "request " << i << " never went out";
        rig.run([] { return false; }, 0.2);  // its failure comes back
    }
}

TEST(AppModelNotices, SlowModelIsToldAsACardOnTheMenuChannel) {
    ASSERT_TRUE(PrivateSessionBus::shared().ready());
    auto runtime = std::make_shared<SlowRuntime>();
    RoadRig rig({.builtIn = runtime, .notifications = makeSystemNotifications()});
    auto& notices = rig.model->notices();
    ASSERT_EQ(notices.channel(), NoticeChannel::menuBar);
    MainWindow window(*rig.model);
    int told = 0;
    QObject::connect(&window, &MainWindow::noticeChanged, [&] { ++told; });

    missSixTimes(rig, *runtime);
    ASSERT_TRUE(notices.shown());
    EXPECT_EQ(notices.shown()->title, "No suggestion");
    EXPECT_EQ(notices.shown()->message, slowSentence);
    EXPECT_EQ(rig.model->noticeLine(), std::string("No suggestion: ") + slowSentence);
    // With no status item yet, the main window carries the line.
    EXPECT_GT(told, 0);
    EXPECT_EQ(window.notice().toStdString(), std::string("No suggestion: ") + slowSentence);
    EXPECT_FALSE(notices.reaction()) << "automatic misses made the mascot react";
}

TEST(AppModelNotices, SlowModelIsToldAsADesktopNotificationOnTheSystemChannel) {
    ASSERT_TRUE(PrivateSessionBus::shared().ready());
    moxel::testing::qtApp();
    NotificationServerStandIn server;
    ASSERT_TRUE(server.ready());
    auto runtime = std::make_shared<SlowRuntime>();
    RoadRig rig({.stored = {{NoticeCenter::channelKey, PreferenceValue(std::string("apple"))}},
                 .builtIn = runtime,
                 .notifications = makeSystemNotifications()});
    ASSERT_EQ(rig.model->notices().channel(), NoticeChannel::system);

    missSixTimes(rig, *runtime);
    ASSERT_TRUE(test::pump([&] { return !server.shown().empty(); }));
    EXPECT_EQ(server.shown()[0].summary, "No suggestion");
    EXPECT_EQ(server.shown()[0].body, slowSentence);
    EXPECT_EQ(server.shown()[0].app, "Amber Moxel");
    EXPECT_FALSE(rig.model->notices().shown()) << "the notice also showed as a card";
}

}  // namespace
}  // namespace moxel
