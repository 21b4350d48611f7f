/*
 * Pins the fixed facts of the inference sources and cloud providers, and the rule that decides
 * which application may use the cloud. The first two tests walk a table beside `allCases()`, so
 * order, raw values and titles are checked together and a new case needs a row at the same
 * position. Raw values are then turned back into cases, both directly and through JSON, where an
 * unknown one gives nullopt or an exception. The policy test is a truth table over consent, the
 * listed applications and the one asking. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

#include "Providers/CloudAccessPolicy.h"
#include "Platform/CloudProvider.h"
#include "Providers/InferenceSource.h"

using namespace moxel;
using nlohmann::json;

TEST(InferenceSource, CasesRawValuesAndTitles) {
    struct Row {
        InferenceSource source;
        const char* raw;
        const char* title;
    };
    const Row rows[] = {
        {InferenceSource::builtIn, "builtIn", "Built-in models"},
        {InferenceSource::ollama, "ollama", "Ollama"},
        {InferenceSource::cloud, "cloud", "Cloud providers"},
        {InferenceSource::system, "system", "Apple\u2019s model"},
    };
    // Stops the test on a different count, because the loop uses the same index for both lists.
    ASSERT_EQ(InferenceSource::allCases().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(InferenceSource::allCases()[i], row.source) << row.raw;
        EXPECT_EQ(row.source.rawValue(), row.raw);
        EXPECT_EQ(row.source.id(), row.raw);
        EXPECT_EQ(row.source.title(), row.title);
        // Together with the `rawValue` check this proves the round trip for each case.
        EXPECT_EQ(InferenceSource::fromRawValue(row.raw), row.source);
    }
    // Raw values compare exactly, case included.
    for (const char* other : {"builtin", "BuiltIn", "Ollama", "", " cloud", "system "})
        EXPECT_EQ(InferenceSource::fromRawValue(other), std::nullopt) << other;
}

// Besides names and default models, this takes each base address apart, since a stray slash or
// port in it would end up in every request address built from it.
TEST(CloudProvider, FactsOfEveryProviderInMenuOrder) {
    struct Row {
        CloudProvider provider;
        const char* raw;
        const char* title;
        const char* model;
        const char* basePath;
        // Compared as a vector, so the order counts: for Google, GOOGLE_API_KEY must come before
        // GEMINI_API_KEY.
        std::vector<std::string> keys;
    };
    const Row rows[] = {
        {CloudProvider::openai, "openai", "OpenAI", "gpt-6-luna", "/v1", {"OPENAI_API_KEY"}},
        {CloudProvider::anthropic, "anthropic", "Anthropic", "claude-haiku-5-5", "/v1", {"ANTHROPIC_API_KEY"}},
        {CloudProvider::google, "google", "Google", "gemini-3.5-flash-lite", "/v1beta", {"GOOGLE_API_KEY", "GEMINI_API_KEY"}},
        {CloudProvider::deepseek, "deepseek", "DeepSeek", "deepseek-flash", "/v1", {"DEEPSEEK_API_KEY"}},
        {CloudProvider::qwen, "qwen", "Qwen", "qwen-turbo", "/compatible-mode/v1", {"DASHSCOPE_API_KEY", "QWEN_API_KEY"}},
        {CloudProvider::kimi, "kimi", "Kimi", "kimi-k2.6", "/v1", {"MOONSHOT_API_KEY", "KIMI_API_KEY"}},
        {CloudProvider::openrouter, "openrouter", "OpenRouter", "qwen/qwen3.7-flash", "/api/v1", {"OPENROUTER_API_KEY"}},
    };
    ASSERT_EQ(CloudProvider::allCases().size(), std::size(rows));
    // A set, so two providers with the same page would leave it smaller than the table.
    std::set<std::string> documentation;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(CloudProvider::allCases()[i], row.provider);
        EXPECT_EQ(row.provider.rawValue(), row.raw);
        EXPECT_EQ(row.provider.id(), row.raw);
        EXPECT_EQ(row.provider.title(), row.title);
        EXPECT_EQ(row.provider.defaultModel(), row.model);
        EXPECT_EQ(row.provider.environmentKeyNames(), row.keys);
        EXPECT_EQ(CloudProvider::fromRawValue(row.raw), row.provider);

        // An HTTPS address with the base path; no trailing "/", port, user, query or fragment.
        std::string address(row.provider.defaultBaseURL());
        // `rfind` with position 0 looks at the start only, which makes it a prefix test.
        ASSERT_EQ(address.rfind("https://", 0), 0u);
        std::string afterScheme = address.substr(8);
        std::size_t slash = afterScheme.find('/');
        ASSERT_NE(slash, std::string::npos);
        // An exact match of everything from the first slash on, so a trailing slash, query or
        // fragment after the path fails here. The next check covers the host part.
        EXPECT_EQ(afterScheme.substr(slash), row.basePath);
        EXPECT_EQ(afterScheme.substr(0, slash).find_first_of(":@?#"), std::string::npos);

        std::string page(row.provider.documentation());
        EXPECT_EQ(page.rfind("https://", 0), 0u);
        documentation.insert(page);
    }
    EXPECT_EQ(documentation.size(), std::size(rows));  // one page of each provider's own
    for (const char* other : {"OpenAI", "Openai", "open-ai", "", "gemini"})
        EXPECT_EQ(CloudProvider::fromRawValue(other), std::nullopt) << other;
}

TEST(CloudProvider, EncodedAsItsRawValue) {
    EXPECT_EQ(json(CloudProvider(CloudProvider::kimi)).dump(), "\"kimi\"");
    // nlohmann reads a braced list as an object only if each element is a two-element array
    // starting with a string. These elements are strings, so the result is an array.
    json list = {CloudProvider(CloudProvider::google), CloudProvider(CloudProvider::openrouter)};
    EXPECT_EQ(list.dump(), R"(["google","openrouter"])");
    for (CloudProvider provider : CloudProvider::allCases())
        EXPECT_EQ(json(provider).get<CloudProvider>(), provider) << provider.rawValue();

    // A title in place of the raw value, an unknown name and three values that are not strings:
    // all must throw rather than fall back to some provider.
    for (const json& bad : {json("OpenAI"), json("mistral"), json(3), json(nullptr), json::object()})
        EXPECT_THROW(bad.get<CloudProvider>(), json::exception) << bad.dump();
}

TEST(CloudAccessPolicy, AllowsByConsentAndApplication) {
    struct Row {
        bool enabled;
        std::set<std::string> allowed;
        // No value and an empty string are different inputs: with consent given, the first is
        // allowed and the second is refused because it is not in the list.
        std::optional<std::string> bundle;
        bool allows;
    };
    const std::set<std::string> mail = {"org.example.Mail"};
    // Consent is needed in every allowed row. After that, a request without a bundle passes
    // whatever the list holds, and one with a bundle passes only on an exact match.
    const Row rows[] = {
        {false, mail, std::string("org.example.Mail"), false},  // not enabled refuses a listed app
        {false, {}, std::nullopt, false},
        {true, {}, std::string("org.example.Mail"), false},     // enabled, nothing listed
        {true, {}, std::nullopt, true},                         // the program's own request
        {true, mail, std::nullopt, true},
        {true, mail, std::string("org.example.Mail"), true},
        {true, mail, std::string("org.example.mail"), false},   // exact, case-sensitive
        {true, mail, std::string("org.example.Notes"), false},
        {true, mail, std::string(""), false},
    };
    for (const Row& row : rows) {
        CloudAccessPolicy policy{row.enabled, row.allowed};
        EXPECT_EQ(policy.allows(row.bundle), row.allows)
            << "enabled " << row.enabled << ", bundle " << row.bundle.value_or("(none)");
    }
    // The extra parentheses keep the preprocessor from splitting the macro arguments at the commas
    // inside the braces.
    EXPECT_EQ((CloudAccessPolicy{true, mail}), (CloudAccessPolicy{true, mail}));
    // The two differ in consent alone, so equality has to take that field into account as well as
    // the list.
    EXPECT_NE((CloudAccessPolicy{true, mail}), (CloudAccessPolicy{false, mail}));
}
