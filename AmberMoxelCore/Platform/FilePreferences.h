#pragma once
// A settings store whose entries live in memory and are mirrored, after every change, into one
// JSON file. Each entry is written as a small object naming its kind, e.g.
//   { "countThisMac": { "bool": true }, "excludedApps": { "list": [ { "text": "a" } ] } }
// Dates are seconds since 2001-01-01 00:00:00 UTC, bytes are Base64 text. Values written by
// hand as plain JSON read as the kinds they plainly are ("builtIn" as text, [1, 2] as a list,
// {"a": 1} as a table); the file is written back in the tagged form.
//
// Writes replace the file atomically: a temporary file in the same folder, renamed over it, the
// folder synced. A settings file that is a symbolic link keeps its link: the file it leads to is
// replaced. Temporary files left by a writer that was killed are removed when a store starts.
// A file the user marked read-only (no write permission for its owner) is not replaced: the write
// fails, as any other failed write, and `writeFailure()` tells why until a later write succeeds.
#include "Platform/Preferences.h"

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>

namespace moxel {

class FilePreferences final : public Preferences {
public:
    // The deepest nesting of JSON arrays and objects a file may have (the top-level object is 1).
    // A deeper file is damaged; a value that would nest deeper is left out of the file.
    static constexpr int maxNesting = 256;

    // What reading a settings file found.
    struct Contents {
        enum class State {
            missing,   // no file there: nothing to keep
            empty,     // a file with no content, or something that is not a file
            complete,  // every entry read
            damaged,   // unreadable, not a JSON object, or some entries could not be read
        };
        State state = State::missing;
        PreferenceTable values;  // the entries that could be read
        std::string problem;     // why the file counts as damaged (for the log)
    };

    // Makes a store on the file and loads it. Never fails: what cannot be read starts empty.
    // A damaged file is kept beside the original as "<name>.corrupt" before the first write.
    explicit FilePreferences(std::filesystem::path file);

    std::optional<PreferenceValue> object(const std::string& key) const override;
    void set(std::optional<PreferenceValue> value, const std::string& key) override;
    void removeObject(const std::string& key) override;
    PreferenceTable dictionaryRepresentation() const override;
    std::optional<PreferencesWriteFailure> writeFailure() const override;
    int watchWriteFailure(std::function<void()> listener) override;
    void unwatchWriteFailure(int watch) override;

    const std::filesystem::path& file() const { return file_; }

    // Reads a file in this store's format without making a store.
    static Contents read(const std::filesystem::path& file);
    // The same for a file's bytes (never "missing").
    static Contents decode(std::string_view bytes);
    // The file's text for the given entries; entries that cannot be stored are left out.
    static std::string encode(const PreferenceTable& values);

private:
    // With lock_ held; true when the outcome changed writeFailure().
    bool save();
    void failureChanged();    // without lock_ held
    bool keepDamagedFile();   // with lock_ held; true when the file may now be replaced

    const std::filesystem::path file_;
    mutable std::mutex lock_;
    PreferenceTable values_;
    bool damaged_ = false;
    std::optional<PreferencesWriteFailure> failure_;  // guarded by lock_
    std::mutex listenerLock_;                         // held while the listeners run
    std::map<int, std::function<void()>> listeners_;
    int lastWatch_ = 0;
};

}  // namespace moxel
