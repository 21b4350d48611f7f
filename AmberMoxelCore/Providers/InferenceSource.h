#pragma once
// A kind of engine that can answer the system's model requests: its id, kept in the settings as
// the active source, and the title the interface shows. The application's own sources are the
// constants below; another source declares its own constant beside its engine. Equal ids are the
// same source.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace moxel {

class InferenceSource {
public:
    // Only constants make a source: the id and title are texts of the program itself.
    consteval InferenceSource(std::string_view id, std::string_view title) : id_(id), title_(title) {}

    // The stored value ("builtIn", "ollama", "cloud", "system"); also the source's id.
    constexpr std::string_view rawValue() const { return id_; }
    constexpr std::string_view id() const { return id_; }
    // The name shown to the user.
    constexpr std::string_view title() const { return title_; }

    constexpr bool operator==(const InferenceSource& other) const { return id_ == other.id_; }

    static const InferenceSource builtIn;
    static const InferenceSource ollama;
    static const InferenceSource cloud;
    static const InferenceSource system;

    // The application's own sources, in this order.
    static constexpr const std::array<InferenceSource, 4>& allCases();
    // The application's own source of a stored value, compared exactly (case included), or nothing.
    static constexpr std::optional<InferenceSource> fromRawValue(std::string_view rawValue);

private:
    std::string_view id_;
    std::string_view title_;
};

inline constexpr InferenceSource InferenceSource::builtIn{"builtIn", "Built-in models"};
inline constexpr InferenceSource InferenceSource::ollama{"ollama", "Ollama"};
inline constexpr InferenceSource InferenceSource::cloud{"cloud", "Cloud providers"};
inline constexpr InferenceSource InferenceSource::system{"system", "Apple\u2019s model"};

namespace detail {
inline constexpr std::array<InferenceSource, 4> ownSources{InferenceSource::builtIn, InferenceSource::ollama,
                                                           InferenceSource::cloud, InferenceSource::system};
}  // namespace detail

constexpr const std::array<InferenceSource, 4>& InferenceSource::allCases() { return detail::ownSources; }

constexpr std::optional<InferenceSource> InferenceSource::fromRawValue(std::string_view rawValue) {
    for (const InferenceSource& source : allCases())
        if (source.id() == rawValue) return source;
    return std::nullopt;
}

}  // namespace moxel

template <>
struct std::hash<moxel::InferenceSource> {
    std::size_t operator()(moxel::InferenceSource s) const noexcept { return std::hash<std::string_view>()(s.id()); }
};
