/*
 * Answers questions about a provider by using its enum value as an index into constant tables, and
 * finds a provider from its identifier by scanning them in order. The enum, the facts table and
 * the environment names must therefore keep the same order: a provider added to one needs the same
 * position in the others, and an entry in allCases, or it cannot be decoded.
 */
#include "Platform/CloudProvider.h"

namespace moxel {

namespace {

struct Facts {
    std::string_view rawValue;
    std::string_view title;
    std::string_view defaultModel;
    std::string_view defaultBaseURL;
    std::string_view documentation;
};

// In case order.
constexpr std::array<Facts, 7> facts{{
    {"openai", "OpenAI", "gpt-6-luna", "https://api.openai.com/v1", "https://platform.openai.com/docs/models"},
    {"anthropic", "Anthropic", "claude-haiku-5-5", "https://api.anthropic.com/v1",
     "https://docs.anthropic.com/en/docs/about-claude/models/overview"},
    {"google", "Google", "gemini-3.5-flash-lite", "https://generativelanguage.googleapis.com/v1beta",
     "https://ai.google.dev/gemini-api/docs/models"},
    {"deepseek", "DeepSeek", "deepseek-flash", "https://api.deepseek.com/v1", "https://api-docs.deepseek.com/"},
    {"qwen", "Qwen", "qwen-turbo", "https://dashscope-intl.aliyuncs.com/compatible-mode/v1",
     "https://www.alibabacloud.com/help/en/model-studio/compatibility-of-openai-with-dashscope"},
    {"kimi", "Kimi", "kimi-k2.6", "https://api.moonshot.ai/v1", "https://platform.moonshot.ai/docs/overview"},
    {"openrouter", "OpenRouter", "qwen/qwen3.7-flash", "https://openrouter.ai/api/v1", "https://openrouter.ai/models"},
}};

// There is no range check, so the value must be one of the enumerators. For example, google is 2
// and picks the third row.
const Facts& factsOf(CloudProvider::Value value) { return facts[static_cast<std::size_t>(value)]; }

}  // namespace

const std::array<CloudProvider, 7>& CloudProvider::allCases() {
    static const std::array<CloudProvider, 7> cases{openai, anthropic, google, deepseek, qwen, kimi, openrouter};
    return cases;
}

std::string_view CloudProvider::rawValue() const { return factsOf(value_).rawValue; }
std::string_view CloudProvider::title() const { return factsOf(value_).title; }
std::string_view CloudProvider::defaultModel() const { return factsOf(value_).defaultModel; }
std::string_view CloudProvider::defaultBaseURL() const { return factsOf(value_).defaultBaseURL; }
std::string_view CloudProvider::documentation() const { return factsOf(value_).documentation; }

std::optional<CloudProvider> CloudProvider::fromRawValue(std::string_view rawValue) {
    for (CloudProvider provider : allCases()) {
        if (provider.rawValue() == rawValue) return provider;
    }
    return std::nullopt;
}

// The lists are built once, on the first call, and returned by reference without copying. For
// qwen, index 4, the caller gets DASHSCOPE_API_KEY first and QWEN_API_KEY second.
const std::vector<std::string>& CloudProvider::environmentKeyNames() const {
    static const std::array<std::vector<std::string>, 7> names{{
        {"OPENAI_API_KEY"},
        {"ANTHROPIC_API_KEY"},
        {"GOOGLE_API_KEY", "GEMINI_API_KEY"},
        {"DEEPSEEK_API_KEY"},
        {"DASHSCOPE_API_KEY", "QWEN_API_KEY"},
        {"MOONSHOT_API_KEY", "KIMI_API_KEY"},
        {"OPENROUTER_API_KEY"},
    }};
    return names[static_cast<std::size_t>(value_)];
}

void to_json(nlohmann::json& json, CloudProvider provider) { json = std::string(provider.rawValue()); }

}  // namespace moxel

// Returns the provider instead of filling in a reference, because CloudProvider has no default
// constructor and the library's usual form needs one.
moxel::CloudProvider nlohmann::adl_serializer<moxel::CloudProvider>::from_json(const nlohmann::json& json) {
    // The type is tested first because get_ref throws its own type error on a non-string. A wrong
    // type and an unknown identifier thus both end in the same error below.
    if (json.is_string())
        if (auto provider = moxel::CloudProvider::fromRawValue(json.get_ref<const std::string&>())) return *provider;
    throw nlohmann::json::other_error::create(501, "not a cloud provider identifier", &json);
}
