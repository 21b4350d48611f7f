#pragma once
// The system-wide typing and spelling switches: while a switch is on, the desktop's own writing
// aids of its group are held off; the values the user had before are kept as a prior and
// written back when the switch is turned off.
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace moxel {

// The desktop's global Boolean settings for writing aids.
class SystemTextSettings {
public:
    virtual ~SystemTextSettings() = default;
    // The setting's value, or nothing when it holds no truth value.
    virtual std::optional<bool> read(const std::string& key) const = 0;
    // Sets the setting, or removes it for nothing; `announce` tells other applications.
    virtual void write(const std::string& key, std::optional<bool> value, bool announce) = 0;
};

// Reads one global setting: nothing when it holds no truth value.
using SystemSettingRead = std::function<std::optional<bool>(const std::string& key)>;
// Writes one global setting: nothing removes it.
using SystemSettingWrite = std::function<void(const std::string& key, std::optional<bool> value)>;

namespace SystemTyping {

inline const std::string prediction = "NSAutomaticInlinePredictionEnabled";
inline const std::string expansion = "NSAutomaticTextReplacementEnabled";
inline const std::string replacements = "NSUserDictionaryReplacementItemsEnabled";

// The user's typing settings before the switch went on.
struct Prior {
    std::optional<bool> prediction;
    std::optional<bool> expansion;
    std::optional<bool> replacements;

    bool operator==(const Prior&) const = default;

    // {"prediction": …, "expansion": …, "replacements": …}, each member only when present.
    nlohmann::json toJSON() const;
    // Nothing when the JSON is not such an object.
    static std::optional<Prior> fromJSON(const nlohmann::json& json);
};

// Switching on: keeps the given prior (reads nothing) or reads one, then writes false to every
// key; answers the prior. Switching off: writes the prior back (absent values remove the key)
// and answers nothing; without a prior writes nothing.
std::optional<Prior> apply(bool on, std::optional<Prior> prior, const SystemSettingRead& read,
                           const SystemSettingWrite& write);

// The desktop's own settings.
std::optional<bool> readGlobal(const std::string& key);
void writeGlobal(const std::string& key, std::optional<bool> value);

}  // namespace SystemTyping

namespace SystemSpelling {

inline const std::string correction = "NSAutomaticSpellingCorrectionEnabled";
inline const std::string webCorrection = "WebAutomaticSpellingCorrectionEnabled";
inline const std::string underlines = "NSContinuousSpellCheckingEnabled";
inline const std::string grammar = "NSGrammarCheckingEnabled";
inline const std::string webUnderlines = "WebContinuousSpellCheckingEnabled";
inline const std::string webGrammar = "WebGrammarCheckingEnabled";

// The six spelling keys, in the order they are read and written.
const std::vector<std::string>& keys();

// The user's spelling settings before the switch went on.
struct Prior {
    std::map<std::string, bool> values;  // every key that held a truth value
    std::vector<std::string> absent;     // every key that did not, in ascending order

    Prior() = default;
    Prior(std::map<std::string, bool> values, std::vector<std::string> absent);  // sorts `absent`

    bool operator==(const Prior&) const = default;

    // {"values": {key: bool, …}, "absent": [key, …]}, both members required.
    nlohmann::json toJSON() const;
    static std::optional<Prior> fromJSON(const nlohmann::json& json);
};

std::optional<Prior> apply(bool on, std::optional<Prior> prior, const SystemSettingRead& read,
                           const SystemSettingWrite& write);

void writeGlobal(const std::string& key, std::optional<bool> value);

}  // namespace SystemSpelling

}  // namespace moxel
