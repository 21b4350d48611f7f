// Nearby text gathered around a real field of our Qt and GTK hosts: the labels of the form
// around it, never the password field's content nor the field's own text.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <thread>

#include "Accessibility/NearbyText.h"
#include "Accessibility/TextBoxes.h"
#include "DesktopHost.h"
#include "Linux/AtspiFieldAccess.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

using testing::DesktopHost;
using testing::eventually;

class NearbyHost : public DesktopHost {
protected:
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
