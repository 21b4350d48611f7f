// What an extension's page says the package adds and does: the lines in their order, each
// command's sentence, the counted apps of a prompt, which options are listed, the writing check
// and network sentences, and the closing sentence that matches the network use.
#include <gtest/gtest.h>

#include "ExtensionPage/PackageDetails.h"

namespace moxel {
namespace {

using Line = PackageDetails::Line;
using Setting = ExtensionPackage::Setting;
using Command = ExtensionPackage::Command;

// The accept key, the actions key and the character before an abbreviation, then two fields saying
// that the extension is not built in and does not describe its own network use. Tests that need
// other inputs copy this constant and change one field.
const PackageDetails::Inputs inputs{"Tab", "Ctrl+Shift+Space", ";", false, std::nullopt};

// The closing sentence for a package without network use. The comparison is exact, so a straight
// apostrophe in place of the escaped curly one would fail.
const std::string quiet = "Runs inside Amber Moxel. It can\u2019t read your files, use the network or see your keys. "
                          "Nothing is typed unless you accept it.";

// The title is derived from the id, so a title in an expected line points back to one setting:
// style becomes Title style. The type keeps its default, and the group is absent unless passed.
Setting textSetting(std::string id, std::string value = "", std::optional<std::string> group = std::nullopt) {
    Setting s;
    s.id = id;
    s.title = "Title " + id;
    s.value = SettingValue::text(std::move(value));
    s.group = std::move(group);
    return s;
}

std::vector<std::string> symbols(const std::vector<Line>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines) out.push_back(line.symbol);
    return out;
}

TEST(PackageDetails, AnEmptyPackageSaysOnlyWhatItCannotDo) {
    ExtensionPackage package;
    package.name = "Bare";
    EXPECT_TRUE(PackageDetails::lines(package, inputs).empty());
    EXPECT_EQ(PackageDetails::closing(package, std::nullopt), quiet);
    EXPECT_TRUE(PackageDetails::notes(package, false, false, false).empty());
}

TEST(PackageDetails, EveryFeatureGetsItsLineInOrderWithItsSentence) {
    ExtensionPackage package;
    package.name = "Full";
    Command full;
    full.name = "date";
    full.title = "Insert a date";
    // Points to the setting with the id names, whose value "today, now" is split into the two
    // slash names shown. The command's own name, date, does not appear in its line.
    full.nameFrom = "names";
    full.usage = "<text>";  // offered on a selection
    full.written = std::vector<ExtensionPackage::Compose::Example>{{"a", "b"}};
    Command plain;
    plain.name = "time";
    plain.title = "Time";
    package.commands = std::vector<Command>{full, plain};
    package.commandsFrom = "own";
    package.compose = ExtensionPackage::Compose{"Write it nicely.", "composeNames", {}, {}, {}};
    ExtensionPackage::Action action;
    action.id = "shorten";
    action.title = "Shorten";
    // The copy keeps the id shorten and changes the title alone. Both titles are still expected,
    // so the actions line does not merge equal ids.
    ExtensionPackage::Action other = action;
    other.title = "Expand";
    package.actions = std::vector<ExtensionPackage::Action>{action, other};
    package.expansionsFrom = "words";
    package.analyzes = true;
    package.prompt = ExtensionPackage::Prompt{"Be brief.", {}, std::vector<std::string>{"a", "b", "c"}};
    package.network = true;
    package.settings = std::vector<Setting>{textSetting("names", "today, now"), textSetting("composeNames", ""), textSetting("style"),
                                            textSetting("inner", "", "/date"), textSetting("tone")};

    const auto lines = PackageDetails::lines(package, inputs);
    EXPECT_EQ(symbols(lines), (std::vector<std::string>{"slash.circle", "slash.circle", "curlybraces", "text.bubble", "command",
                                                        "text.quote", "text.badge.checkmark", "sparkles", "network",
                                                        "gearshape"}));
    // The indexing below reaches lines[9], so a wrong count has to end the test here; EXPECT_EQ
    // would carry on and read past the end.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], (Line{"slash.circle", "/today, /now",
                              "  Insert a date  <text>, then Tab or Ctrl+Shift+Space on a selection It asks your completion model.",
                              std::nullopt}));
    EXPECT_EQ(lines[1], (Line{"slash.circle", "/time", "  Time, then Tab", std::nullopt}));
    EXPECT_EQ(lines[3], (Line{"text.bubble", "//", "  Then Tab asks your completion model, with the text before it:",
                              "Write it nicely."}));
    EXPECT_EQ(lines[4].text, "Ctrl+Shift+Space actions: Shorten, Expand");
    EXPECT_EQ(lines[5].text, "Replaces ; and an abbreviation when you press Tab.");
    EXPECT_EQ(lines[6].text, "Marks your writing in the scratchpad.");
    // The three app ids are counted, not named, and the prompt's own text goes in the fourth
    // member, apart from the sentence that introduces it.
    EXPECT_EQ(lines[7], (Line{"sparkles", "", "Adds this to every suggestion request in 3 apps:", "Be brief."}));
    EXPECT_EQ(lines[8].text, "Makes network calls. Turning it on asks you to allow that.");
    EXPECT_EQ(lines[9].text, "Options: Title style, Title tone") << "no slash-name or grouped options";
    EXPECT_EQ(PackageDetails::closing(package, std::nullopt),
              "Runs inside Amber Moxel. It can\u2019t read your files or see your keys. It makes network calls only after "
              "you allow it, and those calls are your responsibility. Nothing is typed unless you accept it.");
}

TEST(PackageDetails, SentencesFollowTheirSwitches) {
    struct Case {
        std::string what;
        std::function<void(ExtensionPackage&)> shape;
        PackageDetails::Inputs inputs;
        std::string text;
    };
    // The first two parts are fragments that read on from the words "asks" and "sending" in the
    // finished sentence, so they carry no capital or full stop of their own.
    const ExtensionNetworkUse use{"example.org for the weather", "the place you typed", std::nullopt};
    PackageDetails::Inputs builtIn = inputs;
    builtIn.builtIn = true;
    PackageDetails::Inputs described = inputs;
    described.ownUse = use;
    // The inner lambda captures apps by value because it runs later, in the loop, when the outer
    // one's parameter is gone.
    const auto prompt = [](std::optional<std::vector<std::string>> apps) {
        return [apps](ExtensionPackage& p) { p.prompt = ExtensionPackage::Prompt{"x", {}, apps}; };
    };
    // An absent app list and an empty one differ: absent leaves the count out of the sentence,
    // empty gives "0 apps". In the last case a network use is described but the switch is false,
    // and no line may come of it.
    const std::vector<Case> cases{
        {"one app", prompt(std::vector<std::string>{"a"}), inputs, "Adds this to every suggestion request in 1 app:"},
        {"no apps", prompt(std::vector<std::string>{}), inputs, "Adds this to every suggestion request in 0 apps:"},
        {"everywhere", prompt(std::nullopt), inputs, "Adds this to every suggestion request:"},
        {"built-in checker", [](ExtensionPackage& p) { p.analyzes = true; }, builtIn,
         "Fixes a typo as you finish the word, in any app, and marks your writing in the scratchpad."},
        {"typed expansions", [](ExtensionPackage& p) { p.expansionsFrom = "w"; p.typedExpansions = true; }, inputs,
         "Replaces an abbreviation when you press Tab."},
        {"described network", [](ExtensionPackage& p) { p.network = true; }, described,
         "Weather asks example.org for the weather, sending the place you typed. Turning it on asks you to allow that."},
        {"network off", [](ExtensionPackage& p) { p.network = false; }, described, ""},
    };
    for (const auto& c : cases) {
        ExtensionPackage package;
        package.name = "Weather";
        c.shape(package);
        const auto lines = PackageDetails::lines(package, c.inputs);
        // front() on an empty vector is undefined, so no lines at all is compared as an empty
        // text, which the last case expects.
        EXPECT_EQ(lines.empty() ? "" : lines.front().text, c.text) << c.what;
    }
    ExtensionPackage network;
    network.network = true;
    EXPECT_EQ(PackageDetails::closing(network, use),
              "Runs inside Amber Moxel. It can\u2019t read your files or see your keys. It uses the network only after you "
              "allow it, and only as said above. Nothing is typed unless you accept it.");

    // The about section's notes: shipped, then waiting for the network grant.
    using Notes = std::vector<std::string>;
    // The second and third flags decide the waiting note together: it comes with true and false,
    // goes when the third is true, and also stays away when the second is false.
    EXPECT_EQ(PackageDetails::notes(network, true, true, false),
              (Notes{"Comes with Amber Moxel.", "Off until you allow its network calls."}));
    EXPECT_EQ(PackageDetails::notes(network, false, true, true), Notes{});
    EXPECT_EQ(PackageDetails::notes(network, false, false, false), Notes{});
}

// With both settings left out, the options line has to vanish as a whole rather than stand there
// with an empty list.
TEST(PackageDetails, OnlySlashNameAndGroupedOptionsListNoOptions) {
    ExtensionPackage package;
    Command command;
    command.name = "go";
    command.title = "Go";
    command.nameFrom = "names";
    package.commands = std::vector<Command>{command};
    package.settings = std::vector<Setting>{textSetting("names", "go"), textSetting("inner", "", "/go")};
    EXPECT_EQ(symbols(PackageDetails::lines(package, inputs)), std::vector<std::string>{"slash.circle"});
}

}  // namespace
}  // namespace moxel
