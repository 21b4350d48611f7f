#pragma once
// The notice that travels with the files of the Gemma-based built-in models (written as
// "NOTICE" beside the model's file in the hub cache).
#include <optional>
#include <string>

#include "Models/BuiltInModel.h"

namespace moxel {

class ModelNotices {
public:
    ModelNotices() = delete;

    // The Gemma attribution sentence.
    static const std::string& gemma();
    // The notice of "quenta-1b-q4" and "translategemma-4b-q4" (ids compared exactly), naming the
    // given model's file and digest; nothing for every other model.
    static std::optional<std::string> text(const BuiltInModel& model);
};

}  // namespace moxel
