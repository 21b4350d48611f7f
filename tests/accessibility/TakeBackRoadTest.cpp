// Backspace right after a typo fix, through the real app model and its accessibility reader, into
// a host that takes a Backspace only a moment after it arrives and types the characters that
// arrive meanwhile at once (the word processor does so when busy): the word comes back as typed.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "Accessibility/AccessibilityReader.h"
#include "Accessibility/FieldTyping.h"
#include "Keys/KeyCodes.h"
#include "Typing/TypoFixes.h"
#include "appmodel/AppModelRoad.h"
#include "support/FakeKeyboard.h"

namespace moxel {
namespace {

using testing::NoModel;
using testing::RoadRig;
using testing::SteppingClock;

// Presses acting on the rig's laid-out field: characters at the caret as they arrive, each
// Backspace `lag` seconds after it arrived.
struct LateBackspaces final : KeyboardSystem {
    static constexpr double lag = 0.1;

    LateBackspaces(RoadRig& rig, std::shared_ptr<SteppingClock> clock) : rig(rig), clock(std::move(clock)) {}

    bool secureInput() override { return false; }
    std::optional<pid_t> frontPID() override { return 42; }
    uint64_t modifierFlags() override { return 0; }
    bool canPost(const KeyPress&) override { return true; }
    bool post(const std::vector<KeyPress>& presses, pid_t) override {
        std::lock_guard lock(mutex);
        ++posts;
        for (const auto& press : presses) {
            if (press.key == KeyPress::Key::backspace) {
                due.push_back(seconds(clock->now()) + lag);
            } else if (press.key == KeyPress::Key::text) {
                auto& field = rig.access->fields["field"];
                const auto text = QString::fromStdString(press.text).toStdU16String();
                field.text.insert(std::size_t(field.caret), text);
                field.caret += int64_t(text.size());
            }
        }
        return true;
    }
    // Takes the Backspaces whose moment has come (`all`: every one still held).
    void catchUp(bool all = false) {
        std::lock_guard lock(mutex);
        auto& field = rig.access->fields["field"];
        while (!due.empty() && (all || due.front() <= seconds(clock->now()))) {
            due.erase(due.begin());
            if (field.caret > 0) field.text.erase(std::size_t(--field.caret), 1);
        }
    }
    int posted() {
        std::lock_guard lock(mutex);
        return posts;
    }

    RoadRig& rig;
    std::shared_ptr<SteppingClock> clock;
    std::mutex mutex;
    std::vector<double> due;
    int posts = 0;
};

TEST(TakeBackRoad, BackspaceAfterAFixPutsTheTypedWordBackInAHostThatTakesBackspacesLate) {
    RoadRig rig({.builtIn = std::make_shared<NoModel>()});
    auto clock = std::make_shared<SteppingClock>();
    auto host = std::make_shared<LateBackspaces>(rig, clock);
    clock->onSleep = [h = host.get()] { h->catchUp(); };
    rig.model->reader()->setWriters({.typing = std::make_shared<FieldTyping>(host, clock)});

    // "I recieve " was typed and fixed a moment ago.
    rig.show("I receive ");
    auto& typos = rig.model->typos();
    TypoFixes::Last fix;
    fix.pid = 42;
    fix.bundle = rig.app.bundleID;
    fix.appName = rig.app.name;
    fix.fix.original = "recieve ";
    fix.fix.fixed = "receive ";
    fix.fix.words = {"recieve"};
    fix.before = "I ";
    fix.at = typos.now();
    fix.inputs = typos.inputs();
    fix.confirmed = true;
    typos.last = fix;

    auto& keys = rig.model->keyboard().handlers();
    ASSERT_EQ(keys.keyDown(KeyDown{KeyCode::deleteKey}), KeyVerdict::swallow);
    keys.keyUp(KeyCode::deleteKey);
    // The deletions and the text, posted from the reader's thread.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (host->posted() < 2 && std::chrono::steady_clock::now() < until) {
        rig.fakes.queue->drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(host->posted(), 2);
    host->catchUp(true);
    EXPECT_EQ(rig.shown(), "I recieve ");
}

}  // namespace
}  // namespace moxel
