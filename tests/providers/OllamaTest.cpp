#include "Providers/OllamaClient.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "Completion/CompletionPrompt.h"
#include "Completion/CompletionRequest.h"
#include "Completion/SuggestionSize.h"
#include "Completion/TextContext.h"
#include "Platform/Clock.h"
#include "Completion/InferenceTiming.h"
#include "Completion/ModelErrors.h"
#include "Providers/OllamaEndpoint.h"
#include "support/OllamaStandIn.h"

using namespace moxel;
using namespace moxel::test;
using namespace std::chrono_literals;
using nlohmann::json;
using Ollama = OllamaStandIn;

namespace {

// The error of type E that `f` throws; a failure when it throws something else or nothing.
template <class E, class F>
std::optional<E> thrown(F f) {
    try {
        f();
    } catch (const E& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "another error: " << typeid(e).name() << ": " << e.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "no error";
    return std::nullopt;
}

template <class F>
std::optional<InferenceError> ollamaError(F f) {
    return thrown<InferenceError>(f);
}

constexpr int64_t GB = 1'000'000'000;

}  // namespace

// ---- Endpoint

TEST(OllamaEndpoint, AcceptsLoopbackAddressesAndNormalisesThem) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://127.0.0.1:11434", "http://127.0.0.1:11434"},
        {"  http://LOCALHOST:11434/ \n", "http://127.0.0.1:11434"},
        {"\thttp://localhost:11434", "http://127.0.0.1:11434"},
        {"HTTP://localhost:8080", "http://127.0.0.1:8080"},
        {"http://localhost", "http://127.0.0.1:11434"},
        {"https://localhost", "https://127.0.0.1:11434"},
        {"Https://127.0.0.1:443/", "https://127.0.0.1:443"},
        {"http://localhost:", "http://127.0.0.1:11434"},
        {"http://[::1]:11434", "http://[::1]:11434"},
        {"http://[::1]", "http://[::1]:11434"},
        {"http://127.0.0.1:1", "http://127.0.0.1:1"},
        {"http://127.0.0.1:65535", "http://127.0.0.1:65535"},
        {"http://127.0.0.1:011434", "http://127.0.0.1:11434"},
    };
    for (const auto& [typed, url] : cases) {
        SCOPED_TRACE(typed);
        try {
            EXPECT_EQ(OllamaEndpoint(typed).url(), url);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    EXPECT_EQ(OllamaEndpoint("http://localhost:11434").url("api/tags"), "http://127.0.0.1:11434/api/tags");
}

TEST(OllamaEndpoint, RefusesEverythingElseWithOneSentence) {
    const std::vector<std::string> refused = {
        "",
        " \n\t ",
        "localhost:11434",           // no scheme
        "127.0.0.1:11434",
        "//localhost:11434",
        "ftp://localhost:11434",
        "file:///tmp/ollama",
        "ws://localhost:11434",
        "http://192.168.1.20:11434",  // the local network is not this machine
        "http://10.0.0.1:11434",
        "http://example.com:11434",
        "http://localhost.example.com:11434",
        "http://127.0.0.2:11434",
        "http://0.0.0.0:11434",
        "http://[::2]:11434",
        "http://::1:11434",
        "http://[::1:11434",
        "http://user@localhost:11434",
        "http://user:secret@localhost:11434",
        "http://:secret@localhost:11434",
        "http://@localhost:11434",
        "http://localhost:11434/api",
        "http://localhost:11434//",
        "http://localhost:11434/%2F",
        "http://localhost:11434?x=1",
        "http://localhost:11434?",
        "http://localhost:11434#top",
        "http://localhost:0",
        "http://localhost:65536",
        "http://localhost:99999999999999999999",
        "http://localhost:-1",
        "http://localhost:11a",
        "http://local host:11434",
        "http://localhost :11434",
        "http://loc%61lhost:11434",
        "http://localhost:11434/\xC3\xA9",
    };
    const std::string sentence =
        "Enter an Ollama address on this computer, such as http://localhost:11434. Use localhost, 127.0.0.1, or [::1], "
        "with a port and no path or credentials.";
    for (const auto& typed : refused) {
        SCOPED_TRACE(typed);
        auto error = thrown<OllamaEndpoint::EndpointError>([&] { OllamaEndpoint endpoint(typed); });
        if (error) {
            EXPECT_EQ(error->what(), sentence);
        }
    }
}

TEST(OllamaEndpoint, DefaultAndEquality) {
    EXPECT_EQ(OllamaEndpoint::defaultEndpoint().url(), "http://127.0.0.1:11434");
    EXPECT_EQ(OllamaEndpoint("http://localhost:11434"), OllamaEndpoint("http://127.0.0.1:11434"));
    EXPECT_EQ(OllamaEndpoint("http://localhost"), OllamaEndpoint::defaultEndpoint());
    EXPECT_NE(OllamaEndpoint("https://localhost:11434"), OllamaEndpoint::defaultEndpoint());
    EXPECT_NE(OllamaEndpoint("http://[::1]:11434"), OllamaEndpoint::defaultEndpoint());
}

// ---- Model records

TEST(OllamaModels, LocalAndCloudKinds) {
    struct Case {
        const char* label;
        LocalModel model;
        bool local;
        bool cloud;
    };
    auto remote = [](std::string host, std::string model = "gpt-oss:120b") {
        return LocalModel{"gpt-oss:120b-cloud", 384, std::move(host), std::move(model)};
    };
    const std::vector<Case> cases = {
        {"large local", {"llama3.2:3b", 4 * GB, std::nullopt, std::nullopt}, true, false},
        {"exactly 1,000,000 bytes", {"tiny", 1'000'000, std::nullopt, std::nullopt}, false, false},
        {"1,000,001 bytes", {"tiny", 1'000'001, std::nullopt, std::nullopt}, true, false},
        {"no size", {"llama3.2:3b", std::nullopt, std::nullopt, std::nullopt}, false, false},
        {"cloud in the name", {"deepseek-v3.1:671B-Cloud", 4 * GB, std::nullopt, std::nullopt}, false, false},
        {"remote model only", {"m", 4 * GB, std::nullopt, std::string("m")}, false, false},
        {"public service, port 443", remote("https://ollama.com:443"), false, true},
        {"public service, no port", remote("https://ollama.com"), false, true},
        {"public service, root path", remote("https://ollama.com/"), false, true},
        {"plain http", remote("http://ollama.com:443"), false, false},
        {"upper-case scheme", remote("HTTPS://ollama.com"), false, false},
        {"upper-case host", remote("https://OLLAMA.com"), false, false},
        {"another host", remote("https://ollama.example.com"), false, false},
        {"another port", remote("https://ollama.com:8443"), false, false},
        {"a path", remote("https://ollama.com/api"), false, false},
        {"a query", remote("https://ollama.com?x=1"), false, false},
        {"a fragment", remote("https://ollama.com#x"), false, false},
        {"a user", remote("https://me@ollama.com"), false, false},
        {"empty remote model", remote("https://ollama.com", ""), false, false},
        {"no scheme", remote("ollama.com:443"), false, false},
        {"no remote model", {"m", 384, std::string("https://ollama.com"), std::nullopt}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.model.isLocal(), c.local);
        EXPECT_EQ(c.model.isOllamaCloud(), c.cloud);
    }
}

TEST(OllamaModels, JsonLeavesOutAbsentFieldsAndRefusesWrongTypes) {
    LocalModel cloud{"gpt-oss:120b-cloud", std::nullopt, "https://ollama.com:443", "gpt-oss:120b"};
    EXPECT_EQ(json(cloud), json::parse(R"({"name":"gpt-oss:120b-cloud","remote_host":"https://ollama.com:443",
                                          "remote_model":"gpt-oss:120b"})"));
    EXPECT_EQ(json(cloud).get<LocalModel>(), cloud);
    EXPECT_EQ(json(LocalModel{"qwen", 5, std::nullopt, std::nullopt}), json::parse(R"({"name":"qwen","size":5})"));

    // Other keys are ignored; null counts as absent; an integral floating size is a size.
    EXPECT_EQ(json::parse(R"({"name":"q","size":2.0e9,"remote_host":null,"digest":"x","details":{}})").get<LocalModel>(),
              (LocalModel{"q", 2 * GB, std::nullopt, std::nullopt}));

    for (const char* text : {R"({"size":1})", R"({"name":7})", R"({"name":"q","size":"big"})",
                             R"({"name":"q","size":1.5})", R"({"name":"q","remote_host":443})", R"(["q"])",
                             R"({"name":"q","size":18446744073709551615})"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(json::parse(text).get<LocalModel>(), OllamaReplyError);
    }
}

// ---- Client over the stand-in

class OllamaClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ollama.on(Ollama::tags, Ollama::models({Ollama::local("qwen2.5:3b", 2 * GB), Ollama::local("llama3.2:1b", GB),
                                                Ollama::cloud("gpt-oss:120b-cloud")}));
    }

    std::string complete(double seconds = 30, const std::string& model = "qwen2.5:3b", bool cloud = false,
                         std::stop_token stop = {}) {
        return client.completion(asked(seconds), model, cloud, stop);
    }
    // A request of that phrase length, as the suggestion pipeline sends it.
    std::string completeWith(SuggestionSize::Phrase phrase, double seconds = 30) {
        CompletionRequest request = asked(seconds);
        request.size = SuggestionSize(phrase, SuggestionSize::Context::page);
        return client.completion(request, "qwen2.5:3b", false);
    }
    // The suggestion request of `context`; the clock, target and sink as given.
    CompletionRequest asked(double seconds) const {
        return CompletionRequest{.context = context, .remaining = seconds, .target = target, .partial = partial,
                                 .clock = clock};
    }
    std::shared_ptr<Clock> clock;
    std::optional<double> target;
    InferenceTiming::PartialText partial;

    Ollama ollama;
    OllamaClient client{ollama.endpoint()};
    TextContext context{"Thanks for the notes. I will send the", "", "", ""};
    // The model repeats the writer's last clause, then continues it.
    std::vector<std::string> reply = {"I will send the", " report", " to", " you", " today", " and", " more", "."};
};

TEST_F(OllamaClientTest, ModelListKeepsLocalThenCloudModelsSortedBySize) {
    ollama.on(Ollama::tags, Ollama::models({
                                Ollama::local("mid:2gb", 2 * GB),
                                Ollama::cloud("first-cloud"),
                                Ollama::local("small:1gb", GB),
                                Ollama::local("embed:tiny", 1'000'000),
                                Ollama::local("some-CLOUD-thing", 9 * GB),
                                Ollama::local("big:5gb", 5 * GB),
                                Ollama::cloud("elsewhere", "https://models.example.com"),
                                Ollama::cloud("second-cloud"),
                                Ollama::local("also:2gb", 2 * GB),
                                json{{"name", "no-size-cloud"}, {"remote_host", "https://ollama.com"},
                                     {"remote_model", "x"}},
                            }));
    auto names = [](const std::vector<LocalModel>& models) {
        std::vector<std::string> out;
        for (const auto& m : models) out.push_back(m.name);
        return out;
    };
    EXPECT_EQ(names(client.models(true)), (std::vector<std::string>{"small:1gb", "mid:2gb", "also:2gb", "big:5gb",
                                                                    "no-size-cloud", "first-cloud", "second-cloud"}));
    EXPECT_EQ(names(client.models(false)), (std::vector<std::string>{"small:1gb", "mid:2gb", "also:2gb", "big:5gb"}));

    auto request = ollama.requests(Ollama::tags).at(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/api/tags");

    ollama.on(Ollama::tags, Ollama::models({}));
    EXPECT_TRUE(client.models(true).empty());
}

TEST_F(OllamaClientTest, ModelListFailures) {
    // A status other than 200, or a redirect, which is never followed.
    for (int status : {404, 500, 503}) {
        SCOPED_TRACE(status);
        ollama.once(Ollama::tags, Ollama::error(status, "boom"));
        EXPECT_EQ(ollamaError([&] { client.models(true); }), InferenceError::serviceUnavailable());
    }
    ollama.server().on("GET", "/elsewhere/api/tags", Reply::json(200, R"({"models":[]})"));
    ollama.once(Ollama::tags, Ollama::redirect(302, ollama.base() + "/elsewhere/api/tags"));
    EXPECT_EQ(ollamaError([&] { client.models(true); }), InferenceError::serviceUnavailable());
    // Not even when the given session settings would follow them.
    HTTPSession following;
    following.followRedirects = true;
    OllamaClient configured(ollama.endpoint(), following);
    ollama.once(Ollama::tags, Ollama::redirect(307, ollama.base() + "/elsewhere/api/tags"));
    EXPECT_EQ(ollamaError([&] { configured.models(true); }), InferenceError::serviceUnavailable());
    for (const auto& r : ollama.server().requests()) EXPECT_NE(r.path, "/elsewhere/api/tags");

    // Bodies that are not a model list: the decoder's error.
    for (const char* body : {R"({"tags":[]})", R"({"models":{}})", R"({"models":[{"size":1}]})", "[]", "7",
                             "not json", ""}) {
        SCOPED_TRACE(body);
        ollama.once(Ollama::tags, Ollama::fixed(Reply::json(200, body)));
        EXPECT_THROW(client.models(true), OllamaReplyError);
    }
}

TEST_F(OllamaClientTest, ServerNotRunningIsTheTransportError) {
    std::optional<OllamaEndpoint> gone;
    {
        Ollama stopped;
        gone = stopped.endpoint();
    }
    OllamaClient absent(*gone);
    auto error = thrown<HTTPError>([&] { absent.models(true); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), HTTPError::Kind::cannotConnect);
    EXPECT_EQ(thrown<HTTPError>([&] { absent.completion(asked(30), "qwen2.5:3b", false); })->kind(),
              HTTPError::Kind::cannotConnect);
}

TEST_F(OllamaClientTest, WarmUpChecksTheModelThenLoadsIt) {
    ollama.on(Ollama::chat, Ollama::chatReply({"Thank you for your help."}));
    client.warm("qwen2.5:3b", false);
    ASSERT_EQ(ollama.requests(Ollama::chat).size(), 1u);
    auto request = ollama.requests(Ollama::chat).at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    json body = json::parse(request.body);
    EXPECT_EQ(body["model"], "qwen2.5:3b");
    EXPECT_EQ(body["stream"], false);
    EXPECT_EQ(body["think"], false);
    EXPECT_EQ(body["keep_alive"], "10m");
    ASSERT_EQ(body["messages"].size(), 2u);
    EXPECT_EQ(body["messages"][0]["role"], "system");
    EXPECT_EQ(body["messages"][1]["role"], "user");
    EXPECT_NE(body["messages"][1]["content"].get<std::string>().find("Thank you for"), std::string::npos);
    EXPECT_EQ(body["options"], json::parse(R"({"num_ctx":8192,"num_predict":128,"temperature":0.0,
                                               "repeat_penalty":1.0,"stop":["\n"]})"));

    client.warm("gpt-oss:120b-cloud", true);
    EXPECT_EQ(ollama.requests(Ollama::chat).size(), 2u);
}

TEST_F(OllamaClientTest, WarmUpFailures) {
    ollama.on(Ollama::chat, Ollama::chatReply({"ok"}));
    // Not listed as that kind: refused before any chat request.
    EXPECT_EQ(ollamaError([&] { client.warm("Qwen2.5:3b", false); }), InferenceError::nonLocalModel());
    EXPECT_EQ(ollamaError([&] { client.warm("missing:7b", false); }), InferenceError::nonLocalModel());
    EXPECT_EQ(ollamaError([&] { client.warm("qwen2.5:3b", true); }), InferenceError::nonLocalModel());
    EXPECT_EQ(ollamaError([&] { client.warm("gpt-oss:120b-cloud", false); }), InferenceError::nonLocalModel());
    EXPECT_TRUE(ollama.requests(Ollama::chat).empty());

    // Sign-in for cloud models only; any other status is the HTTP error.
    for (int status : {401, 403}) {
        ollama.once(Ollama::chat, Ollama::error(status, "unauthorized"));
        EXPECT_EQ(ollamaError([&] { client.warm("gpt-oss:120b-cloud", true); }), InferenceError::ollamaSignIn());
        ollama.once(Ollama::chat, Ollama::error(status, "unauthorized"));
        auto error = thrown<ProviderError>([&] { client.warm("qwen2.5:3b", false); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status(), status);
    }
    ollama.once(Ollama::chat, Ollama::error(500, "model requires more system memory"));
    EXPECT_EQ(thrown<ProviderError>([&] { client.warm("gpt-oss:120b-cloud", true); })->status(), 500);
    ollama.once(Ollama::chat, Ollama::redirect(307, ollama.base() + "/api/chat"));
    EXPECT_EQ(thrown<ProviderError>([&] { client.warm("qwen2.5:3b", false); })->status(), 307);
}

// ---- Inline completion

TEST_F(OllamaClientTest, StreamedSuggestionEndToEnd) {
    ollama.on(Ollama::chat, Ollama::chatReply(reply));
    // No size bound: four words.
    EXPECT_EQ(complete(), " report to you today ");

    ASSERT_EQ(ollama.requests(Ollama::chat).size(), 1u);
    auto request = ollama.requests(Ollama::chat).at(0);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.body, CompletionPrompt(context).body("qwen2.5:3b", true));
    EXPECT_EQ(ollama.requests(Ollama::tags).size(), 1u);  // the model check
}

TEST_F(OllamaClientTest, AnswersAtTheWordThresholdWithoutReadingTheRest) {
    // The fifth line makes three words: the answer comes while the rest is held back.
    ollama.once(Ollama::chat, Ollama::chatReply(reply, {.stallAfter = 5}));
    EXPECT_EQ(completeWith(SuggestionSize::Phrase::three), " report to you ");
    ASSERT_EQ(ollama.stalledStreams().size(), 1u);
    ollama.release();
    EXPECT_TRUE(ollama.stalledStreams()[0]->waitUntilEnded());

    const std::vector<std::pair<SuggestionSize::Phrase, std::string>> sizes = {
        {SuggestionSize::Phrase::four, " report to you today "},
        {SuggestionSize::Phrase::five, " report to you today and "},
        {SuggestionSize::Phrase::six, " report to you today and more."},  // the reply ended first
        {SuggestionSize::Phrase::paragraph, " report to you today and more."},
    };
    for (const auto& [phrase, expected] : sizes) {
        SCOPED_TRACE(SuggestionSize::title(phrase));
        ollama.once(Ollama::chat, Ollama::chatReply(reply));
        EXPECT_EQ(completeWith(phrase), expected);
    }
}

TEST_F(OllamaClientTest, ParagraphReadsToTheEnd) {
    std::vector<std::string> longer = reply;
    longer.back() = " before";
    for (const char* piece : {" the", " meeting", " on", " Friday", "."}) longer.push_back(piece);
    ollama.once(Ollama::chat, Ollama::chatReply(longer));
    EXPECT_EQ(completeWith(SuggestionSize::Phrase::paragraph), " report to you today and more before the meeting on Friday.");
}

TEST_F(OllamaClientTest, ErrorLineReportsTheServersOwnError) {
    ollama.once(Ollama::chat, Ollama::lines({R"({"error":"model requires more system memory (5.2 GiB) than is available"})"}));
    auto error = thrown<ProviderError>([&] { complete(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ProviderError::Kind::vendor);
    EXPECT_STREQ(error->what(), "The provider reported: model requires more system memory (5.2 GiB) than is available");

    // Also part-way through a reply.
    ollama.once(Ollama::chat, Ollama::lines({R"({"message":{"content":"I will send"},"done":false})",
                                             R"({"error":"an error was encountered while running the model"})"}));
    EXPECT_EQ(thrown<ProviderError>([&] { complete(); })->message(),
              "an error was encountered while running the model");

    // An error with no text at all is an unusable reply, never "Start Ollama".
    ollama.once(Ollama::chat, Ollama::lines({R"({"error":"  "})"}));
    EXPECT_EQ(thrown<ProviderError>([&] { complete(); })->kind(), ProviderError::Kind::invalidStream);
}

TEST_F(OllamaClientTest, EndingWithoutAnAnswerIsEmpty) {
    // The stream just ends after a short candidate was published: still empty.
    std::mutex m;
    std::vector<std::string> published;
    ollama.once(Ollama::chat, Ollama::chatReply({"I will send the", " report", " to", " you"}, {.unfinished = true}));
    partial = [&](const std::string& text) {
        std::lock_guard lock(m);
        published.push_back(text);
    };
    auto error = ollamaError([&] { complete(); });
    partial = nullptr;
    EXPECT_EQ(error, InferenceError::empty());
    EXPECT_FALSE(published.empty());

    // Done, but nothing usable: the reply does not continue the writer's clause.
    ollama.once(Ollama::chat, Ollama::chatReply({"Sure! Here is", " a continuation"}));
    EXPECT_EQ(ollamaError([&] { complete(); }), InferenceError::empty());
    ollama.once(Ollama::chat, Ollama::chatReply({}));
    EXPECT_EQ(ollamaError([&] { complete(); }), InferenceError::empty());

    // A runaway reply with no usable insertion stops at the anchor's length plus 256 characters.
    std::vector<std::string> runaway(40, "blah blah ");
    ollama.once(Ollama::chat, Ollama::chatReply(runaway, {.stallAfter = 30}));
    EXPECT_EQ(ollamaError([&] { complete(); }), InferenceError::empty());
    ollama.release();

    // A connection cut part-way is the transport's error.
    ollama.once(Ollama::chat, Ollama::chatReply({"I will send the", " report"}, {.truncate = true, .unfinished = true}));
    EXPECT_THROW(complete(), HTTPError);
}

TEST_F(OllamaClientTest, AStrayCharacterFinishesTheReply) {
    // A carriage return marks the reply finished; the insertion rules cut at it.
    ollama.once(Ollama::chat, Ollama::chatReply({"I will send the", " report today\r and more", " words"},
                                                {.stallAfter = 2}));
    EXPECT_EQ(complete(), " report today");
    ollama.release();
}

TEST_F(OllamaClientTest, StreamLineLimits) {
    // One line of exactly 32,768 bytes is read; one byte more is too long.
    auto line = [](std::size_t size) {
        json object = {{"pad", ""}, {"message", {{"content", "I will send the report today"}}}, {"done", true}};
        std::size_t base = object.dump().size();
        object["pad"] = std::string(size - base, 'x');
        std::string text = object.dump();
        EXPECT_EQ(text.size(), size);
        return text;
    };
    ollama.once(Ollama::chat, Ollama::lines({line(32768)}));
    EXPECT_EQ(complete(), " report today");
    ollama.once(Ollama::chat, Ollama::lines({line(32769)}));
    EXPECT_EQ(ollamaError([&] { complete(); }), InferenceError::empty());

    // Lines that are not stream lines: the decoder's error.
    for (const char* bad : {"not json", "[1,2]", R"({"done":"yes"})", R"({"message":"hello"})",
                            R"({"message":{"content":7}})"}) {
        SCOPED_TRACE(bad);
        ollama.once(Ollama::chat, Ollama::lines({bad}));
        EXPECT_THROW(complete(), OllamaReplyError);
    }
}

TEST_F(OllamaClientTest, CompletionChecksTheModelAndTheStatus) {
    ollama.on(Ollama::chat, Ollama::chatReply(reply));
    EXPECT_EQ(ollamaError([&] { complete(30, "qwen2.5:3B"); }), InferenceError::nonLocalModel());
    EXPECT_EQ(ollamaError([&] { complete(30, "qwen2.5:3b", true); }), InferenceError::nonLocalModel());
    EXPECT_TRUE(ollama.requests(Ollama::chat).empty());

    EXPECT_EQ(complete(30, "gpt-oss:120b-cloud", true), " report to you today ");

    ollama.once(Ollama::chat, Ollama::error(401, "unauthorized"));
    EXPECT_EQ(ollamaError([&] { complete(30, "gpt-oss:120b-cloud", true); }), InferenceError::ollamaSignIn());
    ollama.once(Ollama::chat, Ollama::error(403, "forbidden"));
    EXPECT_EQ(thrown<ProviderError>([&] { complete(); })->status(), 403);
    ollama.once(Ollama::chat, Ollama::error(404, "model \"qwen2.5:3b\" not found, try pulling it first"));
    EXPECT_EQ(thrown<ProviderError>([&] { complete(); })->status(), 404);
    ollama.once(Ollama::chat, Ollama::redirect(307, ollama.base() + "/api/chat"));
    EXPECT_EQ(thrown<ProviderError>([&] { complete(); })->status(), 307);
    EXPECT_EQ(ollama.requests(Ollama::chat).size(), 5u);  // the redirect was not followed
}

TEST_F(OllamaClientTest, NoTimeLeftAsksNothing) {
    for (double seconds : {0.0, -1.0}) {
        EXPECT_EQ(ollamaError([&] { complete(seconds); }), InferenceError::deadline());
    }
    EXPECT_TRUE(ollama.requests(Ollama::tags).empty());
    EXPECT_TRUE(ollama.requests(Ollama::chat).empty());
}

TEST_F(OllamaClientTest, TimeUsedByTheModelCheckEndsTheRequest) {
    auto manual = std::make_shared<ManualClock>();
    clock = manual;
    ollama.once(Ollama::tags, [](const Ollama::Request& r) {
        return r.standIn->stream({Ollama::models({Ollama::local("qwen2.5:3b", 2 * GB)})(r).body}, "application/json",
                                 {.holdHead = true});
    });
    auto waiting = std::async(std::launch::async, [&] { return ollamaError([&] { complete(5); }); });
    ASSERT_TRUE(ollama.waitForStalls(1));
    manual->advance(5s);
    ollama.release();
    ASSERT_EQ(waiting.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(waiting.get(), InferenceError::deadline());
    EXPECT_TRUE(ollama.requests(Ollama::chat).empty());
}

TEST(OllamaTiming, TimeRuleAnswersThreeWordsNearTheTarget) {
    // The model check is held until 0.45 s have passed on the request's clock; with a target of
    // 0.5 s the limit is 0.42 s, so three words are enough and two are not.
    TextContext context{"Thanks for the notes. I will send the", "", "", ""};
    auto run = [&](std::vector<std::string> pieces) -> std::optional<std::string> {
        Ollama ollama;
        OllamaClient client(ollama.endpoint());
        auto clock = std::make_shared<ManualClock>();
        ollama.once(Ollama::tags, [](const Ollama::Request& r) {
            return r.standIn->stream({Ollama::models({Ollama::local("qwen2.5:3b", 2 * GB)})(r).body},
                                     "application/json", {.holdHead = true});
        });
        ollama.once(Ollama::chat, Ollama::chatReply(std::move(pieces), {.unfinished = true}));
        auto waiting = std::async(std::launch::async, [&]() -> std::optional<std::string> {
            try {
                return client.completion(
                    CompletionRequest{.context = context, .remaining = 30, .target = 0.5, .clock = clock},
                    "qwen2.5:3b", false);
            } catch (const InferenceError& e) {
                EXPECT_EQ(e, InferenceError::empty());
                return std::nullopt;
            }
        });
        EXPECT_TRUE(ollama.waitForStalls(1));
        clock->advance(450ms);
        ollama.release();
        EXPECT_EQ(waiting.wait_for(60s), std::future_status::ready);
        return waiting.get();
    };
    EXPECT_EQ(run({"I will send the", " report", " to", " you", " today"}), " report to you ");
    // Two words: reading goes on until the stream ends, with nothing to answer.
    EXPECT_EQ(run({"I will send the", " report", " to", " you"}), std::nullopt);
}

TEST_F(OllamaClientTest, SilentServerGivesTheLatestCandidateOrTheDeadline) {
    auto clock = std::make_shared<ManualClock>();
    auto run = [&](double seconds, InferenceTiming::PartialText partial) {
        return std::async(std::launch::async, [=, this] {
            return client.completion(
                CompletionRequest{.context = context, .remaining = seconds, .partial = partial, .clock = clock},
                "qwen2.5:3b", false);
        });
    };

    // A candidate of two words, then silence: that candidate 0.25 s before the end.
    std::mutex m;
    std::condition_variable changed;
    std::optional<std::string> published;
    ollama.once(Ollama::chat, Ollama::chatReply(reply, {.stallAfter = 4}));
    auto early = run(5, [&](const std::string& text) {
        std::lock_guard lock(m);
        published = text;
        changed.notify_all();
    });
    ASSERT_TRUE(ollama.waitForStalls(1));
    clock->waitForSleepers(1);
    {
        // The four lines sent make the candidate " report to " (the growing last word is held back).
        std::unique_lock lock(m);
        ASSERT_TRUE(changed.wait_for(lock, 30s, [&] { return published == " report to "; }));
    }
    clock->advance(4750ms);
    ASSERT_EQ(early.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(early.get(), " report to ");
    EXPECT_EQ(published, " report to ");

    // Nothing before the end: the deadline.
    clock->set(Clock::Instant{0});
    ollama.once(Ollama::chat, Ollama::chatReply(reply, {.holdHead = true}));
    auto late = run(5, {});
    ASSERT_TRUE(ollama.waitForStalls(2));
    clock->waitForSleepers(1);
    clock->advance(5s);
    ASSERT_EQ(late.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(ollamaError([&] { late.get(); }), InferenceError::deadline());
}

TEST_F(OllamaClientTest, CancellationEndsAWaitingCompletion) {
    ollama.once(Ollama::chat, Ollama::chatReply(reply, {.stallAfter = 1}));
    std::stop_source stop;
    auto waiting = std::async(std::launch::async, [&] { return complete(30, "qwen2.5:3b", false, stop.get_token()); });
    ASSERT_TRUE(ollama.waitForStalls(1));
    stop.request_stop();
    ASSERT_EQ(waiting.wait_for(60s), std::future_status::ready);
    auto error = thrown<HTTPError>([&] { waiting.get(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), HTTPError::Kind::cancelled);
}

// ---- Transform

// A thinking model on the compatible endpoint spends a small budget thinking unless the body
// switches it off there ("think" belongs to the native API only).
TEST_F(OllamaClientTest, TransformsSwitchThinkingOff) {
    ollama.on(Ollama::compatible, Ollama::compatibleThinking(300, {"Dear Sam,", " thanks."}));
    EXPECT_EQ(client.transform("Make it polite.", "dear sam thx", {}, 200, "qwen3:4b", 30), "Dear Sam, thanks.");
    EXPECT_EQ(ollama.bodies(Ollama::compatible).at(0)["reasoning_effort"], "none");
}

TEST_F(OllamaClientTest, TransformEndToEnd) {
    ollama.on(Ollama::compatible, Ollama::compatibleReply({"  Dear Sam,", "\nthanks for the notes. \n"}));
    std::vector<OllamaClient::Example> examples = {{"hi bob", "Hello Bob,"}, {"thx", "Thank you."}};
    EXPECT_EQ(client.transform("Make it polite.", "dear sam thx for notes", examples, 300, "qwen2.5:3b", 30),
              "Dear Sam,\nthanks for the notes.");
    EXPECT_EQ(client.transform("Make it polite.", "dear sam", {}, 64, "qwen2.5:3b", 30),
              "Dear Sam,\nthanks for the notes.");

    auto requests = ollama.requests(Ollama::compatible);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    json body = json::parse(requests[0].body);
    EXPECT_EQ(body, json::parse(R"({"model":"qwen2.5:3b","stream":true,"temperature":0.2,"max_tokens":300,
        "reasoning_effort":"none",
        "messages":[{"role":"system","content":"Make it polite."},{"role":"user","content":"hi bob"},
                    {"role":"assistant","content":"Hello Bob,"},{"role":"user","content":"thx"},
                    {"role":"assistant","content":"Thank you."},{"role":"user","content":"dear sam thx for notes"}]})"));
    json plain = json::parse(requests[1].body);
    ASSERT_EQ(plain["messages"].size(), 2u);
    EXPECT_EQ(plain["messages"][0]["role"], "system");
    EXPECT_EQ(plain["messages"][1]["role"], "user");
    EXPECT_EQ(plain["max_tokens"], 64);
    for (const char* key : {"think", "keep_alive", "options"}) EXPECT_FALSE(body.contains(key)) << key;

    // No model check.
    EXPECT_TRUE(ollama.requests(Ollama::tags).empty());
}

TEST_F(OllamaClientTest, TransformFailures) {
    ollama.once(Ollama::compatible, Ollama::error(500, "boom"));
    EXPECT_EQ(thrown<ProviderError>([&] { client.transform("Fix.", "txt", {}, 50, "m", 30); })->status(), 500);
    ollama.once(Ollama::compatible, Ollama::redirect(307, ollama.base() + "/v1/chat/completions"));
    EXPECT_EQ(thrown<ProviderError>([&] { client.transform("Fix.", "txt", {}, 50, "m", 30); })->status(), 307);
    ollama.once(Ollama::compatible, Ollama::compatibleReply({" ", "\n"}));
    EXPECT_EQ(ollamaError([&] { client.transform("Fix.", "txt", {}, 50, "m", 30); }), InferenceError::empty());
    EXPECT_EQ(ollamaError([&] { client.transform("Fix.", "txt", {}, 50, "m", 0); }), InferenceError::deadline());
    EXPECT_EQ(ollama.requests(Ollama::compatible).size(), 3u);

    // At most 4000 characters.
    ollama.once(Ollama::compatible, Ollama::compatibleReply({std::string(3000, 'a'), std::string(3000, 'b')}));
    EXPECT_EQ(client.transform("Fix.", "txt", {}, 50, "m", 30), std::string(3000, 'a') + std::string(1000, 'b'));

    // Text that is not UTF-8 never leaves.
    EXPECT_THROW(client.transform("Fix.", "bad \xFF text", {}, 50, "m", 30), json::exception);
}

TEST_F(OllamaClientTest, TransformDeadlineOnTheGivenClock) {
    auto clock = std::make_shared<ManualClock>();
    ollama.once(Ollama::compatible, Ollama::compatibleReply({"Hello"}, {.holdHead = true}));
    auto waiting = std::async(std::launch::async, [&] { return client.transform("Fix.", "txt", {}, 50, "m", 3, {}, clock); });
    ASSERT_TRUE(ollama.waitForStalls(1));
    clock->waitForSleepers(1);
    clock->advance(3s);
    ASSERT_EQ(waiting.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(ollamaError([&] { waiting.get(); }), InferenceError::deadline());
}
