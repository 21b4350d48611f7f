#include "Providers/CloudConfiguration.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "Completion/CompletionPrompt.h"
#include "Completion/CompletionRequest.h"
#include "Completion/TextContext.h"
#include "Providers/ModelErrors.h"

using namespace moxel;
using nlohmann::json;

namespace {

const std::string key = "sk-test-0123456789abcdef";

CloudConfiguration standard(CloudProvider provider, std::string model = {}) {
    if (model.empty()) model = std::string(provider.defaultModel());
    return CloudConfiguration(provider, model, std::string(provider.defaultBaseURL()));
}

bool accepted(CloudProvider provider, const std::string& model, const std::string& address) {
    try {
        CloudConfiguration(provider, model, address);
        return true;
    } catch (const ProviderError& e) {
        EXPECT_EQ(e.kind(), ProviderError::Kind::configuration);
        return false;
    }
}

template <class F>
std::optional<ProviderError::Kind> providerErrorKind(F f) {
    try {
        f();
    } catch (const ProviderError& e) {
        return e.kind();
    }
    return std::nullopt;
}

json bodyOf(const HTTPRequest& request) { return json::parse(request.body); }

// Header checks that never print a key.
bool hasHeader(const HTTPRequest& request, const char* name, const std::string& value) {
    return request.header(name) == value;
}

const TextContext context{"Thanks for the update. I will ", "", "", ""};

}  // namespace

// ---- Checking a configuration

TEST(CloudConfiguration, AddressesEachProviderAccepts) {
    using P = CloudProvider;
    struct Row {
        CloudProvider provider;
        const char* address;
        bool accepted;
    };
    const Row rows[] = {
        {P::openai, "https://api.openai.com/v1", true},
        {P::openai, "https://API.OpenAI.com/v1", true},
        {P::openai, "https://api.openai.com:443/v1", true},
        {P::openai, "https://api.openai.com/v1/", true},
        {P::openai, "https://api.openai.com//v1//", true},
        {P::openai, "http://api.openai.com/v1", false},
        {P::openai, "HTTPS://api.openai.com/v1", false},
        {P::openai, "https://api.openai.com:8443/v1", false},
        {P::openai, "https://api.openai.com/v1?project=a", false},
        {P::openai, "https://api.openai.com/v1?", false},
        {P::openai, "https://api.openai.com/v1#models", false},
        {P::openai, "https://user@api.openai.com/v1", false},
        {P::openai, "https://user:secret@api.openai.com/v1", false},
        {P::openai, "https://api.openai.com", false},
        {P::openai, "https://api.openai.com/v2", false},
        {P::openai, "https://api.openai.com/v1/responses", false},
        {P::openai, "https://openai-proxy.example.com/v1", false},
        {P::openai, "https://api.openai.com.example.com/v1", false},
        {P::openai, "api.openai.com/v1", false},
        {P::openai, "https:///v1", false},
        {P::openai, "https://api.openai.com/v 1", false},
        {P::openai, "", false},
        {P::anthropic, "https://api.anthropic.com/v1", true},
        {P::anthropic, "https://api.openai.com/v1", false},
        {P::google, "https://generativelanguage.googleapis.com/v1beta/", true},
        {P::google, "https://generativelanguage.googleapis.com/v1", false},
        {P::deepseek, "https://api.deepseek.com/v1", true},
        {P::deepseek, "https://api.deepseek.com", false},
        {P::deepseek, "https://llm-gateway.example.org/v1", false},
        {P::openrouter, "https://openrouter.ai/api/v1/", true},
        {P::openrouter, "https://openrouter.ai/v1", false},
        {P::qwen, "https://dashscope-intl.aliyuncs.com/compatible-mode/v1", true},
        {P::qwen, "https://dashscope.aliyuncs.com/compatible-mode/v1", true},
        {P::qwen, "https://dashscope-us.aliyuncs.com/compatible-mode/v1", true},
        {P::qwen, "https://cn-hongkong.dashscope.aliyuncs.com/compatible-mode/v1", true},
        {P::qwen, "https://ws-7f3a.cn-beijing.maas.aliyuncs.com/compatible-mode/v1/", true},
        {P::qwen, "https://WS-7F3A.AP-SOUTHEAST-1.maas.aliyuncs.com/compatible-mode/v1", true},
        {P::qwen, "https://ws-7f3a.ap-northeast-1.maas.aliyuncs.com/compatible-mode/v1", true},
        {P::qwen, "https://ws-7f3a.cn-hongkong.maas.aliyuncs.com/compatible-mode/v1", true},
        {P::qwen, "https://ws-7f3a.cn-beijing.maas.aliyuncs.com/v1", false},
        {P::qwen, "https://ws-7f3a.eu-central-1.maas.aliyuncs.com/compatible-mode/v1", false},
        {P::qwen, "https://ws_7f3a.cn-beijing.maas.aliyuncs.com/compatible-mode/v1", false},
        {P::qwen, "https://a.b.cn-beijing.maas.aliyuncs.com/compatible-mode/v1", false},
        {P::qwen, "https://ws.cn-beijing.maas.aliyuncs.com.example.com/compatible-mode/v1", false},
        {P::qwen, "https://dashscope.aliyuncs.com/api/v1", false},
        {P::qwen, "http://dashscope.aliyuncs.com/compatible-mode/v1", false},
        {P::kimi, "https://api.moonshot.ai/v1", true},
        {P::kimi, "https://api.moonshot.cn/v1", true},
        {P::kimi, "https://api.moonshot.cn/v2", false},
        {P::kimi, "https://api.moonshot.ai/compatible-mode/v1", false},
        {P::kimi, "https://platform.moonshot.ai/v1", false},
        {P::kimi, "https://api.moonshot.cn:444/v1", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(accepted(row.provider, std::string(row.provider.defaultModel()), row.address), row.accepted)
            << row.provider.rawValue() << " " << row.address;
}

TEST(CloudConfiguration, ModelIdentifiers) {
    using P = CloudProvider;
    struct Row {
        CloudProvider provider;
        std::string model;
        bool accepted;
    };
    const Row rows[] = {
        {P::openai, std::string(160, 'a'), true},
        {P::openai, std::string(161, 'a'), false},
        {P::openai, "", false},
        {P::openai, "gpt 6", false},
        {P::openai, "gpt-6\n", false},  // a final line break is not part of a match
        {P::google, "gemini-3.5-flash\r\n", false},
        {P::openai, "gpt..6", false},
        {P::openai, "/gpt-6", false},
        {P::openai, "gpt-6\u00e9", false},
        {P::openai, "ft:gpt-6-luna:team~v2+x_y.z", true},
        {P::openai, "gpt-6/", true},
        {P::openrouter, "qwen/qwen3.7-flash", true},
        {P::google, "gemini-3.5-flash-lite", true},
        {P::google, "models/gemini-3.5-flash-lite", false},
        {P::google, "tunedModels/x", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(accepted(row.provider, row.model, std::string(row.provider.defaultBaseURL())), row.accepted)
            << row.provider.rawValue() << " '" << row.model << "'";
}

TEST(CloudConfiguration, KeepsWhatWasGivenAndComparesAllFields) {
    CloudConfiguration a(CloudProvider::openai, "GPT-6-Luna", "https://API.openai.com:443/v1/");
    EXPECT_EQ(a.provider(), CloudProvider::openai);
    EXPECT_EQ(a.model(), "GPT-6-Luna");  // case kept
    EXPECT_EQ(a.baseURL(), "https://API.openai.com:443/v1/");
    EXPECT_EQ(a.streamFormat(), StreamFormat::responses);
    EXPECT_EQ(bodyOf(a.request(CompletionRequest{.context = context}, key, 5))["model"], "GPT-6-Luna");
    EXPECT_EQ(a.request(CompletionRequest{.context = context}, key, 5).url, "https://API.openai.com:443/v1/responses");

    EXPECT_EQ(a, CloudConfiguration(CloudProvider::openai, "GPT-6-Luna", "https://API.openai.com:443/v1/"));
    EXPECT_NE(a, CloudConfiguration(CloudProvider::openai, "GPT-6-Luna", "https://api.openai.com/v1"));
    EXPECT_NE(a, CloudConfiguration(CloudProvider::openai, "gpt-6-luna", "https://API.openai.com:443/v1/"));

    const std::pair<CloudProvider, StreamFormat> formats[] = {
        {CloudProvider::openai, StreamFormat::responses}, {CloudProvider::anthropic, StreamFormat::anthropic},
        {CloudProvider::google, StreamFormat::google},    {CloudProvider::deepseek, StreamFormat::chat},
        {CloudProvider::qwen, StreamFormat::chat},        {CloudProvider::kimi, StreamFormat::chat},
        {CloudProvider::openrouter, StreamFormat::chat},
    };
    for (auto [provider, format] : formats) EXPECT_EQ(standard(provider).streamFormat(), format) << provider.rawValue();
}

TEST(CloudConfiguration, LoopbackTestingFormTakesOnlyLocalPlainAddresses) {
    EXPECT_NO_THROW(CloudConfiguration::forLoopbackTesting(CloudProvider::openai, "m", "http://127.0.0.1:8080/v1"));
    EXPECT_NO_THROW(CloudConfiguration::forLoopbackTesting(CloudProvider::qwen, "m", "http://[::1]:1/compatible-mode/v1"));
    for (const char* address : {"http://example.com:80/v1", "https://127.0.0.1:8080/v1", "http://127.0.0.1/v1",
                                "http://user@127.0.0.1:1/v1", "http://127.0.0.1:1/v1?x", "http://10.0.0.1:80/v1"})
        EXPECT_EQ(providerErrorKind([&] { CloudConfiguration::forLoopbackTesting(CloudProvider::openai, "m", address); }),
                  ProviderError::Kind::configuration)
            << address;
    EXPECT_EQ(providerErrorKind([&] {
                  CloudConfiguration::forLoopbackTesting(CloudProvider::google, "a/b", "http://127.0.0.1:1/v1beta");
              }),
              ProviderError::Kind::configuration);
}

// ---- Request shapes

TEST(CloudRequests, InlineRequestOfEachProvider) {
    const std::string system = CompletionPrompt::instruction();
    const std::string user = CompletionPrompt(context).userMessage(false);
    const json chatMessages = json::array({{{"role", "system"}, {"content", system}}, {{"role", "user"}, {"content", user}}});
    struct Row {
        CloudProvider provider;
        std::string url;
        json body;
    };
    const Row rows[] = {
        {CloudProvider::openai, "https://api.openai.com/v1/responses",
         {{"model", "gpt-6-luna"}, {"instructions", system}, {"input", user}, {"stream", true}, {"store", false},
          {"max_output_tokens", 128}, {"reasoning", {{"effort", "none"}}}}},
        {CloudProvider::anthropic, "https://api.anthropic.com/v1/messages",
         {{"model", "claude-haiku-5-5"}, {"system", system}, {"messages", json::array({{{"role", "user"}, {"content", user}}})},
          {"max_tokens", 128}, {"stream", true}}},
        {CloudProvider::google,
         "https://generativelanguage.googleapis.com/v1beta/models/gemini-3.5-flash-lite:streamGenerateContent?alt=sse",
         {{"systemInstruction", {{"parts", json::array({{{"text", system}}})}}},
          {"contents", json::array({{{"role", "user"}, {"parts", json::array({{{"text", user}}})}}})},
          {"generationConfig", {{"maxOutputTokens", 128}, {"temperature", 0.2}}},
          {"store", false}}},
        {CloudProvider::deepseek, "https://api.deepseek.com/v1/chat/completions",
         {{"model", "deepseek-flash"}, {"messages", chatMessages}, {"max_tokens", 128}, {"stream", true},
          {"thinking", {{"type", "disabled"}}}}},
        {CloudProvider::qwen, "https://dashscope-intl.aliyuncs.com/compatible-mode/v1/chat/completions",
         {{"model", "qwen-turbo"}, {"messages", chatMessages}, {"max_tokens", 128}, {"stream", true},
          {"enable_thinking", false}}},
        {CloudProvider::kimi, "https://api.moonshot.ai/v1/chat/completions",
         {{"model", "kimi-k2.6"}, {"messages", chatMessages}, {"max_tokens", 128}, {"stream", true},
          {"thinking", {{"type", "disabled"}}}}},
        {CloudProvider::openrouter, "https://openrouter.ai/api/v1/chat/completions",
         {{"model", "qwen/qwen3.7-flash"}, {"messages", chatMessages}, {"max_tokens", 128}, {"stream", true},
          {"reasoning", {{"enabled", false}}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.provider.rawValue()));
        HTTPRequest request = standard(row.provider).request(CompletionRequest{.context = context}, key, 4.5);
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.url, row.url);
        EXPECT_EQ(request.timeout, 4.5);
        EXPECT_EQ(bodyOf(request), row.body);
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(request.header("Accept"), "text/event-stream");
        // Compact JSON.
        EXPECT_EQ(request.body, bodyOf(request).dump());
    }
}

TEST(CloudRequests, KeyHeadersOfEachProvider) {
    for (CloudProvider provider : CloudProvider::allCases()) {
        SCOPED_TRACE(std::string(provider.rawValue()));
        for (const HTTPRequest& request :
             {standard(provider).request(CompletionRequest{.context = context}, key, 5), standard(provider).transformRequest("Fix.", "teh", {}, 50, key, 5).request}) {
            switch (provider) {
            case CloudProvider::google:
                EXPECT_TRUE(hasHeader(request, "x-goog-api-key", key)) << "key header differs (value not shown)";
                EXPECT_FALSE(request.header("Authorization"));
                break;
            case CloudProvider::anthropic:
                EXPECT_TRUE(hasHeader(request, "x-api-key", key)) << "key header differs (value not shown)";
                EXPECT_EQ(request.header("anthropic-version"), "2023-06-01");
                EXPECT_FALSE(request.header("Authorization"));
                break;
            default:
                EXPECT_TRUE(hasHeader(request, "Authorization", "Bearer " + key)) << "key header differs (value not shown)";
                EXPECT_FALSE(request.header("x-api-key"));
                break;
            }
        }
    }
}

TEST(CloudRequests, ThinkingSwitches) {
    using P = CloudProvider;
    struct Row {
        CloudProvider provider;
        const char* model;
        json inlineSwitch;     // null: no switch
        json transformSwitch;  // null: no switch
        const char* name;
    };
    const json effortNone = {{"effort", "none"}};
    const json disabled = {{"type", "disabled"}};
    const json notEnabled = {{"enabled", false}};
    const Row rows[] = {
        {P::openai, "gpt-6-luna", effortNone, effortNone, "reasoning"},
        {P::openai, "gpt-5.4-mini", effortNone, effortNone, "reasoning"},
        {P::openai, "gpt-5.5", effortNone, effortNone, "reasoning"},
        {P::openai, "gpt-5.6-nano", effortNone, effortNone, "reasoning"},
        {P::openai, "gpt-5.3", nullptr, nullptr, "reasoning"},
        {P::openai, "gpt-4.1-mini", nullptr, nullptr, "reasoning"},
        {P::deepseek, "deepseek-flash", disabled, disabled, "thinking"},
        {P::qwen, "qwen-turbo", false, nullptr, "enable_thinking"},
        {P::kimi, "kimi-k2.6", disabled, nullptr, "thinking"},
        {P::kimi, "kimi-k3-preview", nullptr, nullptr, "thinking"},
        {P::openrouter, "qwen/qwen3.7-flash", notEnabled, notEnabled, "reasoning"},
        {P::anthropic, "claude-haiku-5-5", nullptr, nullptr, "thinking"},
        {P::google, "gemini-3.5-flash-lite", nullptr, nullptr, "thinkingConfig"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.provider.rawValue()) + " " + row.model);
        CloudConfiguration configuration = standard(row.provider, row.model);
        json inlineBody = bodyOf(configuration.request(CompletionRequest{.context = context}, key, 5));
        json transformBody = bodyOf(configuration.transformRequest("Fix.", "teh cat", {}, 300, key, 5).request);
        EXPECT_EQ(inlineBody.value(row.name, json()), row.inlineSwitch);
        EXPECT_EQ(transformBody.value(row.name, json()), row.transformSwitch);
    }
}

TEST(CloudRequests, TransformRequestOfEachProvider) {
    const std::vector<CloudExample> one = {{"i has a cat", "I have a cat."}};
    const json listed = json::array({{{"role", "user"}, {"content", "i has a cat"}},
                                     {{"role", "assistant"}, {"content", "I have a cat."}},
                                     {{"role", "user"}, {"content", "she go home"}}});

    // OpenAI: the text itself without examples, else the message list.
    auto openai = standard(CloudProvider::openai, "gpt-4.1");
    CloudTransformRequest bare = openai.transformRequest("Fix grammar.", "she go home", {}, 300, key, 9);
    EXPECT_EQ(bare.format, StreamFormat::responses);
    EXPECT_EQ(bare.request.url, "https://api.openai.com/v1/responses");
    EXPECT_EQ(bodyOf(bare.request), (json{{"model", "gpt-4.1"}, {"instructions", "Fix grammar."}, {"input", "she go home"},
                                          {"stream", true}, {"store", false}, {"max_output_tokens", 300}}));
    EXPECT_EQ(bodyOf(openai.transformRequest("Fix grammar.", "she go home", one, 300, key, 9).request)["input"], listed);

    auto anthropic = standard(CloudProvider::anthropic).transformRequest("Fix grammar.", "she go home", one, 300, key, 9);
    EXPECT_EQ(anthropic.format, StreamFormat::anthropic);
    EXPECT_EQ(bodyOf(anthropic.request), (json{{"model", "claude-haiku-5-5"}, {"system", "Fix grammar."}, {"messages", listed},
                                               {"max_tokens", 300}, {"stream", true}}));

    auto google = standard(CloudProvider::google).transformRequest("Fix grammar.", "she go home", one, 300, key, 9);
    EXPECT_EQ(google.format, StreamFormat::google);
    EXPECT_EQ(google.request.url,
              "https://generativelanguage.googleapis.com/v1beta/models/gemini-3.5-flash-lite:streamGenerateContent?alt=sse");
    EXPECT_EQ(bodyOf(google.request),
              (json{{"systemInstruction", {{"parts", json::array({{{"text", "Fix grammar."}}})}}},
                    {"contents", json::array({{{"role", "user"}, {"parts", json::array({{{"text", "i has a cat"}}})}},
                                              {{"role", "model"}, {"parts", json::array({{{"text", "I have a cat."}}})}},
                                              {{"role", "user"}, {"parts", json::array({{{"text", "she go home"}}})}}})},
                    {"generationConfig", {{"maxOutputTokens", 300}}}}));  // no temperature, no store

    json chat = json::array({{{"role", "system"}, {"content", "Fix grammar."}}});
    for (const auto& m : listed) chat.push_back(m);
    for (CloudProvider provider : {CloudProvider::deepseek, CloudProvider::qwen, CloudProvider::kimi, CloudProvider::openrouter}) {
        SCOPED_TRACE(std::string(provider.rawValue()));
        auto request = standard(provider).transformRequest("Fix grammar.", "she go home", one, 300, key, 9);
        EXPECT_EQ(request.format, StreamFormat::chat);
        json body = bodyOf(request.request);
        EXPECT_EQ(body["messages"], chat);
        EXPECT_EQ(body["max_tokens"], 300);
        EXPECT_EQ(body["stream"], true);
        EXPECT_EQ(body["model"], provider.defaultModel());
    }
}

TEST(CloudRequests, TimeOutIsAtLeastOneHundredthOfASecond) {
    const std::pair<double, double> rows[] = {{0, 0.01}, {-3, 0.01}, {0.005, 0.01}, {0.02, 0.02}, {12.5, 12.5}};
    for (auto [given, sent] : rows) {
        EXPECT_EQ(standard(CloudProvider::kimi).request(CompletionRequest{.context = context}, key, given).timeout, sent) << given;
        EXPECT_EQ(standard(CloudProvider::google).transformRequest("Fix.", "x", {}, 10, key, given).request.timeout, sent)
            << given;
    }
}

// A key that could end a header line is refused before any request is built, in both requests;
// white space around a key is trimmed in both.
TEST(CloudRequests, KeysAreCheckedAndTrimmed) {
    struct Row {
        std::string key;
        std::optional<std::string> sent;  // nothing: refused
        const char* what;
        ProviderError::Kind refusal = ProviderError::Kind::unusableKey;
    };
    const Row rows[] = {
        {"sk-abc", "sk-abc", "plain"},
        {"  sk-abc  ", "sk-abc", "spaces around"},
        {"\u00a0sk-abc\u3000", "sk-abc", "other white space around"},
        {"", std::nullopt, "empty", ProviderError::Kind::missingKey},
        {"    ", std::nullopt, "only spaces", ProviderError::Kind::missingKey},
        {"sk-\nabc", std::nullopt, "line feed inside"},
        {"sk-abc\r\n", std::nullopt, "line break at the end"},
        {"sk-abc\r\nX-Injected: 1", std::nullopt, "header injection"},
        {"sk-\tabc", std::nullopt, "tab"},
        {std::string("sk-\0abc", 7), std::nullopt, "NUL"},
        {"sk-abc\x7f", std::nullopt, "DEL"},
        {"sk-\u0085abc", std::nullopt, "next line"},
        {"sk-\u2028abc", std::nullopt, "line separator"},
        {"sk-\xff", std::nullopt, "not UTF-8"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (CloudProvider provider : {CloudProvider::openai, CloudProvider::anthropic, CloudProvider::google}) {
            CloudConfiguration configuration = standard(provider);
            const char* header = provider == CloudProvider::google      ? "x-goog-api-key"
                                 : provider == CloudProvider::anthropic ? "x-api-key"
                                                                        : "Authorization";
            std::string prefix = provider == CloudProvider::openai ? "Bearer " : "";
            if (row.sent) {
                EXPECT_TRUE(hasHeader(configuration.request(CompletionRequest{.context = context}, row.key, 5), header, prefix + *row.sent))
                    << provider.rawValue() << ": inline key header differs (value not shown)";
                EXPECT_TRUE(hasHeader(configuration.transformRequest("Fix.", "x", {}, 10, row.key, 5).request, header,
                                      prefix + *row.sent))
                    << provider.rawValue() << ": rewrite key header differs (value not shown)";
            } else {
                EXPECT_EQ(providerErrorKind([&] { configuration.request(CompletionRequest{.context = context}, row.key, 5); }), row.refusal)
                    << provider.rawValue();
                EXPECT_EQ(providerErrorKind([&] { configuration.transformRequest("Fix.", "x", {}, 10, row.key, 5); }),
                          row.refusal)
                    << provider.rawValue();
            }
        }
    }
}

TEST(CloudRequests, DescriptionsNeverShowTheKey) {
    for (CloudProvider provider : CloudProvider::allCases()) {
        SCOPED_TRACE(std::string(provider.rawValue()));
        CloudConfiguration configuration = standard(provider);
        HTTPRequest request = configuration.request(CompletionRequest{.context = context}, key, 5);
        std::string description = redactedDescription(request);
        EXPECT_EQ(description.find(key), std::string::npos) << "the key shows in a description";
        EXPECT_NE(description.find("<redacted>"), std::string::npos);
        EXPECT_NE(description.find(request.url), std::string::npos);

        std::ostringstream printed;
        printed << configuration.transformRequest("Fix.", "x", {}, 10, key, 5) << " " << configuration;
        EXPECT_EQ(printed.str().find(key), std::string::npos) << "the key shows in a description";
        EXPECT_NE(printed.str().find("<redacted>"), std::string::npos);
        EXPECT_NE(printed.str().find(configuration.model()), std::string::npos);
    }
}

TEST(CloudRequests, TextThatIsNotUTF8FailsWithTheSerialisersError) {
    EXPECT_THROW(standard(CloudProvider::deepseek).transformRequest("Fix.", "bad \xff text", {}, 10, key, 5),
                 json::type_error);
    EXPECT_THROW(standard(CloudProvider::openai).transformRequest("Fix \xc3", "text", {}, 10, key, 5), json::type_error);
}
