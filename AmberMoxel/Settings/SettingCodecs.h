#pragma once
// How each setting is read from the store (with its rules: clamps, allowed values, fall-backs)
// and written back. `read` gives nothing when the stored value does not count (the default
// stays); `earlier` holds the settings declared before, already read.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Keys/ShowKey.h"
#include "Platform/JSONText.h"
#include "Platform/Preferences.h"
#include "Platform/SystemTextSettings.h"
#include "Settings/StoredCodecs.h"
#include "Settings/SettingValues.h"

namespace moxel {

class AppSettings;

namespace SettingCodecs {

// A stored Boolean meaning the opposite of the setting.
struct InvertedFlag {
    static std::optional<bool> read(const Preferences& store, const std::string& key, const AppSettings&);
    static void write(Preferences& store, const std::string& key, bool value);
};
// Anything the store reads as an integer; missing is 0.
struct Integer {
    static std::optional<int> read(const Preferences& store, const std::string& key, const AppSettings&);
    static void write(Preferences& store, const std::string& key, int value);
};
// 0 the system's, 1 light, 2 dark; other numbers clamped.
struct AppearanceNumber {
    static std::optional<int> read(const Preferences& store, const std::string& key, const AppSettings&);
    static void write(Preferences& store, const std::string& key, int value);
};
// Three numbers; a colour that cannot be stored (not finite) removes the key.
struct ColorList {
    static std::optional<std::optional<SuggestionColor>> read(const Preferences& store, const std::string& key,
                                                              const AppSettings&);
    static void write(Preferences& store, const std::string& key, const std::optional<SuggestionColor>& value);
};
// A real number in 0.2...1 (1 when not a number); written as given.
struct Opacity {
    static std::optional<double> read(const Preferences& store, const std::string& key, const AppSettings&);
    static void write(Preferences& store, const std::string& key, double value);
};
// Seconds, a real or an integer, in 0...30 (0 when not a number); anything else leaves the default.
struct HintDelay {
    static std::optional<double> read(const Preferences& store, const std::string& key, const AppSettings&);
    static void write(Preferences& store, const std::string& key, double value);
};
// The number of words: 3 to 6, 0 for a paragraph.
struct PhraseCount {
    static std::optional<SuggestionPhrase> read(const Preferences& store, const std::string& key, const AppSettings&);
    static void write(Preferences& store, const std::string& key, SuggestionPhrase value);
};
// The context's raw value.
struct ContextName {
    static std::optional<SuggestionContext> read(const Preferences& store, const std::string& key, const AppSettings&);
    static void write(Preferences& store, const std::string& key, SuggestionContext value);
};
// A list of texts; missing is empty.
struct TextList {
    static std::optional<std::vector<std::string>> read(const Preferences& store, const std::string& key,
                                                        const AppSettings&);
    static void write(Preferences& store, const std::string& key, const std::vector<std::string>& value);
};
struct Text {
    static std::optional<std::string> read(const Preferences& store, const std::string& key, const AppSettings&);
    static void write(Preferences& store, const std::string& key, const std::string& value);
};
// A codec may also have `accepts(value)`: a setter refuses a value it does not accept, as the
// reader would refuse it from the store.
struct NonEmptyText : Text {
    static std::optional<std::string> read(const Preferences& store, const std::string& key, const AppSettings&);
    static bool accepts(const std::string& value) { return !value.empty(); }
};
// One of the template prefixes ";", ";;" and ",,": any other text (none, a space, a letter)
// would make ordinary words triggers.
struct PrefixChoice : Text {
    static std::optional<std::string> read(const Preferences& store, const std::string& key, const AppSettings&);
    static bool accepts(const std::string& value);
};
// A standard tone or one of the user's own (read before it).
struct ToneName : Text {
    static std::optional<std::string> read(const Preferences& store, const std::string& key, const AppSettings& earlier);
};
// Seconds, a real or an integer, among the delays offered; any other number is half a second.
struct DelaySeconds {
    static std::optional<ShowDelay> read(const Preferences& store, const std::string& key, const AppSettings&);
    static void write(Preferences& store, const std::string& key, ShowDelay value);
};
// The tab's raw value; an unknown one is the write tab.
struct TabName {
    static std::optional<MainTab> read(const Preferences& store, const std::string& key, const AppSettings&);
    static void write(Preferences& store, const std::string& key, MainTab value);
};

// The codecs of the settings the services read themselves (MOXEL_STORED_SETTINGS) are the
// core's (Settings/StoredCodecs.h), shared with its own settings.

// JSON as bytes: the stored bytes parsed, nothing when they do not parse.
std::optional<nlohmann::json> storedJSON(const Preferences& store, const std::string& key);
// Stores the encoded JSON as bytes, or removes the key when there is none.
void writeJSON(Preferences& store, const std::string& key, const std::optional<std::string>& encoded);

template <class Value>
std::optional<std::string> encode(const Value& value) {
    try {
        return JSONText::print(value.toJSON());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A recorded key as JSON bytes; one that does not decode leaves the default.
template <class Key>
struct JSONKey {
    static std::optional<Key> read(const Preferences& store, const std::string& key, const AppSettings&) {
        auto json = storedJSON(store, key);
        if (!json) return std::nullopt;
        try {
            return Key::fromJSON(*json);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    static void write(Preferences& store, const std::string& key, const Key& value) {
        writeJSON(store, key, encode(value));
    }
};

// The desktop's own values saved before the application switched them; none removes the key.
template <class Prior>
struct JSONPrior {
    static std::optional<std::optional<Prior>> read(const Preferences& store, const std::string& key,
                                                    const AppSettings&) {
        auto json = storedJSON(store, key);
        if (!json) return std::nullopt;
        return Prior::fromJSON(*json);
    }
    static void write(Preferences& store, const std::string& key, const std::optional<Prior>& value) {
        writeJSON(store, key, value ? encode(*value) : std::nullopt);
    }
};

// A step's completion, read as a lenient flag; its setter changes the value only, as the store's
// entry is written where the step is finished.
struct StepFinished : LenientFlag {
    static void write(Preferences&, const std::string&, bool) {}
};

}  // namespace SettingCodecs
}  // namespace moxel
