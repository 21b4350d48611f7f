// Option values, capability phrases, texts derived from a package and the features it gives.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Completion/TextContext.h"
#include "Extensions/ExtensionPackage.h"

using namespace moxel;
using json = nlohmann::json;
using Setting = ExtensionPackage::Setting;
using Values = ExtensionPackage::Values;

namespace {

// Checks what a package works out from its declaration and a map of option values: which values it
// accepts, its phrases and symbols, its slash rows, selection actions, prompt directives and
// expansions. Most tests write a small JSON declaration, pass it through decoded, and then query
// the result with different Values. The values are handed to each query as an argument, so one
// package can be asked with defaults and with the user's choices side by side. The tests share no
// state.
Setting option(Setting::Kind type, SettingValue value) {
    Setting s;
    s.id = "opt";
    s.title = "Option";
    s.type = type;
    s.value = std::move(value);
    return s;
}

// merge_patch lets the fixed header win over the same keys in the argument, so a test that needs
// another id or schemaVersion has to call decode itself, as the schema 3 book below does. Dumping
// to text first sends the declaration through decode's own parsing.
ExtensionPackage decoded(json package) {
    package.merge_patch({{"schemaVersion", 4}, {"id", "team.tool"}, {"name", "Tool"}, {"version", "1.0.0"},
                         {"author", "Ana"}, {"description", ""}});
    return ExtensionPackage::decode(package.dump());
}

// Keeps the order of the rows, so comparisons with the result check order as well as names.
std::vector<std::string> rowNames(const std::vector<ExtensionPackage::SlashEntry>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.name);
    return out;
}

}  // namespace

TEST(SettingAccepts, ValuesAgainstTheirOptions) {
    Setting choices = option(Setting::Kind::choices, SettingValue::choices({}));
    choices.options = std::vector<std::string>{"a", "b"};
    // Differs from choices in this flag alone, so the paired cases below show what it permits:
    // entries outside the options.
    Setting custom = choices;
    custom.custom = true;
    Setting list = option(Setting::Kind::list, SettingValue::choices({}));
    // The third member marks a code column, here "run", and the fifth a multiline one, here
    // "text". The "name" column has neither and stands for a plain cell.
    list.columns = std::vector<Setting::Column>{{"run", "Run", true, std::nullopt, std::nullopt},
                                                {"name", "Name", std::nullopt, std::nullopt, std::nullopt},
                                                {"text", "Text", std::nullopt, std::nullopt, true}};
    // Both long and broken by a line feed, so one string tests what a code cell allows beyond a
    // plain one.
    std::string code(3000, 'x');
    code[10] = '\n';
    std::vector<std::string> twentyOne;
    for (int i = 0; i < 21; ++i) twentyOne.push_back("own" + std::to_string(i));
    // Drops the last entry to sit exactly on the limit. None of the names is among the options a
    // and b, so all of them count as the user's own.
    std::vector<std::string> twenty(twentyOne.begin(), twentyOne.end() - 1);
    Setting info = option(Setting::Kind::info, SettingValue::text("Read me."));

    struct Case {
        const char* name;
        Setting setting;
        SettingValue value;
        bool accepted;
    };
    // Limits are tried on both sides: numbers from 0 to 100000 and texts up to 500 characters are
    // accepted, one step beyond is not. Types are not converted, so "3" is no number and 1 is no
    // flag. The exception is an empty choices value, which a list takes as having no rows.
    const std::vector<Case> cases = {
        {"number 0", option(Setting::Kind::number, SettingValue::number(0)), SettingValue::number(0), true},
        {"number 100000", option(Setting::Kind::number, SettingValue::number(0)), SettingValue::number(100000), true},
        {"number 100001", option(Setting::Kind::number, SettingValue::number(0)), SettingValue::number(100001), false},
        {"number -1", option(Setting::Kind::number, SettingValue::number(0)), SettingValue::number(-1), false},
        {"number as text", option(Setting::Kind::number, SettingValue::number(0)), SettingValue::text("3"), false},
        {"toggle of 1", option(Setting::Kind::toggle, SettingValue::flag(false)), SettingValue::number(1), false},
        {"text with zero-width joiner", option(Setting::Kind::text, SettingValue::text("")),
         SettingValue::text("a\u200Db"), false},
        {"text of 500", option(Setting::Kind::text, SettingValue::text("")), SettingValue::text(std::string(500, 'a')),
         true},
        {"text of 501", option(Setting::Kind::text, SettingValue::text("")), SettingValue::text(std::string(501, 'a')),
         false},
        {"choices own entry without custom", choices, SettingValue::choices({"a", "own"}), false},
        {"choices own entry with custom", custom, SettingValue::choices({"a", "own"}), true},
        {"choices twice", custom, SettingValue::choices({"a", "a"}), false},
        {"20 own entries", custom, SettingValue::choices(twenty), true},
        {"21 own entries", custom, SettingValue::choices(twentyOne), false},
        {"empty choices", choices, SettingValue::choices({}), true},
        {"code cell with line feeds", list, SettingValue::rows({{{"run", code}}}), true},
        {"plain cell with line feeds", list, SettingValue::rows({{{"name", code}}}), false},
        {"multiline cell", list, SettingValue::rows({{{"text", "a\nb"}}}), true},
        {"unknown column", list, SettingValue::rows({{{"other", "x"}}}), false},
        {"empty choices as no rows", list, SettingValue::choices({}), true},
        {"info same text", info, SettingValue::text("Read me."), true},
        {"info other text", info, SettingValue::text("Other."), false},
    };
    // Names the failing row, since the compared values are bare booleans.
    for (const Case& c : cases) EXPECT_EQ(c.setting.accepts(c.value), c.accepted) << c.name;
}

TEST(PackageValues, DefaultsAndAppKeys) {
    ExtensionPackage bare = decoded({{"analyzes", true}});
    // A key that the package does not declare is dropped, while app.voice is filled in as empty
    // text without being declared or given. The size of 1 shows that app.tones gets no such
    // default.
    Values none = bare.values({{"stranger", SettingValue::text("x")}});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none.at("app.voice"), SettingValue::text(""));

    json tone = {{"id", "tone"}, {"title", "Tone"}, {"type", "choice"}, {"options", {"warm", "cool"}}, {"value", "warm"}};
    ExtensionPackage package = decoded({{"analyzes", true}, {"settings", {tone}}});
    // "loud" is not among the options, so the declared default takes its place and no error is
    // raised.
    Values narrowed = package.values({{"tone", SettingValue::text("loud")}});
    EXPECT_EQ(narrowed.at("tone"), SettingValue::text("warm"));
    // The app's own keys pass through although this package declares just "tone", unlike the
    // undeclared "stranger" above.
    Values chosen = package.values({{"tone", SettingValue::text("cool")},
                                    {"app.tones", SettingValue::choices({"Friendly", "Formal"})},
                                    {"app.voice", SettingValue::text("Use a formal tone.")}});
    EXPECT_EQ(chosen.at("tone"), SettingValue::text("cool"));
    EXPECT_EQ(chosen.at("app.tones"), SettingValue::choices({"Friendly", "Formal"}));
    EXPECT_EQ(chosen.at("app.voice"), SettingValue::text("Use a formal tone."));
}

TEST(PackageCapabilities, PhrasesAndSymbols) {
    // The additional braces matter: nlohmann reads a brace list of key and value pairs as an
    // object, and the pair around it makes a list holding that object.
    ExtensionPackage both = decoded({{"commands", {{{"name", "pick"}, {"title", "Pick"}, {"selection", true}}}},
                                     {"actions", {{{"id", "fix"}, {"title", "Fix"}, {"instruction", "Fix."}}}}});
    // A command that works on the selection is counted twice, once as a command and once as an
    // action: "pick" and "fix" make the 2 actions.
    EXPECT_EQ(both.capabilities(), (std::vector<std::string>{"1 command", "2 actions"}));
    EXPECT_EQ(both.symbol(), "slash.circle");
    ExtensionPackage style = decoded({{"prompt", {{"instruction", "Be brief."}}}});
    EXPECT_EQ(style.capabilities(), (std::vector<std::string>{"prompt style"}));
    // The general symbol for a package with neither commands nor analysis. A declared icon, as in
    // the last case below, goes before the derived one.
    EXPECT_EQ(style.symbol(), "puzzlepiece.extension");
    EXPECT_EQ(decoded({{"analyzes", true}}).symbol(), "text.badge.checkmark");
    EXPECT_EQ(decoded({{"analyzes", true}, {"icon", "star.fill"}}).symbol(), "star.fill");
}

TEST(PackageTexts, SlashNamesFilledAndToned) {
    struct Names {
        const char* text;
        std::vector<std::string> names;
    };
    // Commas and spaces separate names, one leading slash is removed, letters become lower case
    // and repeats are dropped. So "// = /=" splits into "//", "=" and "/=", which become "/", "="
    // and a second "=" that is left out. "///" keeps two slashes after the removal and is no name.
    const std::vector<Names> cases = {
        {"Fix, /TR  tr", {"fix", "tr"}},
        {"// = /=", {"/", "="}},
        {"///", {}},
        {"two words", {"two", "words"}},
        {"a_b", {}},
        {"one\ntwo", {}},
        {"", {}},
    };
    for (const Names& c : cases) EXPECT_EQ(ExtensionPackage::slashNames(c.text), c.names) << c.text;
    EXPECT_TRUE(ExtensionPackage::slashNames(std::string(41, 'a')).empty());

    // Covers the value kinds: choices are joined with a comma and a false flag reads "no". Rows
    // have no text form, so {rows} stays as written, and so does {Tone}, because keys are matched
    // by exact case.
    Values values = {{"tone", SettingValue::choices({"formal", "warm"})},
                     {"n", SettingValue::number(3)},
                     {"on", SettingValue::flag(false)},
                     {"rows", SettingValue::rows({})}};
    EXPECT_EQ(ExtensionPackage::filled("Say it in {tone}, {n} times ({on}) {Tone} {rows}", values),
              "Say it in formal, warm, 3 times (no) {Tone} {rows}");

    EXPECT_EQ(ExtensionPackage::toned("\U0001F44D{skin} and {skin}", "\U0001F3FD"),
              "\U0001F44D\U0001F3FD and \U0001F3FD");
    // With no tone chosen the placeholder is removed, so it never shows in the finished text.
    EXPECT_EQ(ExtensionPackage::toned("\U0001F44D{skin} and {skin}", ""), "\U0001F44D and ");
    // The replacement contains the placeholder itself. The text is gone through once and what was
    // put in is not searched again, otherwise this would not end with the same string.
    EXPECT_EQ(ExtensionPackage::toned("{sk{skin}in}", "{skin}"), "{sk{skin}in}");
}

TEST(PackageTexts, DirectivesByApplication) {
    ExtensionPackage mail = decoded({{"prompt", {{"instruction", "Be brief."}, {"apps", {"org.gnome.Evolution"}}}}});
    TextContext context;
    EXPECT_TRUE(mail.directive(context, std::string("org.gnome.Evolution")));
    EXPECT_FALSE(mail.directive(context, std::string("org.gnome.gedit")));
    // A package bound to certain applications gives nothing when the application is unknown. One
    // without an apps list, as below, answers even then.
    EXPECT_FALSE(mail.directive(context, std::nullopt));
    ExtensionPackage everywhere = decoded({{"prompt", {{"instruction", "Be brief."}, {"vocabulary", {"tort"}}}}});
    auto directive = everywhere.directive(context, std::nullopt);
    ASSERT_TRUE(directive);
    EXPECT_EQ(directive->instruction, "Be brief.");
    EXPECT_EQ(directive->vocabulary, std::vector<std::string>{"tort"});

    json book = {{"schemaVersion", 3}, {"id", "law.terms"}, {"name", "Law"}, {"version", "1.0.0"}, {"author", ""},
                 {"description", ""},  {"domain", "Law"},   {"terms", {"tort"}}};
    // The domain and its terms come out as a writing field, and the instruction stays unset.
    auto field = ExtensionPackage::decode(book.dump()).directive(context, std::string("anything"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->fields, (std::vector<WritingField>{{"Law", {"tort"}}}));
    EXPECT_FALSE(field->instruction);
}

TEST(PackageFeatures, SlashRowsAndTheCommandTheyRun) {
    json names = {{"id", "names"}, {"title", "Names"}, {"type", "text"}, {"value", ""}};
    json compose = {{"id", "compose-names"}, {"title", "Names"}, {"type", "text"}, {"value", ""}};
    // The user's own commands live in this list, which commandsFrom points to. Each row supplies a
    // name and the code to run.
    json mine = {{"id", "mine"},
                 {"title", "Mine"},
                 {"type", "list"},
                 {"columns", {{{"id", "name"}, {"title", "Name"}}, {{"id", "run"}, {"title", "Run"}, {"code", true}}}},
                 {"value", json::array()}};
    ExtensionPackage package =
        decoded({{"settings", {names, compose, mine}},
                 {"commandsFrom", "mine"},
                 {"compose", {{"instruction", "Write {names}."}, {"nameFrom", "compose-names"}}},
                 {"commands",
                  {{{"name", "shout"}, {"title", "Shout"}, {"nameFrom", "names"}, {"usage", "<text>"}},
                   {{"name", "w"}, {"title", "W"}}}}});

    // Without values the compose row comes first under the name "/", followed by the commands
    // under their declared names.
    EXPECT_EQ(rowNames(package.slashCommands({})), (std::vector<std::string>{"/", "shout", "w"}));
    EXPECT_EQ(package.slashCommands({}).front().title, "Tool");
    EXPECT_EQ(package.slashCommands({}).front().usage, "<prompt>");

    // "/W, //, W" yields w and "/", since the second W is a repeat. The second row of "mine" has
    // code but no name.
    Values values = {{"names", SettingValue::text("yell, /loud")},
                     {"compose-names", SettingValue::text("/W, //, W")},
                     {"mine", SettingValue::rows({{{"name", "Mine"}, {"run", "return 1"}}, {{"run", "x"}}})}};
    // Names are handed out in order and the first holder keeps them: compose takes "w", so the
    // declared command w gets no row. The row without a name is left out, and "Mine" keeps its
    // capital, unlike names read from a text option.
    EXPECT_EQ(rowNames(package.slashCommands(values)), (std::vector<std::string>{"w", "/", "yell", "loud", "Mine"}));
    // Leads from the name the user typed back to the declared command. Once the option supplies
    // names, the declared "shout" no longer answers, but without values it does.
    EXPECT_EQ(package.commandKey("loud", values), "shout");
    EXPECT_FALSE(package.commandKey("shout", values));
    EXPECT_EQ(package.commandKey("shout", {}), "shout");
    // A row of the user's list has no declared command behind it, so there is no key to return.
    EXPECT_FALSE(package.commandKey("Mine", values));
    // Puts in the option's text as typed, with comma and slash, not the names parsed from it.
    EXPECT_EQ(package.composeInstruction(values), "Write yell, /loud.");
    // The rows have no title column, so a general title is used.
    EXPECT_EQ(package.scriptCommands(values).back().title, "Your command");
}

TEST(PackageFeatures, SelectionActionsAndExpansions) {
    json pick = {{"id", "langs"}, {"title", "Languages"}, {"type", "choices"}, {"options", {"French", "German"}},
                 {"value", {"German"}}};
    json rows = {{"id", "rows"},
                 {"title", "Rows"},
                 {"type", "list"},
                 {"columns", {{{"id", "trigger"}, {"title", "T"}}, {{"id", "text"}, {"title", "X"}}}},
                 {"value", json::array()}};
    ExtensionPackage package = decoded(
        {{"settings", {pick, rows}},
         {"expansionsFrom", "rows"},
         {"actions",
          {{{"id", "tr"}, {"title", "Translate it!"}, {"instruction", "Into {argument}."}, {"argumentsFrom", "langs"}},
           {{"id", "tone"}, {"title", "Tone"}, {"instruction", "Make it {argument}."}, {"argumentsFrom", "app.tones"}}}},
         {"commands", {{{"name", "fix"}, {"title", "Fix"}, {"selection", true}}}}});
    // No value is given for "langs", so its default applies and the action offers German alone,
    // although French is also an option.
    auto actions = package.selectionActions({{"app.tones", SettingValue::choices({"Friendly", "Formal"})}});
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].id, "team.tool.tr");
    // Made from the title: lower case, a hyphen for the space, and the exclamation mark dropped.
    EXPECT_EQ(actions[0].name, "translate-it");
    EXPECT_EQ(actions[0].arguments, std::vector<std::string>{"German"});
    EXPECT_EQ(actions[0].makeInstruction(std::nullopt), "Into German.");
    EXPECT_EQ(actions[0].category, "Intelligence");
    EXPECT_EQ(actions[0].systemImage, "puzzlepiece.extension");
    // With no argument chosen, the first in the list is used. Here that is Friendly, ahead of
    // Formal.
    EXPECT_EQ(actions[1].makeInstruction(std::nullopt), "Make it Friendly.");
    EXPECT_EQ(actions[1].makeInstruction(std::string("Formal")), "Make it Formal.");
    // The selection command follows the declared actions. It carries a slash command to run in
    // place of an instruction, which is why its instruction is empty.
    EXPECT_EQ(actions[2].category, "Transform");
    EXPECT_EQ(actions[2].systemImage, "textformat");
    ASSERT_TRUE(actions[2].slashCommand);
    EXPECT_EQ(actions[2].slashCommand->name, "fix");
    EXPECT_EQ(actions[2].makeInstruction(std::nullopt), "");

    // One row is usable. Its trigger is trimmed to "brb", and the later "brb" loses to it. The
    // others fail on a space inside the trigger, a text of 501 characters and a missing trigger.
    Values typed = {{"rows", SettingValue::rows({{{"trigger", " brb "}, {"text", "be right back{skin}"}},
                                                 {{"trigger", "brb"}, {"text", "second"}},
                                                 {{"trigger", "b r"}, {"text", "spaced"}},
                                                 {{"trigger", "long"}, {"text", std::string(501, 'x')}},
                                                 {{"text", "no trigger"}}})}};
    auto table = package.expansions(typed);
    // No skin value is set yet, so {skin} vanishes from the text.
    EXPECT_EQ(table, (std::map<std::string, std::string>{{"brb", "be right back"}}));
    // The value is a whole waving hand with its skin tone. Just the tone modifier U+1F3FD is taken
    // from it, so the expansion does not gain a second emoji.
    typed["skin"] = SettingValue::text("\U0001F44B\U0001F3FD");
    EXPECT_EQ(package.expansions(typed).at("brb"), "be right back\U0001F3FD");
}
