#pragma once
// The kinds of engine that can answer the system's model requests. The active source is kept in
// the settings under its raw value; the interface names each by its title.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace moxel {

class InferenceSource {
public:
    enum Value { builtIn, ollama, cloud, system };

    constexpr InferenceSource(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // Every source, in declaration order.
    static const std::array<InferenceSource, 4>& allCases();
    // The stored value ("builtIn", "ollama", "cloud", "system"); also the source's id.
    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    // The source of a stored value, compared exactly (case included), or nothing.
    static std::optional<InferenceSource> fromRawValue(std::string_view rawValue);
    // The name shown to the user.
    std::string_view title() const;

private:
    Value value_;
};

}  // namespace moxel

template <>
struct std::hash<moxel::InferenceSource> {
    std::size_t operator()(moxel::InferenceSource s) const noexcept {
        return std::hash<int>()(static_cast<int>(static_cast<moxel::InferenceSource::Value>(s)));
    }
};
