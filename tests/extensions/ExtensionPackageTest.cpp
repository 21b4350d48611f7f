// The package file: reading with every rule and its sentence, typed values, writing back.
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "Extensions/PackageDecodingError.h"
#include "Errors/ExtensionError.h"
#include "Extensions/ExtensionPackage.h"

using namespace moxel;
using json = nlohmann::json;

namespace {

// The base of the extension cases. It has to decode as it stands, because a case shows its rule by
// changing this package and watching the answer. The command shout is what the group cases point
// at.
json extension() {
    return json{{"schemaVersion", 4},
                {"id", "team.tool"},
                {"name", "Tool"},
                {"version", "1.2.3"},
                {"author", "Ana"},
                {"description", "Does things."},
                {"commands", json::array({{{"name", "shout"}, {"title", "Shout"}}})}};
}

// The phrasebook counterpart: schema 3 with domain and terms, and no commands. The same domain key
// on a schema 4 extension is refused.
json phrasebook() {
    return json{{"schemaVersion", 3}, {"id", "law.terms"}, {"name", "Law"},       {"version", "1.0.0"},
                {"author", ""},       {"description", ""},   {"domain", "Law"}, {"terms", {"tort", "estoppel"}}};
}

// Type and value are not matched against each other here, so a case can build a setting whose
// default does not fit its type.
json setting(const std::string& id, const std::string& type, json value) {
    return json{{"id", id}, {"title", "Option"}, {"type", type}, {"value", std::move(value)}};
}

// Turns the outcome into one string, so a table can mix accepted packages with refusals. The
// package is dumped to text first, which matters for numbers: 4.0 is written as "4.0" and stays
// different from 4. An exception of another type escapes and fails the test.
std::string refusal(const json& package) {
    try {
        ExtensionPackage::decode(package.dump());
        return "accepted";
    } catch (const ExtensionError& e) {
        return e.what();
    } catch (const PackageDecodingError&) {
        // A decoding error gets a fixed marker instead of its message, so the tables test which
        // kind of failure it was and not its wording.
        return "decoding error";
    }
}

std::string repeat(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// Expected when schemaVersion is not a whole number the reader knows, or when the top-level keys
// do not match the kind of package that version stands for.
const char* kinds = "This is not a phrasebook or an extension this version of Amber Moxel reads.";
// Also the answer for a known field in a shape the reader does not take, such as a null prompt or
// settings given as an object.
const char* unknownFields = "The package has fields this version of Amber Moxel does not know.";
const char* identity = "Invalid package identity or version.";
const char* longDescription = "A description is at most 160 characters, about two lines.";
const char* control = "Package text may not contain control characters.";
const char* settingsSentence = "Each setting needs a lowercase id, a title, a type, and a default that fits it.";
const char* commandSentence =
    "A command needs a short lowercase name and a title; nameFrom names one of the extension's text options.";
const char* actionSentence =
    "Actions need a unique lowercase id, a 1\u201340 character title and a 1\u20131000 character instruction, at most 20.";
const char* selectionSentence = "A command in the selection menu cannot use an action's id.";

// change edits a fresh copy of the base package in place; expected is what refusal() must return
// for the result.
struct Case {
    const char* name;
    std::function<void(json&)> change;
    std::string expected;
};

}  // namespace

// Many cases come in pairs on either side of a limit, or with one detail changed, so that an
// accepted neighbour shows which detail causes the refusal. Where a package breaks two rules, the
// expected sentence also fixes which check answers first.
TEST(ExtensionPackageReading, EachRuleRefusesWithItsSentence) {
    const std::vector<Case> cases = {
        {"plain extension", [](json&) {}, "accepted"},
        {"schema as text", [](json& p) { p["schemaVersion"] = "4"; }, kinds},
        {"schema 5", [](json& p) { p["schemaVersion"] = 5; }, kinds},
        {"schema 4.0", [](json& p) { p["schemaVersion"] = 4.0; }, kinds},
        {"no schema", [](json& p) { p.erase("schemaVersion"); }, kinds},
        {"extension with domain", [](json& p) { p["domain"] = "Law"; }, kinds},
        {"unknown top key", [](json& p) { p["colour"] = "red"; }, kinds},
        {"prompt null", [](json& p) { p["prompt"] = nullptr; }, unknownFields},
        {"settings object", [](json& p) { p["settings"] = json::object(); }, unknownFields},
        {"written null", [](json& p) { p["commands"][0]["written"] = nullptr; }, unknownFields},
        {"unknown command key", [](json& p) { p["commands"][0]["colour"] = 1; }, unknownFields},
        {"condition with extra key",
         [](json& p) {
             // The condition names a setting b that the package does not have, yet the extra key
             // is what gets reported.
             json s = setting("a", "text", "");
             s["when"] = {{"setting", "b"}, {"equals", "x"}, {"also", 1}};
             p["settings"] = json::array({s});
         },
         unknownFields},
        {"icon null reads as absent", [](json& p) { p["icon"] = nullptr; }, "accepted"},
        {"unknown column key is ignored",
         [](json& p) {
             // Columns are read more loosely than commands and conditions: an unknown key here
             // does not refuse the package.
             json s = setting("rows", "list", json::array());
             s["columns"] = {{{"id", "a"}, {"title", "A"}, {"width", 3}}};
             p["settings"] = json::array({s});
         },
         "accepted"},
        {"one-part id", [](json& p) { p["id"] = "tool"; }, identity},
        {"capital in id", [](json& p) { p["id"] = "Team.tool"; }, identity},
        {"empty id part", [](json& p) { p["id"] = "team..tool"; }, identity},
        {"id with line feed", [](json& p) { p["id"] = "team.tool\n"; }, identity},
        {"mixed id", [](json& p) { p["id"] = "a1.b2-c3"; }, "accepted"},
        {"version of two numbers", [](json& p) { p["version"] = "1.0"; }, identity},
        {"version with v", [](json& p) { p["version"] = "v1.2.3"; }, identity},
        {"leading zeros", [](json& p) { p["version"] = "01.2.30"; }, "accepted"},
        {"empty name", [](json& p) { p["name"] = ""; }, identity},
        {"long description wins over bad id",
         [](json& p) {
             // Both rules are broken: 161 characters is one over the limit, and "bad" has one part
             // where an id needs at least two. The description has to be reported, so its check
             // must stay ahead of the identity check.
             p["description"] = repeat("a", 161);
             p["id"] = "bad";
         },
         longDescription},
        {"25-character tag", [](json& p) { p["tags"] = {repeat("t", 25)}; }, identity},
        {"tag with tab", [](json& p) { p["tags"] = {"a\tb"}; }, control},
        {"zero-width joiner in name", [](json& p) { p["name"] = "Too\u200Dl"; }, control},
        {"line feed in an action instruction",
         [](json& p) { p["actions"] = {{{"id", "fix"}, {"title", "Fix"}, {"instruction", "a\nb"}}}; }, control},
        {"line feed in a written output",
         [](json& p) { p["commands"][0]["written"] = {{{"input", "x"}, {"output", "a\nb"}}}; }, "accepted"},
        {"line feed in a written input",
         [](json& p) { p["commands"][0]["written"] = {{{"input", "x\ny"}, {"output", "a"}}}; }, control},
        {"line feed in the compose instruction",
         [](json& p) { p["compose"] = {{"instruction", "Write.\nKindly."}}; }, "accepted"},
        {"only options",
         [](json& p) {
             // The command has to go first, since it would count as something to do; options alone
             // do not.
             p.erase("commands");
             p["settings"] = json::array({setting("a", "text", "")});
         },
         "The extension declares nothing to do."},
        {"only analyzes",
         [](json& p) {
             // analyzes is enough on its own, so a package may do without commands.
             p.erase("commands");
             p["analyzes"] = true;
         },
         "accepted"},
        {"setting id with capital", [](json& p) { p["settings"] = json::array({setting("Tone", "text", "")}); }, settingsSentence},
        {"text default with line feed", [](json& p) { p["settings"] = json::array({setting("a", "text", "x\ny")}); },
         settingsSentence},
        {"group naming no command",
         [](json& p) {
             // A group is a slash followed by the name of a command in the same package, and nope
             // is not one.
             json s = setting("a", "text", "");
             s["group"] = "/nope";
             p["settings"] = json::array({s});
         },
         settingsSentence},
        {"group naming a command",
         [](json& p) {
             json s = setting("a", "text", "");
             s["group"] = "/shout";
             p["settings"] = json::array({s});
         },
         "accepted"},
        {"heading with group",
         [](json& p) {
             // The group alone is accepted in the case above, so it is the added heading that gets
             // this refused.
             json s = setting("a", "text", "");
             s["group"] = "/shout";
             s["heading"] = "Look";
             p["settings"] = json::array({s});
         },
         settingsSentence},
        {"custom on a choice",
         [](json& p) {
             // The default x is among the options, which leaves the custom flag as the reason for
             // the refusal.
             json s = setting("a", "choice", "x");
             s["options"] = {"x"};
             s["custom"] = true;
             p["settings"] = json::array({s});
         },
         settingsSentence},
        {"condition naming itself",
         [](json& p) {
             // A setting may not depend on its own value.
             json s = setting("a", "text", "");
             s["when"] = {{"setting", "a"}, {"equals", "x"}};
             p["settings"] = json::array({s});
         },
         settingsSentence},
        {"condition on a choice option",
         [](json& p) {
             // The condition is false at the default, since mode starts at x and the condition
             // waits for y. That is fine: equals has to be one of the options, not the current
             // value.
             json c = setting("mode", "choice", "x");
             c["options"] = {"x", "y"};
             json s = setting("a", "text", "");
             s["when"] = {{"setting", "mode"}, {"equals", "y"}};
             p["settings"] = {c, s};
         },
         "accepted"},
        {"condition value not an option",
         [](json& p) {
             // Same pair of settings, but z is not among x and y, so the condition could not come
             // true.
             json c = setting("mode", "choice", "x");
             c["options"] = {"x", "y"};
             json s = setting("a", "text", "");
             s["when"] = {{"setting", "mode"}, {"equals", "z"}};
             p["settings"] = {c, s};
         },
         settingsSentence},
        {"number default 100001", [](json& p) { p["settings"] = json::array({setting("n", "number", 100001)}); },
         settingsSentence},
        {"number default 100000", [](json& p) { p["settings"] = json::array({setting("n", "number", 100000)}); }, "accepted"},
        {"info with empty default", [](json& p) { p["settings"] = json::array({setting("i", "info", "")}); }, settingsSentence},
        {"25 settings",
         [](json& p) {
             // The ids s0 to s24 are distinct and well formed, so the count of 25 is what breaks
             // the rule; the next case stops at s23 and passes.
             json list = json::array();
             for (int i = 0; i < 25; ++i) list.push_back(setting("s" + std::to_string(i), "text", ""));
             p["settings"] = list;
         },
         settingsSentence},
        {"24 settings",
         [](json& p) {
             json list = json::array();
             for (int i = 0; i < 24; ++i) list.push_back(setting("s" + std::to_string(i), "text", ""));
             p["settings"] = list;
         },
         "accepted"},
        {"41 commands",
         [](json& p) {
             json list = json::array();
             // The names c0 to c40 differ, so this refusal cannot come from the rule against two
             // commands of one name.
             for (int i = 0; i < 41; ++i) list.push_back({{"name", "c" + std::to_string(i)}, {"title", "C"}});
             p["commands"] = list;
         },
         commandSentence},
        {"two commands of one name",
         [](json& p) { p["commands"].push_back({{"name", "shout"}, {"title", "Again"}}); }, commandSentence},
        {"nameFrom naming a grouped text option",
         [](json& p) {
             // The option is a text setting and its group is valid, but nameFrom may not point at
             // an option that sits in a command's group.
             json s = setting("names", "text", "");
             s["group"] = "/shout";
             p["settings"] = json::array({s});
             p["commands"][0]["nameFrom"] = "names";
         },
         commandSentence},
        {"expansion list without text column",
         [](json& p) {
             // An empty list is a valid default, so the missing text column is the cause here.
             json s = setting("rows", "list", json::array());
             s["columns"] = {{{"id", "trigger"}, {"title", "Trigger"}}};
             p["settings"] = json::array({s});
             p["expansionsFrom"] = "rows";
         },
         "expansionsFrom names a list setting with trigger and text columns."},
        {"command list without code column",
         [](json& p) {
             // Both columns are present, but run is not marked as a code column, and its id alone
             // does not make it one.
             json s = setting("mine", "list", json::array());
             s["columns"] = {{{"id", "name"}, {"title", "Name"}}, {{"id", "run"}, {"title", "Run"}}};
             p["settings"] = json::array({s});
             p["commandsFrom"] = "mine";
         },
         "commandsFrom names a list setting with a name column and a code run column."},
        {"empty compose instruction", [](json& p) { p["compose"] = {{"instruction", ""}}; },
         "A compose instruction is 1\u20133000 characters."},
        {"five compose examples",
         [](json& p) {
             // One more than the 4 examples allowed, beside an instruction that is fine by itself.
             json examples = json::array();
             for (int i = 0; i < 5; ++i) examples.push_back({{"input", "a"}, {"output", "b"}});
             p["compose"] = {{"instruction", "Write."}, {"examples", examples}};
         },
         "Compose may have a title and usage of up to 40 characters, up to 4 examples, and a nameFrom that names one "
         "of the extension's text options."},
        {"65 vocabulary words",
         [](json& p) {
             // One word over the limit of 64; the instruction is well within its 300 characters.
             json words = json::array();
             for (int i = 0; i < 65; ++i) words.push_back("w" + std::to_string(i));
             p["prompt"] = {{"instruction", "Be brief."}, {"vocabulary", words}};
         },
         "A prompt style needs a 1\u2013300 character instruction, at most 64 vocabulary words and 50 apps."},
        {"two models",
         [](json& p) {
             p["model"] = "x";
             // The pin is well formed, with a 40-character revision and a 64-character sha256. The
             // package has no actions either, but naming two models is reported before that.
             p["huggingface"] = {{"repository", "a/b"}, {"revision", repeat("a", 40)}, {"file", "m.gguf"},
                                 {"bytes", 1},          {"sha256", repeat("b", 64)}};
         },
         "Name one model, either a catalog id or a Hugging Face file."},
        {"a model the catalogue lacks", [](json& p) { p["model"] = "no-such-model"; },
         "The package names a model this app does not provide."},
        {"a writing model is no tool", [](json& p) { p["model"] = "quenta-1b-q4"; },
         "The package names a model this app does not provide."},
        {"tool model without actions", [](json& p) { p["model"] = "translategemma-4b-q4"; },
         "A model is used by the package's actions."},
        {"bad pinned file",
         [](json& p) {
             // Differs from the pin in the two-model case by its revision: a branch name can move,
             // so it does not pin a file.
             p["huggingface"] = {{"repository", "a/b"}, {"revision", "main"}, {"file", "m.gguf"},
                                 {"bytes", 1},          {"sha256", repeat("b", 64)}};
         },
         "A model must be a pinned Hugging Face GGUF: repository, revision, file, size, and sha256."},
        {"selection command named like an action",
         [](json& p) {
             // The selection flag puts the command in the same menu as the actions, where the
             // shared id translate would clash.
             p["commands"] = {{{"name", "translate"}, {"title", "T"}, {"selection", true}}};
             p["actions"] = {{{"id", "translate"}, {"title", "T"}, {"instruction", "Do."}}};
         },
         selectionSentence},
        {"text usage command named like an action",
         [](json& p) {
             // No selection flag this time: a usage of <text> is enough to put the command in the
             // selection menu. With <prompt>, in the next case, the same clash of names is
             // accepted.
             p["commands"] = {{{"name", "translate"}, {"title", "T"}, {"usage", "<text>"}}};
             p["actions"] = {{{"id", "translate"}, {"title", "T"}, {"instruction", "Do."}}};
         },
         selectionSentence},
        {"prompt usage command named like an action",
         [](json& p) {
             p["commands"] = {{{"name", "translate"}, {"title", "T"}, {"usage", "<prompt>"}}};
             p["actions"] = {{{"id", "translate"}, {"title", "T"}, {"instruction", "Do."}}};
         },
         "accepted"},
        {"21 actions",
         [](json& p) {
             // Ids a0 to a20 are unique and the other fields valid, so the count of 21 against a
             // limit of 20 decides.
             json list = json::array();
             for (int i = 0; i < 21; ++i) {
                 list.push_back({{"id", "a" + std::to_string(i)}, {"title", "A"}, {"instruction", "Do."}});
             }
             p["actions"] = list;
         },
         actionSentence},
        {"arguments from the app's tones",
         [](json& p) {
             // An empty arguments list may stand beside argumentsFrom; the next case puts an entry
             // in it and is refused.
             p["actions"] = {{{"id", "tone"}, {"title", "Tone"}, {"instruction", "In {argument}."},
                              {"argumentsFrom", "app.tones"}, {"arguments", json::array()}}};
         },
         "accepted"},
        {"arguments from the tones with an argument",
         [](json& p) {
             p["actions"] = {{{"id", "tone"}, {"title", "Tone"}, {"instruction", "Do."},
                              {"argumentsFrom", "app.tones"}, {"arguments", {"x"}}}};
         },
         actionSentence},
        {"icon with capitals", [](json& p) { p["icon"] = "Star"; },
         "An icon is the name of an SF Symbol, in lowercase letters, digits and dots."},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so an edit cannot leak into the next one.
        json package = extension();
        c.change(package);
        // EXPECT rather than ASSERT, so one wrong sentence does not hide the rest; the name tells
        // which row failed.
        EXPECT_EQ(refusal(package), c.expected) << c.name;
    }
}

TEST(ExtensionPackageReading, PhrasebookRules) {
    const char* sentence = "A phrasebook needs a 1\u201360 character domain and 1\u2013500 terms of up to 60 characters.";
    // A phrasebook takes fewer fields than an extension: an icon, which an extension may have,
    // makes the file unreadable as either kind.
    const std::vector<Case> cases = {
        {"plain phrasebook", [](json&) {}, "accepted"},
        {"with icon", [](json& p) { p["icon"] = "book"; }, kinds},
        {"without terms", [](json& p) { p.erase("terms"); }, kinds},
        {"500 terms of 60 characters",
         [](json& p) {
             json terms = json::array();
             // 57 letters and a three-digit number, 100 to 599, give 500 different terms of
             // exactly 60 characters, so both limits are met at once.
             for (int i = 0; i < 500; ++i) terms.push_back(repeat("x", 57) + std::to_string(100 + i));
             p["terms"] = terms;
         },
         "accepted"},
        {"501 terms",
         [](json& p) {
             // One term over the limit that the case above just meets.
             json terms = json::array();
             for (int i = 0; i < 501; ++i) terms.push_back("t");
             p["terms"] = terms;
         },
         sentence},
        {"empty term", [](json& p) { p["terms"] = {""}; }, sentence},
        {"61-character domain", [](json& p) { p["domain"] = repeat("d", 61); }, sentence},
        {"term with line feed", [](json& p) { p["terms"] = {"a\nb"}; }, control},
    };
    for (const Case& c : cases) {
        json package = phrasebook();
        c.change(package);
        EXPECT_EQ(refusal(package), c.expected) << c.name;
    }
}

TEST(ExtensionPackageReading, BytesAndDocumentShape) {
    std::string base = extension().dump();
    // Drops the closing brace, adds one more field and closes the object again.
    std::string exact = base.substr(0, base.size() - 1) + ",\"tags\":[\"x\"]" + std::string(0, ' ') + "}";
    // Pads with spaces before the closing brace, where JSON ignores them, so the size grows
    // without changing the content.
    exact.insert(exact.size() - 1, std::string(256'000 - exact.size(), ' '));
    // The limit counts 1,000 bytes to the KB. The checks below mean nothing unless the text sits
    // exactly on it, hence ASSERT.
    ASSERT_EQ(exact.size(), 256'000u);
    EXPECT_NO_THROW(ExtensionPackage::decode(exact));
    // Parsing and dumping drops the padding, so this checks the content apart from its size.
    EXPECT_EQ(refusal(json::parse(exact)), "accepted");
    try {
        // One trailing space is still valid JSON, so 256,001 bytes can be refused for the size
        // alone.
        ExtensionPackage::decode(exact + " ");
        // Without this, a decode that accepted the text would let the test pass unnoticed.
        FAIL();
    } catch (const ExtensionError& e) {
        EXPECT_STREQ(e.what(), "Package exceeds 256 KB.");
    }
    try {
        // An array parses but is not an object, and gets a sentence of its own, unlike the scalars
        // below.
        ExtensionPackage::decode("[1, 2]");
        FAIL();
    } catch (const ExtensionError& e) {
        EXPECT_STREQ(e.what(), "The package is not a JSON object.");
    }
    // Two valid JSON scalars, an object cut short and a byte that cannot occur in UTF-8: these
    // raise the decoding error, not a sentence.
    for (const char* scalar : {"\"text\"", "42", "{", "\xff"}) {
        EXPECT_THROW(ExtensionPackage::decode(scalar), PackageDecodingError) << scalar;
    }
}

TEST(ExtensionPackageReading, WrongTypesFailInTypedReading) {
    // The keys are known here but the values have the wrong type, or a setting names an unknown
    // type. That ends in a decoding error, where an unknown key would get a sentence.
    const std::vector<std::function<void(json&)>> changes = {
        [](json& p) { p["tags"] = "one"; },
        [](json& p) { p["settings"] = json::array({setting("a", "colour", "")}); },
        [](json& p) { p["settings"] = json::array({setting("a", "text", 2.5)}); },
        [](json& p) { p["settings"] = json::array({setting("a", "text", nullptr)}); },
        [](json& p) { p["settings"] = json::array({setting("a", "choices", {1, 2})}); },
        [](json& p) { p["commands"][0]["selection"] = "yes"; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        json package = extension();
        changes[i](package);
        // These changes have no names, so the index identifies the one that failed.
        EXPECT_EQ(refusal(package), "decoding error") << i;
    }
}

TEST(ExtensionPackageRecord, WritesBackWhatItRead) {
    json full = extension();
    json list = setting("rows", "list", json::array({{{"trigger", "brb"}, {"text", "be right back"}}}));
    list["columns"] = {{{"id", "trigger"}, {"title", "Trigger"}}, {{"id", "text"}, {"title", "Text"}, {"multiline", true}}};
    json choice = setting("mode", "choice", "warm");
    choice["options"] = {"warm", "cool"};
    choice["help"] = "How it sounds.";
    // Four setting types with different kinds of value, so that writing back is tried on rows,
    // text, a number and a flag.
    full["settings"] = {list, choice, setting("n", "number", 3), setting("on", "toggle", true)};
    full["expansionsFrom"] = "rows";
    full["tags"] = {"b", "a"};
    full["actions"] = {{{"id", "fix"}, {"title", "Fix"}, {"instruction", "Fix it."}, {"symbol", "wand.and.stars"}}};
    full["compose"] = {{"instruction", "Write."}, {"examples", {{{"input", "hi"}, {"output", "Hello."}}}}};
    full["prompt"] = {{"instruction", "Be brief."}, {"apps", {"org.gnome.gedit"}}};
    full["network"] = true;
    ExtensionPackage package = ExtensionPackage::decode(full.dump());
    ExtensionPackage again = ExtensionPackage::decode(package.encoded());
    // Compares the decoded packages and not their text, so the order of keys in the input does not
    // matter.
    EXPECT_EQ(again, package);

    json bare = extension();
    bare.erase("commands");
    // Needed only to get past decode, which refuses an extension that does nothing.
    bare["analyzes"] = true;
    ExtensionPackage minimal = ExtensionPackage::decode(bare.dump());
    // Clearing the field afterwards leaves a package with nothing but its required fields. Such a
    // package could not be read from a file, but toJSON writes it without checking.
    minimal.analyzes.reset();
    std::vector<std::string> keys;
    // Kept in a variable because items() refers to the object it is called on; looping over a
    // temporary's items could leave that reference dangling.
    auto written = minimal.toJSON();
    for (const auto& item : written.items()) keys.push_back(item.key());
    // Absent fields are left out and not written as null. The order counts as well: plain
    // nlohmann::json sorts its keys and would start with author, so toJSON has to return a type
    // that keeps insertion order.
    EXPECT_EQ(keys, (std::vector<std::string>{"schemaVersion", "id", "name", "version", "author", "description"}));

    ExtensionPackage reordered = package;
    // The package has the tags b, a; the same tags in another order make a different package.
    reordered.tags = std::vector<std::string>{"a", "b"};
    EXPECT_NE(reordered, package);
}

TEST(SettingValues, ReadInOrderAndWriteBare) {
    struct Read {
        const char* json;
        // Empty when the JSON must not be readable as a setting value.
        std::optional<SettingValue::Case> kind;
    };
    // The kinds are told apart by the JSON alone. An empty array would fit both choices and rows
    // and has to come out as choices; 2.5 is refused because numbers are whole, and a list may not
    // mix strings with objects.
    const std::vector<Read> reads = {
        {"true", SettingValue::Case::flag},       {"1", SettingValue::Case::number},
        {"\"1\"", SettingValue::Case::text},      {"[]", SettingValue::Case::choices},
        {"[{\"a\": \"b\"}]", SettingValue::Case::rows}, {"2.5", std::nullopt},
        {"null", std::nullopt},                   {"{\"a\": \"b\"}", std::nullopt},
        {"[1, 2]", std::nullopt},                 {"[\"a\", {\"b\": \"c\"}]", std::nullopt},
    };
    for (const Read& r : reads) {
        auto value = SettingValue::read(json::parse(r.json));
        // ASSERT, because the next line reads r.kind, which is only set when a value was expected.
        ASSERT_EQ(value.has_value(), r.kind.has_value()) << r.json;
        if (value) EXPECT_EQ(value->kind(), *r.kind) << r.json;
    }
    // Makes up for [] being read as choices: a list setting with no rows can still ask for its
    // rows. With an entry in it, as in the next check, choices do not turn into rows.
    EXPECT_EQ(SettingValue::choices({}).rowsValue(), SettingValue::Rows{});
    EXPECT_FALSE(SettingValue::choices({"a"}).rowsValue());
    // Written without a tag for its kind, so empty rows come back as choices when read again.
    EXPECT_EQ(SettingValue::rows({}).toJSON().dump(), "[]");
    // One is a single accented letter, the other an e followed by a combining accent. Their bytes
    // differ but they are canonically equivalent in Unicode, so the comparison cannot be bytewise.
    EXPECT_EQ(SettingValue::text("caf\u00e9"), SettingValue::text("cafe\u0301"));
    EXPECT_NE(SettingValue::text("1"), SettingValue::number(1));
}
