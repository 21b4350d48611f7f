/*
 * Holds the rules and wording behind the Spelling & Grammar card as functions of their arguments,
 * with no state and no access to the store. Stored values are first read into a fix flag and an
 * underline text; the text becomes a set of finding kinds, which the summary, the sample's marks
 * and its caption share. The rest sorts a package's settings into groups, and edits word lists by
 * returning new rows for the caller to store.
 */
#include "SettingsTab/SpellingPage.h"

#include <algorithm>

#include "FillEngine/FillSession.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace WritingCheck {

// The texts must equal the stored option exactly, letter case included. A missing or unknown
// choice marks nothing.
Kinds marks(const std::optional<std::string>& underline) {
    using enum InlineFinding::Kind;
    if (!underline) return {};
    if (*underline == "Spelling and grammar") return {spelling, grammar};
    if (*underline == "Spelling only") return {spelling};
    if (*underline == "Grammar only") return {grammar};
    return {};
}

// Fixing with "Grammar only" gives "Fixes typos · marks grammar"; neither fixing nor marking gives
// "Off".
std::string summary(bool fix, const std::optional<std::string>& underline) {
    using enum InlineFinding::Kind;
    const Kinds kinds = marks(underline);
    std::vector<std::string> parts;
    if (fix) parts.emplace_back("fixes typos");
    if (kinds.size() == 2) parts.emplace_back("marks spelling and grammar");
    else if (kinds == Kinds{spelling}) parts.emplace_back("marks spelling");
    else if (kinds == Kinds{grammar}) parts.emplace_back("marks grammar");
    if (parts.empty()) return "Off";
    // Only the first part gets a capital, whichever it is. The cast is needed because toupper is
    // undefined for negative char values.
    parts[0][0] = char(std::toupper(static_cast<unsigned char>(parts[0][0])));
    std::string out = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) out += " \u00B7 " + parts[i];
    return out;
}

// Missing and not a text give the same answer, nothing; fix likewise answers false for a missing
// value or one that is no flag.
std::optional<std::string> underline(const std::map<std::string, SettingValue>& values) {
    auto found = values.find("underline");
    return found == values.end() ? std::nullopt : found->second.textValue();
}

bool fix(const std::map<std::string, SettingValue>& values) {
    auto found = values.find("fix");
    return found != values.end() && found->second.flagValue().value_or(false);
}

}  // namespace WritingCheck

namespace SpellingSample {

std::vector<InlineFinding> marks(const WritingCheck::Kinds& kinds) {
    using enum InlineFinding::Kind;
    const std::string text = sentence;
    std::vector<InlineFinding> out;
    // The sentence is ASCII: byte offsets are UTF-16 offsets.
    const std::pair<InlineFinding::Kind, std::pair<const char*, const char*>> table[] = {
        {spelling, {"teh", "the"}}, {grammar, {"has", "have"}}};
    for (const auto& [kind, words] : table) {
        if (!kinds.count(kind)) continue;
        // The first occurrence is taken, so both words must stay in the sentence and must not
        // appear earlier inside another word. A miss would turn npos into -1 and give a range
        // before the text.
        const auto at = int64_t(text.find(words.first));
        const auto length = int64_t(std::string_view(words.first).size());
        out.push_back(InlineFinding::make(kind, at, at + length, "", {words.second}, std::nullopt, false, true,
                                          std::nullopt));
    }
    return out;
}

std::string caption(bool fix, const WritingCheck::Kinds& kinds) {
    // Fixing decides first: the kinds change the caption only when typos are not fixed.
    if (fix) return "In every app, teh becomes the as you finish the word. Point at a mark to see why.";
    if (!kinds.empty()) return "Typos are marked, not fixed. Point at a mark to see why.";
    return "Moxel leaves your writing as you type it.";
}

}  // namespace SpellingSample

namespace SpellingSettings {

// Groups stand in the order their headings first appear, and a later setting with a known heading
// joins its group even if others lie between. Headings A, none, A give A with two settings, then
// "Options" with one. Settings that carry a group of their own and info entries are left out.
std::vector<Group> groups(const ExtensionPackage& package) {
    std::vector<Group> out;
    if (!package.settings) return out;
    for (const auto& setting : *package.settings) {
        if (setting.group || setting.type == ExtensionPackage::Setting::Kind::info) continue;
        const std::string name = setting.heading.value_or("Options");
        auto found = std::find_if(out.begin(), out.end(), [&](const Group& g) { return g.name == name; });
        if (found == out.end()) out.push_back({name, {setting}});
        else found->settings.push_back(setting);
    }
    return out;
}

bool isWordList(const ExtensionPackage::Setting& setting) {
    return setting.type == ExtensionPackage::Setting::Kind::list && setting.columns && setting.columns->size() == 1;
}

std::vector<std::string> words(const SettingValue::Rows& rows, const std::string& column) {
    std::vector<std::string> out;
    for (const auto& row : rows) {
        auto found = row.find(column);
        if (found != row.end() && !found->second.empty()) out.push_back(found->second);
    }
    return out;
}

// Length is checked after trimming, so blanks alone are refused, as is anything over 60. Case does
// not make a word new: " Moxel " is refused when "moxel" is present. An accepted word goes first,
// before the existing rows, which are kept as they are.
std::optional<SettingValue::Rows> added(const SettingValue::Rows& rows, const std::string& column,
                                        const std::string& typed) {
    const std::string word = templatetext::trimWhiteSpaceAndLineBreaks(typed);
    const std::size_t length = templatetext::count(word);
    if (length < 1 || length > 60) return std::nullopt;
    for (const auto& present : words(rows, column))
        if (templatetext::equalIgnoringCase(present, word)) return std::nullopt;
    SettingValue::Rows out{{{column, word}}};
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

SettingValue::Rows removed(const SettingValue::Rows& rows, const std::string& column, const std::string& word) {
    SettingValue::Rows out;
    for (const auto& row : rows) {
        auto found = row.find(column);
        // The comparison is exact, unlike the one in added, and drops every row with that word.
        // Rows without the column are kept.
        if (found == row.end() || found->second != word) out.push_back(row);
    }
    return out;
}

// Takes its own copy to sort, so the caller's list is unchanged unless moved in; names that
// compare equal keep their order.
std::vector<std::string> sortedNames(std::vector<std::string> names) {
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return templatetext::standardLess(a, b); });
    return names;
}

// No names give an empty text. One name needs its own wording because the verb and the closing
// advice differ from those for several.
std::string ownDetail(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    if (names.size() == 1)
        return names[0] + " checks spelling with a checker of its own, so Moxel’s marks and typo fixes are off there. "
                          "To have both, open " + names[0] + "’s info in Apps.";
    return FillSession::joined(names, "en") +
           " check spelling with checkers of their own, so Moxel’s marks and typo fixes are off there. To have both in "
           "one of them, open its info in Apps.";
}

}  // namespace SpellingSettings

}  // namespace moxel
