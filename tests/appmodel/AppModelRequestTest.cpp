// What a suggestion request carries from the typed key to the model server: the stored
// suggestion size (how much the model writes, how much text before the caret it reads) and the
// writing directive of the registered sources, in the body the built-in model server receives.
#include <gtest/gtest.h>

#include "Completion/BuiltInRequestFlow.h"
#include "Completion/StreamingCompletionClient.h"
#include "appmodel/AppModelRoad.h"
#include "Pipeline/DirectiveSources.h"
#include "support/ModelServerStandIn.h"

using namespace moxel;
using moxel::testing::RoadRig;
using moxel::test::ModelServerStandIn;
using Phrase = SuggestionSize::Phrase;
using Context = SuggestionSize::Context;

namespace {

// The built-in flow against the stand-in model server: the bodies are the real ones.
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

// A feature's writing guidance for every text.
struct Guidance final : DirectiveSource {
    PromptDirective given;
    std::vector<PromptDirective> directives(const TextContext&, const std::optional<std::string>&) override {
        return {given};
    }
};

const std::string opening = "Alpha opening words about the harbour.";
const std::string middle = "Beta middle words about the boats.";
const std::string closing = "Gamma closing, thanks for the";

}  // namespace

TEST(AppModelRequests, EverySizeReachesTheModelServerWithItsBudgetContextAndDirective) {
    struct Case {
        Phrase phrase;
        Context context;
        std::optional<std::string> instruction;  // a registered source's guidance
        int tokens;                              // the raw continuation's budget
        bool readsOpening;                       // the first paragraph is in the prompt
        bool readsMiddle;
    };
    const std::vector<Case> cases{
        {Phrase::three, Context::one, std::nullopt, 32, false, false},
        {Phrase::six, Context::two, std::nullopt, 32, false, true},
        {Phrase::five, Context::five, std::nullopt, 32, true, true},
        {Phrase::paragraph, Context::page, std::nullopt, 128, true, true},
        {Phrase::four, Context::one, "Write like a ship's captain.", 0, false, false},
        {Phrase::paragraph, Context::three, "Write like a ship's captain.", 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SuggestionSize::title(c.phrase) + " / " + SuggestionSize::title(c.context));
        ModelServerStandIn server;
        server.on(ModelServerStandIn::completion, ModelServerStandIn::continuation({" boats", " came"}));
        server.on(ModelServerStandIn::chat, ModelServerStandIn::chatReply({"thanks for the", " boats came"}));
        auto runtime = std::make_shared<StandInRuntime>(server);
        RoadRig rig({.stored = {{"suggestionPhrase", PreferenceValue(int64_t(SuggestionSize::rawValue(c.phrase)))},
                                {"suggestionContext", PreferenceValue(std::string(SuggestionSize::rawValue(c.context)))}},
                     .builtIn = runtime});
        if (c.instruction) {
            auto guidance = std::make_shared<Guidance>();
            guidance->given = PromptDirective{*c.instruction, {}, {}};
            rig.model->directives().add(guidance);
        }
        rig.show(opening + "\n\n" + middle + "\n\n" + closing);
        rig.type(" ");
        ASSERT_TRUE(rig.run([&] { return runtime->requests() == 1; }));

        auto raw = server.bodies(ModelServerStandIn::completion);
        auto chat = server.bodies(ModelServerStandIn::chat);
        std::string sent;
        if (c.instruction) {
            // Guidance with an instruction takes the chat route: the instruction and the size's
            // reach are in the messages.
            ASSERT_EQ(chat.size(), 1u);
            EXPECT_TRUE(raw.empty());
            sent = chat[0]["messages"].dump();
            EXPECT_NE(sent.find(*c.instruction), std::string::npos) << sent;
            EXPECT_NE(sent.find(SuggestionSize::reach(c.phrase)), std::string::npos) << sent;
        } else {
            ASSERT_EQ(raw.size(), 1u);
            EXPECT_TRUE(chat.empty());
            EXPECT_EQ(raw[0]["n_predict"], c.tokens);
            sent = raw[0]["prompt"].get<std::string>();
        }
        EXPECT_NE(sent.find(closing), std::string::npos) << sent;
        EXPECT_EQ(sent.find("Alpha opening") != std::string::npos, c.readsOpening) << sent;
        EXPECT_EQ(sent.find("Beta middle") != std::string::npos, c.readsMiddle) << sent;

        // A warm-up sent ahead carries the same size and guidance, so its prompt is the request's.
        for (const auto& warm : runtime->warmed()) {
            EXPECT_EQ(warm.size, SuggestionSize(c.phrase, c.context));
            EXPECT_EQ(warm.directive.has_value(), c.instruction.has_value());
        }
    }
}
