/*
 * Turns entries of the preference store into typed settings and back, with one codec for each kind
 * of value. readKept uses a setting's default only when the outer optional from read is empty. For
 * kinds that may be absent, the inner optional carries the absence, so an empty inner one is
 * itself an answer. writeKept tests for a forced managed setting before it calls write, so the
 * writes here store without testing.
 */
#include "Settings/StoredCodecs.h"

namespace moxel::SettingCodecs {

namespace {

// Writes the value, or removes the key when there is none.
template <class Value>
void writeOrRemove(Preferences& store, const std::string& key, const std::optional<Value>& value) {
    // Only a missing value removes the key: an empty text or an empty list is still a value and is
    // stored as one.
    if (value) store.set(PreferenceValue(*value), key);
    else store.removeObject(key);
}

}  // namespace

std::optional<bool> Flag::read(const Preferences& store, const std::string& key) {
    auto value = store.object(key);
    // The second test asks whether the entry is a Boolean, not whether it is true, so a stored
    // false passes and is returned. For countThisComputer, whose default is true, a stored text
    // gives nothing here and readKept answers true, while a stored false answers false.
    if (!value || !value->boolean()) return std::nullopt;
    return *value->boolean();
}
void Flag::write(Preferences& store, const std::string& key, bool value) { store.set(PreferenceValue(value), key); }

std::optional<bool> LenientFlag::read(const Preferences& store, const std::string& key) {
    // The store's reading counts as an answer even for a missing entry, so a default of true
    // declared with this codec would not be used.
    return store.boolValue(key);
}
void LenientFlag::write(Preferences& store, const std::string& key, bool value) {
    store.set(PreferenceValue(value), key);
}

std::optional<std::optional<std::string>> StoredText::read(const Preferences& store, const std::string& key) {
    // The outer optional is set even when the store has no text, so readKept returns the empty
    // inner one. ForcedOnly instead leaves the outer one empty when the key is not forced, and the
    // fallback applies.
    return std::make_optional(store.string(key));
}
void StoredText::write(Preferences& store, const std::string& key, const std::optional<std::string>& value) {
    writeOrRemove(store, key, value);
}

std::optional<std::optional<std::vector<std::string>>> StoredTexts::read(const Preferences& store,
                                                                        const std::string& key) {
    return std::make_optional(store.stringArray(key));
}
void StoredTexts::write(Preferences& store, const std::string& key,
                        const std::optional<std::vector<std::string>>& value) {
    writeOrRemove(store, key, value);
}

std::optional<std::optional<PreferenceTable>> StoredTable::read(const Preferences& store, const std::string& key) {
    return std::make_optional(store.dictionary(key));
}
void StoredTable::write(Preferences& store, const std::string& key, const std::optional<PreferenceTable>& value) {
    writeOrRemove(store, key, value);
}

std::optional<std::optional<PreferenceDate>> StoredDate::read(const Preferences& store, const std::string& key) {
    auto value = store.object(key);
    // The empty date is built explicitly because a plain std::nullopt would empty the outer
    // optional and send readKept to the fallback.
    if (!value || !value->date()) return std::make_optional(std::optional<PreferenceDate>());
    return std::make_optional(std::optional<PreferenceDate>(*value->date()));
}
void StoredDate::write(Preferences& store, const std::string& key, const std::optional<PreferenceDate>& value) {
    writeOrRemove(store, key, value);
}

std::optional<double> LenientReal::read(const Preferences& store, const std::string& key) {
    return store.doubleValue(key);
}
void LenientReal::write(Preferences& store, const std::string& key, double value) {
    store.set(PreferenceValue(value), key);
}

std::optional<std::optional<PreferenceList>> StoredList::read(const Preferences& store, const std::string& key) {
    return std::make_optional(store.array(key));
}
void StoredList::write(Preferences& store, const std::string& key, const std::optional<PreferenceList>& value) {
    writeOrRemove(store, key, value);
}

std::optional<std::optional<PreferenceBytes>> StoredBytes::read(const Preferences& store, const std::string& key) {
    return std::make_optional(store.data(key));
}
void StoredBytes::write(Preferences& store, const std::string& key, const std::optional<PreferenceBytes>& value) {
    writeOrRemove(store, key, value);
}

std::optional<std::optional<PreferenceValue>> StoredValue::read(const Preferences& store, const std::string& key) {
    // No kind is refused here, so the owner must test what it receives before using it.
    return std::make_optional(store.object(key));
}
void StoredValue::write(Preferences& store, const std::string& key, const std::optional<PreferenceValue>& value) {
    writeOrRemove(store, key, value);
}

}  // namespace moxel::SettingCodecs
