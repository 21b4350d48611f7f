// The accept key of a template the slash menu offers in another application's field, through the
// real app model and key tap. Keys come as the window system delivers them: a key the tap had
// claimed before it was pressed comes through the claim and may be swallowed; any other has gone
// on to the application already. In every turn of the main thread in which the card stands at a
// trigger that the accept key runs, the key must be claimed, so that the writer's Tab never lands
// in the field. That holds from the key that narrows the card to the trigger on, before the
// field's read after that key is in.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "CaretMenu/CaretMenus.h"
#include "FillCard/BlankFill.h"
#include "Keys/KeyCodes.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Templates/TemplatePack.h"
#include "appmodel/AppModelRoad.h"
#include "support/TemporaryFolder.h"
#include "templates/TemplateTestSupport.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {
namespace {

using moxel::testing::NoModel;
using moxel::testing::RoadRig;

struct ClaimRoad {
    test::TemporaryFolder storage;
    test::PinnedMoment pinned;
    std::shared_ptr<NoModel> runtime = std::make_shared<NoModel>();
    std::unique_ptr<RoadRig> rig;
    // Turns of the main thread in which the card offered a template the accept key runs, and those
    // of them in which the key was not claimed.
    int offeredTurns = 0;
    int unclaimedTurns = 0;

    ClaimRoad() {
        test::writeText(storage.path() / "MyTemplates.json",
                        TemplatePack::mine({test::makeTemplate("hi", "Hi there, ${1:name}, welcome aboard!",
                                                               "5d1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c60")},
                                           std::nullopt)
                            .encoded());
        rig = std::make_unique<RoadRig>(RoadRig::Options{.builtIn = runtime, .storageRoot = storage.path()});
        // The templates load on a thread of their own.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!rig->model->templates().loaded() && std::chrono::steady_clock::now() < until) {
            rig->fakes.queue->drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(rig->model->templates().loaded());
    }

    bool tabClaimed() { return rig->fakes.backend->lastClaims().covers(KeyCode::tab, 0); }
    // Checked after every piece of main-thread work: the card on screen stands at a trigger that
    // the accept key runs.
    void turn() {
        CaretMenus* menus = rig->model->caretMenus();
        if (!menus || !menus->open() || !rig->model->pipeline().pendingLine()) return;
        ++offeredTurns;
        if (!tabClaimed()) ++unclaimedTurns;
    }
    // Runs the main queue one piece of work at a time (each checked), then the timers, moving
    // the clocks on in small steps; reads answer from the reader's thread meanwhile.
    bool settleUntil(const std::function<bool()>& done, double seconds) {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < bound) {
            while (rig->fakes.queue->runOne()) {
                turn();
                if (done()) return true;
            }
            if (done()) return true;
            if (seconds <= 0) return false;
            // A read under way answers from the reader's thread: time waits for it.
            if (rig->forwarding->pending > 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(300));
                continue;
            }
            rig->fakes.uptime->advance(duration(0.01));
            rig->fakes.continuous->advance(duration(0.01));
            rig->fakes.wall->advance(duration(0.01));
            seconds -= 0.01;
            rig->model->fireDue();
            turn();
        }
        return done();
    }
    void settle(double seconds) { settleUntil([] { return false; }, seconds); }

    // A key down as the window system delivers it; true when it went on to the application.
    bool deliver(uint16_t code, const std::string& text) {
        KeyEvent event;
        event.keyCode = code;
        event.text = text;
        event.charactersIgnoringModifiers = text;
        event.grabbed = rig->fakes.backend->lastClaims().covers(code, 0);
        event.passedOn = !event.grabbed;
        auto onKey = rig->fakes.backend->callbacks.onKey;
        const bool passed = onKey(event);
        turn();
        return passed;
    }
    // A character typed into the field: it shows there unless a claim took it.
    void type(char c) {
        const std::string text(1, c);
        const bool claimed = rig->fakes.backend->lastClaims().covers(KeyCode::a, 0);
        if (!claimed) rig->show(rig->shown() + text);
        deliver(KeyCode::a, text);
    }
};

TEST(AcceptClaimRoad, TheOfferedTemplatesAcceptKeyIsClaimedBeforeTheCardShowsIt) {
    struct Case {
        const char* name;
        double pauseBeforeTab;  // seconds after the last key of the trigger
        // Tab comes once the last key has narrowed the card, before the field's read after that
        // key is in (a busy machine takes 20-50 ms for it).
        bool beforeTheRead = false;
    };
    for (const Case& c : {Case{"Tab a second after the trigger", 1.0}, Case{"Tab at the typing's pace", 0.0},
                          Case{"Tab before the read of the last key", 0.0, true}}) {
        SCOPED_TRACE(c.name);
        ClaimRoad road;
        road.rig->show("Welcome. ");
        for (char k : std::string(";hi")) {
            road.type(k);
            if (c.beforeTheRead && k == 'i') break;
            // A key every 150 ms.
            road.settle(0.15);
        }
        if (c.beforeTheRead) {
            // The main thread's work only: the card narrows at once, the read waits for the clock.
            ASSERT_TRUE(road.settleUntil(
                [&] {
                    CaretMenus* menus = road.rig->model->caretMenus();
                    return menus && menus->open() && menus->menus().command() &&
                           menus->menus().command()->query.ends_with("hi");
                },
                0))
                << "the card did not narrow to the trigger";
            ASSERT_FALSE(road.rig->model->pipeline().pendingLine()) << "the read is in already";
        } else {
            road.settle(c.pauseBeforeTab);
            EXPECT_GT(road.offeredTurns, 0) << "the card never offered the template";
        }
        EXPECT_EQ(road.unclaimedTurns, 0) << "turns in which the card showed with Tab unclaimed";

        EXPECT_FALSE(road.deliver(KeyCode::tab, "\t")) << "Tab went on to the application";
        ASSERT_TRUE(road.settleUntil([&] { return road.rig->model->blankFill().isOpen(); }, 3))
            << "no card: " << road.rig->shown();
        EXPECT_EQ(road.rig->shown(), "Welcome. ;hi");
        for (char k : std::string("Dana")) road.type(k);
        EXPECT_FALSE(road.deliver(KeyCode::returnKey, "\r"));
        EXPECT_TRUE(road.settleUntil([&] { return road.rig->shown() == "Welcome. Hi there, Dana, welcome aboard!"; }, 3))
            << road.rig->shown();
        EXPECT_FALSE(road.rig->model->blankFill().isOpen());
    }
}

}  // namespace
}  // namespace moxel
