// Capability words as the chips the user sees: the fixed words, counts of commands, actions
// (with the selection shortcut and the singular for one) and terms, and anything else kept; an
// installed package's chips name its commands and compose name under its option values.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "AddOnWords/CapabilityLabel.h"

namespace moxel {
namespace {

// Matching is exact and case-sensitive: "network" has its own chip, while "Network" falls through
// to the puzzle piece with its text unchanged, as do "dates" and the empty word.
TEST(CapabilityLabel, EachWordInTheUsersOwnKeys) {
    // The three keys land in different labels: ";" goes in front of "name", "Tab" follows "then",
    // and the last one sits between the count and "action".
    const CapabilityLabel::Keys keys{";", "Tab", "Ctrl+Shift+Space"};
    using Chip = std::pair<std::string, std::string>;
    // In each expected chip the symbol name comes first and the visible text second.
    const std::vector<std::pair<std::string, Chip>> cases{
        {"prompt style", {"sparkles", "Shapes suggestions"}},
        {"marks writing", {"text.badge.checkmark", "Marks writing in the scratchpad"}},
        {"abbreviations", {"text.quote", "Abbreviations, or ;name, then Tab"}},
        {"your commands", {"curlybraces", "Your own /commands"}},
        {"compose", {"text.bubble", "//prompt, then Tab"}},
        {"translation model", {"character.book.closed", "Needs a translation model"}},
        {"network", {"network", "Network, if allowed"}},
        {"Network", {"puzzlepiece.extension", "Network"}},
        {"3 commands", {"slash.circle", "3 commands"}},
        {"1 action", {"command", "1 Ctrl+Shift+Space action"}},
        {"2 actions", {"command", "2 Ctrl+Shift+Space actions"}},
        {"12 terms", {"book.closed", "12 terms"}},
        {"", {"puzzlepiece.extension", ""}},
        {"dates", {"puzzlepiece.extension", "dates"}},
    };
    for (const auto& [capability, chip] : cases) EXPECT_EQ(CapabilityLabel::describe(capability, keys), chip) << capability;
    // A second set of keys shows that the label is built from the keys passed in. The shortcut can
    // be empty here because this word's label doesn't use it.
    EXPECT_EQ(CapabilityLabel::describe("abbreviations", CapabilityLabel::Keys{"@@", "Right", ""}).second,
              "Abbreviations, or @@name, then Right");
}

// Takes the JSON by value because merge_patch changes it in place.
ExtensionPackage packageOf(nlohmann::json fields) {
    // The patch wins over the caller's fields, so a test can't choose its own id, name or version
    // through this helper.
    fields.merge_patch({{"schemaVersion", 4}, {"id", "team.tool"}, {"name", "Tool"}, {"version", "1.0.0"},
                        {"author", "Ana"}, {"description", ""}});
    return ExtensionPackage::decode(fields.dump());
}

TEST(CapabilityLabel, AnInstalledPackageNamesItsCommandsUnderItsValues) {
    const CapabilityLabel::Keys keys{";", "Tab", "Ctrl+Shift+Space"};
    using Chips = std::vector<std::pair<std::string, std::string>>;
    // The empty default leaves the command's own name in force: with no values given, the first
    // case below still expects /shout.
    const nlohmann::json names = {{"id", "names"}, {"title", "Names"}, {"type", "text"}, {"value", ""}};
    const nlohmann::json composeNames = {{"id", "compose-names"}, {"title", "Names"}, {"type", "text"}, {"value", ""}};
    // Only "shout" takes its name from a setting, so "w" must stay /w in both cases.
    const ExtensionPackage tool = packageOf(
        {{"settings", {names, composeNames}},
         {"compose", {{"instruction", "Write."}, {"nameFrom", "compose-names"}}},
         {"commands", {{{"name", "shout"}, {"title", "Shout"}, {"nameFrom", "names"}}, {{"name", "w"}, {"title", "W"}}}},
         {"analyzes", true}});
    // Values are keyed by setting id. The comma splits "yell, loud" into two names, which replace
    // /shout instead of joining it.
    const ExtensionPackage::Values renamed = {{"names", SettingValue::text("yell, loud")},
                                              {"compose-names", SettingValue::text("ask")}};

    struct Case {
        const char* name;
        ExtensionPackage::Values values;
        bool builtIn;
        Chips chips;
    };
    // Chip order is part of the expectation: commands, compose, then the checker. The checker
    // keeps its symbol in both cases and only its text differs.
    const std::vector<Case> cases{
        {"own names, not built in", {}, false,
         {{"slash.circle", "/shout, /w"}, {"text.bubble", "//prompt, then Tab"},
          {"text.badge.checkmark", "Marks writing in the scratchpad"}}},
        {"renamed, built in", renamed, true,
         {{"slash.circle", "/yell, /loud, /w"}, {"text.bubble", "/ask prompt, then Tab"},
          {"text.badge.checkmark", "Fixes typos as you type"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(CapabilityLabel::installed(tool, c.values, c.builtIn, keys), c.chips) << c.name;

    // A checker that ships with the program but analyses nothing keeps the plain words; a package
    // with selection commands counts them as actions.
    const ExtensionPackage picker =
        packageOf({{"commands", {{{"name", "pick"}, {"title", "Pick"}, {"selection", true}}}}});
    // The one selection command shows up twice, by name and in the action count, and being built
    // in adds no checker chip.
    EXPECT_EQ(CapabilityLabel::installed(picker, {}, true, keys),
              (Chips{{"slash.circle", "/pick"}, {"command", "1 Ctrl+Shift+Space action"}}));
}

}  // namespace
}  // namespace moxel
