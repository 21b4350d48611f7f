#pragma once
// A settings store kept in memory only, whose owner can declare keys forced.
#include "Platform/Preferences.h"

#include <mutex>
#include <set>

namespace moxel {

class MemoryPreferences final : public Preferences {
public:
    explicit MemoryPreferences(PreferenceTable initial = {}) : values_(std::move(initial)) {}

    std::optional<PreferenceValue> object(const std::string& key) const override;
    void set(std::optional<PreferenceValue> value, const std::string& key) override;
    void removeObject(const std::string& key) override;
    PreferenceTable dictionaryRepresentation() const override;
    // True for a key in `forced()`, whether or not it holds an entry.
    bool objectIsForced(const std::string& key) const override;

    // Empties the entries; the forced keys stay.
    void removeAll();

    // The keys reported as forced (a copy), and its replacement as a whole.
    std::set<std::string> forced() const;
    void setForced(std::set<std::string> keys);

private:
    mutable std::mutex lock_;
    PreferenceTable values_;
    std::set<std::string> forcedKeys_;
};

}  // namespace moxel
