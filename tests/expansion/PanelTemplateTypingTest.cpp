// A template chosen in the status panel goes into the writer's field as its trigger typed there
// would put it: its first letter fitted to the text before the caret, its markup written out for
// the field's application, and with blanks to fill the fill card opens instead of typing.
#include <gtest/gtest.h>

#include "App/AppModel.h"
#include "FillCard/BlankFill.h"
#include "Panel/PanelInserter.h"
#include "Panel/PanelWorkspace.h"
#include "appmodel/AppModelRoad.h"
#include "templates/TemplateTestSupport.h"

namespace moxel {
namespace {

// The writer's field as the panel meets it: in front, readable, taking what is typed.
class WritersField final : public PanelWorkspace {
public:
    // What field() hands over as the writer's field. PanelTypingRig::insert() fills it in before
    // each insertion; nothing typed is written back into it.
    FieldSnapshot focused;
    std::vector<std::string> typed;
    std::vector<std::string> copied;

    bool reachable = true;  // false: no field takes the text
    // The process id is the one insert() puts in the snapshot, so the application in front and the
    // field agree.
    std::optional<std::pair<pid_t, std::string>> frontmost() override { return std::make_pair(pid_t(5150), std::string("Writer")); }
    // Answers before returning and ignores the process id. With reachable false it gives no
    // snapshot, although frontmost() still names an application.
    void field(pid_t, std::function<void(std::optional<FieldSnapshot>)> done) override {
        done(reachable ? std::optional<FieldSnapshot>(focused) : std::nullopt);
    }
    void activate(pid_t, std::function<void(bool)> done) override { done(true); }
    // Only the text is kept; placement and snapshot are dropped. Reporting true makes the
    // insertion count as done.
    void type(std::string text, std::optional<StyledText::Placement>, FieldSnapshot, std::function<void(bool)> done) override {
        typed.push_back(std::move(text));
        done(true);
    }
    void copy(const std::string& text) override { copied.push_back(text); }
};

// Member order matters: rig is built from storage, and model and fakes refer into rig, so each
// must be declared after what it uses. Destruction runs backwards, so the temporary folder
// outlives the model.
struct PanelTypingRig {
    test::TemporaryFolder storage;
    test::PinnedMoment pinned;
    std::unique_ptr<moxel::testing::RoadRig> rig;
    std::unique_ptr<AppModel>& model;
    moxel::testing::DesktopFakes& fakes;
    std::shared_ptr<WritersField> workspace = std::make_shared<WritersField>();

    // Static because it runs in the constructor's initialiser list, before the other members
    // exist. The template file is written first, so it is already there when the model starts on
    // this folder.
    static std::unique_ptr<moxel::testing::RoadRig> made(const test::TemporaryFolder& storage,
                                                         const std::vector<Template>& templates) {
        test::writeText(storage.path() / "MyTemplates.json", TemplatePack::mine(templates, std::nullopt).encoded());
        return std::make_unique<moxel::testing::RoadRig>(moxel::testing::RoadRig::Options{.storageRoot = storage.path()});
    }
    explicit PanelTypingRig(const std::vector<Template>& templates)
        : rig(made(storage, templates)), model(rig->model), fakes(rig->fakes) {
        model->setPanelWorkspace(workspace);
        // Runs at most 1000 queued steps and then gives up without failing, so a test has to check
        // loaded() itself.
        for (int i = 0; i < 1000 && !model->templates().loaded(); ++i) fakes.queue->runNext();
    }

    std::optional<PanelInsertion> insert(const std::string& trigger, const std::string& before, const std::string& app) {
        workspace->focused.pid = 5150;
        workspace->focused.editable = true;
        workspace->focused.bundleID = app;
        workspace->focused.appName = "Writer";
        workspace->focused.caret = Rect{120, 200, 1, 18};
        workspace->focused.context = TextContext(before, "", "", "");
        // The snapshot is complete before this call, so a read of the field made on opening
        // already sees this case's text.
        model->panelOpening();
        // Stays empty if the model never answers, which then fails the comparison with the
        // expected outcome. The callback writes to this local, so the queue is drained before
        // returning.
        std::optional<PanelInsertion> outcome;
        model->insertFromPanel(trigger, [&](PanelInsertion o) { outcome = o; });
        fakes.queue->drain();
        return outcome;
    }
};

TEST(PanelTemplateTyping, TypesWhatTheTriggerWouldType) {
    struct Case {
        const char* name;
        std::string text;
        std::string before;
        std::string app;
        PanelInsertion outcome;
        std::vector<std::string> typed;
    };
    const std::vector<Case> cases = {
        {"sentence start", "Thanks for writing.", "Hello.\n", "writer", PanelInsertion::typed, {"Thanks for writing."}},
        {"mid-sentence", "Thanks for writing.", "Well, ", "writer", PanelInsertion::typed, {"thanks for writing."}},
        {"markup in a plain field", "See **the notes** first.", "", "writer", PanelInsertion::typed,
         {"See the notes first."}},
        {"blanks open the fill card", "Your reference is ${1:number}.", "Re: ", "writer", PanelInsertion::card, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case means new storage, so the use count below starts from nothing.
        PanelTypingRig rig({test::makeTemplate("pick", c.text, "5d1c2b3a-4e5f-4a6b-8c7d-9e0f1a2b3c40")});
        ASSERT_TRUE(rig.model->templates().loaded());
        EXPECT_EQ(rig.insert("pick", c.before, c.app), c.outcome);
        EXPECT_EQ(rig.workspace->typed, c.typed);
        EXPECT_TRUE(rig.workspace->copied.empty());
        EXPECT_EQ(rig.model->blankFill().isOpen(), c.outcome == PanelInsertion::card);
        // Usage is looked up by the template's id, not its trigger. The card case expects one use
        // as well, although nothing has been typed yet.
        const auto use = rig.model->templates().usage().find("5d1c2b3a-4e5f-4a6b-8c7d-9e0f1a2b3c40");
        ASSERT_NE(use, rig.model->templates().usage().end());
        EXPECT_EQ(use->second.count, 1) << "the use was not recorded once";
    }
}

// Copied when no field takes it: built the same way with nothing before it and no application,
// so it starts as a sentence does and keeps its markdown.
TEST(PanelTemplateTyping, CopiesWhatATriggerWouldTypeWithNoField) {
    struct Case {
        const char* name;
        std::string text;
        std::string copied;
    };
    const std::vector<Case> cases = {
        {"starts a sentence", "thanks for writing.", "Thanks for writing."},
        {"markdown kept", "See **the notes** first.", "See **the notes** first."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelTypingRig rig({test::makeTemplate("pick", c.text, "5d1c2b3a-4e5f-4a6b-8c7d-9e0f1a2b3c41")});
        rig.workspace->reachable = false;
        // The text before the caret is "Well, ", which gave a small first letter in the
        // mid-sentence case above. Here the snapshot is withheld, so "thanks" becomes "Thanks".
        EXPECT_EQ(rig.insert("pick", "Well, ", "writer"), PanelInsertion::copied);
        EXPECT_EQ(rig.workspace->copied, std::vector<std::string>{c.copied});
        // A copy counts as one use, just as typing does.
        const auto use = rig.model->templates().usage().find("5d1c2b3a-4e5f-4a6b-8c7d-9e0f1a2b3c41");
        ASSERT_NE(use, rig.model->templates().usage().end());
        EXPECT_EQ(use->second.count, 1) << "the use was not recorded once";
    }
}

}  // namespace
}  // namespace moxel
