#pragma once
// The signed list of model builds the library publishes on its shelf "models": per built-in
// model its builds (file, pinned revision, size, SHA-256, parts, lowest app version) and the
// digests of files that must no longer be used. A list is accepted whole or refused with one
// ModelListError; an accepted list rewrites the catalogue for this app version.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Library/ExtensionRegistry.h"
#include "Models/BuiltInModel.h"
#include "Platform/HTTPStreaming.h"
#include "Security/SignedToken.h"

namespace moxel {

// A refusal of the model list; the text names the place of the fault, then the rule broken.
class ModelListError : public std::runtime_error {
public:
    static ModelListError invalid(std::string text) { return ModelListError(std::move(text)); }
    std::string text() const { return what(); }
    friend bool operator==(const ModelListError& a, const ModelListError& b) {
        return std::string(a.what()) == b.what();
    }

private:
    explicit ModelListError(std::string text) : std::runtime_error(std::move(text)) {}
};

struct ModelList {
    struct Part {
        std::string revision;
        std::string file;
        int64_t bytes = 0;
        std::string sha256;
        std::string source;
        bool operator==(const Part&) const = default;
    };

    struct Build {
        std::string revision;
        std::string file;
        int64_t bytes = 0;
        std::string sha256;
        std::string source;
        std::map<std::string, Part> parts;
        std::string minApp;

        Build() = default;
        Build(std::string revision, std::string file, int64_t bytes, std::string sha256, std::string source,
              std::map<std::string, Part> parts, std::string minApp);
        // The current build of a catalogue model, as a gateway build usable by any version.
        explicit Build(const BuiltInModel& model);

        // True when `digests` holds the build's own digest or one of its parts'.
        bool isWithdrawn(const std::vector<std::string>& digests) const;
        bool operator==(const Build&) const = default;
    };

    struct Model {
        std::vector<Build> builds;
        std::vector<std::string> withdrawn;
        bool operator==(const Model&) const = default;
    };

    static constexpr int schema = 1;
    static constexpr const char* shelfName = "models";
    static constexpr const char* gateway = "gateway";
    static constexpr const char* feed = "feeds/library/models/index.json";
    static constexpr const char* timePattern = "^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$";
    static constexpr const char* idPattern = "^[a-z0-9][a-z0-9._-]{0,60}$";
    static constexpr const char* versionPattern = "^[0-9]{1,4}(\\.[0-9]{1,4}){1,2}$";
    // Largest payload accepted, in bytes.
    static constexpr size_t payloadLimit = 200'000;

    int64_t schemaVersion = schema;
    ExtensionRegistry::Source source = ExtensionRegistry::Source::library;
    std::string shelf = shelfName;
    std::string published;
    std::map<std::string, Model> models;

    ModelList() = default;
    ModelList(std::string published, std::map<std::string, Model> models);
    bool operator==(const ModelList&) const = default;

    // Opens a signed envelope with the library's key, then decodes and validates the payload.
    static ModelList open(std::string_view data, const std::optional<P256PublicKey>& key);
    // Decodes and validates a payload.
    static ModelList decode(std::string_view data);
    // Reads the unsigned library file (schemaVersion and models only, no unknown fields).
    static ModelList decodeLibraryFile(std::string_view data);
    // Throws ModelListError with the first rule broken.
    void validate() const;

    // The catalogue rewritten for app version `app`: same length and order.
    std::vector<BuiltInModel> merged(const std::vector<BuiltInModel>& catalogue, const std::string& app) const;

    // Fetches the signed list from the library with an entity tag; no file when unchanged.
    // Throws the errors of ExtensionRegistry::fetch unchanged.
    using Fetched = ExtensionRegistry::Fetched;
    static Fetched fetch(const std::optional<std::string>& etag, double timeout,
                         std::optional<HTTPSession> configuration = std::nullopt, std::stop_token stop = {});

    // A list build as a catalogue build: from the model gateway, parts without parts of their own.
    static ModelBuild modelBuild(const Build& build);

    // JSON forms (every field written).
    static nlohmann::json json(const Build& build);
    static nlohmann::json json(const ModelList& list);
    // A build from its JSON form; nothing when it does not decode.
    static std::optional<Build> build(const nlohmann::json& json);

private:
    BuiltInModel merge(const BuiltInModel& model, const std::string& app) const;
};

}  // namespace moxel
