#include "Screen/AppFaces.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include <nlohmann/json.hpp>

#include "Platform/JSONText.h"
#include "Platform/Platform.h"
#include "Platform/Preferences.h"
#include "Screen/FaceMatcher.h"
#include "Settings/AppSettings.h"
#include "Typeface/Faces.h"

namespace moxel::AppFaces {

namespace {
std::optional<Tally> held;
}  // namespace

std::mutex& lock() {
    static std::mutex m;
    return m;
}

Tally all() {
    if (held) return *held;
    Tally tally;
    if (auto prefs = Platform::preferences()) {
        if (auto data = AppSettings::appFacesTally(*prefs)) {
            auto doc = JSONText::parseOrDiscarded(*data);
            if (doc.is_object())
                for (auto& [app, faces] : doc.items())
                    if (faces.is_object())
                        for (auto& [face, count] : faces.items())
                            // Counts are at least 1; a stored one beyond the limit is held to it.
                            if (count.is_number_integer() && count.get<int64_t>() >= 1)
                                tally[app][face] = std::min(count.get<int64_t>(), countLimit);
        }
    }
    held = tally;
    return tally;
}

void save(const Tally& tally) {
    held = tally;
    auto prefs = Platform::preferences();
    if (!prefs) return;
    try {
        std::string text = JSONText::print(nlohmann::json(tally));
        AppSettings::setAppFacesTally(*prefs, PreferenceBytes(text.begin(), text.end()));
    } catch (const nlohmann::json::exception&) {
        AppSettings::setAppFacesTally(*prefs, std::nullopt);
    }
}

std::string identity(const std::string& bundleID, pid_t) {
    // Linux applications carry no bundle version that a process can be asked for.
    return bundleID + "|?";
}

namespace {

int64_t total(const std::map<std::string, int64_t>& counts) {
    int64_t sum = 0;
    for (const auto& [face, n] : counts) sum += n;
    return sum;
}

// Room for one more face of the application, and for the application itself.
void makeRoom(Tally& tally, const std::string& id, const std::string& face) {
    auto& counts = tally[id];
    if (!counts.count(face) && counts.size() >= facesLimit) {
        auto rarest = std::min_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
        counts.erase(rarest);
    }
    while (tally.size() > applicationsLimit) {
        auto fewest = tally.end();
        for (auto it = tally.begin(); it != tally.end(); ++it)
            if (it->first != id && (fewest == tally.end() || total(it->second) < total(fewest->second))) fewest = it;
        if (fewest == tally.end()) break;
        tally.erase(fewest);
    }
}

}  // namespace

void record(const std::string& id, const std::string& face, bool webContent) {
    if (webContent) return;
    std::lock_guard guard(lock());
    Tally tally = all();
    makeRoom(tally, id, face);
    auto& counts = tally[id];
    if (++counts[face] >= countLimit)
        for (auto it = counts.begin(); it != counts.end();)
            it = (it->second /= 2) < 1 ? counts.erase(it) : std::next(it);
    save(tally);
}

std::optional<QFont> settled(const std::string& id, bool webContent, const std::vector<QFont>& among) {
    if (webContent) return std::nullopt;
    std::lock_guard guard(lock());
    const Tally tally = all();
    auto app = tally.find(id);
    if (app == tally.end() || app->second.empty()) return std::nullopt;
    const std::pair<const std::string, int64_t>* best = nullptr;
    for (const auto& entry : app->second)
        if (!best || entry.second > best->second) best = &entry;
    if (best->second < 3) return std::nullopt;
    if (5 * best->second < 4 * total(app->second)) return std::nullopt;
    for (const QFont& f : among)
        if (Faces::name(f) == best->first) return f;
    return FaceMatcher::face(best->first);
}

void forget(const std::string& id) {
    std::lock_guard guard(lock());
    Tally tally = all();
    if (tally.erase(id)) save(tally);
}

void reload() {
    std::lock_guard guard(lock());
    held.reset();
}

}  // namespace moxel::AppFaces
