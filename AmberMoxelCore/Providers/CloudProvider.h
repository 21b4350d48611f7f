#pragma once
// The cloud model providers, their stored identifiers and the environment variables that may
// hold their API keys.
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
    // The environment variables that may hold the provider's API key, in order of preference.
    const std::vector<std::string>& environmentKeyNames() const;

private:
    Value value_;
};

}  // namespace moxel

template <>
struct std::hash<moxel::CloudProvider> {
    std::size_t operator()(moxel::CloudProvider p) const noexcept {
        return std::hash<int>()(static_cast<int>(static_cast<moxel::CloudProvider::Value>(p)));
    }
};
