// A template's clipboard field as a user meets it through the real app model: the clipboard's
// text is typed in, except when a password manager marked the copy as a secret.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FillCard/BlankFill.h"
#include "Pipeline/ClipboardContext.h"
#include "Templates/TemplatePack.h"
#include "appmodel/AppModelRoad.h"
#include "models/FeedKeys.h"
#include "templates/TemplateTestSupport.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {
namespace {

using moxel::testing::NoModel;
using moxel::testing::RoadRig;

// The app model's prompt sources with the clipboard the test sets.
class ClipboardSources final : public PromptSources {
public:
    // Puts the test's clipboard in front of the app model's own source; directives and writing
    // notes still go through to that source.
    explicit ClipboardSources(std::shared_ptr<PromptSources> inner) : inner_(std::move(inner)) {}
    // Empty until a test sets it, which has to happen before the trigger is typed, since the
    // template is filled from it then.
    std::optional<ClipboardContents> clipboard;
    std::optional<ClipboardContents> readClipboard() override { return clipboard; }
    std::optional<PromptDirective> directive(const TextContext& text, const std::optional<std::string>& bundleID) override {
        return inner_->directive(text, bundleID);
    }
    void noteWriting(const std::string& before, const std::string& after) override { inner_->noteWriting(before, after); }

private:
    std::shared_ptr<PromptSources> inner_;
};

struct ClipboardRoad {
    test::TemporaryFolder storage;
    test::PinnedMoment pinned;
    std::shared_ptr<NoModel> runtime = std::make_shared<NoModel>();
    // Set by adjustPorts while the rig is being built, so tests may use it once the constructor is
    // done.
    std::shared_ptr<ClipboardSources> sources;
    std::unique_ptr<RoadRig> rig;

    ClipboardRoad() {
        test::writeText(storage.path() / "MyTemplates.json",
                        TemplatePack::mine({test::makeTemplate("paste", "Copied: ${clipboard}.",
                                                               "5d1c2b3a-4e5f-4a6b-8c7d-9e0f1a2b3c4d"),
                                            test::makeTemplate("ref", "Your reference is ${1:number}.",
                                                               "5d1c2b3a-4e5f-4a6b-8c7d-9e0f1a2b3c4f")},
                                           std::nullopt)
                            .encoded());
        PreferenceTable stored;
        stored["useClipboardContext"] = PreferenceValue(true);  // copied text may serve the fill card
        rig = std::make_unique<RoadRig>(RoadRig::Options{
            .stored = stored,
            .builtIn = runtime,
            .storageRoot = storage.path(),
            .adjustPorts = [this](RoadPorts& p) {
                // The current source is wrapped before it is replaced; the other way round there
                // would be no inner source to pass calls on to.
                sources = std::make_shared<ClipboardSources>(p.prompt);
                p.prompt = sources;
            }});
        EXPECT_TRUE(waitFor([&] { return rig->model->templates().loaded(); }));
    }
    // The templates load apart from this thread, so the main queue is drained again and again
    // until the condition holds; 30 real seconds bound a failure.
    bool waitFor(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            rig->fakes.queue->drain();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
};

TEST(ExpansionClipboard, ConcealedCopyIsNeverTyped) {
    struct Case {
        const char* name;
        ClipboardContents clipboard;
        std::string shown;
    };
    // A concealed copy leaves the field empty, and the words around it still go in. The concealed
    // type counts by its presence, even with empty data, while the hint carries the value
    // "secret". The template's "Copied" turns into "copied" because it follows "Re: " in the
    // middle of a line.
    const std::vector<Case> cases = {
        {"plain copy", {"order 2214", {{"text/plain", ""}}}, "Re: copied: order 2214."},
        {"password manager's copy",
         {"hunter2", {{"text/plain", ""}, {ClipboardContext::passwordManagerHint, "secret"}}},
         "Re: copied: ."},
        {"concealed type", {"hunter2", {{ClipboardContext::concealedType, ""}}}, "Re: copied: ."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new road for each case, so no text or clipboard carries over.
        ClipboardRoad road;
        road.sources->clipboard = c.clipboard;
        road.rig->typeAndAccept("Re: ;paste");
        EXPECT_TRUE(road.waitFor([&] { return road.rig->shown() == c.shown; })) << road.rig->shown();
    }
}

// The fill card offers a plain copy for a blank, never a password manager's, and Return types
// only what the card holds.
TEST(ExpansionClipboard, ConcealedCopyIsNeverOfferedOnTheFillCard) {
    struct Case {
        const char* name;
        ClipboardContents clipboard;
        bool offered;
    };
    // The text is the same in all three, so a difference in what is offered comes from the marks
    // alone.
    const std::vector<Case> cases = {
        {"plain copy", {"order 2214", {{"text/plain", ""}}}, true},
        {"password manager's copy",
         {"order 2214", {{"text/plain", ""}, {ClipboardContext::passwordManagerHint, "secret"}}},
         false},
        {"concealed type", {"order 2214", {{ClipboardContext::concealedType, ""}}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipboardRoad road;
        road.sources->clipboard = c.clipboard;
        road.rig->typeAndAccept("Re: ;ref");
        ASSERT_TRUE(road.waitFor([&] { return road.rig->model->blankFill().isOpen(); }));
        // Read while the card is open: the session belongs to the active card, which the Return
        // below finishes.
        const auto& session = road.rig->model->blankFill().active()->session;
        bool offered = false;
        // The candidates of every field are searched, so a copy offered for another blank would
        // count too.
        for (std::size_t i = 0; i < session.fields().size(); ++i)
            for (const auto& candidate : session.candidates(i)) offered |= candidate.value == "order 2214";
        EXPECT_EQ(offered, c.offered);
        KeyDown enter;
        enter.code = 36;
        enter.text = "\r";
        road.rig->model->keyboard().handlers().keyDown(enter);
        // Finding the words at position 0 tests how the text starts; what the blank itself leaves
        // behind is not pinned down here.
        EXPECT_TRUE(road.waitFor([&] { return road.rig->shown().rfind("Re: your reference is ", 0) == 0; }))
            << road.rig->shown();
        // A plain copy may or may not end up in the text, but a concealed one must not.
        if (!c.offered) EXPECT_EQ(road.rig->shown().find("2214"), std::string::npos) << road.rig->shown();
    }
}

}  // namespace
}  // namespace moxel
