// A template chosen in the status panel, through the real app model with a stand-in workspace:
// typed into the field remembered when the panel opened, copied with a notice when there is no
// field or the application will not come back, refused for an unknown trigger; a choice made
// while the field is still being read waits for the read.
#include <gtest/gtest.h>

#include "App/AppModel.h"
#include "Panel/MenuBarPanel.h"
#include "Panel/PanelTemplateList.h"
#include "Shell/Composition/DesktopServices.h"
#include "appmodel/AppModelFakes.h"
#include "templates/TemplateTestSupport.h"
#include "templatestore/StoreRig.h"
#include "Panel/PanelInserter.h"
#include "Panel/PanelWorkspace.h"
#include "Platform/Log.h"
#include "Platform/Perf.h"

namespace moxel {
namespace {

using test::makeTemplate;
using test::TemporaryFolder;
using test::writeText;

// The desktop as the panel sees it, answering each step as the test says.
class StandInWorkspace final : public PanelWorkspace {
public:
    std::optional<std::pair<pid_t, std::string>> front{{4242, "Writer"}};
    std::optional<FieldSnapshot> focused = [] {
        FieldSnapshot f;
        f.pid = 4242;
        f.editable = true;
        return f;
    }();
    bool activates = true;
    bool takes = true;
    bool holdReads = false;
    std::vector<std::function<void()>> heldReads;
    std::vector<std::string> typed;
    std::vector<std::string> copied;
    std::vector<pid_t> activated;

    std::optional<std::pair<pid_t, std::string>> frontmost() override { return front; }
    void field(pid_t, std::function<void(std::optional<FieldSnapshot>)> done) override {
        if (holdReads) heldReads.push_back([this, done] { done(focused); });
        else done(focused);
    }
    void activate(pid_t pid, std::function<void(bool)> done) override {
        activated.push_back(pid);
        done(activates);
    }
    void type(std::string text, std::optional<StyledText::Placement>, FieldSnapshot, std::function<void(bool)> done) override {
        if (takes) typed.push_back(text);
        done(takes);
    }
    void copy(const std::string& text) override { copied.push_back(text); }
};

struct PanelRig {
    test::PinnedMoment pinned;
    TemporaryFolder folder;
    moxel::testing::DesktopFakes fakes;
    std::unique_ptr<AppModel> model;
    std::shared_ptr<StandInWorkspace> workspace = std::make_shared<StandInWorkspace>();

    PanelRig() {
        writeText(folder.path() / "MyTemplates.json",
                  TemplatePack::mine({makeTemplate("sig", "Thanks,\nNed"), makeTemplate("addr", "1 Lane")}, std::nullopt)
                      .encoded());
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        fakes.fill(options);
        options.seams.storageRoot = folder.path();
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        model->setPanelWorkspace(workspace);
        model->start();
        for (int i = 0; i < 1000 && !model->templates().loaded(); ++i) fakes.queue->runNext();
    }
    ~PanelRig() { model->stop(); }

    std::optional<PanelInsertion> insert(const std::string& trigger) {
        std::optional<PanelInsertion> outcome;
        model->insertFromPanel(trigger, [&](PanelInsertion o) { outcome = o; });
        fakes.queue->drain();
        return outcome;
    }
};

TEST(PanelInsertion, TypesIntoTheFieldRememberedWhenThePanelOpened) {
    PanelRig rig;
    ASSERT_TRUE(rig.model->templates().loaded());
    rig.model->panelOpening();
    ASSERT_TRUE(rig.model->panel().target());
    EXPECT_EQ(rig.model->panel().target()->name, "Writer");
    EXPECT_TRUE(rig.model->panel().target()->field);

    EXPECT_EQ(rig.insert("sig"), PanelInsertion::typed);
    EXPECT_EQ(rig.workspace->activated, std::vector<pid_t>{4242});
    EXPECT_EQ(rig.workspace->typed, std::vector<std::string>{"Thanks,\nNed"});
    EXPECT_EQ(rig.model->templates().usage().size(), 1u) << "the use was not counted";
    ASSERT_TRUE(rig.model->notices().reaction());
    EXPECT_EQ(rig.model->notices().reaction()->kind, MoxelReaction::expanded);

    EXPECT_EQ(rig.insert("nothing"), PanelInsertion::refused);
    rig.workspace->takes = false;
    EXPECT_EQ(rig.insert("addr"), PanelInsertion::refused);
}

TEST(PanelInsertion, CopiesWithANoticeWhenNoFieldTakesIt) {
    struct Case {
        const char* name;
        std::function<void(StandInWorkspace&)> set;
        std::string message;
    } cases[] = {
        {"own application in front", [](StandInWorkspace& w) { w.front.reset(); }, "Paste it where it goes."},
        {"no editable field", [](StandInWorkspace& w) { w.focused.reset(); },
         "Writer had no text field to type it into. Paste it where it goes."},
        {"application would not come back", [](StandInWorkspace& w) { w.activates = false; },
         "Writer had no text field to type it into. Paste it where it goes."},
    };
    for (auto& c : cases) {
        PanelRig rig;
        c.set(*rig.workspace);
        rig.model->panelOpening();
        EXPECT_EQ(rig.insert("addr"), PanelInsertion::copied) << c.name;
        EXPECT_EQ(rig.workspace->copied, std::vector<std::string>{"1 Lane"}) << c.name;
        EXPECT_TRUE(rig.workspace->typed.empty()) << c.name;
        ASSERT_TRUE(rig.model->notices().shown()) << c.name;
        EXPECT_EQ(rig.model->notices().shown()->title, "Copied ;addr") << c.name;
        EXPECT_EQ(rig.model->notices().shown()->message, c.message) << c.name;
        EXPECT_EQ(rig.model->notices().shown()->symbol, "doc.on.clipboard") << c.name;
    }
}

TEST(PanelInsertion, AChoiceWaitsForTheFieldBeingRead) {
    PanelRig rig;
    rig.workspace->holdReads = true;
    rig.model->panelOpening();
    EXPECT_TRUE(rig.model->panel().reading());
    auto outcome = rig.insert("sig");
    EXPECT_FALSE(outcome) << "typed before the field was read";
    // A second opening drops the first read: its late answer changes nothing.
    rig.model->panelOpening();
    ASSERT_EQ(rig.workspace->heldReads.size(), 2u);
    rig.workspace->holdReads = false;
    rig.workspace->heldReads[0]();
    EXPECT_TRUE(rig.model->panel().reading());
    rig.workspace->heldReads[1]();
    rig.fakes.queue->drain();
    EXPECT_EQ(rig.workspace->typed, std::vector<std::string>{"Thanks,\nNed"});
}

// The panel's list through the real model: keys typed into the finder narrow the rows, arrows
// move the highlight, Return dismisses the panel and inserts the highlighted template.
TEST(PanelInsertion, TheFindersKeysChooseAndInsert) {
    PanelRig rig;
    rig.model->panelOpening();
    int dismissed = 0;
    std::optional<Destination> opened;
    MenuBarPanel panel(panelHostOf(*rig.model), {[&](const Destination& d) { opened = d; }, [&] { ++dismissed; }, nullptr});
    auto& list = panel.templateList();
    EXPECT_EQ(list.total(), 2);
    EXPECT_EQ(list.targetName(), "Writer");
    list.setQuery("ad");
    ASSERT_EQ(list.rows().size(), 1);
    EXPECT_EQ(list.guess(), "dr");
    list.setQuery("");
    EXPECT_EQ(list.rows().size(), 2);
    EXPECT_TRUE(list.move(1));
    EXPECT_EQ(list.chosen(), 1);
    EXPECT_TRUE(list.move(1));
    EXPECT_EQ(list.chosen(), 1) << "the highlight wrapped";
    const std::string second = list.pick()->trigger;
    list.submit();
    rig.fakes.queue->drain();
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(list.query(), "");
    ASSERT_EQ(rig.workspace->typed.size(), 1u);
    EXPECT_EQ(rig.workspace->typed[0], second == "sig" ? "Thanks,\nNed" : "1 Lane");

    // Nothing matches: a trigger is suggested and the new template proposed with it.
    list.setQuery("Thank you, team!");
    EXPECT_TRUE(list.rows().isEmpty());
    EXPECT_FALSE(list.move(1));
    EXPECT_EQ(list.shortcut(), "thank-you-team");
    list.makeShortcut();
    ASSERT_TRUE(rig.model->templateProposal);
    EXPECT_EQ(rig.model->templateProposal->trigger, "thank-you-team");
    EXPECT_EQ(rig.model->destination().tab, MainTab::templates);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(list.cancel());
    EXPECT_FALSE(list.cancel()) << "Escape with an empty query is the panel's";
}

// With the profiler's marks on, the panel's template index is one interval each time it is built,
// and the store's comparison words of a template are one interval each time they are computed
// (not when the store answers them from its cache).
TEST(PanelInsertion, TheIndexAndTheComparisonWordsAreMarkedForTheProfiler) {
    PanelRig rig;
    std::vector<std::string> marks;
    Log::setSink([&marks](Log::Level, std::string_view area, std::string_view message) {
        if (area == "SIGNPOST") marks.emplace_back(message.substr(0, message.find(" #")));
    });
    Perf::setEnabled(true);
    {
        PanelTemplateList list(panelHostOf(*rig.model), {});
        list.setQuery("s");
        (void)list.rows();
        (void)list.rows();
    }
    const Template sig = makeTemplate("sig", "Thanks,\nNed");
    rig.model->templates().comparisonWords(sig);
    rig.model->templates().comparisonWords(sig);
    Perf::setEnabled(false);
    Log::setSink({});
    EXPECT_EQ(marks, (std::vector<std::string>{"begin PanelTemplates.index", "end PanelTemplates.index",
                                               "begin TemplateStore.comparisonWords",
                                               "end TemplateStore.comparisonWords"}));
}

}  // namespace
}  // namespace moxel
