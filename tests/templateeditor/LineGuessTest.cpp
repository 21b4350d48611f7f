// The whole-line guess of the template editor against the model server stand-in: with the caret
// at rest for 0.6 s on an empty line below some text, the app's line guess asks the server with
// the badged text read as words, the line shows as the editor's grey guess and Tab takes it; a
// key pressed before the pause is over asks nothing.
#include <gtest/gtest.h>

#include "Completion/BuiltInRequestFlow.h"
#include "Completion/StreamingCompletionClient.h"
#include "TemplateEditor/TemplateEditorModel.h"
#include "Templates/TemplatePack.h"
#include "appmodel/AppModelRoad.h"
#include "support/ModelServerStandIn.h"
#include "templates/TemplateTestSupport.h"
#include "templatestore/StoreRig.h"

using namespace moxel;
using moxel::test::ModelServerStandIn;
using moxel::testing::RoadRig;

namespace {

const char* const thanksID = "00000000-0000-4000-8000-00000000000a";

// The built-in model answering through the stand-in server: the requests are the real ones.
class StandInRuntime final : public moxel::testing::ServingRuntime {
public:
    explicit StandInRuntime(ModelServerStandIn& server)
        : ServingRuntime(BuiltInModel::catalog().front()), server_(server) {}

protected:
    std::string complete(const CompletionRequest& request, std::stop_token stop) override {
        return BuiltInRequest::complete(server_.base(), server_.key(), request, true, 1.0, std::nullopt, false, false,
                                        false, StreamingCompletionClient::local(), std::move(stop));
    }

private:
    ModelServerStandIn& server_;
};

struct Guessing {
    ModelServerStandIn server;
    test::TemporaryFolder folder;
    std::shared_ptr<StandInRuntime> runtime = std::make_shared<StandInRuntime>(server);
    std::unique_ptr<RoadRig> rig;
    std::unique_ptr<TemplateEditors> editors;
    TemplateEditorModel* editor = nullptr;

    explicit Guessing(const std::string& text) {
        server.on(ModelServerStandIn::completion, ModelServerStandIn::continuation({"Warm", " wishes,", "\nAnna"}));
        test::writeText(folder.path() / "MyTemplates.json",
                        TemplatePack::mine({test::makeTemplate("thanks", text, thanksID)}, std::nullopt).encoded());
        rig = std::make_unique<RoadRig>(RoadRig::Options{.builtIn = runtime, .storageRoot = folder.path()});
        // The store reads its file off the main thread: wait for it, bounded.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!rig->model->templates().loaded() && std::chrono::steady_clock::now() < deadline) {
            rig->fakes.queue->drain();
            std::this_thread::yield();
        }
        editors = std::make_unique<TemplateEditors>(*rig->model, rig->fakes.continuous);
        editor = qobject_cast<TemplateEditorModel*>(editors->open(thanksID, false, ""));
    }
    ~Guessing() {
        editors.reset();
        rig.reset();
    }
    // Runs the app and the editor's own timers for up to `seconds` of the rig's clocks.
    bool run(const std::function<bool()>& done, double seconds) {
        return rig->run([&] {
            editor->fireDue();
            return done();
        }, seconds);
    }
};

}  // namespace

TEST(TemplateEditorLineGuess, AnEmptyLineBelowTextGetsTheModelsLineAndTabTakesIt) {
    Guessing g("Thank you for ${1:the gift}.\n");
    ASSERT_NE(g.editor, nullptr);
    const int end = static_cast<int>(g.editor->coordinator().contents().length());
    g.editor->setFocused(true);
    g.editor->select(end, end);
    EXPECT_FALSE(g.run([&] { return !g.server.bodies(ModelServerStandIn::completion).empty(); }, 0.5));
    ASSERT_TRUE(g.run([&] { return !g.editor->guess().isEmpty(); }, 3));
    EXPECT_EQ(g.editor->guess(), "Warm wishes,");
    const auto bodies = g.server.bodies(ModelServerStandIn::completion);
    ASSERT_EQ(bodies.size(), 1u);
    const auto prompt = bodies[0]["prompt"].get<std::string>();
    EXPECT_NE(prompt.find("Thank you for the gift."), std::string::npos) << prompt;  // the badge read as words
    EXPECT_EQ(prompt.find("${"), std::string::npos) << prompt;

    EXPECT_TRUE(g.editor->command("tab"));
    EXPECT_EQ(g.editor->text(), "Thank you for ${1:the gift}.\nWarm wishes,");
    EXPECT_EQ(g.editor->guess(), "");
}

TEST(TemplateEditorLineGuess, NothingIsAskedWhereNoLineIsEmptyOrAKeyComesFirst) {
    Guessing g("Thank you\n\nSee you");
    ASSERT_NE(g.editor, nullptr);
    g.editor->setFocused(true);
    struct Case {
        int start, end;
        const char* why;
    } cases[] = {
        {4, 4, "inside a line"},
        {0, 0, "no text above"},
        {10, 11, "a selection"},
    };
    for (const auto& c : cases) {
        g.editor->select(c.start, c.end);
        EXPECT_FALSE(g.run([&] { return !g.server.bodies(ModelServerStandIn::completion).empty(); }, 1)) << c.why;
    }
    // Without the focus nothing is asked.
    g.editor->setFocused(false);
    g.editor->select(10, 10);
    EXPECT_FALSE(g.run([&] { return !g.server.bodies(ModelServerStandIn::completion).empty(); }, 1));
    // On the empty line, an edit before the pause is over asks nothing.
    g.editor->setFocused(true);
    g.editor->select(10, 10);
    EXPECT_FALSE(g.run([&] { return !g.server.bodies(ModelServerStandIn::completion).empty(); }, 0.4));
    g.editor->dropText(10, "W");
    EXPECT_EQ(g.editor->text(), "Thank you\nW\nSee you");
    EXPECT_FALSE(g.run([&] { return !g.server.bodies(ModelServerStandIn::completion).empty(); }, 1));
    EXPECT_EQ(g.editor->guess(), "");
}

TEST(TemplateEditorLineGuess, EscapePutsTheGuessAwayAndDoesNothingElse) {
    Guessing g("Thank you for ${1:the gift}.\n");
    ASSERT_NE(g.editor, nullptr);
    const int end = static_cast<int>(g.editor->coordinator().contents().length());
    g.editor->setFocused(true);
    g.editor->select(end, end);
    ASSERT_TRUE(g.run([&] { return !g.editor->guess().isEmpty(); }, 3));
    EXPECT_TRUE(g.editor->command("escape")) << "the key is taken";
    EXPECT_EQ(g.editor->guess(), "");
    EXPECT_EQ(g.editor->text(), "Thank you for ${1:the gift}.\n");
    EXPECT_EQ(g.editor->selectionStart(), end);
    // It stays away while the caret rests where it was, and Escape is then left to others.
    EXPECT_FALSE(g.run([&] { return g.server.bodies(ModelServerStandIn::completion).size() > 1; }, 1));
    EXPECT_FALSE(g.editor->command("escape"));
}
