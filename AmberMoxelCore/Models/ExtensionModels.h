#pragma once
// Built-in models from outside the catalogue: a GGUF model an extension declares on the Hugging
// Face hub, pinned to one revision, size and digest, and a local GGUF file tried as a writing model.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Models/BuiltInModel.h"

namespace moxel {

// An extension's declaration of its model.
struct HuggingFaceModel {
    std::optional<std::string> name;
    std::string repository;  // owner/name
    std::string revision;    // 40 lower-case hexadecimal digits
    std::string file;
    int64_t bytes = 0;
    std::string sha256;

    bool operator==(const HuggingFaceModel&) const = default;

    // Nothing when a required member is missing or a member has the wrong type; unknown
    // members are ignored.
    static std::optional<HuggingFaceModel> fromJSON(const nlohmann::json& json);
    nlohmann::json toJSON() const;
};

class ExtensionModels {
public:
    ExtensionModels() = delete;

    static constexpr const char* invalidText =
        "A model must be a pinned Hugging Face GGUF: repository, revision, file, size, and sha256.";

    // Accepts the declaration or throws ExtensionError with invalidText, whatever rule is broken.
    static void validate(const HuggingFaceModel& model);
    // The record for a declaration: the catalogue row with the same pinned file, else a tool
    // model downloaded straight from the hub and verified against the declared digest. Throws
    // ExtensionError for a declaration that does not validate, so no record ever lacks its
    // pinned digest.
    static BuiltInModel sourced(const HuggingFaceModel& model, const std::vector<BuiltInModel>& catalogue);
    // The same over the shipped catalogue.
    static BuiltInModel sourced(const HuggingFaceModel& model);
    // The writing-model record for a local GGUF file, with the size of the file it leads to
    // (0 when there is none). Never fails.
    static BuiltInModel trial(const std::filesystem::path& file);
};

}  // namespace moxel
