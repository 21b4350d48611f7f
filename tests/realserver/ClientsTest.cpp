// The project's own clients against the real llama-server: inline completions on both routes,
// probabilities, tokenize and the word-start split, guided word choice, transforms and errors.
#include <algorithm>
#include <fstream>
#include <set>

#include "Completion/BuiltInRequest.h"
#include "Completion/CompletionPrompt.h"
#include "Completion/FieldGuidance.h"
#include "Models/ExtensionModels.h"
#include "Completion/ModelErrors.h"
#include "RealServerFixture.h"

using nlohmann::json;
namespace BR = moxel::BuiltInRequest;

namespace moxel::test::realserver {
namespace {

PromptDirective fieldsDirective() {
    PromptDirective directive;
    directive.fields = {WritingField{"Medicine", {"dosage", "triage"}}};
    return directive;
}

// The guided writing model (two slots) on the tiny model, in the inline runtime.
class Clients : public RealServer {
protected:
    void SetUp() override {
        RealServer::SetUp();
        if (HasFatalFailure()) return;
        writer = serving(onTinyModel(row("quenta-1b-q4")), true);
        ASSERT_TRUE(writer->loaded());
    }
    void TearDown() override {
        if (writer) writer->stop();
        RealServer::TearDown();
    }

    // An inline completion as the runtime answers it; empty when the model's words were not usable.
    std::string complete(const TextContext& context) {
        try {
            return writer->completion(CompletionRequest{.context = context, .remaining = 60});
        } catch (const InferenceError& error) {
            EXPECT_EQ(error.kind(), InferenceError::Kind::empty) << error.what();
            return {};
        }
    }

    std::unique_ptr<BuiltInRuntime> writer;
};

TEST_F(Clients, InlineCompletionOnTheContinuationRoute) {
    RequestLog log;
    const std::string shown = complete(TextContext("Thanks for the", "", "", ""));
    // The model's words are gibberish; the reader still shapes them into a suggestion.
    EXPECT_FALSE(shown.empty());
    const auto sent = log.bodies("/completion");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().value("stream", false), true);
    EXPECT_TRUE(sent.back().contains("grammar"));
    // The server reports its own figures with each reply it finishes (the reader may stop
    // reading a stream once it has its suggestion).
    const auto traces = log.all();
    EXPECT_TRUE(std::any_of(traces.begin(), traces.end(), [](const RequestTrace& trace) {
        return trace.engine.count("predicted_n") && trace.engine.count("prompt_ms");
    }));
}

TEST_F(Clients, InlineCompletionOnTheChatRouteStreams) {
    RequestLog log;
    // Clipboard text sends the suggestion through the chat route, streamed.
    auto chatty = serving(onTinyModel(row("quenta-pro-q4")), true);
    try {
        chatty->completion(CompletionRequest{.context = TextContext("Thanks for the", "", "Lunch at noon", ""), .remaining = 60});
    } catch (const InferenceError& error) {
        EXPECT_EQ(error.kind(), InferenceError::Kind::empty) << error.what();
    }
    const auto sent = log.bodies("/v1/chat/completions");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().value("stream", false), true);
    EXPECT_EQ(sent.back().at("model"), "moxel-local");
    chatty->stop();
}

TEST_F(Clients, ProbabilitiesAndTheWordStartProbes) {
    // 500 alternatives of the first token, each with its bytes; tokens that hold part of a
    // character are left out.
    const json reply = StreamingCompletionClient::local().object(
        post(*writer, "completion", {{"prompt", "see you at the"}, {"n_predict", 1}, {"n_probs", 500}}));
    const auto alternatives = BR::candidates(reply);
    EXPECT_GT(alternatives.size(), 400u);
    EXPECT_LE(alternatives.size(), 500u);
    for (const auto& c : alternatives) EXPECT_TRUE(BR::validUTF8(c.piece)) << c.id;

    const auto probes = BR::wordStartTokens(*writer->base(), writer->key(),
                                            TextContext("see you at the sto", "", "", ""), std::nullopt, 500,
                                            StreamingCompletionClient::local());
    ASSERT_TRUE(probes);
    // The greedy probe's token covers the whole typed tail; it may end the word there.
    if (!probes->grammar.empty()) EXPECT_TRUE(probes->grammar.starts_with(" sto")) << probes->grammar;
    if (probes->likeliest) EXPECT_TRUE(probes->likeliest->starts_with(" sto")) << *probes->likeliest;
}

// A character the vocabulary has no token for comes as byte tokens; tokenize sends those as
// arrays of bytes, and the word-start split joins them into the character.
TEST_F(Clients, TokenizeGivesBytesAndTheSplitKeepsCharactersWhole) {
    const std::string typed = " s\xEA\x99\xAEt";  // " sꙮt": U+A66E has no token of its own
    const json tokens = StreamingCompletionClient::local()
                            .object(post(*writer, "tokenize", {{"content", typed}, {"with_pieces", true}}))
                            .at("tokens");
    ASSERT_GE(tokens.size(), 3u);
    std::size_t byteTokens = 0;
    std::string joined;
    for (const auto& token : tokens) {
        const json& piece = token.at("piece");
        if (piece.is_array()) ++byteTokens;
        joined += piece.is_string() ? piece.get<std::string>() : *BR::byteArray(piece);
    }
    EXPECT_EQ(byteTokens, 3u) << tokens.dump();
    EXPECT_EQ(joined, typed);

    RequestLog log;
    complete(TextContext("Lovely to meet you at the" + typed, "", "", ""));
    ASSERT_EQ(log.bodies("/tokenize").size(), 1u);
    // The final request continues after the whole tokens before the last piece: the head ends
    // with the whole character, never with part of it.
    const auto sent = log.bodies("/completion");
    ASSERT_FALSE(sent.empty());
    const std::string prompt = sent.back().at("prompt").get<std::string>();
    EXPECT_TRUE(prompt.ends_with(" s\xEA\x99\xAE") || prompt.ends_with(typed)) << prompt.substr(prompt.size() - 40);
}

// Guided word choice in pairs: one request carries both readings. The server takes one slot id
// per request, so the body names none; each reading goes to the slot whose cached prompt it
// shares most and stays there, so each step evaluates only the new token. While both slots are
// still empty a busy server may run the two readings one after the other in one slot; from the
// step after they first sat in two slots, each keeps its own.
TEST_F(Clients, GuidedPairsKeepEachReadingInItsOwnSlot) {
    const CompletionPrompt prompt(TextContext("The patient came in for", "", "", ""), {}, fieldsDirective());
    const BR::Readings readings = BR::readings(prompt, "");
    std::vector<int64_t> chosen;
    std::optional<int> fieldSlot;
    std::optional<int> plainSlot;
    for (int step = 0; step < 5; ++step) {
        SCOPED_TRACE(step);
        const auto replies =
            StreamingCompletionClient::local().objects(post(*writer, "completion", BR::guidedPair(readings, chosen)));
        ASSERT_EQ(replies.size(), 2u);
        const int field = replies[0].at("id_slot").get<int>();
        const int plain = replies[1].at("id_slot").get<int>();
        if (step > 0) EXPECT_NE(field, plain);
        if (fieldSlot && *fieldSlot != *plainSlot) {
            EXPECT_EQ(field, *fieldSlot);
            EXPECT_EQ(plain, *plainSlot);
            // Only the token chosen in the previous step is new to each slot.
            EXPECT_LE(replies[0].at("timings").at("prompt_n").get<int>(), 2) << replies[0].at("timings").dump();
            EXPECT_LE(replies[1].at("timings").at("prompt_n").get<int>(), 2) << replies[1].at("timings").dump();
        }
        fieldSlot = field;
        plainSlot = plain;
        const auto candidates = BR::candidates(replies[0]);
        ASSERT_FALSE(candidates.empty());
        chosen.push_back(candidates.front().id);
    }

    // The whole flow, guided: no parameter of the wrong type goes out.
    RequestLog log;
    try {
        writer->completion(CompletionRequest{.context = TextContext("The patient came in for", "", "", ""),
                                             .directive = fieldsDirective(), .remaining = 60});
    } catch (const InferenceError& error) {
        EXPECT_EQ(error.kind(), InferenceError::Kind::empty) << error.what();
    }
    bool paired = false;
    for (const auto& body : log.bodies("/completion")) {
        if (body.contains("id_slot")) EXPECT_TRUE(body.at("id_slot").is_number_integer()) << body.dump();
        paired = paired || (body.contains("prompt") && body.at("prompt").is_array() && body.at("prompt").size() == 2);
    }
    EXPECT_TRUE(paired);
}

TEST_F(Clients, WarmUpAndTransform) {
    writer->warm(CompletionRequest{.context = TextContext("Dear Sam, thanks for the", "", "", "")});
    try {
        const std::string reply = writer->transform("Make it shorter.", "Thanks a lot for the lovely flowers.", {}, 16, 60);
        EXPECT_FALSE(reply.empty());
    } catch (const InferenceError& error) {
        EXPECT_EQ(error.kind(), InferenceError::Kind::empty) << error.what();
    }
}

TEST_F(Clients, ErrorsAsTheServerGivesThem) {
    struct Case {
        const char* name;
        json body;
        std::string key;
        int status;
    };
    std::string tooLong;
    for (int i = 0; i < 9000; ++i) tooLong += " word";
    const std::vector<Case> cases{
        {"a grammar it cannot parse", {{"prompt", "Hi"}, {"n_predict", 1}, {"grammar", "root ::= ("}}, writer->key(), 400},
        {"a prompt over the slot's context", {{"prompt", tooLong}, {"n_predict", 1}}, writer->key(), 400},
        {"a wrong key", {{"prompt", "Hi"}, {"n_predict", 1}}, "wrong", 401},
    };
    for (const Case& c : cases) {
        HTTPRequest request = post(*writer, "completion", c.body);
        request.setHeader("Authorization", "Bearer " + c.key);
        try {
            StreamingCompletionClient::local().object(request);
            ADD_FAILURE() << c.name << ": answered";
        } catch (const ProviderError& error) {
            EXPECT_EQ(error.kind(), ProviderError::Kind::http) << c.name;
            EXPECT_EQ(error.status(), c.status) << c.name;
        }
    }
}

// A GGUF file of the user's own runs as the writing model from where it lies.
TEST_F(RealServer, ALocalFileRunsAsTheWritingModel) {
    const BuiltInModel local = ExtensionModels::trial(tinyModel());
    ASSERT_EQ(local.purpose, BuiltInModel::Purpose::writing);
    auto runtime = serving(local, true);
    EXPECT_EQ(runtime->loaded(), local);
}

// A start that fails says why: the server's own reason reaches the error's text.
TEST_F(RealServer, AFailedStartSaysWhy) {
    const auto bogus = stamps / "not-a-model.gguf";
    std::ofstream(bogus) << "this is not a model file";
    auto runtime = this->runtime(true);
    try {
        runtime->start(ExtensionModels::trial(bogus));
        ADD_FAILURE() << "started";
    } catch (const BuiltInRuntime::RuntimeError& error) {
        EXPECT_EQ(error, BuiltInRuntime::RuntimeError::failed());
        EXPECT_FALSE(error.reason().empty());
        EXPECT_NE(std::string(error.what()).find(error.reason()), std::string::npos);
    }
    EXPECT_FALSE(runtime->hostProcessID());
}

}  // namespace
}  // namespace moxel::test::realserver
