// Nearby text gathered around a real field of our Qt and GTK hosts: the labels of the form
// around it, never the password field's content nor the field's own text.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <thread>

#include "Accessibility/NearbyText.h"
#include "Accessibility/TextBoxes.h"
#include "HostProcess.h"
#include "Linux/AtspiFieldAccess.h"

namespace moxel {
namespace {

using testing::HostProcess;

template <typename Check>
bool eventually(Check check, int tries = 200) {
    for (int i = 0; i < tries; ++i) {
        if (check()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

class NearbyHost : public ::testing::Test {
protected:
    void start(const char* program) {
        host = std::make_unique<HostProcess>(program);
        ASSERT_TRUE(host->waitReady()) << "the host did not start";
        access = std::make_unique<AtspiFieldAccess>(std::make_shared<AXWatch>());
        ASSERT_TRUE(access->thread()->available()) << "no accessibility bus";
        ASSERT_TRUE(eventually([&] { return (app = access->application(host->pid())) != nullptr; }))
            << "the host never appeared on the accessibility bus";
    }
    void TearDown() override {
        if (host) host->stop();
    }

    ElementRef find(const std::string& name) {
        ElementRef found;
        eventually([&] {
            std::deque<ElementRef> queue{app};
            for (int visits = 0; !queue.empty() && visits < 600; ++visits) {
                ElementRef e = queue.front();
                queue.pop_front();
                auto title = access->value(e, AX::title);
                auto role = access->value(e, AX::role);
                auto* t = valueAs<std::string>(title);
                auto* r = valueAs<std::string>(role);
                if (t && *t == name && r && (*r == AX::textFieldRole || *r == AX::textAreaRole)) {
                    found = e;
                    return true;
                }
                auto children = access->value(e, AX::children);
                if (auto* list = valueAs<std::vector<ElementRef>>(children))
                    queue.insert(queue.end(), list->begin(), list->end());
            }
            return false;
        }, 40);
        return found;
    }

    void checkNearby(const std::string& windowTitle) {
        ElementRef single = find("single");
        ElementRef password = find("password");
        ASSERT_TRUE(single && password);
        ASSERT_TRUE(host->setText("password", "hunter2 secret words"));
        ASSERT_TRUE(host->setText("multi", "Bring plates\nand cups"));
        ASSERT_TRUE(host->setText("single", "I will bring the salad"));
        ASSERT_TRUE(eventually([&] {
            auto v = access->value(single, AX::value);
            return valueAs<std::string>(v) && *valueAs<std::string>(v) == "I will bring the salad";
        }));

        FieldSnapshot snapshot;
        snapshot.element = single;
        snapshot.pid = host->pid();
        snapshot.appName = "Host";
        snapshot.frame = TextBoxes::frame(single, *access);
        ASSERT_TRUE(snapshot.frame);
        snapshot.context.prefix = "I will bring";
        snapshot.context.suffix = " the salad";
        // A clock that stands still: the walk is bounded by its element and character budgets
        // only, however slow the test desktop answers.
        ManualClock clock;
        std::string text = NearbyText::read(snapshot, *access, clock);
        EXPECT_EQ(text.rfind(windowTitle + "\n\n", 0), 0u) << text;
        EXPECT_NE(text.find("Reply to Dana about the spring picnic\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Press Return to send"), std::string::npos) << text;
        // Above the field before it, below after it.
        EXPECT_LT(text.find("Reply to Dana"), text.find("Press Return"));
        EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
        EXPECT_EQ(text.find("salad"), std::string::npos) << text;

        // The same walk also finds the window.
        auto tree = NearbyText::tree(single, *access, clock, clock.now() + duration(1), 3000);
        EXPECT_EQ(tree.title, windowTitle);
        ASSERT_TRUE(tree.window);
        EXPECT_TRUE(TextBoxes::contains(*tree.window, *snapshot.frame));
        for (const auto& piece : tree.pieces) EXPECT_EQ(piece.text.find("hunter2"), std::string::npos);
    }

    std::unique_ptr<HostProcess> host;
    std::unique_ptr<AtspiFieldAccess> access;
    ElementRef app;
};

class NearbyQtHost : public NearbyHost {
protected:
    void SetUp() override { start(MOXEL_QT_HOST); }
};

class NearbyGtkHost : public NearbyHost {
protected:
    void SetUp() override { start(MOXEL_GTK_HOST); }
};

TEST_F(NearbyQtHost, CollectsTheLabelsAroundTheField) { checkNearby("qt-host"); }
TEST_F(NearbyGtkHost, CollectsTheLabelsAroundTheField) { checkNearby("gtk-host"); }

}  // namespace
}  // namespace moxel
