/*
 * Turns the bytes of a model list into a ModelList, or refuses them with one ModelListError, and
 * writes lists and builds back as JSON. A signed list passes the signature check, the size check,
 * parsing, typed decoding and then validate; the unsigned library file first has its field names
 * checked and three fields filled in, then takes the same road through decode. The decoding
 * helpers hand a path down as they descend and throw DecodingFailure, which decode turns into a
 * readable refusal and build into an empty result. Kinds are settled while decoding; limits and
 * patterns wait for validate.
 */
#include "Library/ModelList.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <variant>

#include "Library/SignedFile.h"
#include "Models/ModelPatterns.h"
#include "Platform/JSONText.h"

namespace moxel {

namespace {

using nlohmann::json;

constexpr int64_t largestBytes = 40'000'000'000;
// The refusal texts in validate spell out the limits on models, builds, withdrawn digests and
// parts as digits, so a changed limit needs its text changed too.
constexpr size_t mostModels = 32;
constexpr size_t mostBuilds = 32;
constexpr size_t mostWithdrawn = 64;
constexpr size_t mostParts = 4;

// A place in the document: a member name or an array position (from 0).
using Step = std::variant<std::string, size_t>;
using Path = std::vector<Step>;

// Thrown by the decoding helpers and caught by type in decode and build. It does not derive from
// std::exception, so a new caller of the helpers must catch it by name.
struct DecodingFailure {
    enum class Kind { keyNotFound, wrongKind } kind;
    Path path;
};

// Array positions are shown from 1, to agree with the "build 1" of the other refusals: the steps
// models, demo, builds, 0, bytes read "models › demo › builds › #1 › bytes".
std::string place(const Path& path) {
    std::string text;
    for (size_t i = 0; i < path.size(); ++i) {
        if (i > 0) text += " \u203A ";
        if (const auto* key = std::get_if<std::string>(&path[i])) text += *key;
        else text += "#" + std::to_string(std::get<size_t>(path[i]) + 1);
    }
    return text;
}

std::string describe(const DecodingFailure& failure) {
    switch (failure.kind) {
    case DecodingFailure::Kind::keyNotFound: return place(failure.path) + " is missing";
    case DecodingFailure::Kind::wrongKind: return place(failure.path) + " is not of the kind it should be";
    }
    return "it is not JSON";
}

// The path is taken by value, so the caller's own path stays as it was and can be extended again
// for the next sibling.
Path operator+(Path path, Step step) {
    path.push_back(std::move(step));
    return path;
}

[[noreturn]] void wrongKind(const Path& path) { throw DecodingFailure{DecodingFailure::Kind::wrongKind, path}; }

const json& object(const json& value, const Path& path) {
    if (!value.is_object()) wrongKind(path);
    return value;
}

// Callers check the container with object first. The result refers into the parsed document and is
// valid only as long as that is. A null member counts as present and fails afterwards at its kind
// check, unlike in optionalMember.
const json& member(const json& container, const char* key, const Path& path) {
    auto found = container.find(key);
    if (found == container.end()) throw DecodingFailure{DecodingFailure::Kind::keyNotFound, path + Step(key)};
    return *found;
}

// An optional member: nothing when absent or null.
const json* optionalMember(const json& container, const char* key) {
    auto found = container.find(key);
    if (found == container.end() || found->is_null()) return nullptr;
    return &*found;
}

std::string text(const json& container, const char* key, const Path& path) {
    const json& value = member(container, key, path);
    if (!value.is_string()) wrongKind(path + Step(key));
    return value.get<std::string>();
}

int64_t integer(const json& container, const char* key, const Path& path) {
    const json& value = member(container, key, path);
    // The parser stores numbers from zero up as unsigned and negative ones as signed, and
    // is_number_integer is true for both, hence two branches. A value above INT64_MAX or one
    // written as 5.0 is refused as the wrong kind; a bytes of -5 passes here and is stopped by
    // checkFile.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
    if (value.is_number_unsigned() && value.get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX)) {
        return static_cast<int64_t>(value.get<uint64_t>());
    }
    wrongKind(path + Step(key));
}

ModelList::Part decodePart(const json& value, const Path& path) {
    object(value, path);
    ModelList::Part part;
    part.revision = text(value, "revision", path);
    part.file = text(value, "file", path);
    part.bytes = integer(value, "bytes", path);
    part.sha256 = text(value, "sha256", path);
    part.source = text(value, "source", path);
    return part;
}

// Members with other names are passed over without an error. Only decodeLibraryFile refuses them,
// so a signed list with additional fields still reads.
ModelList::Build decodeBuild(const json& value, const Path& path) {
    object(value, path);
    ModelList::Build build;
    build.revision = text(value, "revision", path);
    build.file = text(value, "file", path);
    build.bytes = integer(value, "bytes", path);
    build.sha256 = text(value, "sha256", path);
    build.source = text(value, "source", path);
    if (const json* parts = optionalMember(value, "parts")) {
        Path at = path + Step("parts");
        object(*parts, at);
        for (const auto& [id, part] : parts->items()) build.parts[id] = decodePart(part, at + Step(id));
    }
    build.minApp = text(value, "minApp", path);
    return build;
}

// An empty builds array decodes without complaint and is refused by validate; a missing one fails
// here. Without withdrawn, the model simply has no withdrawn digests.
ModelList::Model decodeModel(const json& value, const Path& path) {
    object(value, path);
    ModelList::Model model;
    const json& builds = member(value, "builds", path);
    Path at = path + Step("builds");
    if (!builds.is_array()) wrongKind(at);
    for (size_t i = 0; i < builds.size(); ++i) model.builds.push_back(decodeBuild(builds[i], at + Step(i)));
    if (const json* withdrawn = optionalMember(value, "withdrawn")) {
        Path list = path + Step("withdrawn");
        if (!withdrawn->is_array()) wrongKind(list);
        for (size_t i = 0; i < withdrawn->size(); ++i) {
            if (!(*withdrawn)[i].is_string()) wrongKind(list + Step(i));
            model.withdrawn.push_back((*withdrawn)[i].get<std::string>());
        }
    }
    return model;
}

ModelList decodeList(const json& value) {
    Path root;
    object(value, root);
    ModelList list;
    list.schemaVersion = integer(value, "schemaVersion", root);
    std::string source = text(value, "source", root);
    std::optional<ExtensionRegistry::Source> known = ExtensionRegistry::source(source);
    // A name the registry does not know is reported as a wrong kind at "source". A known source
    // other than the library decodes, and validate then refuses it.
    if (!known) wrongKind(root + Step("source"));
    list.source = *known;
    list.shelf = text(value, "shelf", root);
    list.published = text(value, "published", root);
    const json& models = member(value, "models", root);
    Path at = root + Step("models");
    object(models, at);
    list.models.clear();
    for (const auto& [id, model] : models.items()) list.models[id] = decodeModel(model, at + Step(id));
    return list;
}

[[noreturn]] void refuse(std::string text) { throw ModelListError::invalid(std::move(text)); }

// The checks shared by builds and parts: file, digest, revision, size, source.
template <typename File>
void checkFile(const File& file, const std::string& where) {
    // Two dots in a row are refused separately, even where the pattern would let the name by.
    if (!model_patterns::matches(BuiltInModel::filePattern, file.file) || file.file.find("..") != std::string::npos) {
        refuse(where + ": file is not a plain .gguf file name.");
    }
    if (!model_patterns::matches(model_patterns::digest, file.sha256)) {
        refuse(where + ": sha256 is not 64 hexadecimal digits, in lower case.");
    }
    // Must come after the digest check: with 64 characters assured, substr yields exactly 40. The
    // revision thus carries nothing of its own and changes whenever the digest does.
    if (file.revision != file.sha256.substr(0, 40)) {
        refuse(where + ": revision is the first 40 characters of sha256, as the gateway's files have it.");
    }
    if (file.bytes < 1 || file.bytes > largestBytes) refuse(where + ": bytes is not a size a model can have.");
    if (file.source != ModelList::gateway) refuse(where + ": the gateway is the only source a list may name.");
}

// The set is sorted, so callers that report its first element name the alphabetically first
// unknown field, whatever the order in the file.
std::set<std::string> unknownNames(const json& object, const std::set<std::string>& known) {
    std::set<std::string> unknown;
    for (const auto& [name, value] : object.items()) {
        if (!known.count(name)) unknown.insert(name);
    }
    return unknown;
}

// Looks at field names only. Where a value has an unexpected shape, such as builds that is no
// array, the checks below it are skipped, because the later decode refuses it with its exact
// place. A model that is not an object is the exception and is refused at once.
void refuseUnknownFields(const json& list) {
    auto models = list.find("models");
    if (models == list.end() || !models->is_object()) return;
    for (const auto& [id, model] : models->items()) {
        if (!model.is_object() || !unknownNames(model, {"builds", "withdrawn"}).empty()) {
            refuse(id + ": a model holds builds and withdrawn, and nothing else.");
        }
        auto builds = model.find("builds");
        if (builds == model.end() || !builds->is_array()) continue;
        // One entry that is no object skips the field checks for all builds of this model;
        // decodeBuild then reports that entry by its position.
        if (!std::all_of(builds->begin(), builds->end(), [](const json& b) { return b.is_object(); })) continue;
        for (size_t i = 0; i < builds->size(); ++i) {
            const json& build = (*builds)[i];
            std::string where = id + " build " + std::to_string(i + 1);
            std::set<std::string> unknown =
                unknownNames(build, {"revision", "file", "bytes", "sha256", "source", "parts", "minApp"});
            if (!unknown.empty()) refuse(where + ": " + *unknown.begin() + " is not a field of a build.");
            auto parts = build.find("parts");
            if (parts == build.end() || !parts->is_object()) continue;
            if (!std::all_of(parts->begin(), parts->end(), [](const json& p) { return p.is_object(); })) continue;
            for (const auto& [partID, part] : parts->items()) {
                std::set<std::string> extra = unknownNames(part, {"revision", "file", "bytes", "sha256", "source"});
                if (!extra.empty()) {
                    refuse(where + ", part " + partID + ": " + *extra.begin() + " is not a field of a part.");
                }
            }
        }
    }
}

}  // namespace

ModelList::Build::Build(std::string revision, std::string file, int64_t bytes, std::string sha256,
                        std::string source, std::map<std::string, Part> parts, std::string minApp)
    : revision(std::move(revision)),
      file(std::move(file)),
      bytes(bytes),
      sha256(std::move(sha256)),
      source(std::move(source)),
      parts(std::move(parts)),
      minApp(std::move(minApp)) {}

// Digests are compared as exact text, which works because validate demands lower case for both
// sides. One withdrawn part is enough to take out the whole build, even if its main file is still
// good.
bool ModelList::Build::isWithdrawn(const std::vector<std::string>& digests) const {
    auto listed = [&](const std::string& digest) {
        return std::find(digests.begin(), digests.end(), digest) != digests.end();
    };
    if (listed(sha256)) return true;
    return std::any_of(parts.begin(), parts.end(), [&](const auto& entry) { return listed(entry.second.sha256); });
}

// Leaves schemaVersion, source and shelf at their defaults, which are the values validate asks
// for. Nothing is validated here.
ModelList::ModelList(std::string published, std::map<std::string, Model> models)
    : published(std::move(published)), models(std::move(models)) {}

// The payload is decoded only after SignedFile::open has returned it. A missing key gets its own
// text, since it is a matter of this app and not of the list; every other failure is reported as a
// bad signature.
ModelList ModelList::open(std::string_view data, const std::optional<P256PublicKey>& key) {
    std::string payload;
    try {
        payload = SignedFile::open(data, key);
    } catch (const SignedFile::Problem& problem) {
        if (problem.kind() == SignedFile::Problem::Kind::noKey) {
            refuse("This version of Amber Moxel has no key for the library.");
        }
        refuse("The list of models is not signed by Amber Moxel's key.");
    } catch (...) {
        refuse("The list of models is not signed by Amber Moxel's key.");
    }
    // Stands outside the try block: inside it, catch (...) would replace the precise refusals of
    // decode with the signature text.
    return decode(payload);
}

// The size is checked before parsing, so an oversized payload costs no parse; exactly 200,000
// bytes still pass. The caller gets a list only after validate has accepted it, so no half-checked
// list is returned.
ModelList ModelList::decode(std::string_view data) {
    if (data.size() > payloadLimit) refuse("The list of models is larger than allowed.");
    ModelList list;
    try {
        nlohmann::json document = JSONText::parseOrDiscarded(data);
        if (document.is_discarded()) wrongKind({});
        list = decodeList(document);
    } catch (const DecodingFailure& failure) {
        refuse("The list of models does not read as a list of models: " + describe(failure) + ".");
    } catch (const nlohmann::json::exception&) {
        refuse("The list of models does not read as a list of models: it is not JSON.");
    }
    // Runs after the try block, as its refusals already have their final text.
    list.validate();
    return list;
}

// The source file lacks what the publish workflow adds, so this fills in source, shelf and
// published and sends the result through decode. The library file is thereby held to the same
// rules as a signed list, plus the ban on unknown fields.
ModelList ModelList::decodeLibraryFile(std::string_view data) {
    nlohmann::json document = JSONText::parseOrDiscarded(data);
    if (document.is_discarded() || !document.is_object()) refuse("The list of models is not a JSON object.");
    if (!unknownNames(document, {"schemaVersion", "models"}).empty() || !document.contains("schemaVersion") ||
        !document.contains("models")) {
        refuse("The list of models holds schemaVersion and models, and nothing else (the publish workflow adds the "
               "rest).");
    }
    refuseUnknownFields(document);
    document["source"] = "library";
    document["shelf"] = shelfName;
    // A fixed time that only has to satisfy timePattern. The returned list carries it as
    // published, so it says nothing about when the file was made.
    document["published"] = "2026-01-01T00:00:00Z";
    // Printed again because decode takes text. The size limit therefore applies to the printed
    // document with its three added fields, not to the bytes passed in.
    return decode(JSONText::print(document));
}

// Stops at the first broken rule, going through models in order of id and through builds in list
// order. A list with no models at all is accepted.
void ModelList::validate() const {
    // Only this exact schema is accepted, older or newer. The check follows decoding, so a list of
    // another schema must still have this shape to get this text.
    if (schemaVersion != schema) refuse("This version of Amber Moxel cannot read this list of models.");
    if (source != ExtensionRegistry::Source::library || shelf != shelfName) {
        refuse("The library sent the list of another shelf.");
    }
    if (!model_patterns::matches(timePattern, published)) {
        refuse("published is not a time such as 2026-10-26T12:00:00Z.");
    }
    if (models.size() > mostModels) {
        refuse("The list names " + std::to_string(models.size()) + " models; it may name 32.");
    }
    for (const auto& [id, model] : models) {
        if (!model_patterns::matches(idPattern, id)) refuse(id + ": not the id of a model.");
        if (model.builds.empty() || model.builds.size() > mostBuilds) {
            refuse(id + ": it has " + std::to_string(model.builds.size()) + " builds; it needs between 1 and 32.");
        }
        // The set finds duplicates by its size: three entries with one repeated leave two, and the
        // list is refused. The digests need not belong to a build named in this list.
        std::set<std::string> distinct(model.withdrawn.begin(), model.withdrawn.end());
        bool digests = std::all_of(model.withdrawn.begin(), model.withdrawn.end(), [](const std::string& d) {
            return model_patterns::matches(model_patterns::digest, d);
        });
        if (model.withdrawn.size() > mostWithdrawn || distinct.size() != model.withdrawn.size() || !digests) {
            refuse(id + ": withdrawn holds up to 64 different SHA-256 hashes, in lower case.");
        }
        std::set<std::string> fileSets;
        for (size_t i = 0; i < model.builds.size(); ++i) {
            const Build& build = model.builds[i];
            std::string where = id + " build " + std::to_string(i + 1);
            checkFile(build, where);
            if (!model_patterns::matches(versionPattern, build.minApp)) {
                refuse(where + ": minApp is not a version such as 1.0.5.");
            }
            if (build.parts.size() > mostParts) {
                refuse(where + ": it names " + std::to_string(build.parts.size()) + " parts; it may name 4.");
            }
            // Identifies a build by its digest followed by its parts' digests in order of part id,
            // such as "aa+bb". The same main file with another part counts as a different build,
            // while the same files with another minApp count as a repeat.
            std::string fileSet = build.sha256;
            for (const auto& [partID, part] : build.parts) {
                if (!model_patterns::matches(idPattern, partID)) refuse(where + ": " + partID + " is not the id of a part.");
                checkFile(part, where + ", part " + partID);
                fileSet += "+" + part.sha256;
            }
            if (!fileSets.insert(fileSet).second) refuse(where + ": the same files as another build of " + id + ".");
        }
        // A build with minApp above the running version still counts as usable, because validate
        // does not know that version. The init capture gives the lambda a plain reference, as some
        // compilers do not let it capture a structured binding.
        bool usable = std::any_of(model.builds.begin(), model.builds.end(),
                                  [&, &model = model](const Build& build) { return !build.isWithdrawn(model.withdrawn); });
        if (!usable) refuse(id + ": every build is withdrawn, and the app would have none to work toward.");
    }
}

// Does not itself open or decode what arrives; the bytes become a list only through open.
ModelList::Fetched ModelList::fetch(const std::optional<std::string>& etag, double timeout,
                                    std::optional<HTTPSession> configuration, std::stop_token stop) {
    return ExtensionRegistry::fetch(ExtensionRegistry::address(feed), payloadLimit, std::move(configuration), etag,
                                    timeout, stop);
}

// Uses the field names that decodeBuild reads, so build(json(b)) gives back an equal build. A
// field added to Build must be added in both places, and to the known names in
// refuseUnknownFields.
nlohmann::json ModelList::json(const Build& build) {
    nlohmann::json parts = nlohmann::json::object();
    for (const auto& [id, part] : build.parts) {
        parts[id] = {{"revision", part.revision},
                     {"file", part.file},
                     {"bytes", part.bytes},
                     {"sha256", part.sha256},
                     {"source", part.source}};
    }
    return {{"revision", build.revision}, {"file", build.file},     {"bytes", build.bytes},
            {"sha256", build.sha256},     {"source", build.source}, {"parts", parts},
            {"minApp", build.minApp}};
}

nlohmann::json ModelList::json(const ModelList& list) {
    // Starts as an empty object, and builds as an empty array: a default json value is null, which
    // decodeList and decodeModel would refuse as the wrong kind when there is nothing to add.
    nlohmann::json models = nlohmann::json::object();
    for (const auto& [id, model] : list.models) {
        nlohmann::json builds = nlohmann::json::array();
        for (const Build& build : model.builds) builds.push_back(json(build));
        models[id] = {{"builds", builds}, {"withdrawn", model.withdrawn}};
    }
    return {{"schemaVersion", list.schemaVersion},
            {"source", ExtensionRegistry::rawValue(list.source)},
            {"shelf", list.shelf},
            {"published", list.published},
            {"models", models}};
}

// Checks presence and kinds only, not the rules of validate: a build with bytes 0 is returned as
// it stands.
std::optional<ModelList::Build> ModelList::build(const nlohmann::json& value) {
    try {
        return decodeBuild(value, {});
    } catch (const DecodingFailure&) {
        return std::nullopt;
    }
}

}  // namespace moxel
