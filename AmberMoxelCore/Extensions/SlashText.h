#pragma once
// The rules about text written before the caret that the caret menus, the typing pipeline and
// the package features share: typed expansions (`Abbreviation`), emoji skin-tone modifiers
// (`SkinTone`) and slash commands (`SlashCommand`). Pure functions; any thread. Replace lengths
// and ranges count UTF-16 units.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Extensions/ExtensionPackage.h"
#include "Platform/TextAnalysis.h"

namespace moxel {

namespace Abbreviation {

// The first character of every typed-expansion row name in the slash list.
inline constexpr const char* slash = "~";
inline constexpr const char* defaultPrefix = ";";
// The template-trigger prefixes the user can choose from, in order.
const std::vector<std::string>& prefixes();

using Table = std::map<std::string, std::string>;

struct Match {
    std::string trigger;
    std::string text;
    bool operator==(const Match&) const = default;
};

// The expansion whose trigger is the word that ends the text (case-sensitive), its text
// fitted to the text before the word; nothing when the text ends in white space.
std::optional<Match> match(std::string_view prefix, const Table& expansions);
// The expansion's first letter upper-cased where a sentence starts after `after`, lower-cased
// elsewhere; any other text unchanged.
std::string fitted(std::string_view text, std::string_view after);
// The text of a slash-list name "~trigger": the exact trigger, else the first trigger in
// ascending order whose lower-case form equals it.
std::optional<std::string> slashText(std::string_view name, const Table& expansions);
// Slash-list rows of the expansions, in ascending trigger order, one per lower-cased name.
std::vector<ExtensionPackage::SlashEntry> slashEntries(const Table& expansions, const Table& titles = {});

}  // namespace Abbreviation

namespace SkinTone {

// U+1F3FB to U+1F3FF.
bool isModifier(char32_t scalar);
// The first skin-tone modifier of the text as a one-scalar text, or the empty text.
std::string modifier(std::string_view text);

}  // namespace SkinTone

// A finished slash command before the caret.
struct SlashCommand {
    // A lower-case command name, "~" + a template trigger, "=" (calculation) or "/" (line command).
    std::string name;
    std::string args;  // trimmed of horizontal white space; empty for template triggers
    int64_t replaceUTF16 = 0;  // the units before the caret the command takes up

    bool operator==(const SlashCommand&) const = default;

    // The finished command that ends the text, or nothing.
    static std::optional<SlashCommand> match(std::string_view prefix, std::string_view templates);
    // The slash menu's query being typed at the end of the text (possibly empty), or nothing.
    static std::optional<std::string> typing(std::string_view prefix, std::string_view templates);
    // The UTF-16 ranges of commands written in a text, at most one per line, in line order.
    static std::vector<UTF16Range> latentRanges(std::string_view text, std::string_view templates);

    struct Trigger {
        std::string name;  // "~" + the trigger in lower case
        int64_t used = 0;  // UTF-16 units from the prefix to the end of the body
        bool operator==(const Trigger&) const = default;
    };
    // A template trigger in the last line's body written with `prefix`, or nothing.
    static std::optional<Trigger> templateTrigger(std::string_view body, std::string_view prefix, bool finished);
};

}  // namespace moxel
