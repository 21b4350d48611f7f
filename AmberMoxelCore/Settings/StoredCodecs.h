#pragma once
// How a setting's stored value is read from the store and written back, for the settings the
// services keep themselves: the store's own readings (strict or lenient Booleans, lenient reals
// and texts, a list, table, bytes or date as stored), so nothing they read changes. `read` gives
// nothing when the stored value does not count (the default stays); a value of none is written
// by removing the key. The app's own settings add their codecs in Settings/SettingCodecs.h;
// those read with the settings declared before them, which these ignore.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Preferences.h"

namespace moxel::SettingCodecs {

// A stored Boolean only (not a number or a text).
struct Flag {
    static std::optional<bool> read(const Preferences& store, const std::string& key);
    template <class Earlier>
    static std::optional<bool> read(const Preferences& store, const std::string& key, const Earlier&) {
        return read(store, key);
    }
    static void write(Preferences& store, const std::string& key, bool value);
};
// Anything the store reads as a Boolean; missing is false.
struct LenientFlag {
    static std::optional<bool> read(const Preferences& store, const std::string& key);
    template <class Earlier>
    static std::optional<bool> read(const Preferences& store, const std::string& key, const Earlier&) {
        return read(store, key);
    }
    static void write(Preferences& store, const std::string& key, bool value);
};
// Anything the store reads as a text (a number or a Boolean as its text); absent otherwise.
struct StoredText {
    static std::optional<std::optional<std::string>> read(const Preferences& store, const std::string& key);
    static void write(Preferences& store, const std::string& key, const std::optional<std::string>& value);
};
// A list of texts only; absent when any item is not a text.
struct StoredTexts {
    static std::optional<std::optional<std::vector<std::string>>> read(const Preferences& store,
                                                                     const std::string& key);
    static void write(Preferences& store, const std::string& key,
                      const std::optional<std::vector<std::string>>& value);
};
// A table of values, as stored (its owner reads the entries with its own rules); absent when
// not a table.
struct StoredTable {
    static std::optional<std::optional<PreferenceTable>> read(const Preferences& store, const std::string& key);
    static void write(Preferences& store, const std::string& key, const std::optional<PreferenceTable>& value);
};
// A date only; absent otherwise.
struct StoredDate {
    static std::optional<std::optional<PreferenceDate>> read(const Preferences& store, const std::string& key);
    static void write(Preferences& store, const std::string& key, const std::optional<PreferenceDate>& value);
};
// Anything the store reads as a real number (a leading number of a text); missing is 0.
struct LenientReal {
    static std::optional<double> read(const Preferences& store, const std::string& key);
    static void write(Preferences& store, const std::string& key, double value);
};
// A list of values, as stored (its owner reads the items with its own rules); absent when not
// a list.
struct StoredList {
    static std::optional<std::optional<PreferenceList>> read(const Preferences& store, const std::string& key);
    static void write(Preferences& store, const std::string& key, const std::optional<PreferenceList>& value);
};
// Bytes (its owner's JSON), as stored; absent when not bytes.
struct StoredBytes {
    static std::optional<std::optional<PreferenceBytes>> read(const Preferences& store, const std::string& key);
    static void write(Preferences& store, const std::string& key, const std::optional<PreferenceBytes>& value);
};
// A value of any kind, as stored (its owner reads it with its own rules).
struct StoredValue {
    static std::optional<std::optional<PreferenceValue>> read(const Preferences& store, const std::string& key);
    static void write(Preferences& store, const std::string& key, const std::optional<PreferenceValue>& value);
};
// What only the administrator sets: the entry counts while the managed file forces it, and a
// user's own entry reads as none.
template <class Codec>
struct ForcedOnly : Codec {
    static auto read(const Preferences& store, const std::string& key) -> decltype(Codec::read(store, key)) {
        if (!store.objectIsForced(key)) return std::nullopt;
        return Codec::read(store, key);
    }
};
using ForcedText = ForcedOnly<StoredText>;
using ForcedTable = ForcedOnly<StoredTable>;

// Reads a setting through its codec: `fallback` when the codec gives nothing (no entry, or one
// it does not read).
template <class Codec, class Value, class Fallback>
Value readKept(const Preferences& from, const std::string& key, Fallback&& fallback) {
    if (auto stored = Codec::read(from, key)) return Value(std::move(*stored));
    return Value(std::forward<Fallback>(fallback));
}

// Writes a setting a service keeps, unless the administrator's managed file forces a setting
// that may be forced (`managed`), or its codec does not accept the value: false then, and
// nothing is written.
template <class Codec, class Value>
bool writeKept(Preferences& to, const std::string& key, bool managed, const Value& value) {
    if (managed && to.objectIsForced(key)) return false;
    if constexpr (requires { Codec::accepts(value); })
        if (!Codec::accepts(value)) return false;
    Codec::write(to, key, value);
    return true;
}

}  // namespace moxel::SettingCodecs
