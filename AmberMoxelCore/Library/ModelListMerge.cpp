// Taking an accepted model list into the catalogue, and a catalogue model's build back into the
// list's form.
#include <algorithm>
#include <set>

#include "Library/ModelList.h"

namespace moxel {

// Does not read build.source; the address comes from ModelGateway::base() at the time of the call.
// Part builds keep an empty parts map.
ModelBuild ModelList::modelBuild(const Build& build) {
    ModelBuild result;
    result.revision = build.revision;
    result.file = build.file;
    result.bytes = build.bytes;
    result.sha256 = build.sha256;
    result.source = ModelSource::gateway(ModelGateway::base());
    for (const auto& [id, part] : build.parts) {
        ModelBuild partBuild;
        partBuild.revision = part.revision;
        partBuild.file = part.file;
        partBuild.bytes = part.bytes;
        partBuild.sha256 = part.sha256;
        partBuild.source = ModelSource::gateway(ModelGateway::base());
        result.parts.emplace(id, std::move(partBuild));
    }
    return result;
}

// The version "0.0" keeps merge from dropping the build as too new for the app. The source is
// written as the gateway whatever the model's own source is.
ModelList::Build::Build(const BuiltInModel& model)
    : revision(model.revision), file(model.file), bytes(model.bytes), sha256(model.sha256), source(gateway),
      minApp("0.0") {
    for (const BuiltInModel& part : model.parts()) {
        parts[part.id] = Part{part.revision, part.file, part.bytes, part.sha256, gateway};
    }
}

// Returns the model unchanged when the list does not name it or changes nothing for it. Otherwise
// it lines up the listed builds with the known ones by build key, adds those that fit, and moves
// withdrawn builds to the end.
BuiltInModel ModelList::merge(const BuiltInModel& model, const std::string& app) const {
    auto entry = models.find(model.id);
    if (entry == models.end()) return model;
    const Model& listed = entry->second;

    const std::vector<BuiltInModel> known = model.builds();
    std::set<std::string> knownKeys;
    for (const BuiltInModel& build : known) knownKeys.insert(build.buildKey());

    // Here key is set exactly when model is, so keep may read the key once it has seen a model.
    // The pointer refers into this list's own builds.
    struct Candidate {
        const Build* build;
        std::optional<BuiltInModel> model;
        std::optional<std::string> key;
    };
    std::vector<Candidate> candidates;
    for (const Build& build : listed.builds) {
        std::optional<BuiltInModel> moved = model.at(modelBuild(build));
        std::optional<std::string> key = moved ? std::optional(moved->buildKey()) : std::nullopt;
        candidates.push_back(Candidate{&build, std::move(moved), std::move(key)});
    }
    auto keep = [&](const Candidate& c) {
        return c.model && !ExtensionRegistry::isNewer(c.build->minApp, app) && !knownKeys.count(*c.key);
    };

    std::vector<BuiltInModel> newer;
    std::vector<BuiltInModel> older;
    // A listed build that is already known anchors the two orders to each other. Without one, no
    // listed build is added, though withdrawals still apply.
    auto first = std::find_if(candidates.begin(), candidates.end(),
                              [&](const Candidate& c) { return c.key && knownKeys.count(*c.key); });
    if (first != candidates.end()) {
        const std::string currentKey = known.front().buildKey();
        auto current = std::find_if(candidates.begin(), candidates.end(),
                                    [&](const Candidate& c) { return c.key == currentKey; });
        auto pivot = first;
        // With known C, B and a list of D, C, B, A, D goes before C and A after B. If the list
        // reads D, B, A, it lacks the current C, so B is the pivot: A is added as older, and D is
        // left out because its place relative to C is unknown.
        if (current != candidates.end()) {
            for (auto it = candidates.begin(); it != current; ++it) {
                if (keep(*it)) newer.push_back(*it->model);
            }
            pivot = current;
        }
        for (auto it = pivot + 1; it != candidates.end(); ++it) {
            if (keep(*it)) older.push_back(*it->model);
        }
    }

    const std::set<std::string> withdrawn(listed.withdrawn.begin(), listed.withdrawn.end());
    auto isWithdrawn = [&](const BuiltInModel& candidate) {
        if (withdrawn.count(candidate.sha256)) return true;
        for (const BuiltInModel& part : candidate.parts()) {
            if (withdrawn.count(part.sha256)) return true;
        }
        return false;
    };

    std::vector<BuiltInModel> combined = newer;
    combined.insert(combined.end(), known.begin(), known.end());
    combined.insert(combined.end(), older.begin(), older.end());
    std::vector<BuiltInModel> ordered;
    std::vector<BuiltInModel> last;
    // Both groups keep their order. Withdrawn builds stay at the end instead of disappearing.
    for (BuiltInModel& candidate : combined) (isWithdrawn(candidate) ? last : ordered).push_back(std::move(candidate));
    const bool noneUsable = ordered.empty();
    ordered.insert(ordered.end(), std::make_move_iterator(last.begin()), std::make_move_iterator(last.end()));
    // Possible even though validate asks for a usable build, since that build may need a newer app
    // and have been dropped by keep.
    if (noneUsable) return model;

    bool sameOrder = ordered.size() == known.size() &&
                     std::equal(ordered.begin(), ordered.end(), known.begin(),
                                [](const BuiltInModel& a, const BuiltInModel& b) { return a.buildKey() == b.buildKey(); });
    // Needed beside sameOrder: with known C, B and B withdrawn, the order stays C, B, yet the
    // withdrawal must still be recorded in the result.
    bool knownTouched = std::any_of(known.begin(), known.end(), [&](const BuiltInModel& build) {
        if (withdrawn.count(build.sha256)) return true;
        for (const BuiltInModel& part : build.parts()) {
            if (withdrawn.count(part.sha256)) return true;
        }
        return false;
    });
    if (sameOrder && !knownTouched) return model;

    std::optional<BuiltInModel> head;
    // When the current build stays in front, the model itself is copied and not rebuilt through
    // at.
    if (ordered.front().buildKey() == model.buildKey()) head = model;
    else head = model.at(ordered.front().build());
    if (!head) return model;
    // The head may bring along the model's own earlier builds, which ordered already contains;
    // without clearing they would appear twice.
    head->earlier.clear();
    for (size_t i = 1; i < ordered.size(); ++i) head->earlier.push_back(ordered[i].build());
    head->withdrawn = withdrawn;
    return *head;
}

// Works in two passes because a part has no say over its own build: the other models are merged
// first, then each part takes the build that their current builds name.
std::vector<BuiltInModel> ModelList::merged(const std::vector<BuiltInModel>& catalogue, const std::string& app) const {
    std::vector<BuiltInModel> result;
    result.reserve(catalogue.size());
    for (const BuiltInModel& model : catalogue) {
        result.push_back(model.purpose == BuiltInModel::Purpose::part ? model : merge(model, app));
    }
    std::map<std::string, ModelBuild> partBuilds;
    for (const BuiltInModel& model : result) {
        if (model.purpose == BuiltInModel::Purpose::part) continue;
        // Since emplace keeps the first entry, the model that comes earlier in the catalogue
        // decides when two name different builds of the same part.
        for (const auto& [id, build] : model.build().parts) partBuilds.emplace(id, build);
    }
    for (BuiltInModel& model : result) {
        if (model.purpose != BuiltInModel::Purpose::part) continue;
        auto found = partBuilds.find(model.id);
        // A part that no current build names keeps its catalogue build.
        if (found == partBuilds.end()) continue;
        model.revision = found->second.revision;
        model.file = found->second.file;
        model.bytes = found->second.bytes;
        model.sha256 = found->second.sha256;
        model.source = found->second.source;
        model.earlier.clear();
        model.pinnedParts.reset();
    }
    return result;
}

}  // namespace moxel
