/*
 * Turns a model named outside the catalogue into the same BuiltInModel record that catalogue rows
 * use. A declaration passes two gates: fromJSON looks only at the presence and types of members,
 * and validate then judges their contents. sourced runs validate itself before it builds or looks
 * up anything, so callers need not do so first. trial takes a path instead of a declaration and
 * goes through neither gate.
 */
#include "Models/ExtensionModels.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "Platform/Graphemes.h"
#include "Errors/ExtensionError.h"
#include "Models/ModelFiles.h"
#include "Models/ModelPatterns.h"

namespace moxel {

namespace {

constexpr const char* repositoryPattern = "^[A-Za-z0-9][A-Za-z0-9._-]{0,60}/[A-Za-z0-9][A-Za-z0-9._-]{0,80}$";
constexpr const char* revisionPattern = "^[0-9a-f]{40}$";

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

std::optional<HuggingFaceModel> HuggingFaceModel::fromJSON(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    HuggingFaceModel model;
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto found = json.find(key);
        if (found == json.end() || !found->is_string()) return std::nullopt;
        return found->get<std::string>();
    };
    // A null name counts as no name, while a name of another type refuses the whole declaration.
    // The five other members have no such leniency.
    if (auto name = json.find("name"); name != json.end() && !name->is_null()) {
        if (!name->is_string()) return std::nullopt;
        model.name = name->get<std::string>();
    }
    auto repository = text("repository");
    auto revision = text("revision");
    auto file = text("file");
    auto sha256 = text("sha256");
    auto bytes = json.find("bytes");
    if (!repository || !revision || !file || !sha256 || bytes == json.end() || !bytes->is_number_integer()) {
        return std::nullopt;
    }
    // JSON integers above INT64_MAX are held as unsigned and would turn negative in the int64_t
    // read below: 9223372036854775808 is refused here, 9223372036854775807 passes on to validate.
    if (bytes->is_number_unsigned() && bytes->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    model.repository = *repository;
    model.revision = *revision;
    model.file = *file;
    model.bytes = bytes->get<int64_t>();
    model.sha256 = *sha256;
    return model;
}

nlohmann::json HuggingFaceModel::toJSON() const {
    nlohmann::json json = {{"repository", repository}, {"revision", revision}, {"file", file},
                           {"bytes", bytes},           {"sha256", sha256}};
    // The name is left out when there is none, so fromJSON gives back an equal value.
    if (name) json["name"] = *name;
    return json;
}

void ExtensionModels::validate(const HuggingFaceModel& model) {
    // The patterns allow single dots, so ".." needs its own test: "a/b..c" matches the repository
    // pattern and is still refused. The digest is tested in lower case, so capitals are accepted
    // there but not in the revision. Both size limits are inclusive.
    bool valid = model_patterns::matches(repositoryPattern, model.repository) &&
                 model.repository.find("..") == std::string::npos &&
                 model_patterns::matches(revisionPattern, model.revision) &&
                 model_patterns::matches(BuiltInModel::filePattern, model.file) &&
                 model.file.find("..") == std::string::npos &&
                 model_patterns::matches(model_patterns::digest, lowercased(model.sha256)) && model.bytes >= 1 &&
                 model.bytes <= 40'000'000'000;
    if (valid && model.name) {
        // The limit counts characters as a reader sees them, not bytes. An empty name is refused
        // although a missing one is fine.
        size_t characters = graphemes::count(*model.name);
        valid = characters >= 1 && characters <= 80;
    }
    if (!valid) throw ExtensionError::invalid(invalidText);
}

BuiltInModel ExtensionModels::sourced(const HuggingFaceModel& model, const std::vector<BuiltInModel>& catalogue) {
    validate(model);
    std::string digest = lowercased(model.sha256);
    for (const BuiltInModel& row : catalogue) {
        // Rows served by the gateway never match. The size is not compared, so a matching row is
        // returned with its own byte count.
        if (row.source.kind == ModelSource::Kind::huggingFace && row.repository == model.repository &&
            row.revision == model.revision && row.file == model.file && row.sha256 == digest) {
            return row;
        }
    }
    BuiltInModel record;
    // The id depends on the digest alone, so the same file declared under two repositories gets
    // one id.
    record.id = "hf-" + digest.substr(0, 16);
    record.name = "Tork";
    record.summary = "Translates a selection";
    record.repository = model.repository;
    record.revision = model.revision;
    record.file = model.file;
    record.bytes = model.bytes;
    record.sha256 = digest;
    record.source = ModelSource::huggingFace();
    record.license = "Apache 2.0";
    record.purpose = BuiltInModel::Purpose::tool;
    return record;
}

BuiltInModel ExtensionModels::sourced(const HuggingFaceModel& model) { return sourced(model, BuiltInModel::catalog()); }

BuiltInModel ExtensionModels::trial(const std::filesystem::path& file) {
    BuiltInModel record;
    // The whole path is the id, so files of the same name in different folders stay apart.
    record.id = file.string();
    record.name = file.stem().string();
    record.summary = "";
    record.repository = BuiltInModel::localRepository;
    record.revision = std::string(40, '0');
    record.file = file.filename().string();
    // The size of the file the path leads to: a link's own size would never match the file the
    // server loads, so a file chosen through a link could never start.
    record.bytes = ModelFiles::byteCount(file).value_or(0);
    record.sha256 = std::string(64, '0');
    record.source = ModelSource::huggingFace();
    record.license = "Apache 2.0";
    record.purpose = BuiltInModel::Purpose::writing;
    return record;
}

}  // namespace moxel
