// What switched-on packages offer while typing: slash rows, typed expansions and script commands
// on the caret's line, run on the real engine.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Extensions/ExtensionCommands.h"
#include "ScriptSupport.h"

using namespace moxel;
using namespace moxel::testing;

namespace {

// The list is public so the test can change it while an ExtensionCommands already holds the
// source; enabled() hands out a copy of whatever is there at that call.
struct FixedSource final : ExtensionSource {
    std::vector<EnabledPackage> packages;
    std::vector<EnabledPackage> enabled() const override { return packages; }
};

// Goes through decode, so the package must meet the reader's rules: expansionsFrom names the list
// setting, which therefore needs its trigger and text columns.
ExtensionPackage abbreviations(bool typed) {
    nlohmann::json rows = {{"id", "rows"},
                           {"title", "Rows"},
                           {"type", "list"},
                           {"columns", {{{"id", "trigger"}, {"title", "T"}}, {{"id", "text"}, {"title", "X"}}}},
                           {"value", {{{"trigger", "brb"}, {"text", "be right back"}}, {{"trigger", "shout"}, {"text", "x"}}}}};
    nlohmann::json package = {{"schemaVersion", 4}, {"id", "team.abbr"}, {"name", "Abbr"}, {"version", "1.0.0"},
                              {"author", ""}, {"description", ""}, {"settings", {rows}}, {"expansionsFrom", "rows"},
                              {"typedExpansions", typed}};
    return ExtensionPackage::decode(package.dump());
}

}  // namespace

TEST(ExtensionCommands, OffersAndRunsWhatSwitchedOnPackagesGive) {
    auto script = ExtensionScript::load(scriptFile(define(
        "commands: { shout: { title: 'Shout', usage: '<text>', run: function (ctx) { return ctx.args.toUpperCase(); } } }")));
    auto source = std::make_shared<FixedSource>();
    ExtensionPackage abbr = abbreviations(true);
    // The last member carries the loaded script; the abbreviation package has none.
    source->packages = {{script->package(), script->package().values({}), script},
                        {abbr, abbr.values({}), nullptr}};
    ExtensionCommands commands(source);

    std::vector<std::string> names;
    for (const auto& row : commands.slashRows()) names.push_back(row.name);
    // Rows follow package order, and the tilde keeps the expansion shout apart from the command
    // shout.
    EXPECT_EQ(names, (std::vector<std::string>{"shout", "~brb", "~shout"}));
    EXPECT_EQ(commands.expansion("see you brb")->text, "be right back");

    auto line = commands.line("Dear team, /shout hello there", ";");
    ASSERT_TRUE(line);
    // "Dear team, " takes 11 characters and "/shout " another 7, so the argument starts at offset
    // 18.
    EXPECT_EQ(*line, (ExtensionCommands::Line{"test.script", "shout", "hello there", 18}));
    EXPECT_EQ(commands.run(*line, {"Dear team, ", "", line->args}, "en").text, "HELLO THERE");
    EXPECT_FALSE(commands.line("Dear team, /other x", ";"));
    EXPECT_FALSE(commands.line(";sig", ";"));

    source->packages.pop_back();
    // Same rows, but with typedExpansions off; the existing commands object must notice without
    // being rebuilt.
    source->packages.push_back({abbreviations(false), abbr.values({}), nullptr});
    EXPECT_FALSE(commands.expansion("see you brb"));
    // The line was resolved while the script package was still on; running it once the package is
    // gone must be refused.
    source->packages.erase(source->packages.begin());
    EXPECT_EQ(sentenceOf([&] { commands.run(*line, {}, "en"); }), "/shout is not a command.");
}
