/*
 * Answers settings from a table and a set of forced keys, both behind one mutex that every method
 * here holds for its whole body. Reads hand out copies, never references into the guarded data.
 * Being forced is only reported: writing and removing do not look at it.
 */
#include "Platform/MemoryPreferences.h"

namespace moxel {

std::optional<PreferenceValue> MemoryPreferences::object(const std::string& key) const {
    std::lock_guard guard(lock_);
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void MemoryPreferences::set(std::optional<PreferenceValue> value, const std::string& key) {
    std::lock_guard guard(lock_);
    if (value) {
        values_.insert_or_assign(key, std::move(*value));
    } else {
        // Setting nothing removes the entry, so object() then answers nothing; an absent key is no
        // error.
        values_.erase(key);
    }
}

void MemoryPreferences::removeObject(const std::string& key) {
    std::lock_guard guard(lock_);
    values_.erase(key);
}

PreferenceTable MemoryPreferences::dictionaryRepresentation() const {
    std::lock_guard guard(lock_);
    return values_;
}

bool MemoryPreferences::objectIsForced(const std::string& key) const {
    std::lock_guard guard(lock_);
    return forcedKeys_.contains(key);
}

void MemoryPreferences::removeAll() {
    std::lock_guard guard(lock_);
    values_.clear();
}

std::set<std::string> MemoryPreferences::forced() const {
    std::lock_guard guard(lock_);
    return forcedKeys_;
}

void MemoryPreferences::setForced(std::set<std::string> keys) {
    std::lock_guard guard(lock_);
    forcedKeys_ = std::move(keys);
}

}  // namespace moxel
