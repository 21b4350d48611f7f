#pragma once
// The default settings store on Linux: the user's entries in a JSON settings file under
// $XDG_CONFIG_HOME/ambermoxel/, plus values an administrator fixes in a read-only managed file
// (same format) under /etc/xdg/ambermoxel/. A key set in the managed file is forced: it reads
// the managed value, and writes to it do not change what is read.
#include "Platform/FilePreferences.h"

#include <filesystem>
#include <memory>

namespace moxel {

class ManagedPreferences final : public Preferences {
public:
    static constexpr const char* defaultManagedFile = "/etc/xdg/ambermoxel/managed.json";

    // The managed file is read once, here.
    explicit ManagedPreferences(std::filesystem::path userFile = defaultUserFile(),
                                std::filesystem::path managedFile = defaultManagedFile);

    // $XDG_CONFIG_HOME/ambermoxel/preferences.json, with ~/.config when the variable is unset,
    // empty or not an absolute path.
    static std::filesystem::path defaultUserFile();

    std::optional<PreferenceValue> object(const std::string& key) const override;
    // Stores in the user's file; a forced key keeps reading the managed value.
    void set(std::optional<PreferenceValue> value, const std::string& key) override;
    void removeObject(const std::string& key) override;
    // The user's entries with the managed values over them.
    PreferenceTable dictionaryRepresentation() const override;
    bool objectIsForced(const std::string& key) const override;
    // The user's file's.
    std::optional<PreferencesWriteFailure> writeFailure() const override { return user_.writeFailure(); }
    int watchWriteFailure(std::function<void()> listener) override {
        return user_.watchWriteFailure(std::move(listener));
    }
    void unwatchWriteFailure(int watch) override { user_.unwatchWriteFailure(watch); }

    FilePreferences& userStore() { return user_; }

private:
    FilePreferences user_;
    const PreferenceTable managed_;
};

}  // namespace moxel
