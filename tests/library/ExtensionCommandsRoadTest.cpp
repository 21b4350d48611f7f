// Extensions as a user meets them while typing in another application's field, through the real
// app model: a script command written on the caret's line is replaced by its result when the
// accept key is pressed, one that asks the model has its text written by the model server (a
// stand-in on loopback), a failing one is told with the command's label, and a typed expansion
// of a switched-on package is offered as the trigger is finished.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "Pipeline/SuggestionPipeline.h"
#include "Platform/Graphemes.h"
#include "ExtensionStore/ExtensionServices.h"
#include "Errors/ExtensionError.h"
#include "Completion/ModelErrors.h"
#include "Extensions/EditorCommands.h"
#include "Extensions/ExtensionOffers.h"
#include "Extensions/WrittenText.h"
#include "PhraseCard/PhrasebookCard.h"
#include "appmodel/AppModelRoad.h"
#include "library/LibraryFeeds.h"
#include "library/OwnEditor.h"
#include "library/StoreFixtures.h"
#include "inference/CenterTestFakes.h"
#include "support/ModelServerStandIn.h"

namespace moxel {
namespace {

using moxel::testing::RoadRig;

using test::ModelServerStandIn;

// Suggestions answer " and more"; instruction requests go to the model server stand-in.
class QuietRuntime final : public moxel::testing::ServingRuntime {
public:
    // Reads the address and key once, when it is built, so the server must already be running by
    // then. The catalogue has to hold at least one model, as its first entry is taken unchecked.
    explicit QuietRuntime(const ModelServerStandIn& server)
        : ServingRuntime(BuiltInModel::catalog().front()), base_(server.base()), key_(server.key()) {}
    std::optional<std::string> base() const override { return base_; }
    std::string key() const override { return key_; }

protected:
    // Answers at once without looking at the request or the stop token, so ordinary suggestions
    // never depend on the server and cannot use up a reply queued there.
    std::string complete(const CompletionRequest&, std::stop_token) override { return " and more"; }

private:
    std::string base_;
    std::string key_;
};

// Each command shows one behaviour. shout repeats ctx.before between bars so that a test can see
// what the script was given. slow turns the spinner on and never off, so its end has to come from
// the program. calc takes its name from the setting calcname, here "/=", so "/=12*3" runs it with
// "12*3", which is split at the star.
const std::string commands = R"(commands: {
    shout: { title: 'Shout', usage: '<text>', run: function (ctx) { return ctx.args.toUpperCase() + '|' + ctx.before + '|'; } },
    lines: { title: 'Lines', run: function () { return 'a\n\n  b '; } },
    broken: { title: 'Broken', run: function () { throw new Error('No luck'); } },
    reply: { title: 'Reply', written: [{ input: 'lunch', output: 'Lunch at noon suits me.' }],
        run: function (ctx) {
            moxel.notify('Reply', 'Written for you.');
            return { ask: { instruction: 'Write a short reply.', text: ctx.args,
                            examples: [{ user: 'tea', reply: 'Tea sounds lovely.' }], maxTokens: 64 } };
        } }
    ,
    slow: { title: 'Slow', run: function (ctx) {
            moxel.loading(true);
            return { ask: { instruction: 'Write slowly.', text: ctx.args } };
        } },
    calc: { title: 'Calculate', nameFrom: 'calcname', run: function (ctx) {
            var parts = ctx.args.split('*');
            return String(Number(parts[0]) * Number(parts[1]));
        } }
}, settings: [{ id: 'calcname', title: 'Name', type: 'text', value: '/=' }],
compose: { instruction: 'Write what the note asks for.' })";

// expansionsFrom has to equal the id of the list setting, and the keys in each row have to equal
// the column ids. The single row turns "brb" into "be right back".
const std::string abbreviations = R"(typedExpansions: true, expansionsFrom: 'rows',
    settings: [{ id: 'rows', title: 'Rows', type: 'list',
        columns: [{ id: 'trigger', title: 'T' }, { id: 'text', title: 'X' }],
        value: [{ trigger: 'brb', text: 'be right back' }] }])";

// The order of the members matters. The runtime is initialised from the server, so the server
// comes before it. The rig comes last and is therefore destroyed first, while the folder, the
// server and the runtime it uses still exist.
struct ExtensionRoad {
    test::TemporaryFolder storage;
    ModelServerStandIn server{"road-key"};
    std::shared_ptr<QuietRuntime> runtime = std::make_shared<QuietRuntime>(server);
    std::unique_ptr<RoadRig> rig;

    // With withBook a phrasebook is stored beside the two script packages. A test that needs its
    // own inference centre passes a function that builds it; left empty, the rig gets no such
    // function.
    explicit ExtensionRoad(bool withBook = false,
                           std::function<std::shared_ptr<InferenceCenter>(moxel::testing::DesktopFakes&)> inference = {}) {
        // The packages are written before the rig is built, so they are in the folder by the time
        // the store loads it.
        write("Extensions/test.shout.js", test::script("test.shout", "1.0.0", commands));
        write("Extensions/team.abbr.js", test::script("team.abbr", "1.0.0", abbreviations));
        if (withBook) write("Phrases/shelf.legal.json", test::phrasebook("shelf.legal"));
        // The runtime is shared with the rig, not handed over, so a test can still read its
        // request count through the fixture.
        rig = std::make_unique<RoadRig>(
            RoadRig::Options{.builtIn = runtime, .storageRoot = storage.path(), .inference = std::move(inference)});
        ExtensionStore& store = rig->model->extensions().store();
        // The load being done is not enough: both script packages must be enabled and the number
        // of allowed phrasebooks must match. A constructor cannot use ASSERT, so a failed load is
        // recorded here with the store's state and the test goes on.
        EXPECT_TRUE(waitFor([&] {
            return store.loadedFromDisk() && store.source()->enabled().size() >= 2 &&
                   store.allowedPhrasebooks().size() == (withBook ? 1u : 0u);
        }))
            << store.loadedFromDisk() << " " << store.installed().size() << " " << (store.installed().empty() ? "" : store.installed()[0].id) << " " << store.source()->enabled().size() << " " << store.unloadable().size() << " "
            << (store.unloadable().empty() ? "" : store.unloadable()[0].reason);
    }
    // Work on other threads (the store's load, a script's run) in real time: the main queue is
    // drained until `done`, for at most 30 s.
    bool waitFor(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            // The queue is drained before the question is put, because what other threads finish
            // reaches the app model through it. The predicate runs on the test's own thread.
            rig->fakes.queue->drain();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One last look after the deadline, so that a result which came during the final sleep
        // still counts.
        return done();
    }
    // The path is relative to the storage folder, and missing folders are made first. The stream
    // is a temporary, so the file is closed when the statement ends, and binary mode keeps the
    // bytes as they are.
    void write(const std::filesystem::path& relative, const std::string& bytes) {
        std::filesystem::create_directories((storage.path() / relative).parent_path());
        std::ofstream(storage.path() / relative, std::ios::binary) << bytes;
    }
};

TEST(ExtensionCommandsInTheRoad, TheAcceptKeyReplacesTheCommandByItsResult) {
    struct Case {
        const char* name;
        std::string typed;
        std::string shown;
    };
    // In the first case the script gets "hello there" and the text before it, and its result
    // follows the untouched "Dear team, ". In the second the three spaces of indentation go with
    // the command, and the line break inside ctx.before becomes a space. "a\n\n  b " is typed as
    // "a b", and 12*3 gives 36.
    const std::vector<Case> cases = {
        {"arguments and the text before it", "Dear team, /shout hello there", "Dear team, HELLO THERE|Dear team, |"},
        {"an indented command takes its line", "Notes\n   /shout hi", "Notes\nHI|Notes |"},
        {"a result without line breaks is typed on one line", "List: /lines", "List: a b"},
        {"a slash and an equals sign calculate", "Total: /=12*3", "Total: 36"},
    };
    ExtensionRoad road;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        road.rig->typeAndAccept(c.typed);
        EXPECT_TRUE(road.waitFor([&] { return road.rig->shown() == c.shown; })) << road.rig->shown();
        // The count runs over the whole road, so zero here also covers the cases before this one.
        EXPECT_EQ(road.runtime->requests(), 0) << "the model was asked about a command line";
    }
}

TEST(ExtensionCommandsInTheRoad, AFailingCommandIsToldWithItsLabelAndLeavesTheText) {
    ExtensionRoad road;
    road.rig->typeAndAccept("Hi /broken now");
    const auto& notices = road.rig->model->notices();
    // This must be an ASSERT, because the lines below dereference the optional notice.
    ASSERT_TRUE(road.waitFor([&] { return notices.shown().has_value(); }));
    EXPECT_EQ(notices.shown()->title, "Running /broken");
    EXPECT_NE(notices.shown()->message.find("No luck"), std::string::npos) << notices.shown()->message;
    EXPECT_EQ(notices.shown()->symbol, ExtensionOffers::failedSymbol);
    // Looked at only after the notice has come, when the command has already ended, so a late
    // replacement would not be missed as easily as right after the key.
    EXPECT_EQ(road.rig->shown(), "Hi /broken now");
}

TEST(ExtensionCommandsInTheRoad, TheModelWritesTheTextACommandAsksFor) {
    struct Case {
        const char* name;
        std::vector<std::string> reply;  // what the model server streams
        std::string typed;
        std::string shown;  // the field afterwards
        std::optional<std::string> failure;
    };
    // In the first case the lead-in "Sure, here it is: " is dropped. In the second the code fence
    // goes and "lunch" becomes "Lunch", since the text before ends a sentence. In the third only
    // blanks come back, which counts as a failure, so the command stays in the field.
    const std::vector<Case> cases = {
        {"the reply is cleaned and typed", {"Sure, here it is: ", "Thanks, see you at noon."},
         "Notes. /reply lunch", "Notes. Thanks, see you at noon.", std::nullopt},
        {"a new sentence starts with a capital", {"```\nlunch works.\n```"}, "Fine. /reply lunch",
         "Fine. Lunch works.", std::nullopt},
        {"an empty reply types nothing", {"  "}, "Hello /reply lunch", "Hello /reply lunch",
         "No usable continuation returned."},
    };
    ExtensionRoad road;
    const auto& notices = road.rig->model->notices();
    std::size_t asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply is queued before anything is typed, as the command may reach the server as
        // soon as it is accepted.
        road.server.once(ModelServerStandIn::chat, ModelServerStandIn::chatReply(c.reply));
        road.rig->typeAndAccept(c.typed);
        // The server's list of requests grows over all cases, so the wait is for one more than
        // before: 1, then 2, then 3.
        ASSERT_TRUE(road.waitFor([&] { return road.server.requests(ModelServerStandIn::chat).size() == asked + 1; }));
        ++asked;
        if (c.failure) {
            // Waits for the title and not just for a notice, since the "Reply" notice of an
            // earlier case may still be on screen.
            ASSERT_TRUE(road.waitFor([&] { return notices.shown() && notices.shown()->title == "Writing"; }));
            EXPECT_EQ(notices.shown()->message, *c.failure);
        } else {
            EXPECT_TRUE(road.waitFor([&] { return road.rig->shown() == c.shown; })) << road.rig->shown();
            // The script's own notice comes with the written text.
            EXPECT_TRUE(road.waitFor([&] { return notices.shown() && notices.shown()->title == "Reply"; }));
        }
        EXPECT_EQ(road.rig->shown(), c.shown);
    }
    // What the model was sent: the script's instruction, its example and the text to work on,
    // with the ask's token limit, on the instruction road (not the suggestions' road).
    const nlohmann::json body = road.server.bodies(ModelServerStandIn::chat).at(0);
    // The search runs over the dumped JSON, so "lunch" with its quotes matches only a string that
    // is exactly that word, not a longer text containing it.
    const std::string sent = body.dump();
    for (const char* part : {"Write a short reply.", "Tea sounds lovely.", "\"lunch\""})
        EXPECT_NE(sent.find(part), std::string::npos) << part << " in " << sent;
    // A missing limit reads as 0 and fails the comparison instead of throwing.
    EXPECT_EQ(body.value("max_tokens", 0), 64);
    EXPECT_EQ(road.server.requests(ModelServerStandIn::chat).at(0).header("Authorization"), "Bearer road-key");
    EXPECT_EQ(road.runtime->requests(), 0);
}

TEST(ExtensionCommandsInTheRoad, TheSpinnerShowsAtTheCaretWhileTheModelWrites) {
    ExtensionRoad road;
    std::shared_ptr<ExtensionOffers> offers;
    // The pipeline knows its sources only by their common type, so the extension source is found
    // by a cast. The ASSERT below guards against there being none.
    for (const auto& source : road.rig->model->pipeline().ports().offers->sources())
        if (auto found = std::dynamic_pointer_cast<ExtensionOffers>(source)) offers = found;
    ASSERT_TRUE(offers);
    test::StandInDelivery held;
    // Not even the head of the answer is sent until release(), which keeps the command in its
    // waiting state for as long as the checks need.
    held.holdHead = true;
    road.server.once(ModelServerStandIn::chat, ModelServerStandIn::chatReply({"Done at last."}, held));
    road.rig->typeAndAccept("Ok. /slow please");
    // The script asked for the spinner; it stays while the model's answer is held back.
    ASSERT_TRUE(road.waitFor([&] { return road.server.requests(ModelServerStandIn::chat).size() == 1; }));
    EXPECT_TRUE(road.waitFor([&] { return offers->spinner().loading(); }));
    road.server.release();
    ASSERT_TRUE(road.waitFor([&] { return road.rig->shown() == "Ok. Done at last."; })) << road.rig->shown();
    // The script never switches the spinner off itself, so this shows that the end of the command
    // does.
    EXPECT_TRUE(road.waitFor([&] { return !offers->spinner().loading(); }));
    // A script asking for the spinner after its command ended is not heard.
    auto hook = offers->spinner().hook();
    // The hook is fetched after the command has ended. Draining the queue next lets anything the
    // call posted take effect before the spinner is checked.
    hook(true);
    road.rig->fakes.queue->drain();
    EXPECT_FALSE(offers->spinner().loading());
}

TEST(ExtensionCommandsInTheRoad, TwoSlashesAndANoteComposeTheText) {
    ExtensionRoad road;
    road.rig->model->setUseClipboardContext(false);
    road.server.on(ModelServerStandIn::chat, ModelServerStandIn::chatReply({"Thanks so much for lunch, Sam!"}));
    road.rig->typeAndAccept("Dear Sam, // thank Sam for lunch");
    // The slashes disappearing is the sign that the note has been replaced.
    ASSERT_TRUE(road.waitFor([&] { return road.rig->shown().find("//") == std::string::npos; })) << road.rig->shown();
    // rfind with position 0 tests for a prefix: the words before the note must be untouched.
    EXPECT_EQ(road.rig->shown().rfind("Dear Sam, ", 0), 0u) << road.rig->shown();
    // The first word of the reply is left out of the search, so the test does not settle whether
    // "Thanks" keeps its capital after a comma.
    EXPECT_NE(road.rig->shown().find("so much for lunch, Sam!"), std::string::npos) << road.rig->shown();
    const auto bodies = road.server.bodies(ModelServerStandIn::chat);
    ASSERT_FALSE(bodies.empty());
    EXPECT_NE(bodies.back().dump().find("thank Sam for lunch"), std::string::npos) << bodies.back().dump();
    EXPECT_EQ(road.runtime->requests(), 0);

    // Two slashes with no note are no command: nothing is asked, nothing changes.
    const std::size_t asked = road.server.requests(ModelServerStandIn::chat).size();
    road.rig->typeAndAccept("P.S. // ");
    // A predicate that is never true lets the full second pass, giving an unwanted request the
    // time to show up.
    road.rig->run([] { return false; }, 1.0);
    EXPECT_EQ(road.rig->shown(), "P.S. // ");
    EXPECT_EQ(road.server.requests(ModelServerStandIn::chat).size(), asked);
}

TEST(ExtensionCommandsInTheRoad, ComposeReadsTheTextNearTheFieldOnlyWhileTheUserAllowsIt) {
    for (bool allowed : {false, true}) {
        // Each pass builds a new road, so neither the setting nor the field carries over from the
        // other.
        ExtensionRoad road;
        road.rig->model->setUseClipboardContext(false);
        road.rig->model->setUseNearbyText(allowed);
        road.server.on(ModelServerStandIn::chat, ModelServerStandIn::chatReply({"Thanks so much for lunch, Sam!"}));
        // Counted from just before the typing, so only reads caused by this command matter. When
        // allowed, the exact number is left open; when switched off, it must be zero.
        const int before = road.rig->forwarding->nearbyReads;
        road.rig->typeAndAccept("Dear Sam, // thank Sam for lunch");
        ASSERT_TRUE(road.waitFor([&] { return road.rig->shown().find("//") == std::string::npos; }))
            << allowed << " " << road.rig->shown();
        if (allowed)
            EXPECT_GE(road.rig->forwarding->nearbyReads - before, 1) << "read when allowed";
        else
            EXPECT_EQ(road.rig->forwarding->nearbyReads - before, 0) << "not read, not even once, when switched off";
    }
}

TEST(ExtensionCommandsInTheRoad, APhrasebookCommandSwitchesTheBookAndShowsItsCard) {
    ExtensionRoad road(true);
    ExtensionStore& store = road.rig->model->extensions().store();
    const auto& notices = road.rig->model->notices();
    struct Case {
        const char* name;
        std::string typed;
        std::string shown;
        std::string title;
        bool off;  // the book is switched off afterwards
    };
    // The cases share one store and must keep this order: the same command first switches the book
    // off, then finds it off and switches it on again.
    const std::vector<Case> cases = {
        {"a book that is on is switched off", "Dear Sam, /book-legal", "Dear Sam, ", "Stopped using shelf.legal name",
         true},
        {"and on again", "Dear Sam, /book-legal", "Dear Sam, ", "Using shelf.legal name", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        road.rig->typeAndAccept(c.typed);
        // Told in the card at the caret, not in a notice.
        auto* card = road.rig->model->phrasebookCard();
        // The card is fetched anew at every try, as there may be none at first, and its title is
        // compared because the card of the case before may still be showing.
        ASSERT_TRUE(road.waitFor([&] {
            card = road.rig->model->phrasebookCard();
            return card && card->isShowing() && card->title().toStdString() == c.title;
        })) << (card ? card->title().toStdString() : "no card");
        EXPECT_FALSE(notices.shown() && notices.shown()->symbol == ExtensionOffers::bookSymbol);
        EXPECT_TRUE(road.waitFor([&] { return road.rig->shown() == c.shown; })) << road.rig->shown();
        EXPECT_EQ(store.disabled().count("shelf.legal") > 0, c.off);
    }
    EXPECT_EQ(road.runtime->requests(), 0);

    // The command's name: the id's last part, at most 40 characters.
    ExtensionPackage book;
    // "book-" takes 5 of the 40 characters, which leaves 35 for the name, so fifty letters are cut
    // to 35. An id without a dot is used whole, and a dot at the end does not leave the name
    // empty.
    for (const auto& [id, command] : std::vector<std::pair<std::string, std::string>>{
             {"shelf.legal", "book-legal"},
             {"plain", "book-plain"},
             {"shelf.legal.", "book-legal"},
             {"x." + std::string(50, 'a'), "book-" + std::string(35, 'a')},
             // A flag is one character of two code points: 35 of them fit after "book-".
             {"x." + [] { std::string s; for (int i = 0; i < 40; ++i) s += "\U0001F1EB\U0001F1F7"; return s; }(),
              "book-" + [] { std::string s; for (int i = 0; i < 35; ++i) s += "\U0001F1EB\U0001F1F7"; return s; }()}}) {
        book.id = id;
        EXPECT_EQ(ExtensionOffers::phrasebookCommand(book), command) << id;
    }
}

TEST(ExtensionCommandsInTheRoad, ModelWrittenTextIsCleanedAndBounded) {
    CommandResult script;
    script.notices = {ExtensionNotice{"Reply", "Written.", "", 0, std::nullopt, std::nullopt}};
    ModelAsk ask;
    // "Here is the text: " is dropped, and "fine" gets its capital because "Notes. " ends a
    // sentence. The script's notices must come through unchanged.
    CommandResult written = WrittenText::result(ask, "Here is the text: fine by me.", script, "Notes. ");
    EXPECT_EQ(written.text, "Fine by me.");
    EXPECT_EQ(written.notices, script.notices);
    EXPECT_FALSE(written.lineBreaks);
    EXPECT_TRUE(WrittenText::result(ask, "One.\nTwo.", script, "").lineBreaks);
    // The limit is inclusive: 10000 characters pass and 10001 are refused.
    EXPECT_EQ(graphemes::count(WrittenText::result(ask, std::string(10000, 'a'), script, "").text), 10000u);
    try {
        // Caught by hand because the message is compared too. ADD_FAILURE is reached only if
        // nothing was thrown.
        WrittenText::result(ask, std::string(10001, 'a'), script, "");
        ADD_FAILURE() << "a text over the limit was taken";
    } catch (const ExtensionError& error) {
        EXPECT_STREQ(error.what(), WrittenText::tooLong);
    }
    // An empty code fence leaves no text after cleaning, which is an error and not an empty
    // result.
    EXPECT_THROW(WrittenText::result(ask, "```\n```", script, ""), InferenceError);
}

// The model is still loading when a command asks it for text: after its wait the command fails
// with the sentence that says so, and the text stays.
TEST(ExtensionCommandsInTheRoad, AModelStillLoadingIsTold) {
    test::TemporaryFolder stamps;
    // A model of its own in the shared model folder: other tests place and remove theirs there.
    const BuiltInModel model = test::modelRecord("road-writer-" + std::to_string(::getpid()), "weights");
    test::placeFile(model, "weights");
    auto loading = std::make_shared<test::FakeRuntime>();  // its start waits for allow()
    // The function captures by reference, so the stamps folder, the model and the runtime are
    // declared before the road and outlive it.
    ExtensionRoad road(false, [&](moxel::testing::DesktopFakes& fakes) {
        // The choice of model is stored before the centre is built, so that the centre finds it at
        // start.
        fakes.inferenceStore->set(PreferenceValue(model.id), "builtInModel");
        InferenceCenter::Dependencies c;
        c.preferences = fakes.inferenceStore;
        c.mainQueue = fakes.queue;
        c.clock = fakes.continuous;
        c.stamps = stamps.path();
        c.builtInRuntime = loading;
        c.catalogue = {model};
        c.version = "1.0 (100)";
        // 16 GiB in bytes. The ull suffix is needed, as the shifted value does not fit in an int.
        c.memory = 16ull << 30;
        c.underTests = true;
        return std::make_shared<InferenceCenter>(std::move(c));
    });
    InferenceCenter& center = road.rig->model->inference();
    ASSERT_TRUE(road.waitFor([&] { return center.loading(); })) << center.status();
    const auto& notices = road.rig->model->notices();
    std::shared_ptr<ExtensionOffers> offers;
    for (const auto& source : road.rig->model->pipeline().ports().offers->sources())
        if (auto found = std::dynamic_pointer_cast<ExtensionOffers>(source)) offers = found;
    ASSERT_TRUE(offers);
    road.rig->typeAndAccept("Notes. /slow please");
    // The command waits for the model on the program's clock, then gives up. The script and the
    // wait answer from their own threads, so the clock moves a second at a time and each step is
    // given real time to be answered.
    bool told = false;
    // At most 60 s of the program's clock, with up to 20 ms of real time after each step. The
    // inner loop assigns told inside its condition, and that also ends the outer loop.
    for (int second = 0; second < 60 && !told; ++second) {
        road.rig->run([&] { return notices.shown().has_value(); }, 1.0);
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        while (!(told = notices.shown().has_value()) && std::chrono::steady_clock::now() < until) {
            road.rig->fakes.queue->drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ASSERT_TRUE(told) << center.loading() << center.ready() << " " << center.status();
    EXPECT_EQ(notices.shown()->title, "Running /slow");
    EXPECT_EQ(notices.shown()->message, "The model is still loading. Try again in a moment.");
    EXPECT_EQ(road.rig->shown(), "Notes. /slow please");
    // The script had asked for the spinner, so a command that gives up must clear it as well.
    EXPECT_FALSE(offers->spinner().loading());
    EXPECT_TRUE(road.server.requests(ModelServerStandIn::chat).empty());
    // Only now may the runtime's start go on; the checks above needed the model to stay in its
    // loading state.
    loading->allow();
    test::removeFiles(model);
}

TEST(ExtensionCommandsInTheRoad, ATypedExpansionIsOfferedAndTakenWithTheAcceptKey) {
    ExtensionRoad road;
    road.rig->show("see you ");
    // The letters come one by one, as from a user, and the offer is due once the last one
    // completes the trigger.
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
    // Lines are trimmed, empty ones dropped and the rest joined by one space. "\r\n" is a single
    // break, and U+2028 and U+0085 are breaks too. Spaces inside a line stay, and a text of blanks
    // alone becomes empty.
    for (const Case& c : std::vector<Case>{{"a\n\n  b ", "a b"},
                                           {"one\r\ntwo\u2028three\u0085four", "one two three four"},
                                           {" \t\n", ""},
                                           {"kept  inside", "kept  inside"}}) {
        EXPECT_EQ(ExtensionOffers::flattened(c.text), c.flat) << c.text;
    }
}

}  // namespace
}  // namespace moxel

namespace moxel {
namespace {

// Gives the first extension source, or null if the pipeline has none, so callers assert the result
// before using it.
std::shared_ptr<ExtensionOffers> offersOf(RoadRig& rig) {
    for (const auto& source : rig.model->pipeline().ports().offers->sources())
        if (auto found = std::dynamic_pointer_cast<ExtensionOffers>(source)) return found;
    return nullptr;
}

TEST(CommandsInOwnEditors, TheCommandBeforeTheCaretIsReplacedByItsResult) {
    struct Case {
        const char* name;
        std::string typed;
        std::string shown;
    };
    // The lines command differs here from its result in another application's field: "a\n\n  b "
    // goes in as it is, with its breaks and its last space, instead of as "a b".
    const std::vector<Case> cases = {
        {"arguments and the text before it", "Dear team, /shout hello", "Dear team, HELLO|Dear team, |"},
        {"line breaks are kept in an own editor", "List: /lines", "List: a\n\n  b "},
        {"the calculation slash", "Total: /=6*7", "Total: 42"},
    };
    ExtensionRoad road;
    auto offers = offersOf(*road.rig);
    ASSERT_TRUE(offers);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = std::make_shared<test::OwnEditor>();
        editor->set(c.typed);
        // True says only that the key was used and the command started; the result arrives later,
        // hence the waits below.
        EXPECT_TRUE(road.rig->model->expandSlashCommand(editor));
        EXPECT_TRUE(road.waitFor([&] { return editor->content == c.shown; })) << editor->content;
        // Commands run one at a time, so the next case must not begin before this one has fully
        // ended.
        EXPECT_TRUE(road.waitFor([&] { return !offers->editorCommandRunning(); }));
        // The caret stands behind the result with nothing selected. Positions are in UTF-16 units,
        // not bytes.
        EXPECT_EQ(editor->selected, (UTF16Range{utf16Length(c.shown), 0}));
    }
    // No command, or a selection: the key is not used.
    auto editor = std::make_shared<test::OwnEditor>();
    editor->set("Just words");
    EXPECT_FALSE(road.rig->model->expandSlashCommand(editor));
    editor->set("Hi /shout x");
    // Selects "Hi". The same text with a bare caret would hold a command, so the selection is what
    // makes the call return false.
    editor->selected = UTF16Range{0, 2};
    EXPECT_FALSE(road.rig->model->expandSlashCommand(editor));
    EXPECT_EQ(editor->content, "Hi /shout x");
    EXPECT_EQ(road.runtime->requests(), 0);
}

TEST(CommandsInOwnEditors, AFailureIsTheActionNoticeForEightSeconds) {
    ExtensionRoad road;
    auto offers = offersOf(*road.rig);
    ASSERT_TRUE(offers);
    auto editor = std::make_shared<test::OwnEditor>();
    editor->set("Hi /broken now");
    // True although the script will fail: the command was found and started, and the failure comes
    // afterwards.
    ASSERT_TRUE(road.rig->model->expandSlashCommand(editor));
    AppModel& model = *road.rig->model;
    ASSERT_TRUE(road.waitFor([&] { return model.actionNotice().has_value(); }));
    EXPECT_NE(model.actionNotice()->text.find("No luck"), std::string::npos) << model.actionNotice()->text;
    EXPECT_FALSE(model.actionNotice()->busy);
    // Only the action notice: no notice of the notice centre, and the text stays.
    EXPECT_FALSE(model.notices().shown().has_value());
    EXPECT_EQ(editor->content, "Hi /broken now");
    // The notice must outlast 7.5 s and be gone within one more, which places its end between 7.5
    // and 8.5 s.
    road.rig->run([&] { return false; }, 7.5);
    EXPECT_TRUE(model.actionNotice().has_value());
    EXPECT_TRUE(road.rig->run([&] { return !model.actionNotice().has_value(); }, 1.0));
}

TEST(CommandsInOwnEditors, OneCommandAtATimeWithItsSpinnerBesideTheCaret) {
    ExtensionRoad road;
    auto offers = offersOf(*road.rig);
    ASSERT_TRUE(offers);
    test::StandInDelivery held;
    held.holdHead = true;
    road.server.once(ModelServerStandIn::chat, ModelServerStandIn::chatReply({"Done at last."}, held));
    auto editor = std::make_shared<test::OwnEditor>();
    // Gives the editor a caret on screen, which the spinner needs to show at all.
    editor->caret = Rect{100, 200, 2, 16};
    editor->set("Ok. /slow please");
    ASSERT_TRUE(road.rig->model->expandSlashCommand(editor));
    ASSERT_TRUE(road.waitFor([&] { return road.server.requests(ModelServerStandIn::chat).size() == 1; }));
    EXPECT_TRUE(road.waitFor([&] { return offers->spinner().loading(); }));
    // While it runs, another editor's command is not started, but the key is used.
    auto other = std::make_shared<test::OwnEditor>();
    other->set("Hi /shout x");
    EXPECT_TRUE(road.rig->model->expandSlashCommand(other));
    road.rig->run([] { return false; }, 0.5);
    EXPECT_EQ(other->content, "Hi /shout x");
    road.server.release();
    ASSERT_TRUE(road.waitFor([&] { return editor->content == "Ok. Done at last."; })) << editor->content;
    EXPECT_TRUE(road.waitFor([&] { return !offers->spinner().loading() && !offers->editorCommandRunning(); }));

    // An editor with no caret on screen shows no spinner; one changed meanwhile keeps its text.
    road.server.once(ModelServerStandIn::chat, ModelServerStandIn::chatReply({"Late words."}, held));
    editor->caret.reset();
    editor->set("Ok. /slow again");
    ASSERT_TRUE(road.rig->model->expandSlashCommand(editor));
    // The second request of this test, since the first one is still in the server's list.
    ASSERT_TRUE(road.waitFor([&] { return road.server.requests(ModelServerStandIn::chat).size() == 2; }));
    // That something does not appear cannot be waited for, so a short time passes before the
    // check.
    road.rig->run([] { return false; }, 0.2);
    EXPECT_FALSE(offers->spinner().loading());
    // Edited while the answer is still held back, so the command finds a different text when it
    // comes to insert.
    editor->set("Ok. /slow again, edited");
    // The inserts are counted as well as the content compared, so an insertion that happened to
    // leave the same text would still be noticed.
    const int inserts = editor->inserts;
    road.server.release();
    EXPECT_TRUE(road.waitFor([&] { return !offers->editorCommandRunning(); }));
    EXPECT_EQ(editor->content, "Ok. /slow again, edited");
    EXPECT_EQ(editor->inserts, inserts);
}

}  // namespace
}  // namespace moxel
