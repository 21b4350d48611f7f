#pragma once
// The record of one built-in model file: where it comes from, what it is for and the facts that
// shape the requests sent to the local model server.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Completion/BuiltInRequestTypes.h"

namespace moxel {

struct BuiltInModel;

// Where a model file is downloaded from.
struct ModelSource {
    enum class Kind { gateway, huggingFace };

    Kind kind = Kind::huggingFace;
    std::string gatewayBase;  // the gateway's base address (gateway only)

    static ModelSource gateway(std::string base);
    static ModelSource huggingFace();

    // Equal when both come from the hub, or both from gateways with equal addresses.
    friend bool operator==(const ModelSource& a, const ModelSource& b);
};

// One published file of a model, with the builds of the parts it goes with.
struct ModelBuild {
    std::string revision;
    std::string file;
    int64_t bytes = 0;
    std::string sha256;
    ModelSource source;
    std::map<std::string, ModelBuild> parts;

    bool operator==(const ModelBuild&) const = default;
};

struct BuiltInModel {
    using Source = ModelSource;
    // A writing model suggests inline; a tool model serves one action; a part only serves another model.
    enum class Purpose { writing, tool, part };

    std::string id;
    std::string name;
    std::string summary;
    std::string repository;
    std::string revision;
    std::string file;
    int64_t bytes = 0;
    std::string sha256;
    Source source = Source::huggingFace();
    std::string license = "Apache 2.0";
    Purpose purpose = Purpose::writing;
    std::optional<std::string> chatTemplate;
    bool compactCache = false;
    int memoryGB = 8;
    // Whether inline suggestions may use the chat body; false: always the raw continuation.
    bool chatSuggestions = true;
    // Weight of guided word choice in writing fields; above 1 a writing model guides.
    double fieldGuidance = 1.0;
    // Markers around the field line of a raw continuation.
    std::optional<FieldTurn> fieldTurn;
    bool systemInFirstTurn = false;
    std::optional<std::string> instructionsID;
    std::optional<std::string> draftID;
    std::vector<ModelBuild> earlier;
    std::set<std::string> withdrawn;
    std::optional<std::vector<BuiltInModel>> pinnedParts;

    bool operator==(const BuiltInModel&) const = default;

};

}  // namespace moxel
