// Templates as a user meets them while typing in another application's field, through the real
// app model: a trigger written with the template prefix is replaced by its template (the user's
// details filled in, its use counted, the time it saved recorded), a trigger that two templates
// share tells which one was typed until the user picks one, a package's expansion answers a
// trigger no template has, and a template whose line starts with the words typed is offered and
// typed whole, except in code editors and terminals and where the writer dismissed it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ExtensionStore/ExtensionServices.h"
#include "Extensions/TemplateOfferSource.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Templates/MeProfile.h"
#include "appmodel/AppModelRoad.h"
#include "Extensions/ExtensionOffers.h"
#include "library/LibraryFeeds.h"
#include "library/OwnEditor.h"
#include "library/StoreFixtures.h"
#include "templates/TemplateTestSupport.h"

namespace moxel {
namespace {

using moxel::testing::LaidOutField;
using moxel::testing::NoModel;
using moxel::testing::RoadRig;
using test::makePack;
using test::makeTemplate;
using test::PinnedMoment;
using test::writeText;

// What follows a typed template on the road: the time it saved and the team uses it counted.
struct RecordingTemplates final : TemplatesPort {
    struct Saved {
        int64_t characters, keys, replaced;
        bool operator==(const Saved&) const = default;
    };
    std::vector<Saved> saved;
    int uses = 0;
    bool presentFill(const RoadTemplate&, const FieldSnapshot&, int64_t, const std::string&, int) override {
        return false;
    }
    void recordTimeSaved(int64_t characters, int64_t keys, int64_t replaced) override {
        saved.push_back({characters, keys, replaced});
    }
    void countUse(const RoadTemplate&) override { ++uses; }
    void begin(const RoadTemplate&, int64_t, const FieldSnapshot&) override {}
    bool walking() override { return false; }
};

const std::string expansions = R"(expansionsFrom: 'rows',
    settings: [{ id: 'rows', title: 'Rows', type: 'list',
        columns: [{ id: 'trigger', title: 'T' }, { id: 'text', title: 'X' }],
        value: [{ trigger: 'brb', text: 'be right back' }, { trigger: 'sig', text: 'not the template' }] }])";

const std::string signatureID = "1b0a7c4e-2d7f-4c3b-9a51-0d3f1e9c2a10";
const std::string legalSignatureID = "9c2f6a1d-4e8b-4f0a-8d2c-7b1e5a3f9d20";
const std::string officeSignatureID = "3e7d9b2a-6c1f-4a8e-b5d0-2f9c8e1a7b30";

struct TemplateRoad {
    test::TemporaryFolder storage;
    PinnedMoment pinned;
    std::shared_ptr<NoModel> runtime = std::make_shared<NoModel>();
    std::shared_ptr<RecordingTemplates> recorded = std::make_shared<RecordingTemplates>();
    std::unique_ptr<RoadRig> rig;

    explicit TemplateRoad(bool clash = false) {
        write("MyTemplates.json",
              TemplatePack::mine({makeTemplate("sig", "-- ${me.name}", signatureID),
                                  makeTemplate("order", "Thank you for your order, it ships today.")},
                                 std::nullopt)
                  .encoded());
        write("Me.json", MeProfile(std::map<std::string, std::string>{{"name", "Ned Price"}}).encoded());
        // Two learned packs answer to "sign": neither wins over the other.
        if (clash) {
            write("Templates/legal.json",
                  makePack("shelf.legal", "Legal phrases", {makeTemplate("sign", "-- Legal team", legalSignatureID)})
                      .encoded());
            write("Templates/office.json",
                  makePack("shelf.office", "Office phrases", {makeTemplate("sign", "-- Office desk", officeSignatureID)})
                      .encoded());
        }
        write("Extensions/team.words.js", test::script("team.words", "1.0.0", expansions));
        rig = std::make_unique<RoadRig>(RoadRig::Options{
            .builtIn = runtime,
            .storageRoot = storage.path(),
            .adjustPorts = [this](SuggestionPipeline::Ports& p) { p.templates = recorded; }});
        ExtensionStore& store = rig->model->extensions().store();
        EXPECT_TRUE(waitFor([&] {
            return rig->model->templates().loaded() && store.loadedFromDisk() && store.source()->enabled().size() == 1 + store.builtIn().size();
        }));
    }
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
        writeText(storage.path() / relative, bytes);
    }
};

TEST(TemplatesInTheRoad, ATriggerIsReplacedByItsText) {
    struct Case {
        const char* name;
        std::string typed;
        std::string shown;
        std::optional<RecordingTemplates::Saved> saved;  // a template's, none for a package's text
    };
    const std::vector<Case> cases = {
        {"the user's details fill its fields", "Regards ;sig", "Regards -- Ned Price", {{12, 5, 4}}},
        {"an indented trigger with spaces after it", "Notes\n  ;sig  ", "Notes\n  -- Ned Price", {{12, 7, 6}}},
        {"a trigger no template has is a package's expansion", "Sorry, ;brb", "Sorry, be right back", std::nullopt},
    };
    TemplateRoad road;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = road.recorded->saved.size();
        road.rig->typeAndAccept(c.typed);
        EXPECT_TRUE(road.waitFor([&] { return road.rig->shown() == c.shown; })) << road.rig->shown();
        if (c.saved) {
            ASSERT_EQ(road.recorded->saved.size(), before + 1);
            EXPECT_EQ(road.recorded->saved.back(), *c.saved);
        } else {
            EXPECT_EQ(road.recorded->saved.size(), before);
        }
    }
    // Each typed template counted one use; nothing was asked of the model.
    EXPECT_EQ(road.rig->model->templates().usage().at(signatureID).count, 2);
    EXPECT_EQ(road.recorded->uses, 2);
    EXPECT_EQ(road.runtime->requests(), 0);
}

TEST(TemplatesInTheRoad, ASharedTriggerSaysWhichTemplateWasTypedUntilOneIsPicked) {
    TemplateRoad road(true);
    const auto& notices = road.rig->model->notices();
    // Typed past the trigger (a space after it), so no slash menu is open to pick a row.
    road.rig->typeAndAccept("Regards ;sign ");
    ASSERT_TRUE(road.waitFor([&] { return road.rig->shown() != "Regards ;sign "; })) << road.rig->shown();
    const bool legal = road.rig->shown() == "Regards -- Legal team";
    EXPECT_EQ(road.rig->shown(), legal ? "Regards -- Legal team" : "Regards -- Office desk");
    ASSERT_TRUE(road.waitFor([&] { return notices.shown().has_value(); }));
    EXPECT_EQ(notices.shown()->title, "Two templates are ;sign");
    EXPECT_EQ(notices.shown()->message, std::string("This one is from ") + (legal ? "Legal phrases" : "Office phrases") +
                                             ". To use the other, type ;sign and pick it in the list.");
    EXPECT_EQ(notices.shown()->symbol, TemplateOfferSource::clashSymbol);
    road.rig->model->notices().dismiss();
    road.rig->fakes.queue->drain();

    // The other one picked: it is typed, with no notice.
    road.rig->model->templates().pick(legal ? officeSignatureID : legalSignatureID, "sign");
    road.rig->typeAndAccept("Thanks ;sign ");
    const std::string other = legal ? "Thanks -- Office desk" : "Thanks -- Legal team";
    ASSERT_TRUE(road.waitFor([&] { return road.rig->shown() == other; })) << road.rig->shown();
    road.rig->run([] { return false; }, 1.0);
    EXPECT_FALSE(notices.shown() && notices.shown()->title == "Two templates are ;sign");
}

TEST(TemplatesInTheRoad, ATemplateWhoseLineIsBeingTypedIsOfferedAndTypedWhole) {
    TemplateRoad road;
    road.rig->show("Hi Sam,\nThank you for your o");
    road.rig->type("r");
    ASSERT_TRUE(road.rig->run([&] { return !road.rig->model->pipeline().visibleSuggestion().empty(); }));
    EXPECT_TRUE(road.rig->model->pipeline().pendingOffer().has_value());
    EXPECT_EQ(road.rig->model->pipeline().visibleSuggestion(), "der, it ships today");
    road.rig->key(KeyboardTap::Input::accept(true));
    EXPECT_TRUE(road.waitFor([&] { return road.rig->shown() == "Hi Sam,\nThank you for your order, it ships today."; }))
        << road.rig->shown();
    EXPECT_EQ(road.runtime->requests(), 0);
}

// The offer of "Thank you for your order…" shown on the field, or the model asked in its place.
bool offeredOrAsked(TemplateRoad& road) {
    return road.rig->run([&] {
        return !road.rig->model->pipeline().visibleSuggestion().empty() || road.runtime->requests() > 0;
    });
}

// Escape on an offer: that template is not offered again in that field of that process while
// the program runs; another field, another process or a new start offers it again.
TEST(TemplatesInTheRoad, AnOfferDismissedWithEscapeIsNotOfferedThereAgain) {
    TemplateRoad road;
    const SuggestionPipeline& pipeline = road.rig->model->pipeline();
    road.rig->show("Hi Sam,\nThank you for your o");
    road.rig->type("r");
    ASSERT_TRUE(offeredOrAsked(road));
    ASSERT_TRUE(pipeline.pendingOffer().has_value());
    road.rig->key(KeyboardTap::Input::escape());
    road.rig->fakes.queue->drain();
    EXPECT_TRUE(pipeline.visibleSuggestion().empty());
    EXPECT_EQ(road.rig->shown(), "Hi Sam,\nThank you for your or");

    // Typing on in the same field: the model is asked instead.
    road.rig->type("d");
    ASSERT_TRUE(offeredOrAsked(road));
    EXPECT_FALSE(pipeline.pendingOffer().has_value());
    EXPECT_GE(road.runtime->requests(), 1);

    // Another field of the same application.
    LaidOutField notes;
    notes.text = u"Thank you for your or";
    notes.caret = int64_t(notes.text.size());
    ElementRef other = road.rig->access->field("notes", notes);
    road.rig->access->tree.link(road.rig->window, other);
    road.rig->access->set(road.rig->application, AX::focusedUIElement, other);
    road.rig->key(KeyboardTap::Input::typing("r"));
    ASSERT_TRUE(road.rig->run([&] { return !pipeline.visibleSuggestion().empty(); }));
    EXPECT_TRUE(pipeline.pendingOffer().has_value());
    EXPECT_EQ(pipeline.visibleSuggestion(), "der, it ships today");
    road.rig->key(KeyboardTap::Input::escape());

    // The first field again, now in another process of the same application.
    road.rig->access->set(road.rig->application, AX::focusedUIElement, road.rig->field);
    road.rig->platform->front = RunningApplication{43, road.rig->app.bundleID, road.rig->app.name};
    road.rig->show("Thank you for your o");
    road.rig->type("r");
    ASSERT_TRUE(road.rig->run([&] { return !pipeline.visibleSuggestion().empty(); }));
    EXPECT_TRUE(pipeline.pendingOffer().has_value());

    // A new start has forgotten every dismissal.
    TemplateRoad again;
    again.rig->show("Hi Sam,\nThank you for your o");
    again.rig->type("r");
    ASSERT_TRUE(offeredOrAsked(again));
    EXPECT_TRUE(again.rig->model->pipeline().pendingOffer().has_value());
}

// In the program's own editor a dismissal holds for the editor, not for other applications.
TEST(TemplatesInTheRoad, AnOfferDismissedInAnOwnEditorStaysOfferedElsewhere) {
    TemplateRoad road;
    SuggestionPipeline& pipeline = road.rig->model->pipeline();
    auto editor = std::make_shared<test::OwnEditor>();
    editor->set("Thank you for your or");
    pipeline.requestPractice(editor, std::nullopt, 0, false);
    ASSERT_TRUE(offeredOrAsked(road));
    ASSERT_TRUE(pipeline.pendingOffer().has_value());
    EXPECT_EQ(pipeline.visibleSuggestion(), "der, it ships today");
    pipeline.dismiss();

    editor->set("Thank you for your ord");
    pipeline.requestPractice(editor, std::nullopt, 0, false);
    ASSERT_TRUE(offeredOrAsked(road));
    EXPECT_FALSE(pipeline.pendingOffer().has_value());
    EXPECT_EQ(editor->content, "Thank you for your ord");

    road.rig->show("Thank you for your o");
    road.rig->type("r");
    ASSERT_TRUE(road.rig->run([&] { return !pipeline.visibleSuggestion().empty(); }));
    EXPECT_TRUE(pipeline.pendingOffer().has_value());
}

TEST(TemplatesInTheRoad, NoTemplateIsOfferedInACodeEditorOrTerminal) {
    struct Case {
        std::string app;
        bool offered;
    };
    const std::vector<Case> cases = {
        {"code", false}, {"pycharm", false}, {"kitty", false}, {"gnome-terminal-server", false},
        {"Code", true},  {"org.example.Writer", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.app);
        TemplateRoad road;
        road.rig->platform->front = RunningApplication{42, c.app, "Editor"};
        road.rig->show("Thank you for your o");
        road.rig->type("r");
        ASSERT_TRUE(offeredOrAsked(road));
        EXPECT_EQ(road.rig->model->pipeline().pendingOffer().has_value(), c.offered);
        if (!c.offered) {
            EXPECT_GE(road.runtime->requests(), 1) << "the model is asked in its place";
        }
    }
}

// A source reads back only the records it made: given another source's offer or command, the
// template source renders, dismisses, makes and runs nothing, and the extensions' source runs
// nothing of the template source's command.
TEST(TemplatesInTheRoad, ASourceActsOnlyOnTheRecordsItMade) {
    struct Foreign final : OfferRecord {};
    TemplateRoad road;
    const SuggestionPipeline& pipeline = road.rig->model->pipeline();
    std::shared_ptr<TemplateOfferSource> templates;
    std::shared_ptr<ExtensionOffers> offers;
    for (const auto& source : pipeline.ports().offers->sources()) {
        if (auto found = std::dynamic_pointer_cast<TemplateOfferSource>(source)) templates = found;
        if (auto found = std::dynamic_pointer_cast<ExtensionOffers>(source)) offers = found;
    }
    ASSERT_TRUE(templates && offers);
    road.rig->show("Hi Sam,\nThank you for your o");
    road.rig->type("r");
    ASSERT_TRUE(offeredOrAsked(road));
    ASSERT_TRUE(pipeline.pendingOffer().has_value());
    const std::optional<FieldSnapshot> field = pipeline.externalField();
    ASSERT_TRUE(field.has_value());

    TemplateOffer foreignOffer = *pipeline.pendingOffer();
    foreignOffer.offer = std::make_shared<const Foreign>();
    EXPECT_FALSE(templates->expand(foreignOffer, field).has_value());
    templates->dismissed(foreignOffer, field);
    EXPECT_TRUE(templates->offer("Hi Sam,\nThank you for your or", field).has_value())
        << "another source's record dismisses nothing";
    std::optional<RoadTemplate> own = templates->expand(*pipeline.pendingOffer(), field);
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->text, "Thank you for your order, it ships today.");

    std::optional<LineCommand> trigger = templates->lineCommand("Regards\n;sig", "", field);
    ASSERT_TRUE(trigger.has_value());
    LineCommand foreign = *trigger;
    foreign.work = std::make_shared<const Foreign>();
    const std::shared_ptr<OfferSource> runners[] = {templates, offers, offers};
    const LineCommand commands[] = {foreign, foreign, *trigger};
    for (int i = 0; i < 3; ++i) {
        int finished = 0;
        runners[i]->run(commands[i], *field, [&] { ++finished; });
        road.rig->fakes.queue->drain();
        EXPECT_EQ(finished, 1) << i;
    }
    EXPECT_EQ(road.rig->shown(), "Hi Sam,\nThank you for your or");
    std::optional<std::string> failure;
    templates->make(foreign, "Regards\n", [&](std::optional<CommandResult> result, std::string sentence) {
        EXPECT_FALSE(result.has_value());
        failure = sentence;
    });
    road.rig->fakes.queue->drain();
    EXPECT_EQ(failure, "That did not work");
}

// In an own editor the trigger's template goes in unchanged; no time saved is recorded there.
TEST(TemplatesInTheRoad, ATriggerInAnOwnEditorIsReplacedByItsTemplate) {
    TemplateRoad road;
    std::shared_ptr<ExtensionOffers> offers;
    for (const auto& source : road.rig->model->pipeline().ports().offers->sources())
        if (auto found = std::dynamic_pointer_cast<ExtensionOffers>(source)) offers = found;
    ASSERT_TRUE(offers);
    auto editor = std::make_shared<test::OwnEditor>();
    editor->set("Regards\n;sig");
    ASSERT_TRUE(road.rig->model->expandSlashCommand(editor));
    EXPECT_TRUE(road.waitFor([&] { return editor->content == "Regards\n-- Ned Price"; })) << editor->content;
    EXPECT_TRUE(road.waitFor([&] { return !offers->editorCommandRunning(); }));
    EXPECT_TRUE(road.recorded->saved.empty());
    EXPECT_EQ(road.rig->model->templates().usage().at(signatureID).count, 1);
}

}  // namespace
}  // namespace moxel
