// What goes with a template put into another application's field, through the real app model:
// the writer's styled signature is pasted as rich text where the application takes it, and a
// team template counts one use for the weekly counts once it is in the field (not when the
// fill card asking for its blanks is dismissed).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FillCard/BlankFill.h"
#include "Panel/PanelWorkspace.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Team/TeamCounts.h"
#include "Templates/TemplatePack.h"
#include "appmodel/AppModelRoad.h"
#include "models/FeedKeys.h"
#include "templates/TemplateTestSupport.h"
#include "AppRecords/AppRecords.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/MeProfile.h"

namespace moxel {
namespace {

using moxel::testing::NoModel;
using moxel::testing::RoadRig;

// The road's field with every template it is asked to type written down.
struct RecordingField final : FieldPort {
    // In the initialiser the outer name is the member and the one inside move is the parameter,
    // which is left moved-from; the empty body doesn't touch it.
    explicit RecordingField(std::shared_ptr<FieldPort> inner) : inner(std::move(inner)) {}
    std::shared_ptr<FieldPort> inner;
    // Grows over the whole life of a road, in the order of the replace calls. Tests wait for its
    // size to reach 1, 2, 3 and then look at back().
    std::vector<RoadTemplate> templates;

    RoadCancel read(std::function<void(FieldRead)> done) override { return inner->read(std::move(done)); }
    void insert(const std::string& text, int64_t deleting, const FieldSnapshot& expected, std::function<void()> didPost,
                std::function<void(bool)> done) override {
        inner->insert(text, deleting, expected, std::move(didPost), std::move(done));
    }
    void giveBack(const AcceptKey& key, pid_t pid) override { inner->giveBack(key, pid); }
    RoadCancel select(int64_t offset, const MarkSource& mark, std::function<void(bool)> done) override {
        return inner->select(offset, mark, std::move(done));
    }
    void replace(const RoadTemplate& text, int64_t deleting, const FieldSnapshot& expected,
                 std::function<void(bool, bool)> done) override {
        // Noted before the call is passed on, so an entry says that the field was asked to type
        // the template, not that the text has arrived. Tests that need the latter wait for the
        // rig's shown text.
        templates.push_back(text);
        inner->replace(text, deleting, expected, std::move(done));
    }
    std::optional<pid_t> frontPID() override { return inner->frontPID(); }
    bool composing() override { return inner->composing(); }
    bool admits(const FieldSnapshot& field, std::string_view typed) override { return inner->admits(field, typed); }
    bool replaced() override { return inner->replaced(); }
    RoadCancel readNearby(const FieldSnapshot& field, std::function<void(std::string)> done) override {
        return inner->readNearby(field, std::move(done));
    }
    RoadCancel readCaretLine(std::function<void(std::optional<MarkSource>)> done) override {
        return inner->readCaretLine(std::move(done));
    }
};

// The company's team service: every stored token is the welcome pack.
class WelcomeTeam final : public TeamService {
public:
    explicit WelcomeTeam(TemplatePack pack) : pack_(std::move(pack)) {}
    // The first value is the same string SignedRoad hands to teamCounts().heard; keep the two
    // alike.
    std::optional<CompanyMembership> membership() const override {
        return CompanyMembership{"lid", std::string("Fernhill"), std::nullopt};
    }
    std::optional<TeamTemplatesReply> teamTemplates(const std::optional<std::string>&) override { return std::nullopt; }
    // The token is ignored, so whatever text the stored file holds leads to this one pack.
    std::optional<VerifiedTeamPack> teamPack(const std::string&) const override { return VerifiedTeamPack{pack_, 1, {}}; }
    std::optional<CompanyDetails> companyDetails(const std::string&) const override { return std::nullopt; }

private:
    TemplatePack pack_;
};

// Fixed ids, because teamUses looks the counts up by them. They differ from the ids of the
// writer's own templates in SignedRoad, which end in 61 to 63.
constexpr const char* welcomeID = "5b1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c71";
constexpr const char* askingID = "5b1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c72";

// A whole app model over a temporary folder, with the writer's own templates, one team pack and a
// recording field. The folder is declared first and so destroyed last, after the rig whose model
// is rooted in it. The field pointer stays null until the rig calls adjustPorts.
struct SignedRoad {
    test::TemporaryFolder storage;
    test::PinnedMoment pinned;
    std::shared_ptr<NoModel> runtime = std::make_shared<NoModel>();
    std::shared_ptr<RecordingField> field;
    std::unique_ptr<RoadRig> rig;

    // The templates and the team token are written before the rig is built, so the model finds
    // them when it loads its storage.
    SignedRoad() {
        test::writeText(storage.path() / "MyTemplates.json",
                        TemplatePack::mine({test::makeTemplate("bye", "Bye,\nAnn Lee", "5b1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c61"),
                                            test::makeTemplate("see", "See **this** one.",
                                                               "5b1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c63"),
                                            test::makeTemplate("thx", "Thanks ${1:there},\nAnn Lee",
                                                               "5b1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c62")},
                                           std::nullopt)
                            .encoded());
        std::filesystem::create_directories(storage.path() / "TeamTemplates");
        test::writeText(storage.path() / "TeamTemplates" / "welcome.amt1", "token");
        // Two templates in one pack, which is why the tests expect team() to hold a single entry.
        // "ask" has a blank and so opens the fill card; "welcome" has none and is typed straight
        // away.
        TemplatePack team = test::makePack("team.welcome", "Welcome",
                                           {test::makeTemplate("welcome", "Welcome aboard.", welcomeID),
                                            test::makeTemplate("ask", "Welcome ${1:name}.", askingID)});
        rig = std::make_unique<RoadRig>(RoadRig::Options{
            .builtIn = runtime,
            .storageRoot = storage.path(),
            .adjustPorts =
                [this](SuggestionPipeline::Ports& p) {
                    // Wraps the port the rig made instead of replacing it: the text still reaches
                    // the rig's field, and the tests can also see the template as it was handed
                    // over, styles included.
                    field = std::make_shared<RecordingField>(p.field);
                    p.field = field;
                },
            .adjustSeams = [team](AppModelSeams& seams) { seams.teamService = std::make_shared<WelcomeTeam>(team); }});
        // Loading ends only while the rig is run, so the constructor waits for it before a test
        // signs or types. It uses EXPECT_TRUE because the fatal assertions can't be used in a
        // constructor.
        EXPECT_TRUE(waitFor([&] { return rig->model->templates().loaded(); }));
        rig->model->teamCounts().heard(true, "lid");
        rig->model->teamCounts().told();
    }
    // Runs the rig in slices of 0.05 seconds until the condition holds, sleeping 1 ms between
    // slices so that other threads get on. The 30 seconds are spent only when the condition fails,
    // and the last call to done catches one that came true at the very end.
    bool waitFor(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            if (rig->run(done, 0.05)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Hands the key straight to the model's keyDown handler. The tests send letters with code 0
    // whichever letter it is, and the card takes them from the text; 36 is Return and 53 Escape,
    // the macOS key codes.
    KeyVerdict press(uint16_t code, const std::string& text) {
        KeyDown key;
        key.code = code;
        key.text = text;
        return rig->model->keyboard().handlers().keyDown(key);
    }
    // Sets both the signature and the application's choice, so a later call fully replaces an
    // earlier one. The profile is read, changed and saved whole to keep its other values. If the
    // save fails, the assertion leaves only this function: the choice is not set and the calling
    // test goes on.
    void sign(const std::string& markdown, bool rich) {
        MeProfile me = rig->model->templates().me();
        me.values["signature"] = markdown;
        ASSERT_TRUE(rig->model->templates().saveMe(me));
        rig->model->apps().setRichSignature(rig->app.bundleID, rich);
    }
    int64_t teamUses() const {
        auto uses = rig->model->teamCounts().state().thisWeek(rig->model->teamCounts().now(),
                                                              rig->model->teamCounts().calendar());
        // A template without uses this week may have no entry at all, which counts as 0.
        auto found = uses.find(welcomeID);
        auto asked = uses.find(askingID);
        return (found == uses.end() ? 0 : found->second) + (asked == uses.end() ? 0 : asked->second);
    }
};

TEST(SignatureRoad, WhereTheSignatureIsPastedStyled) {
    // Asks the templates port directly, with nothing typed. A styled placement needs a chosen
    // application that doesn't draw its own text, a signature with some style, and the signature's
    // plain words in the text. While stops are walked, the bold name is still pasted, as it shows
    // the same characters as the typed text, but the link, which shows fewer, is not.
    struct Case {
        const char* name;
        const char* signature;
        bool rich;
        bool canvas;
        const char* text;  // none: "Bye," and the signature's plain text on the next line
        bool walks;
        std::optional<std::string> shown;  // the text as pasted; none: typed plain
    } cases[] = {
        {"a bold signature in a chosen application", "**Ann Lee**", true, false, "Bye,\nAnn Lee", false, "Bye,\nAnn Lee"},
        {"an application not chosen", "**Ann Lee**", false, false, "Bye,\nAnn Lee", false, std::nullopt},
        {"an application that draws its own text", "**Ann Lee**", true, true, "Bye,\nAnn Lee", false, std::nullopt},
        {"the signature's words not in the text", "**Ann Lee**", true, false, "Bye, Ann", false, std::nullopt},
        {"a signature without style", "Ann Lee", true, false, "Bye,\nAnn Lee", false, std::nullopt},
        {"a link that shows shorter than typed", "Ann at [Fernhill](https://fernhill.example)", true, false, nullptr,
         false, "Bye,\nAnn at Fernhill"},
        {"the same while stops are walked", "Ann at [Fernhill](https://fernhill.example)", true, false, nullptr, true,
         std::nullopt},
        {"a bold signature while stops are walked", "**Ann Lee**", true, false, "Bye,\nAnn Lee", true,
         "Bye,\nAnn Lee"},
    };
    // One road serves all cases, since sign sets signature and choice anew at the start of each.
    SignedRoad road;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        road.sign(c.signature, c.rich);
        FieldSnapshot field;
        field.bundleID = road.rig->app.bundleID;
        field.canvas = c.canvas;
        // For the link cases the plain form is worked out by StyledText itself, so the text holds
        // the very words the signature is looked for by.
        const std::string text =
            c.text ? std::string(c.text) : "Bye,\n" + StyledText::fromMarkdown(c.signature).plain();
        auto placement = road.rig->model->pipeline().ports().templates->styledPlacement(text, field, c.walks);
        // Comparing optionals keeps "no placement" apart from a placement whose visible text is
        // wrong.
        EXPECT_EQ(placement ? std::optional<std::string>(placement->text.visible()) : std::nullopt, c.shown);
    }
}

// A trigger typed in a chosen application, and a filled template from the card: both go to the
// field with the signature's styles, and the card's caret is mapped through the paste.
TEST(SignatureRoad, TriggersAndTheCardPasteTheSignatureStyled) {
    SignedRoad road;
    road.sign("**Ann Lee**", true);
    road.rig->typeAndAccept("Re: ;bye");
    ASSERT_TRUE(road.waitFor([&] { return !road.field->templates.empty(); }));
    // Fatal, as the next line dereferences styled.
    ASSERT_TRUE(road.field->templates.back().styled);
    EXPECT_EQ(road.field->templates.back().styled->places.size(), 1u);
    // The template is stored as "Bye,"; typed after "Re: " its first letter comes out lower-case,
    // while the signature on its own line keeps its capitals.
    EXPECT_EQ(road.field->templates.back().styledText, "bye,\nAnn Lee");

    road.rig->show("");
    road.rig->typeAndAccept("Re: ;thx");
    // "thx" has a blank, so accepting it opens the card and the field gets nothing yet; the second
    // recorded template comes only after Return. "Bo" takes the place of the default "there".
    ASSERT_TRUE(road.waitFor([&] { return road.rig->model->blankFill().isOpen(); }));
    for (const char* key : {"B", "o"}) road.press(0, key);
    road.press(36, "\r");
    ASSERT_TRUE(road.waitFor([&] { return road.field->templates.size() >= 2; }));
    EXPECT_EQ(road.field->templates.back().text, "thanks Bo,\nAnn Lee");
    ASSERT_TRUE(road.field->templates.back().styled);
    EXPECT_EQ(road.field->templates.back().styled->text.visible(), "thanks Bo,\nAnn Lee");

    // Not chosen: typed plain.
    road.sign("**Ann Lee**", false);
    road.rig->show("");
    road.rig->typeAndAccept("Re: ;bye");
    // Plain text goes through replace as well, so it is recorded as the third entry, only without
    // styles.
    ASSERT_TRUE(road.waitFor([&] { return road.field->templates.size() >= 3; }));
    EXPECT_FALSE(road.field->templates.back().styled);
}

// A team template counts once it is in the field: typed for its trigger, or typed by the fill
// card; a card dismissed with Escape types nothing and counts nothing. Own templates never count.
TEST(TeamRoad, ATeamTemplateCountsOnceItIsInTheField) {
    SignedRoad road;
    ASSERT_EQ(road.rig->model->templates().team().size(), 1u);
    road.rig->typeAndAccept("Re: ;welcome");
    ASSERT_TRUE(road.waitFor([&] { return road.rig->shown() == "Re: welcome aboard."; })) << road.rig->shown();
    // The text can show before the use is counted, so the count is waited for too.
    EXPECT_TRUE(road.waitFor([&] { return road.teamUses() == 1; }));

    road.rig->show("");
    road.rig->typeAndAccept("Re: ;ask");
    ASSERT_TRUE(road.waitFor([&] { return road.rig->model->blankFill().isOpen(); }));
    road.press(53, "");
    // Checked without waiting: the card has to be closed by the time the key handler returns.
    EXPECT_FALSE(road.rig->model->blankFill().isOpen());
    // A condition that is never true makes the rig run the full half second, giving a wrong count
    // time to turn up. The total then has to be still 1, from ";welcome".
    road.rig->run([] { return false; }, 0.5);
    EXPECT_EQ(road.teamUses(), 1);

    road.rig->show("");
    road.rig->typeAndAccept("Re: ;ask");
    ASSERT_TRUE(road.waitFor([&] { return road.rig->model->blankFill().isOpen(); }));
    for (const char* key : {"B", "o"}) road.press(0, key);
    road.press(36, "\r");
    ASSERT_TRUE(road.waitFor([&] { return road.rig->shown() == "Re: welcome Bo."; })) << road.rig->shown();
    // The same template that counted nothing when dismissed now brings the total from 1 to 2.
    EXPECT_TRUE(road.waitFor([&] { return road.teamUses() == 2; }));

    road.rig->show("");
    road.rig->typeAndAccept("Re: ;bye");
    ASSERT_TRUE(road.waitFor([&] { return road.rig->shown() == "Re: bye,\nAnn Lee"; })) << road.rig->shown();
    road.rig->run([] { return false; }, 0.5);
    EXPECT_EQ(road.teamUses(), 2);
}

namespace {

// The desktop as the status panel sees it: an application in front whose field takes what is
// typed, or none (the template then goes to the clipboard).
class PanelDesk final : public PanelWorkspace {
public:
    // Decides what field answers: an editable snapshot, or none. An application is in front either
    // way.
    bool withField = true;
    std::vector<std::string> typed, copied;
    std::optional<std::pair<pid_t, std::string>> frontmost() override { return std::make_pair(pid_t(4242), std::string("Writer")); }
    // Like activate and type, calls done before it returns, so the desk itself adds no delay.
    void field(pid_t pid, std::function<void(std::optional<FieldSnapshot>)> done) override {
        if (!withField) return done(std::nullopt);
        FieldSnapshot f;
        f.pid = pid;
        f.editable = true;
        done(f);
    }
    void activate(pid_t, std::function<void(bool)> done) override { done(true); }
    // Keeps only the text, drops the placement and the snapshot, and reports success each time.
    void type(std::string text, std::optional<StyledText::Placement>, FieldSnapshot, std::function<void(bool)> done) override {
        typed.push_back(std::move(text));
        done(true);
    }
    void copy(const std::string& text) override { copied.push_back(text); }
};

}  // namespace

// From the status panel too, a team template counts when it is typed into the field, not when
// it only goes to the clipboard.
TEST(TeamRoad, ATeamTemplateFromThePanelCountsWhenTypedNotWhenCopied) {
    SignedRoad road;
    ASSERT_EQ(road.rig->model->templates().team().size(), 1u);
    auto desk = std::make_shared<PanelDesk>();
    road.rig->model->setPanelWorkspace(desk);

    // The order matters, as both passes share one road and its count: copying first must leave 0,
    // then typing makes it 1. The other way round, the copied pass would start from 1.
    for (const bool withField : {false, true}) {
        SCOPED_TRACE(withField ? "typed" : "copied");
        // Set before panelOpening, so that whichever of the model's calls asks the desk gets this
        // pass's answer.
        desk->withField = withField;
        road.rig->model->panelOpening();
        std::optional<PanelInsertion> outcome;
        road.rig->model->insertFromPanel("welcome", [&](PanelInsertion o) { outcome = o; });
        ASSERT_TRUE(road.waitFor([&] { return outcome.has_value(); }));
        EXPECT_EQ(*outcome, withField ? PanelInsertion::typed : PanelInsertion::copied);
        road.rig->run([] { return false; }, 0.2);
        EXPECT_EQ(road.teamUses(), withField ? 1 : 0);
    }
    // One entry in each list shows that no pass both copied and typed. The capital stays here,
    // unlike in "Re: welcome aboard.", as the desk's field has no text before the caret.
    EXPECT_EQ(desk->copied, std::vector<std::string>{"Welcome aboard."});
    EXPECT_EQ(desk->typed, std::vector<std::string>{"Welcome aboard."});
}

// A field on a web page: the page's host picks the template's markup, not only the browser.
TEST(TemplateFormatRoad, AWebPagesHostPicksTheMarkup) {
    // The own template "See **this** one." is typed in each case; the asterisks survive only on
    // the host that writes markdown, and elsewhere the word is typed without them.
    struct Case {
        const char* name;
        std::optional<std::string> address;  // none: not on a web page
        const char* shown;
    } cases[] = {
        {"a page whose host writes markdown", "https://github.com/fernhill/app/issues/7", "Re: see **this** one."},
        {"another page", "https://mail.example.org/compose", "Re: see this one."},
        {"not on a web page", std::nullopt, "Re: see this one."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because the role and address set below would otherwise stay on
        // the window for the next one.
        SignedRoad road;
        if (c.address) {
            // A page's field tells no face of its own: the reader looks for the page around it.
            road.rig->access->fields["field"].attributes.clear();
            // The rig's window stands in for the page: it gets the web area role and the address,
            // which the reader finds by going up from the field.
            road.rig->access->set(road.rig->window, AX::role, std::string(AX::webAreaRole));
            road.rig->access->set(road.rig->window, AX::url, *c.address);
        }
        road.rig->typeAndAccept("Re: ;see");
        EXPECT_TRUE(road.waitFor([&] { return road.rig->shown() == c.shown; })) << road.rig->shown();
    }
}

}  // namespace
}  // namespace moxel
