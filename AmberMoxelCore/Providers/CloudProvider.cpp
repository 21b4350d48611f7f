#include "Providers/CloudProvider.h"

namespace moxel {

const std::array<CloudProvider, 7>& CloudProvider::allCases() {
    static const std::array<CloudProvider, 7> cases{openai, anthropic, google, deepseek, qwen, kimi, openrouter};
    return cases;
}

std::string_view CloudProvider::rawValue() const {
    switch (value_) {
    case openai: return "openai";
    case anthropic: return "anthropic";
    case google: return "google";
    case deepseek: return "deepseek";
    case qwen: return "qwen";
    case kimi: return "kimi";
    case openrouter: return "openrouter";
    }
    return "openai";
}

std::optional<CloudProvider> CloudProvider::fromRawValue(std::string_view rawValue) {
    for (CloudProvider provider : allCases()) {
        if (provider.rawValue() == rawValue) return provider;
    }
    return std::nullopt;
}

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

}  // namespace moxel
