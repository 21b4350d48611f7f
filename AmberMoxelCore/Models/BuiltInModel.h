#pragma once
// The record of one built-in model file: where it comes from, what it is for and the facts that
// shape the requests sent to the local model server. The shipped catalogue, the rules every
// other part reads from a record (parts, files, download size, the instruction and fill models,
// the writing model for the machine's memory, the download address), a model's builds and the
// identity strings made of its files' digests, and the model server's command line.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Models/BuiltInRequestTypes.h"
#include "Settings/CoreSettingsTable.h"

namespace moxel {

struct BuiltInModel;

// The maker's model gateway: an HTTPS service that serves the files of gateway rows by digest
// and issues download tokens.
class ModelGateway {
public:
    ModelGateway() = delete;
    // The gateway's base address ("https://…/"). The application's configuration may replace the
    // shipped one before the catalogue is first used; the catalogue keeps the address it was made with.
    static std::string base();
    static void setBase(std::string address);

    // The setting that points the program at a mirror of the gateway (files are checked by digest).
    static constexpr const char* addressKey = CoreSettingKeys::modelGatewayAddressKey;
    // Takes `address` as the base when it is HTTPS, or HTTP on a loopback host; false otherwise.
    static bool useAddress(const std::string& address);
    // Whether `address` is plain HTTP to this computer: "http://", then 127.0.0.1, localhost or
    // [::1] as the whole host (no user part), an optional port of digits, and the path. Every
    // decision to allow plain HTTP asks this.
    static bool isLoopbackHTTP(std::string_view address);
};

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

    // The shipped catalogue and its constants.
    static const std::vector<BuiltInModel>& catalog();
    static constexpr const char* defaultWritingID = "quenta-1b-q4";
    static constexpr const char* defaultToolID = "translategemma-4b-q4";
    // The builds of the instruction part and of the draft part.
    static const ModelBuild& derureBuild();
    static const ModelBuild& drafterBuild();
    // File names of models from outside the catalogue.
    static constexpr const char* filePattern = "^[A-Za-z0-9._-]{1,120}\\.gguf$";
    // Models no longer offered, so that their files can be recognised.
    static const std::vector<BuiltInModel>& retired();

    // The parts this model needs: the pinned parts, else the catalogue rows named by
    // instructionsID then draftID (ids the catalogue lacks are skipped).
    std::vector<BuiltInModel> parts() const;
    // The model itself followed by its parts.
    std::vector<BuiltInModel> files() const;
    int64_t downloadBytes() const;
    // The model that answers instructions beside this one: its instruction part, else itself.
    BuiltInModel instructions() const;
    // base/m/<digest>/<file> for a gateway, the hub's "resolve" address otherwise.
    std::string downloadURL() const;

    using Installed = std::function<bool(const BuiltInModel&)>;
    // The model that fills template blanks when this one is the writing model; `memory` is the
    // machine's physical memory in bytes.
    BuiltInModel fill(uint64_t memory, const std::vector<BuiltInModel>& among, const Installed& installed) const;
    // The id of the writing model to suggest first for this much memory (bytes).
    static std::string recommendedWritingID(uint64_t memory);

    // This model at another build, or nothing when the build's parts do not fit the model.
    std::optional<BuiltInModel> at(const ModelBuild& build) const;
    // The model itself followed by each earlier build that fits.
    std::vector<BuiltInModel> builds() const;
    // The builds of the first model of `among` with this id; empty when there is none.
    static std::vector<BuiltInModel> builds(const std::string& id, const std::vector<BuiltInModel>& among);
    // The model's current file, with its parts' builds.
    ModelBuild build() const;
    // Digests of every file, joined by "+".
    std::string buildKey() const;
    // Digests of the files its own server loads (the instruction part runs in a server of its own).
    std::string engineKey() const;
    // Build keys of every build, each followed by "!" when withdrawn, joined by ",".
    std::string buildsSignature() const;
    // Whether the model's own file or a part's file is among its withdrawn digests.
    bool isWithdrawn() const;
    // Whether the repository belongs to the maker's own owner on the hub.
    bool isOurs() const;
    // The repository of a file already on this computer, tried as a writing model: its id is
    // the file's path, and the file is used where it lies (it has no hub folder and no digest).
    static constexpr const char* localRepository = "local/trial";
    bool isLocalFile() const { return repository == localRepository; }

    // The model server's arguments (without the program name) for this model, listening on
    // loopback `port` with `threads` CPU threads, its files looked up in `hub`; `extra` comes last.
    // Every slot gets the whole context (the server divides "--ctx-size" among its slots). The
    // server prints its log (the model host keeps the last lines). `drafting` false leaves the
    // draft model out: the server drafts for every request or none.
    std::vector<std::string> serverArguments(int port, int threads, const std::vector<std::string>& extra,
                                             const std::filesystem::path& hub, bool drafting = true) const;
    // The same, listening on the Unix domain socket at `socket` (a path ending in ".sock") in
    // place of a port: "--host <socket>" and no "--port".
    std::vector<std::string> serverArguments(const std::filesystem::path& socket, int threads,
                                             const std::vector<std::string>& extra, const std::filesystem::path& hub,
                                             bool drafting = true) const;

    // The context of one server slot, in tokens.
    static constexpr int slotContext = 8192;
};

}  // namespace moxel
