// The fill card's controller with a stand-in card and model: keys, commit and its count,
// Escape, remembered values (the most recent 200), the writer's details saved or reported,
// and model answers that arrive for a card that is gone.
#include <gtest/gtest.h>


#include "FillCard/BlankFill.h"
#include "Platform/MainQueue.h"
#include "Platform/MemoryPreferences.h"
#include "Settings/AppSettings.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/MeProfile.h"
#include "models/FeedKeys.h"
#include "support/QtTestApp.h"
#include "templates/TemplateTestSupport.h"

using namespace moxel;
using moxel::test::sampleMoment;

namespace {

// Drives the controller, BlankFill, without a screen or a language model. The rig parses a
// snippet, presents it for a made-up text field and sends key presses to handleKey; each commit
// comes back through onCommit and is appended to a list the tests read. ShownCard counts how often
// the card is shown and hidden, and HeldModel stores model requests with their callbacks until a
// test answers them. The rig's preferences are shared by the store and by every controller it
// builds, so remembered values can outlive one controller.
struct ShownCard final : FillCardView {
    int shows = 0, hides = 0;
    bool placeable = true;
    bool show(const FillSession&, const std::string&, const std::optional<std::string>&, const Rect&) override {
        ++shows;
        return placeable;
    }
    void hide() override { ++hides; }
};

// Replies are held until the test lets them go.
struct HeldModel final : FillModel {
    std::vector<ComposeRequest::Prompt> asked;
    // Answering removes an entry here but leaves asked alone, so asked.size() counts every request
    // ever sent, not those still open.
    std::vector<std::function<void(std::optional<std::string>)>> waiting;
    bool mayAsk(const std::optional<std::string>&) override { return true; }
    std::optional<std::string> modelID() override { return std::nullopt; }
    void send(const ComposeRequest::Prompt& prompt, int, double,
              std::function<void(std::optional<std::string>)> done) override {
        asked.push_back(prompt);
        waiting.push_back(std::move(done));
    }
    void answer(std::optional<std::string> reply) {
        // The callback is taken out of the queue before it runs, because it may send a follow-up
        // request, which pushes onto this same vector. At least one request must be waiting, since
        // front() on an empty vector is undefined.
        auto done = std::move(waiting.front());
        waiting.erase(waiting.begin());
        done(std::move(reply));
    }
};

struct BlankFillRig {
    // First among the members, so the Qt application exists before the others are built.
    QGuiApplication& app = moxel::testing::qtApp();
    test::TemporaryFolder folder;
    test::PinnedMoment pinned;
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    std::shared_ptr<TemplateStore> store;
    std::shared_ptr<ShownCard> card = std::make_shared<ShownCard>();
    std::shared_ptr<HeldModel> model = std::make_shared<HeldModel>();
    std::unique_ptr<BlankFill> fill;
    struct Committed {
        std::string text;
        int64_t caret;
        BlankFill::Count count;
    };
    std::vector<Committed> committed;

    explicit BlankFillRig(bool withModel = false) {
        TemplateStore::Dependencies d;
        d.preferences = preferences;
        d.storageRoot = folder.path() / "storage";
        // The queue, the clock and the current time are all supplied by the test, and storage lies
        // in the temporary folder, so a result does not depend on the hour or on files of the
        // user.
        d.mainQueue = std::make_shared<ManualMainQueue>();
        d.clock = std::make_shared<ManualClock>();
        d.now = [] { return sampleMoment().now; };
        d.shippedFolder = folder.path() / "shipped";
        store = std::make_shared<TemplateStore>(std::move(d));
        store->load();
        makeFill(withModel);
    }
    // Replaces any earlier controller but hands the new one the same preferences, store, card and
    // model. Without withModel the model is null and no request reaches HeldModel.
    void makeFill(bool withModel, std::shared_ptr<BlankFill::Surroundings> around = nullptr) {
        fill = std::make_unique<BlankFill>(
            BlankFill::Dependencies{preferences, store, withModel ? model : nullptr, card, {}, std::move(around)});
        // The handler belongs to the controller object, so it has to be set again each time one is
        // built.
        fill->onCommit = [this](const BlankFill::Target&, const std::string& text, int64_t caret,
                                const BlankFill::Count& count) { committed.push_back({text, caret, count}); };
    }
    bool open(const std::string& text, std::optional<FillOrigin> origin = std::nullopt, const std::string& typed = ";t",
              int64_t keys = 3) {
        BlankFill::Target target;
        // The prefix ends with the typed abbreviation and deleting is its length in bytes: for
        // ";t" the field holds "Hello ;t" and 2 are to be removed.
        target.field.context.prefix = "Hello " + typed;
        target.field.bundleID = "org.example.Writer";
        target.deleting = static_cast<int64_t>(typed.size());
        return fill->present(Snippet::parse(text, {}, sampleMoment()), origin, target, "Hello", keys);
    }
    void keys(const std::string& text) {
        // Sends one byte per press, so the text must be plain ASCII; a longer UTF-8 character
        // would be split over several presses.
        for (char c : text) fill->handleKey(0, std::string(1, c), false, false);
    }
};

}  // namespace

TEST(BlankFill, ReturnInsertsTheCurrentValuesAndCountsKeys) {
    BlankFillRig rig;
    ASSERT_TRUE(rig.open("Hi ${1:there}, see you ${2:soon}.$0 Bye"));
    // Opened without an origin, the fill goes by the typed abbreviation.
    EXPECT_EQ(rig.fill->active()->name, ";t");
    rig.keys("Ann");
    // Typing replaced the suggested "there" as a whole. Tab moves to the second blank, which
    // nobody types in, so it commits its default "soon".
    rig.fill->handleKey(48, "\t", false, false);
    rig.fill->handleKey(36, "\r", false, false);
    ASSERT_EQ(rig.committed.size(), 1u);
    EXPECT_EQ(rig.committed[0].text, "Hi Ann, see you soon. Bye");
    // The caret goes where $0 stood: "Hi Ann, see you soon." is 21 characters long, and " Bye"
    // brings the text to the 25 in the count below. The 2 added to the opening keys are Tab and
    // Return, which typed no character.
    EXPECT_EQ(rig.committed[0].caret, 21);
    // Opened with 3 keys; 5 presses typed 3 characters.
    EXPECT_EQ(rig.committed[0].count, (BlankFill::Count{25, 0, 3, 3 + 2, false, std::nullopt}));
    EXPECT_FALSE(rig.fill->isOpen());
    EXPECT_EQ(rig.card->hides, 1);
}

TEST(BlankFill, KeysOnTheCard) {
    struct Case {
        const char* name;
        std::string text;
        // Code and text both matter. Code 19 with "2" chooses from a list, while code 84 with the
        // same "2" types the digit even on a listed blank; Return (36) works with empty text.
        std::vector<std::tuple<int64_t, std::string, bool, bool>> keys;  // code, text, shift, option
        std::string inserted;  // "" when nothing was inserted
    } cases[] = {
        {"tab on the last blank commits", "$1 and ${2:b}", {{48, "\t", false, false}, {48, "\t", false, false}}, " and b"},
        {"shift-tab on the first stays", "${1:a} $2", {{48, "\t", true, false}, {18, "1", false, false}, {36, "", false, false}}, "1 "},
        {"digit picks a listed option", "${1|x,y,z|} $2", {{20, "3", false, false}, {36, "", false, false}}, "z "},
        {"digit types in a free blank", "$1", {{19, "2", false, false}, {36, "", false, false}}, "2"},
        {"option-digit on a listed blank types nothing", "${1|x,y|}", {{19, "2", false, true}, {36, "", false, false}}, "x"},
        {"keypad digit types", "${1|x,y|}", {{84, "2", false, false}, {36, "", false, false}}, "2"},
        {"space in a free blank types", "$1", {{0, "a", false, false}, {49, " ", false, false}, {0, "b", false, false}, {36, "", false, false}}, "a b"},
        {"control characters type nothing", "$1", {{0, "\x01", false, false}, {0, "\x7F", false, false}, {36, "", false, false}}, ""},
        {"arrows cycle candidates", "${1|x,y|}", {{125, "", false, false}, {36, "", false, false}}, "y"},
        {"escape inserts nothing", "$1", {{0, "a", false, false}, {53, "", false, false}}, "<none>"},
    };
    for (const auto& c : cases) {
        // A new rig for each case, with its own preferences, keeps a value remembered by one case
        // from turning up in the next.
        BlankFillRig rig;
        ASSERT_TRUE(rig.open(c.text)) << c.name;
        for (const auto& [code, text, shift, option] : c.keys) rig.fill->handleKey(code, text, shift, option);
        std::string inserted = rig.committed.empty() ? "<none>" : rig.committed.back().text;
        EXPECT_EQ(inserted, c.inserted) << c.name;
    }
}

TEST(BlankFill, TypingStopsAtTheValueLimit) {
    BlankFillRig rig;
    ASSERT_TRUE(rig.open("$1"));
    rig.keys(std::string(130, 'w'));
    // The last 10 of the 130 characters are dropped from the value, yet those presses are still
    // counted.
    EXPECT_EQ(rig.fill->active()->session.field().value, std::string(120, 'w'));
    EXPECT_EQ(rig.fill->active()->pressed, 130);
}

TEST(BlankFill, RememberedValuesKeepTheMostRecent) {
    BlankFillRig rig;
    std::map<std::string, std::string> many;
    // Starting at 1000 gives all the numbers four digits, so the map's text order is also their
    // numeric order and "key 1000" comes first, as the oldest.
    for (int i = 0; i < 200; ++i) many["key " + std::to_string(1000 + i)] = "v";
    rig.fill->setRecents(many);
    ASSERT_TRUE(rig.open("${1:Zone}"));
    // Committing this blank remembers "North" under its label in lower case, "zone". That would
    // make 201 entries, so one has to go.
    rig.keys("North");
    rig.fill->handleKey(36, "", false, false);
    const auto recents = rig.fill->recents();
    EXPECT_EQ(recents.size(), 200u);
    EXPECT_EQ(recents.count("zone"), 1u);         // the newest stays, though its key sorts last
    EXPECT_EQ(recents.count("key 1000"), 0u);     // the oldest went
    // Stored, and read back in the same order by a new controller.
    rig.makeFill(false);
    // The new controller shares only the preferences and store with the old one, so equal values
    // must have come from storage.
    EXPECT_EQ(rig.fill->recents(), recents);
    rig.fill->setRecents({});
    // An empty set removes the stored entry instead of saving an empty one.
    EXPECT_FALSE(rig.preferences->object(AppSettings::fillRecentsKey));
}

TEST(BlankFill, ConcealedClipboardIsNeitherOfferedNorRemembered) {
    struct Concealed final : BlankFill::Surroundings {
        // The true beside the text marks the clipboard as concealed.
        FillSession::Clipboard clipboard() override { return {"s3cret", true}; }
        std::string nearby(const FieldSnapshot&) override { return {}; }
    };
    BlankFillRig rig;
    rig.makeFill(false, std::make_shared<Concealed>());
    ASSERT_TRUE(rig.open("Code ${1:code}"));
    // Down steps through the candidates, and Return then commits whichever one the fourth press
    // reached.
    for (int i = 0; i < 4; ++i) rig.fill->handleKey(125, "", false, false);
    rig.fill->handleKey(36, "", false, false);
    EXPECT_EQ(rig.committed.back().text.find("s3cret"), std::string::npos);
    for (const auto& [key, value] : rig.fill->recents()) EXPECT_NE(value, "s3cret");
}

TEST(BlankFill, DetailsAreSavedOrTheFailureReported) {
    for (bool writable : {true, false}) {
        BlankFillRig rig;
        int failed = 0;
        QObject::connect(rig.fill.get(), &BlankFill::detailsNotSaved, [&failed](const QString&) { ++failed; });
        FillOrigin origin("t", {}, {}, std::nullopt);
        // Ties blank 900 of the snippet to the detail "role", which is how the typed "Editor"
        // finds its place in the writer's details.
        origin.profile = {{900, "role"}};
        ASSERT_TRUE(rig.open("I am ${900:Role}", origin));
        rig.keys("Editor");
        if (!writable) {
            std::filesystem::remove_all(rig.store->root());
            // With a plain file at the root's path, the store cannot write a details file beneath
            // it.
            test::writeWhole(rig.store->root(), "a file where the folder was");
        }
        rig.fill->handleKey(36, "", false, false);
        // A details file that could not be written leaves the details as they were.
        EXPECT_EQ(rig.store->me().value("role"), writable ? std::optional<std::string>("Editor") : std::nullopt);
        EXPECT_EQ(failed, writable ? 0 : 1) << writable;
        // The text is inserted in both runs; a failed save does not hold back the commit.
        EXPECT_EQ(rig.committed.size(), 1u);
    }
}

TEST(BlankFill, ModelGuessesReachOnlyTheirCard) {
    BlankFillRig rig(true);
    ASSERT_TRUE(rig.open("Hi ${1:there}, about ${2:the meeting}"));
    // Opening the card sends one request for both blanks, and the status stays at reading until it
    // is answered.
    ASSERT_EQ(rig.model->asked.size(), 1u);
    EXPECT_EQ(rig.fill->active()->session.status().kind, FillSession::Status::Kind::reading);
    rig.model->answer("1: Hello\n2: ?");  // grounded: "Hello" is the note's
    ASSERT_EQ(rig.model->asked.size(), 2u);  // the check
    // A guess is applied only after this second round. Blank 1 gets "Hello"; the "?" for blank 2
    // means no guess.
    rig.model->answer("1: yes");
    EXPECT_EQ(rig.fill->active()->session.fields()[0].value, "Hello");

    ASSERT_TRUE(rig.open("Hi ${1:there}"));
    rig.fill->close();
    // The card was closed with its request still open. The late reply must neither reopen it nor
    // commit anything.
    rig.model->answer("1: Hello");
    EXPECT_FALSE(rig.fill->isOpen());
    EXPECT_TRUE(rig.committed.empty());
}
