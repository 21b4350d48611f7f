// Extensions as a user meets them while typing in another application's field, through the real
// app model: a script command written on the caret's line is replaced by its result when the
// accept key is pressed, a failing one is told with the command's label, and a typed expansion
// of a switched-on package is offered as the trigger is finished.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "ExtensionStore/ExtensionServices.h"
#include "Extensions/ExtensionOffers.h"
#include "appmodel/AppModelRoad.h"
#include "library/LibraryFeeds.h"
#include "library/StoreFixtures.h"

namespace moxel {
namespace {

using moxel::testing::RoadRig;

class QuietRuntime final : public moxel::testing::ServingRuntime {
public:
    QuietRuntime() : ServingRuntime(BuiltInModel::catalog().front()) {}

protected:
    std::string complete(const CompletionRequest&, std::stop_token) override { return " and more"; }
};

const std::string commands = R"(commands: {
    shout: { title: 'Shout', usage: '<text>', run: function (ctx) { return ctx.args.toUpperCase() + '|' + ctx.before + '|'; } },
    lines: { title: 'Lines', run: function () { return 'a\n\n  b '; } },
    broken: { title: 'Broken', run: function () { throw new Error('No luck'); } }
})";

const std::string abbreviations = R"(typedExpansions: true, expansionsFrom: 'rows',
    settings: [{ id: 'rows', title: 'Rows', type: 'list',
        columns: [{ id: 'trigger', title: 'T' }, { id: 'text', title: 'X' }],
        value: [{ trigger: 'brb', text: 'be right back' }] }])";

struct ExtensionRoad {
    test::TemporaryFolder storage;
    std::shared_ptr<QuietRuntime> runtime = std::make_shared<QuietRuntime>();
    std::unique_ptr<RoadRig> rig;

    ExtensionRoad() {
        write("Extensions/test.shout.js", test::script("test.shout", "1.0.0", commands));
        write("Extensions/team.abbr.js", test::script("team.abbr", "1.0.0", abbreviations));
        rig = std::make_unique<RoadRig>(RoadRig::Options{.builtIn = runtime, .storageRoot = storage.path()});
        ExtensionStore& store = rig->model->extensions().store();
        EXPECT_TRUE(waitFor([&] { return store.loadedFromDisk() && store.source()->enabled().size() == 2; }))
            << store.loadedFromDisk() << " " << store.installed().size() << " " << (store.installed().empty() ? "" : store.installed()[0].id) << " " << store.source()->enabled().size() << " " << store.unloadable().size() << " "
            << (store.unloadable().empty() ? "" : store.unloadable()[0].reason);
    }
    // Work on other threads (the store's load, a script's run) in real time: the main queue is
    // drained until `done`, for at most 30 s.
    bool waitFor(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            rig->fakes.queue->drain();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    void write(const std::filesystem::path& relative, const std::string& bytes) {
        std::filesystem::create_directories((storage.path() / relative).parent_path());
        std::ofstream(storage.path() / relative, std::ios::binary) << bytes;
    }
    // Types the text's last character after the rest, lets the road read the field, then presses
    // the accept key.
    void typeAndAccept(const std::string& text) {
        rig->show(text.substr(0, text.size() - 1));
        rig->type(text.substr(text.size() - 1));
        rig->run([] { return false; }, 1.0);
        rig->key(KeyboardTap::Input::accept(false));
    }
};

TEST(ExtensionCommandsInTheRoad, TheAcceptKeyReplacesTheCommandByItsResult) {
    struct Case {
        const char* name;
        std::string typed;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"arguments and the text before it", "Dear team, /shout hello there", "Dear team, HELLO THERE|Dear team, |"},
        {"an indented command takes its line", "Notes\n   /shout hi", "Notes\nHI|Notes |"},
        {"a result without line breaks is typed on one line", "List: /lines", "List: a b"},
    };
    ExtensionRoad road;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        road.typeAndAccept(c.typed);
        EXPECT_TRUE(road.waitFor([&] { return road.rig->shown() == c.shown; })) << road.rig->shown();
        EXPECT_EQ(road.runtime->requests(), 0) << "the model was asked about a command line";
    }
}

TEST(ExtensionCommandsInTheRoad, AFailingCommandIsToldWithItsLabelAndLeavesTheText) {
    ExtensionRoad road;
    road.typeAndAccept("Hi /broken now");
    const auto& notices = road.rig->model->notices();
    ASSERT_TRUE(road.waitFor([&] { return notices.shown().has_value(); }));
    EXPECT_EQ(notices.shown()->title, "Running /broken");
    EXPECT_NE(notices.shown()->message.find("No luck"), std::string::npos) << notices.shown()->message;
    EXPECT_EQ(notices.shown()->symbol, ExtensionOffers::failedSymbol);
    EXPECT_EQ(road.rig->shown(), "Hi /broken now");
}

TEST(ExtensionCommandsInTheRoad, ATypedExpansionIsOfferedAndTakenWithTheAcceptKey) {
    ExtensionRoad road;
    road.rig->show("see you ");
    road.rig->type("b");
    road.rig->type("r");
    road.rig->type("b");
    ASSERT_TRUE(road.rig->run([&] { return road.rig->model->pipeline().visibleSuggestion() == "be right back"; }))
        << road.rig->model->pipeline().visibleSuggestion();
    road.rig->key(KeyboardTap::Input::accept(true));
    EXPECT_TRUE(road.rig->run([&] { return road.rig->shown() == "see you be right back"; })) << road.rig->shown();
    EXPECT_EQ(road.runtime->requests(), 0);
}

TEST(ExtensionCommandsInTheRoad, ResultsAreFlattenedToOneLine) {
    struct Case {
        std::string text;
        std::string flat;
    };
    for (const Case& c : std::vector<Case>{{"a\n\n  b ", "a b"},
                                           {"one\r\ntwo\u2028three\u0085four", "one two three four"},
                                           {" \t\n", ""},
                                           {"kept  inside", "kept  inside"}}) {
        EXPECT_EQ(ExtensionOffers::flattened(c.text), c.flat) << c.text;
    }
}

}  // namespace
}  // namespace moxel
