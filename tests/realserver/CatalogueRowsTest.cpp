// Every catalogue row's command line against the real llama-server, each row's options on the
// tiny model.
#include <algorithm>

#include "Models/ModelFiles.h"
#include "Completion/ModelErrors.h"
#include "Completion/StreamingCompletionClient.h"
#include "RealServerFixture.h"

using nlohmann::json;

namespace moxel::test::realserver {
namespace {

TEST_F(RealServer, EveryCatalogueRowsCommandLineStartsTheServer) {
    for (const BuiltInModel& catalogued : BuiltInModel::catalog()) {
        SCOPED_TRACE(catalogued.id);
        const BuiltInModel model = onTinyModel(catalogued);
        // Writing models run in the runtime that answers inline suggestions.
        auto runtime = serving(model, catalogued.purpose == BuiltInModel::Purpose::writing);
        ASSERT_EQ(runtime->loaded(), model);
        // The row's chat template answers an instruction.
        try {
            EXPECT_FALSE(runtime->transform("Reply with one word.", "Hello", {}, 8, 60).empty());
        } catch (const InferenceError& error) {
            EXPECT_EQ(error.kind(), InferenceError::Kind::empty) << error.what();
        }
        runtime->stop();
    }
}

// Quenta Pro drafts with a multi-token-prediction model; that needs the real drafter's weights,
// which these tests do not have. Its drafting command line is checked for its arguments only;
// the command line without the drafter (the one inline suggestions run on) starts above.
TEST_F(RealServer, TheDraftingCommandLineIsCheckedForItsArgumentsOnly) {
    const BuiltInModel pro = onTinyModel(row("quenta-pro-q4"));
    const auto hub = ModelFiles::hub();
    const auto drafting = pro.serverArguments(8080, 4, {}, hub, true);
    const std::vector<std::string> tail(drafting.end() - 6, drafting.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"--spec-type", "draft-mtp", "--model-draft",
                                              ModelFiles::url(row("gemma-4-e2b-mtp"), hub).string(),
                                              "--spec-draft-n-max", "3"}));
    const auto inlineOnly = pro.serverArguments(8080, 4, {}, hub, false);
    EXPECT_EQ(std::count(inlineOnly.begin(), inlineOnly.end(), "--model-draft"), 0);
}

// The guided writing model runs two slots; each has the whole 8192-token context, so a long
// prompt fits (with the context split between the slots, 4096 each, it would not).
TEST_F(RealServer, EachSlotHasTheWholeContext) {
    auto runtime = serving(onTinyModel(row("quenta-1b-q4")), true);
    std::string prompt;
    for (int i = 0; i < 6000; ++i) prompt += " word";
    const json reply = StreamingCompletionClient::local().object(
        post(*runtime, "completion", {{"prompt", prompt}, {"n_predict", 1}, {"id_slot", 1}}));
    EXPECT_GT(reply.value("tokens_evaluated", 0), 4096) << reply.dump().substr(0, 400);
    EXPECT_EQ(reply.value("id_slot", -1), 1);
}

}  // namespace
}  // namespace moxel::test::realserver
