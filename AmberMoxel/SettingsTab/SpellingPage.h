#pragma once
// What the Spelling & Grammar card shows of the writing checker: the mark kinds its "underline"
// option asks for, the section's summary, the sample sentence's marks and caption, the option
// groups of the checker's settings, the accepted words (added first, removed by exact spelling)
// and the sentence about the apps that check spelling themselves. Pure; any thread.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Extensions/ExtensionPackage.h"
#include "Extensions/SettingValue.h"
#include "Selection/InlineFinding.h"

namespace moxel {

namespace WritingCheck {

using Kinds = std::set<InlineFinding::Kind>;
Kinds marks(const std::optional<std::string>& underline);
// "Off", "Fixes typos", "Marks grammar", "Fixes typos · marks spelling and grammar".
std::string summary(bool fix, const std::optional<std::string>& underline);
// The checker's "underline" text and "fix" flag among its values (other kinds count as absent).
std::optional<std::string> underline(const std::map<std::string, SettingValue>& values);
bool fix(const std::map<std::string, SettingValue>& values);

}  // namespace WritingCheck

namespace SpellingSample {

inline constexpr const char* sentence = "Thanks for teh update. I has sent the rest.";
std::vector<InlineFinding> marks(const WritingCheck::Kinds& kinds);
std::string caption(bool fix, const WritingCheck::Kinds& kinds);

}  // namespace SpellingSample

namespace SpellingSettings {

struct Group {
    std::string name;
    std::vector<ExtensionPackage::Setting> settings;
};
// The settings by heading ("Options" without one) in the order their first setting comes;
// settings of a command's group and info settings are left out.
std::vector<Group> groups(const ExtensionPackage& package);

// The list setting of one column whose rows are words to accept.
bool isWordList(const ExtensionPackage::Setting& setting);
std::vector<std::string> words(const SettingValue::Rows& rows, const std::string& column);
// The rows after adding the typed word (trimmed; 1 to 60 characters; not present in any letter
// case: then nothing), the new word first.
std::optional<SettingValue::Rows> added(const SettingValue::Rows& rows, const std::string& column,
                                        const std::string& typed);
// The rows without those holding exactly this word; rows without the column stay.
SettingValue::Rows removed(const SettingValue::Rows& rows, const std::string& column, const std::string& word);

// The names sorted as a file manager sorts them.
std::vector<std::string> sortedNames(std::vector<std::string> names);
// The sentence about the apps that check spelling themselves (names already sorted).
std::string ownDetail(const std::vector<std::string>& names);

}  // namespace SpellingSettings

}  // namespace moxel
