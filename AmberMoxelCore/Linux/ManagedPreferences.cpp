/*
 * Layers two tables of settings: a read looks in the managed table first and falls back to the
 * user's store, while writes and removals go to the user's store alone. The managed table is
 * filled during construction and is const afterwards, so a changed managed file takes effect only
 * in a new object.
 */
#include "Linux/ManagedPreferences.h"

#include "Platform/Log.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace moxel {
namespace {

// Damage is logged but is not treated as failure: the entries that were read still go into the
// managed table.
PreferenceTable readManaged(const std::filesystem::path& file) {
    auto contents = FilePreferences::read(file);
    if (contents.state == FilePreferences::Contents::State::damaged) {
        Log::warning("PREFS", "The managed settings file " + file.string() + " could not be read whole (" +
                                  contents.problem + "); only its readable entries are enforced.");
    }
    return std::move(contents.values);
}

}  // namespace

ManagedPreferences::ManagedPreferences(std::filesystem::path userFile, std::filesystem::path managedFile)
    : user_(std::move(userFile)), managed_(readManaged(managedFile)) {}

std::filesystem::path ManagedPreferences::defaultUserFile() {
    std::filesystem::path config;
    // A relative value is ignored, so with XDG_CONFIG_HOME=conf and HOME=/home/demo the result is
    // /home/demo/.config/ambermoxel/preferences.json. The password database is asked only when
    // HOME is unset or empty.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && xdg[0] == '/') {
        config = xdg;
    } else {
        std::filesystem::path home;
        if (const char* env = std::getenv("HOME"); env && *env) {
            home = env;
        } else if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
            home = entry->pw_dir;
        }
        config = home / ".config";
    }
    return config / "ambermoxel" / "preferences.json";
}

std::optional<PreferenceValue> ManagedPreferences::object(const std::string& key) const {
    if (auto found = managed_.find(key); found != managed_.end()) return found->second;
    return user_.object(key);
}

void ManagedPreferences::set(std::optional<PreferenceValue> value, const std::string& key) {
    user_.set(std::move(value), key);
}

void ManagedPreferences::removeObject(const std::string& key) { user_.removeObject(key); }

PreferenceTable ManagedPreferences::dictionaryRepresentation() const {
    auto merged = user_.dictionaryRepresentation();
    // Has to replace entries of the same key: a plain insert would keep the user's value and
    // disagree with object().
    for (const auto& [key, value] : managed_) merged.insert_or_assign(key, value);
    return merged;
}

bool ManagedPreferences::objectIsForced(const std::string& key) const { return managed_.contains(key); }

}  // namespace moxel
