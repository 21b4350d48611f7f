#pragma once
// The key-value settings store every part of the system reads and writes its settings through.
#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace moxel {

class PreferenceValue;
using PreferenceList = std::vector<PreferenceValue>;
using PreferenceTable = std::map<std::string, PreferenceValue>;
using PreferenceBytes = std::vector<uint8_t>;
using PreferenceDate = std::chrono::system_clock::time_point;

// One stored value: text, whole number, real number, truth value, date, bytes, list or table.
// Unsigned 64-bit integers are refused at compile time (cast them); every other integer is
// kept as a signed 64-bit whole number, every float as a 64-bit real.
class PreferenceValue {
public:
    enum class Kind { text, integer, real, boolean, date, bytes, list, table };
    using Storage = std::variant<std::string, int64_t, double, bool, PreferenceDate, PreferenceBytes,
                                 PreferenceList, PreferenceTable>;

    PreferenceValue() : storage_(std::string()) {}
    PreferenceValue(std::string text) : storage_(std::move(text)) {}
    PreferenceValue(const char* text) : storage_(std::string(text)) {}
    PreferenceValue(std::string_view text) : storage_(std::string(text)) {}
    PreferenceValue(bool value) : storage_(value) {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && (std::signed_integral<T> || sizeof(T) < sizeof(int64_t)))
    PreferenceValue(T value) : storage_(static_cast<int64_t>(value)) {}
    PreferenceValue(double value) : storage_(value) {}
    PreferenceValue(float value) : storage_(static_cast<double>(value)) {}
    PreferenceValue(PreferenceDate date) : storage_(date) {}
    PreferenceValue(PreferenceBytes bytes) : storage_(std::move(bytes)) {}
    PreferenceValue(PreferenceList list) : storage_(std::move(list)) {}
    PreferenceValue(PreferenceTable table) : storage_(std::move(table)) {}
    // A list of texts.
    PreferenceValue(const std::vector<std::string>& texts);

    Kind kind() const { return static_cast<Kind>(storage_.index()); }
    const Storage& storage() const { return storage_; }

    // The payload when the value is of that kind, else null.
    const std::string* text() const { return std::get_if<std::string>(&storage_); }
    const int64_t* integer() const { return std::get_if<int64_t>(&storage_); }
    const double* real() const { return std::get_if<double>(&storage_); }
    const bool* boolean() const { return std::get_if<bool>(&storage_); }
    const PreferenceDate* date() const { return std::get_if<PreferenceDate>(&storage_); }
    const PreferenceBytes* bytes() const { return std::get_if<PreferenceBytes>(&storage_); }
    const PreferenceList* list() const { return std::get_if<PreferenceList>(&storage_); }
    const PreferenceTable* table() const { return std::get_if<PreferenceTable>(&storage_); }

    // Same kind and equal payloads (a NaN equals nothing, as reals do).
    bool operator==(const PreferenceValue& other) const;

private:
    Storage storage_;
};

// Readable text for logs and test failures, e.g. {"a": [1, 2.5, true]}.
std::string describe(const PreferenceValue& value);
void PrintTo(const PreferenceValue& value, std::ostream* os);

// Why a store could not keep its entries: the file it writes and what went wrong.
struct PreferencesWriteFailure {
    std::string file;
    std::string reason;
    bool operator==(const PreferencesWriteFailure&) const = default;
};

// The settings store. Stores are shared objects: everyone holding one sees the others' writes.
// Stores send no change notifications. Every operation may come from any thread.
class Preferences {
public:
    virtual ~Preferences() = default;

    // The stored value, or nothing when the key is absent.
    virtual std::optional<PreferenceValue> object(const std::string& key) const = 0;
    // Stores the value under the key, replacing what was there; nothing removes the entry.
    virtual void set(std::optional<PreferenceValue> value, const std::string& key) = 0;
    // Removes the entry; removing an absent key changes no entry.
    virtual void removeObject(const std::string& key) = 0;
    // A snapshot of all entries; later changes do not reach it.
    virtual PreferenceTable dictionaryRepresentation() const = 0;

    // True when a managed configuration fixes the entry. Shared answer: false.
    virtual bool objectIsForced(const std::string& key) const;

    // Lenient typed reads. Each calls object(key) once; an absent key, or a value that does
    // not convert, gives nothing / false / 0 / 0.0.
    virtual std::optional<std::string> string(const std::string& key) const;
    virtual std::optional<std::vector<std::string>> stringArray(const std::string& key) const;
    virtual std::optional<PreferenceList> array(const std::string& key) const;
    virtual std::optional<PreferenceTable> dictionary(const std::string& key) const;
    virtual std::optional<PreferenceBytes> data(const std::string& key) const;
    virtual bool boolValue(const std::string& key) const;
    virtual int64_t integer(const std::string& key) const;
    virtual double doubleValue(const std::string& key) const;

    // A store that keeps a file: why its last write failed, nothing once a write succeeded (a
    // change then lives in memory only). Shared answer: nothing, the store never fails.
    virtual std::optional<PreferencesWriteFailure> writeFailure() const { return std::nullopt; }
    // `listener` is called after each write that changed writeFailure(), on the writing thread,
    // outside the store's own lock (it may read the store, not add or remove listeners). The
    // answer names it for `unwatchWriteFailure`, after whose return it is not called again.
    // Shared answer: 0, nothing is ever called.
    virtual int watchWriteFailure(std::function<void()> listener) {
        (void)listener;
        return 0;
    }
    virtual void unwatchWriteFailure(int watch) { (void)watch; }
};

}  // namespace moxel
