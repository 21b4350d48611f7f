#include "Screen/AppFaces.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "Platform/Platform.h"
#include "Platform/Preferences.h"

namespace moxel::AppFaces {

namespace {
constexpr const char* storedKey = "AppFaces.tally";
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
        if (auto data = prefs->data(storedKey)) {
            auto doc = nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
            if (doc.is_object())
                for (auto& [app, faces] : doc.items())
                    if (faces.is_object())
                        for (auto& [face, count] : faces.items())
                            if (count.is_number_integer()) tally[app][face] = count.get<int64_t>();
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
        std::string text = nlohmann::json(tally).dump();
        prefs->set(PreferenceValue(PreferenceBytes(text.begin(), text.end())), storedKey);
    } catch (const nlohmann::json::exception&) {
        prefs->removeObject(storedKey);
    }
}

std::string identity(const std::string& bundleID, pid_t) {
    // Linux applications carry no bundle version that a process can be asked for.
    return bundleID + "|?";
}

void record(const std::string& id, const std::string& face, bool webContent) {
    if (webContent) return;
    std::lock_guard guard(lock());
    Tally tally = all();
    tally[id][face] += 1;
    save(tally);
}

void reload() {
    std::lock_guard guard(lock());
    held.reset();
}

}  // namespace moxel::AppFaces
