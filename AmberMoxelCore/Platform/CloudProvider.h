#pragma once
// The cloud model providers: their stored identifiers, display names, the model and address the
// settings start with, the environment variables that may hold their API keys, and the page that
// documents their model identifiers. Encoded in JSON as the identifier string.
#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moxel {

class CloudProvider {
public:
    enum Value { openai, anthropic, google, deepseek, qwen, kimi, openrouter };

    constexpr CloudProvider(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // Every provider, in menu order.
    static const std::array<CloudProvider, 7>& allCases();
    // The lower-case identifier ("openai", …); also the provider's id.
    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    // The provider of an identifier, compared exactly (case included), or nothing.
    static std::optional<CloudProvider> fromRawValue(std::string_view rawValue);

    // The name shown to the user ("OpenAI", …).
    std::string_view title() const;
    // The model identifier the settings start with.
    std::string_view defaultModel() const;
    // The provider's own HTTPS API address with its base path, without a trailing "/".
    std::string_view defaultBaseURL() const;
    // A public page of the provider that lists its model identifiers.
    std::string_view documentation() const;
    // The environment variables that may hold the provider's API key, in order of preference.
    const std::vector<std::string>& environmentKeyNames() const;

private:
    Value value_;
};

// The identifier string. Decoding anything but a known identifier throws nlohmann::json::other_error.
void to_json(nlohmann::json& json, CloudProvider provider);

}  // namespace moxel

template <>
struct std::hash<moxel::CloudProvider> {
    std::size_t operator()(moxel::CloudProvider p) const noexcept {
        return std::hash<int>()(static_cast<int>(static_cast<moxel::CloudProvider::Value>(p)));
    }
};

template <>
struct nlohmann::adl_serializer<moxel::CloudProvider> {
    static moxel::CloudProvider from_json(const nlohmann::json& json);
    static void to_json(nlohmann::json& json, moxel::CloudProvider provider) { moxel::to_json(json, provider); }
};
