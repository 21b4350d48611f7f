// Line commands as they share the program with the rest of the writing, through the real app
// model: a command and a template are given the writer's language as the program keeps it (not
// a guess from the few words around the caret), one command runs at a time whether it was typed
// in another application's field or in an own editor, an own editor's command ends when the
// road drops its suggestion state, and a template typed for its trigger plays the expanded
// reaction once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include <QString>
#include <thread>

#include "ExtensionStore/ExtensionServices.h"
#include "FillCard/BlankFill.h"
#include "Extensions/ExtensionOffers.h"
#include "Pipeline/FeedbackPort.h"
#include "Pipeline/FieldPort.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Templates/TemplatePack.h"
#include "appmodel/AppModelRoad.h"
#include "expansion/TemplateRoad.h"
#include "library/OwnEditor.h"
#include "Pipeline/FeaturePorts.h"
#include "Platform/TextAnalysis.h"
#include "library/StoreFixtures.h"
#include "support/ModelServerStandIn.h"
#include "templates/TemplateTestSupport.h"

namespace moxel {
namespace {

using moxel::testing::RoadRig;
using test::ModelServerStandIn;

// Suggestions answer " and more"; instruction requests go to the model server stand-in.
class RunsRuntime final : public moxel::testing::ServingRuntime {
public:
    explicit RunsRuntime(const ModelServerStandIn& server)
        : ServingRuntime(BuiltInModel::catalog().front()), base_(server.base()), key_(server.key()) {}
    std::optional<std::string> base() const override { return base_; }
    std::string key() const override { return key_; }

protected:
    std::string complete(const CompletionRequest&, std::stop_token) override { return " and more"; }

private:
    std::string base_;
    std::string key_;
};

const std::string runsCommands = R"(commands: {
    shout: { title: 'Shout', run: function (ctx) { return ctx.args.toUpperCase(); } },
    lang: { title: 'Language', run: function (ctx) { return 'in ' + ctx.language.split('-')[0]; } },
    slow: { title: 'Slow', run: function (ctx) {
            moxel.loading(true);
            return { ask: { instruction: 'Write slowly.', text: ctx.args } };
        } }
}, compose: { instruction: 'Write what the note asks for.' })";

// A template worded in English, with its German wording.
Template greeting() {
    Template t = test::makeTemplate("greet", "Kind regards", "5b2d3c4e-5f6a-4b7c-8d9e-0f1a2b3c4d51");
    t.locales = std::map<std::string, std::string>{{"de", "Viele Grüße"}};
    return t;
}

struct CommandRunRoad {
    test::TemporaryFolder storage;
    ModelServerStandIn server{"runs-key"};
    std::shared_ptr<RunsRuntime> runtime = std::make_shared<RunsRuntime>(server);
    std::unique_ptr<RoadRig> rig;

    explicit CommandRunRoad(std::function<void(RoadPorts&)> adjust = {}) {
        write("Extensions/test.runs.js", test::script("test.runs", "1.0.0", runsCommands));
        write("MyTemplates.json",
              TemplatePack::mine({greeting(), test::makeTemplate("stops", "Dear $1, see you on $2.",
                                                                 "5b2d3c4e-5f6a-4b7c-8d9e-0f1a2b3c4d52")},
                                 std::nullopt)
                  .encoded());
        rig = std::make_unique<RoadRig>(
            RoadRig::Options{.builtIn = runtime, .storageRoot = storage.path(), .adjustPorts = std::move(adjust)});
        ExtensionStore& store = rig->model->extensions().store();
        EXPECT_TRUE(waitFor([&] {
            return rig->model->templates().loaded() && store.loadedFromDisk() &&
                   store.scripts().count("test.runs") > 0;
        }));
    }
    // Work on other threads in real time: the main queue is drained until `done`, for at most 30 s.
    bool waitFor(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            rig->fakes.queue->drain();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    void drainFor(std::chrono::milliseconds span) {
        auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until) {
            rig->fakes.queue->drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void write(const std::filesystem::path& relative, const std::string& bytes) {
        std::filesystem::create_directories((storage.path() / relative).parent_path());
        std::ofstream(storage.path() / relative, std::ios::binary) << bytes;
    }
    std::shared_ptr<ExtensionOffers> offers() const {
        for (const auto& source : rig->model->pipeline().ports().offers->sources())
            if (auto found = std::dynamic_pointer_cast<ExtensionOffers>(source)) return found;
        return nullptr;
    }
};

// The writer has been writing German; the line the command stands on has too few words to tell
// a language by, and the text before it reads as English.
TEST(LineCommandRuns, TheWritersLanguageIsTheProgramsNotAGuessFromTheTextAroundTheCaret) {
    struct Case {
        const char* name;
        std::string typed;
        std::string wanted;  // in the field afterwards
    };
    const std::vector<Case> cases = {
        {"a script command is run in it", "Dear Sam,\nHi /lang", "Dear Sam,\nHi in de"},
        {"a template's wording is chosen for it", "Dear Sam,\nThanks ;greet", "Dear Sam,\nThanks viele Grüße"},
    };
    CommandRunRoad road;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        road.rig->model->noteWriting("Wir gehen heute Nachmittag mit den Kindern im Park spazieren", "");
        ASSERT_EQ(road.rig->model->writingLanguage(), "de");
        road.rig->typeAndAccept(c.typed);
        EXPECT_TRUE(road.waitFor([&] { return road.rig->shown() == c.wanted; })) << road.rig->shown();
        EXPECT_EQ(road.rig->model->writingLanguage(), "de");
    }
}

TEST(LineCommandRuns, AnOwnEditorsCommandWaitsForOneRunningInAField) {
    CommandRunRoad road;
    auto offers = road.offers();
    ASSERT_TRUE(offers);
    test::StandInDelivery held;
    held.holdHead = true;
    // While a command typed in another application's field runs, an own editor's command is not
    // started, but the key is used.
    road.server.once(ModelServerStandIn::chat, ModelServerStandIn::chatReply({"Done at last."}, held));
    road.rig->typeAndAccept("Ok. /slow please");
    ASSERT_TRUE(road.waitFor([&] { return road.server.requests(ModelServerStandIn::chat).size() == 1; }));
    ASSERT_TRUE(road.rig->model->pipeline().runningLine());
    auto editor = std::make_shared<test::OwnEditor>();
    editor->set("Hi /shout x");
    EXPECT_TRUE(road.rig->model->expandSlashCommand(editor));
    road.rig->run([] { return false; }, 0.5);
    EXPECT_EQ(editor->content, "Hi /shout x");
    EXPECT_FALSE(offers->editorCommandRunning());
    road.server.release();
    ASSERT_TRUE(road.waitFor([&] { return road.rig->shown() == "Ok. Done at last."; })) << road.rig->shown();
    ASSERT_TRUE(road.waitFor([&] { return !road.rig->model->pipeline().runningLine(); }));
    // Once it ended, the editor's command runs.
    EXPECT_TRUE(road.rig->model->expandSlashCommand(editor));
    EXPECT_TRUE(road.waitFor([&] { return editor->content == "Hi X"; })) << editor->content;
}

// Its spinner goes, its result is dropped without a word, and the next command may start.
TEST(LineCommandRuns, AnOwnEditorsCommandEndsWhenTheSuggestionStateIsDropped) {
    CommandRunRoad road;
    auto offers = road.offers();
    ASSERT_TRUE(offers);
    test::StandInDelivery held;
    held.holdHead = true;
    road.server.once(ModelServerStandIn::chat, ModelServerStandIn::chatReply({"Late words."}, held));
    auto editor = std::make_shared<test::OwnEditor>();
    editor->caret = Rect{100, 200, 2, 16};
    editor->set("Ok. /slow again");
    ASSERT_TRUE(road.rig->model->expandSlashCommand(editor));
    ASSERT_TRUE(road.waitFor([&] { return road.server.requests(ModelServerStandIn::chat).size() == 1; }));
    ASSERT_TRUE(road.waitFor([&] { return offers->spinner().loading(); }));
    road.rig->model->pipeline().invalidate(false);
    EXPECT_FALSE(offers->editorCommandRunning());
    EXPECT_FALSE(offers->spinner().loading());
    const int inserts = editor->inserts;
    road.server.release();
    // The reply is let go; whatever would come of it has its turns on the main queue.
    road.rig->run([] { return false; }, 1.0);
    road.drainFor(std::chrono::milliseconds(300));
    EXPECT_EQ(editor->content, "Ok. /slow again");
    EXPECT_EQ(editor->inserts, inserts);
    EXPECT_FALSE(road.rig->model->actionNotice().has_value());
    EXPECT_FALSE(offers->spinner().loading());
    editor->set("Hi /shout y");
    EXPECT_TRUE(road.rig->model->expandSlashCommand(editor));
    EXPECT_TRUE(road.waitFor([&] { return editor->content == "Hi Y"; })) << editor->content;
}

// The field, with a read of the text near it that never answers (a window whose screen read
// hangs).
struct NearbyNeverRead final : FieldPort {
    explicit NearbyNeverRead(std::shared_ptr<FieldPort> real) : real(std::move(real)) {}
    std::shared_ptr<FieldPort> real;
    int cancelled = 0;
    RoadCancel read(std::function<void(FieldRead)> done) override { return real->read(std::move(done)); }
    RoadCancel awaitChange(const ElementRef& field, std::function<void()> changed) override {
        return real->awaitChange(field, std::move(changed));
    }
    void insert(const std::string& text, int64_t deleting, const FieldSnapshot& expected, std::function<void()> didPost,
                std::function<void(bool)> done) override {
        real->insert(text, deleting, expected, std::move(didPost), std::move(done));
    }
    void giveBack(const AcceptKey& key, pid_t pid) override { real->giveBack(key, pid); }
    RoadCancel select(int64_t offset, const MarkSource& mark, std::function<void(bool)> done) override {
        return real->select(offset, mark, std::move(done));
    }
    void replace(const RoadTemplate& text, int64_t deleting, const FieldSnapshot& expected,
                 std::function<void(bool, bool)> done) override {
        real->replace(text, deleting, expected, std::move(done));
    }
    std::optional<pid_t> frontPID() override { return real->frontPID(); }
    bool composing() override { return real->composing(); }
    bool admits(const FieldSnapshot& field, std::string_view typed) override { return real->admits(field, typed); }
    bool replaced() override { return real->replaced(); }
    RoadCancel readNearby(const FieldSnapshot&, std::function<void(std::string)>) override {
        return [this] { ++cancelled; };
    }
    RoadCancel readCaretLine(std::function<void(std::optional<MarkSource>)> done) override {
        return real->readCaretLine(std::move(done));
    }
};

TEST(LineCommandRuns, ComposeWaitsForTheTextNearTheFieldOnlySoLong) {
    std::shared_ptr<NearbyNeverRead> field;
    CommandRunRoad road([&](RoadPorts& p) {
        field = std::make_shared<NearbyNeverRead>(p.field);
        p.field = field;
    });
    road.rig->model->setUseClipboardContext(false);
    road.rig->model->setUseNearbyText(true);
    road.server.on(ModelServerStandIn::chat, ModelServerStandIn::chatReply({"Thanks so much for lunch, Sam!"}));
    road.rig->typeAndAccept("Dear Sam, // thank Sam for lunch");
    // Past the wait the note is written from without the text near the field.
    road.rig->run([&] { return !road.server.requests(ModelServerStandIn::chat).empty(); }, 1.4);
    EXPECT_TRUE(road.server.requests(ModelServerStandIn::chat).empty()) << "written before the wait was over";
    road.rig->run([] { return false; }, 0.2);
    EXPECT_TRUE(road.waitFor([&] { return !road.server.requests(ModelServerStandIn::chat).empty(); }));
    ASSERT_TRUE(road.waitFor([&] { return road.rig->shown().find("//") == std::string::npos; })) << road.rig->shown();
    EXPECT_NE(road.rig->shown().find("so much for lunch, Sam!"), std::string::npos) << road.rig->shown();
    EXPECT_EQ(field->cancelled, 1);
}

// One of the program's own editors that notes, for each edit made to it, whether the road was
// applying it (then the editor's change handlers take it for no typing of the writer's).
struct WatchedEditor final : PracticeEditor {
    std::function<bool()> applying;
    std::string content;
    UTF16Range selected;
    std::vector<bool> inserts, selects;

    void set(const std::string& text) {
        content = text;
        selected = UTF16Range{utf16Length(text), 0};
    }
    std::string text() override { return content; }
    UTF16Range selection() override { return selected; }
    bool composing() override { return false; }
    bool focused() override { return true; }
    void showGuess(const std::string&) override {}
    void insert(const std::string& text, UTF16Range replacing) override {
        inserts.push_back(applying());
        QString units = QString::fromStdString(content);
        units.replace(int(replacing.location), int(replacing.length), QString::fromStdString(text));
        content = units.toStdString();
        selected = UTF16Range{replacing.location + utf16Length(text), 0};
    }
    void select(UTF16Range range) override {
        selects.push_back(applying());
        selected = range;
    }
    bool hasWindow() override { return true; }
    void takeKeyboard() override {}
    void keyDown(const std::string&, uint16_t, KeyFlags) override {}
};

TEST(LineCommandRuns, AnOwnEditorTakesACommandsTextAsNoTypingOfTheWriters) {
    struct Case {
        const char* name;
        std::string typed;
        std::string shown;
        std::size_t selects;  // the walk's first stop
    };
    const std::vector<Case> cases = {
        {"a script command's result", "Hi /shout there", "Hi THERE", 0},
        {"a template whose first stop is selected", "Re: ;stops", "Re: dear , see you on .", 1},
    };
    CommandRunRoad road;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = std::make_shared<WatchedEditor>();
        editor->applying = [&] { return road.rig->model->pipeline().applyingPracticeAcceptance(); };
        editor->set(c.typed);
        ASSERT_TRUE(road.rig->model->expandSlashCommand(editor));
        ASSERT_TRUE(road.waitFor([&] { return editor->content == c.shown; })) << editor->content;
        road.waitFor([&] { return editor->selects.size() >= c.selects; });
        EXPECT_EQ(editor->inserts, std::vector<bool>{true});
        EXPECT_EQ(editor->selects, std::vector<bool>(c.selects, true));
        road.rig->model->pipeline().ports().templates->walkKey(editor, 53, 0, "\x1b");  // the walk ends
    }
}

// The keys a template spares on the card count the command's characters as the field showed
// them, its indentation with them, as they count when the template is typed at once.
TEST(LineCommandRuns, TheFillCardCountsTheKeysOfTheWholeCommand) {
    struct Case {
        const char* name;
        std::string typed;
        int64_t keys;
    };
    const std::vector<Case> cases = {
        {"a trigger after words", "Re: ;worded", 8},
        {"an indented trigger", "Notes\n  ;worded  ", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        moxel::testing::TemplateRoad road(
            {test::makeTemplate("worded", "Dear ${1:name}, see you on $2.", "6c3e4d5f-6a7b-4c8d-9e0f-1a2b3c4d5e63")});
        ASSERT_TRUE(road.runUntil([&] { return road.rig->model->templates().loaded(); }));
        road.rig->typeAndAccept(c.typed);
        ASSERT_TRUE(road.runUntil([&] { return road.rig->model->blankFill().isOpen(); }));
        EXPECT_EQ(road.rig->model->blankFill().active()->opening, c.keys);
    }
}

// The reactions the road plays, passed on to the program's own feedback.
struct CountedReactions final : FeedbackPort {
    explicit CountedReactions(std::shared_ptr<FeedbackPort> inner) : inner(std::move(inner)) {}
    std::shared_ptr<FeedbackPort> inner;
    std::vector<MoxelReaction> played;
    void notice(const std::string& title, const std::string& message) override { inner->notice(title, message); }
    void modelNotice(const std::string& title, const std::string& message) override {
        inner->modelNotice(title, message);
    }
    void react(MoxelReaction reaction) override {
        played.push_back(reaction);
        inner->react(reaction);
    }
    void actionNotice(const std::string& text) override { inner->actionNotice(text); }
    void accepted() override { inner->accepted(); }
    void suggestionTyped(const std::string& words) override { inner->suggestionTyped(words); }
    int expanded() const { return int(std::count(played.begin(), played.end(), MoxelReaction::expanded)); }
};

TEST(LineCommandRuns, ATemplateTypedForItsTriggerPlaysTheExpandedReactionOnce) {
    struct Case {
        const char* name;
        std::string typed;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"one with stops to walk", "Re: ;stops", "Re: dear , see you on . Bye"},
        {"a plain one", "Re: ;plain", "Re: thanks, all well."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<CountedReactions> reactions;
        moxel::testing::TemplateRoad road(
            {test::makeTemplate("stops", "Dear $1, see you on $2.$0 Bye", "6c3e4d5f-6a7b-4c8d-9e0f-1a2b3c4d5e61"),
             test::makeTemplate("plain", "Thanks, all well.", "6c3e4d5f-6a7b-4c8d-9e0f-1a2b3c4d5e62")},
            [&](RoadRig::Options& options) {
                options.adjustPorts = [&](RoadPorts& p) {
                    reactions = std::make_shared<CountedReactions>(p.feedback);
                    p.feedback = reactions;
                };
            });
        ASSERT_TRUE(road.runUntil([&] { return road.rig->model->templates().loaded(); }));
        ASSERT_TRUE(reactions);
        road.rig->typeAndAccept(c.typed);
        ASSERT_TRUE(road.runUntil([&] { return road.rig->shown() == c.shown; })) << road.rig->shown();
        // The walk's field checks (13 reads at most, 0.1 s apart) are over.
        road.rig->run([] { return false; }, 2.0);
        EXPECT_EQ(reactions->expanded(), 1);
    }
}

}  // namespace
}  // namespace moxel
