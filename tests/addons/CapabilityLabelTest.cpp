// Capability words as the chips the user sees: the fixed words, counts of commands, actions
// (with the selection shortcut and the singular for one) and terms, and anything else kept.
#include <gtest/gtest.h>

#include "AddOns/CapabilityLabel.h"

namespace moxel {
namespace {

TEST(CapabilityLabel, EachWordInTheUsersOwnKeys) {
    const CapabilityLabel::Keys keys{";", "Tab", "Ctrl+Shift+Space"};
    using Chip = std::pair<std::string, std::string>;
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
    EXPECT_EQ(CapabilityLabel::describe("abbreviations", CapabilityLabel::Keys{"@@", "Right", ""}).second,
              "Abbreviations, or @@name, then Right");
}

}  // namespace
}  // namespace moxel
