#include "Providers/InferenceSource.h"

namespace moxel {

const std::array<InferenceSource, 4>& InferenceSource::allCases() {
    static const std::array<InferenceSource, 4> cases{builtIn, ollama, cloud, system};
    return cases;
}

std::string_view InferenceSource::rawValue() const {
    switch (value_) {
    case builtIn: return "builtIn";
    case ollama: return "ollama";
    case cloud: return "cloud";
    case system: return "system";
    }
    return "builtIn";
}

std::string_view InferenceSource::title() const {
    switch (value_) {
    case builtIn: return "Built-in models";
    case ollama: return "Ollama";
    case cloud: return "Cloud providers";
    case system: return "Apple\u2019s model";
    }
    return "Built-in models";
}

std::optional<InferenceSource> InferenceSource::fromRawValue(std::string_view rawValue) {
    for (InferenceSource source : allCases())
        if (source.rawValue() == rawValue) return source;
    return std::nullopt;
}

}  // namespace moxel
