#pragma once
// What the card of the active model says, from the inference center's state: the chosen built-in
// model writes (`ready`), another source is in use, or the built-in model is loading, missing or
// failed, each with whether the system model stands in meanwhile. A value computed afresh on
// every draw; `title` and `summary` word it with the model's and the system model's names.
// Main thread (`of` reads the center).
#include <optional>
#include <set>
#include <string>

#include "Providers/InferenceSource.h"

namespace moxel {

class InferenceCenter;

struct ModelCardState {
    enum class Kind { ready, otherSource, loading, missing, failed };
    Kind kind = Kind::missing;
    bool standingIn = false;
    std::string problem;  // failed only
    bool operator==(const ModelCardState&) const = default;

    // What the center shows, as plain facts.
    struct Facts {
        InferenceSource source = InferenceSource::builtIn;
        bool loading = false;
        bool ready = false;
        bool standingIn = false;
        std::optional<std::string> loadProblem;
        std::string builtInModelID;
        std::set<std::string> installed;
    };
    static ModelCardState from(const Facts& facts);
    static ModelCardState of(const InferenceCenter& center);

    std::string title(const std::string& model, const std::string& system) const;
    std::string summary(const std::string& model, const std::string& system) const;
};

}  // namespace moxel
