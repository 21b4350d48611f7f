// The pack tool's model-list checks and its fill records.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "Library/ExtensionRegistry.h"
#include "Library/PackTool.h"
#include "Library/ModelList.h"

namespace moxel {

namespace {

// Takes JSON integers only: 3 is read, while 3.0, "3", null and a missing name all give nothing.
std::optional<int64_t> whole(const nlohmann::json& object, const char* name) {
    auto found = object.find(name);
    if (found == object.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<int64_t>();
}

}  // namespace

const std::vector<PackTool::Gate>& PackTool::fillGates() {
    // Built once, on the first call, and kept for the life of the program, so the returned
    // reference stays valid. The first entry asks for at least 85% right and at most 20% invented.
    // Adding a model here makes library() report every pack with fill cases that has no score on
    // it, and the order here is the order of the scores in a report line.
    static const std::vector<Gate> gates = {{"quenta-pro-q4", 0.85, 0.2}, {"derure-8b-q1", 0.8, 0.2}};
    return gates;
}

// The record command and library() both take their digests here; they must agree, or no recorded
// score would match its pack.
std::string PackTool::sha256(std::string_view bytes) { return ExtensionRegistry::sha256(bytes); }

PackTool::Outcome PackTool::validateModels(std::string_view bytes) {
    try {
        ModelList list = ModelList::decodeLibraryFile(bytes);
        size_t builds = 0, withdrawn = 0;
        for (const auto& [id, model] : list.models) {
            // Withdrawn entries are counted from each model's own withdrawn list, separately from
            // its builds, so the two totals aren't parts of one another.
            builds += model.builds.size();
            withdrawn += model.withdrawn.size();
        }
        return Outcome::summary(std::to_string(list.models.size()) + " models, " + std::to_string(builds) + " builds, " +
                                std::to_string(withdrawn) + " withdrawn");
    } catch (const std::exception& error) {
        return Outcome::failure(error.what());
    }
}

PackTool::Outcome PackTool::openModels(std::string_view bytes, const std::optional<P256PublicKey>& key) {
    try {
        // Whatever std::exception opening the list throws ends up as the failure text, and nothing
        // of the list is shown.
        ModelList list = ModelList::open(bytes, key);
        std::string text = "published " + list.published + ", " + std::to_string(list.models.size()) + " models\n";
        std::vector<std::string> lines;
        for (const auto& [id, model] : list.models) {  // a map: model ids in text order
            std::string line = "  " + id + ": ";
            for (size_t i = 0; i < model.builds.size(); ++i) {
                const ModelList::Build& build = model.builds[i];
                if (i) line += ' ';
                // The first eight characters of the digest stand for a build, and "!" marks a
                // withdrawn one: a model with two builds may read "  some-model: 1a2b3c4d
                // 5e6f7a8b!".
                line += build.sha256.substr(0, 8);
                if (build.isWithdrawn(model.withdrawn)) line += '!';
            }
            lines.push_back(std::move(line));
        }
        // The newline goes between lines and not after the last, as the command adds its own when
        // printing.
        for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
        return Outcome::summary(std::move(text));
    } catch (const std::exception& error) {
        return Outcome::failure(error.what());
    }
}

// Works on its own copy of the results and returns it, so the caller has to store what comes back.
// Entries of other packs pass through untouched.
PackTool::FillResults PackTool::recording(const FillRecord::Score& score, const std::string& model,
                                          const std::string& pack, const std::string& sha256, FillResults results) {
    FillRecord record;
    record.sha256 = sha256;
    // With the same digest, the scores of the other models are carried over. With another digest
    // the record starts empty: a pack scored on two models and then recorded on one after an edit
    // keeps that one score.
    if (auto found = results.find(pack); found != results.end() && found->second.sha256 == sha256)
        record.models = found->second.models;
    // Recording a model again replaces its earlier score; nothing is added up.
    record.models[model] = score;
    results[pack] = std::move(record);
    return results;
}

nlohmann::json PackTool::json(const FillResults& results) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [pack, record] : results) {
        nlohmann::json models = nlohmann::json::object();
        for (const auto& [model, score] : record.models) {
            nlohmann::json entry = {{"right", score.right},
                                    {"answerable", score.answerable},
                                    {"invented", score.invented},
                                    {"unanswerable", score.unanswerable}};
            // Left out when it was never given, so that reading the file back gives an empty value
            // again and not 0.
            if (score.offered) entry["offered"] = *score.offered;
            models[model] = std::move(entry);
        }
        object[pack] = {{"sha256", record.sha256}, {"models", std::move(models)}};
    }
    return object;
}

// Reads what json() writes, all or nothing: a single malformed pack or score rejects the whole
// object. Keys it doesn't know are ignored and aren't kept in the result. An empty object is valid
// and gives no records.
std::optional<PackTool::FillResults> PackTool::fillResults(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    FillResults results;
    for (const auto& [pack, value] : json.items()) {
        if (!value.is_object()) return std::nullopt;
        auto sha = value.find("sha256");
        auto models = value.find("models");
        if (sha == value.end() || !sha->is_string() || models == value.end() || !models->is_object()) return std::nullopt;
        FillRecord record;
        record.sha256 = sha->get<std::string>();
        for (const auto& [model, entry] : models->items()) {
            if (!entry.is_object()) return std::nullopt;
            auto right = whole(entry, "right");
            auto answerable = whole(entry, "answerable");
            auto invented = whole(entry, "invented");
            auto unanswerable = whole(entry, "unanswerable");
            if (!right || !answerable || !invented || !unanswerable) return std::nullopt;
            FillRecord::Score score{*right, *answerable, *invented, *unanswerable, std::nullopt};
            // A missing or null "offered" means none was recorded; any other value has to be an
            // integer, or the whole file is refused.
            if (auto offered = entry.find("offered"); offered != entry.end() && !offered->is_null()) {
                if (!offered->is_number_integer()) return std::nullopt;
                score.offered = offered->get<int64_t>();
            }
            record.models[model] = score;
        }
        results[pack] = std::move(record);
    }
    return results;
}

// 7 of 8 is 0.875, hence 87.5, which is shown as 88.
int64_t PackTool::percent(double share) { return static_cast<int64_t>(std::round(share * 100)); }

// Cuts where percent rounds: a gate of 0.875 would be shown as 87. Both serve the wording of
// problems, not the comparison.
int64_t PackTool::gatePercent(double gate) { return static_cast<int64_t>(std::trunc(gate * 100)); }

}  // namespace moxel
