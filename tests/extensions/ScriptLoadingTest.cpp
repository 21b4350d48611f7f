// The script file's header and loading a script on the real JavaScriptCore engine.
#include <gtest/gtest.h>

#include "Extensions/ExtensionScript.h"
#include "ScriptSupport.h"

using namespace moxel;
using namespace moxel::testing;
using json = nlohmann::json;

// The readers differ in strictness: looksLikeScript, hosts and carried answer with a plain value
// even for a poor header, while header throws a sentence for the first rule that the file breaks.
TEST(ScriptHeader, ReadersOfTheFirstLine) {
    std::string good = scriptFile("1;", {{"hosts", {"Api.Example.com"}}, {"withApp", true}, {"tags", {"a"}}});
    EXPECT_TRUE(ExtensionScript::looksLikeScript(good));
    // Host names come back in lower case, so Api.Example.com in the header is compared as
    // api.example.com.
    EXPECT_EQ(ExtensionScript::hosts(good), (std::set<std::string>{"api.example.com"}));
    EXPECT_TRUE(ExtensionScript::carried(good));
    ExtensionPackage package = ExtensionScript::header(good);
    EXPECT_EQ(package.schemaVersion, 4);
    EXPECT_EQ(package.id, "test.script");
    EXPECT_EQ(package.tags, std::vector<std::string>{"a"});

    // This line has no line feed after it. looksLikeScript accepts it all the same, while header
    // refuses the same string in the cases below.
    std::string oneLine = "// moxel {\"id\":\"a.b\"}";
    EXPECT_TRUE(ExtensionScript::looksLikeScript(oneLine));

    struct Case {
        const char* name;
        std::string file;
        std::string expected;
    };
    const std::string header = "A script starts with a // moxel header.";
    const std::string needs = "The // moxel header needs an id, name, version, author and description.";
    const std::string invalid = "The // moxel header is not valid.";
    std::string padded = scriptFile("//");
    // Fills the file up to exactly 256,000 bytes, the largest size header accepts. The subtraction
    // is unsigned, so the unpadded file has to stay shorter than that or the count would wrap to a
    // huge number.
    padded += std::string(256'000 - padded.size(), 'x');
    // Several rows break more than one rule and so fix the order of the checks. The file that is
    // too long and also not UTF-8 must report its size, and the {} followed by a bad byte must
    // report the header sentence, not the missing fields. A complete object still fails when its
    // line ends in a carriage return. A tab is refused in the description but passes in the
    // version at this stage.
    const std::vector<Case> cases = {
        {"exactly 256,000 bytes", padded, "no error"},
        {"one byte more, not even UTF-8", padded + "\xff", "Package exceeds 256 KB."},
        {"no line feed", oneLine, header},
        {"no space after the slashes", "//moxel {}\n", header},
        {"capital word", "// Moxel {}\n", header},
        {"not UTF-8", "// moxel {}\n\xff", header},
        {"carriage returns", "// moxel {\"id\":\"a.b\",\"name\":\"n\",\"version\":\"1\",\"author\":\"a\",\"description\":\"d\"}\r\nx;",
         header},
        {"a list", "// moxel [1]\n", needs},
        {"a comment after the object", "// moxel {} // note\n", needs},
        {"version as a number", scriptFile("", {{"version", 1}}), needs},
        {"one-part id", scriptFile("", {{"id", "tool"}}), invalid},
        {"tab in the description", scriptFile("", {{"description", "a\tb"}}), invalid},
        {"tab in the version", scriptFile("", {{"version", "1\t"}}), "no error"},
    };
    for (const Case& c : cases) EXPECT_EQ(sentenceOf([&] { ExtensionScript::header(c.file); }), c.expected) << c.name;
    // A hosts value of the wrong shape gives an empty set and no error. One entry that is not a
    // string empties the whole list, so a.example is dropped along with the 1.
    EXPECT_TRUE(ExtensionScript::hosts(scriptFile("", {{"hosts", "one.example"}})).empty());
    EXPECT_TRUE(ExtensionScript::hosts(scriptFile("", {{"hosts", {"a.example", 1}}})).empty());
    // Only a JSON true counts for withApp; a text such as "yes" reads as false.
    EXPECT_FALSE(ExtensionScript::carried(scriptFile("", {{"withApp", "yes"}})));
}

TEST(ScriptLoading, EachFailureHasItsSentence) {
    struct Case {
        const char* name;
        std::string file;
        std::string expected;
    };
    // Shared by the rows where define gets nothing, gets a number, or gets a name that differs
    // from the header's.
    const std::string same = "The header and moxel.define do not describe the same extension.";
    const std::string run = "commands: { go: { title: 'Go', run: function (ctx) { return 'x'; } } }";
    // Loading runs the file's top-level code, so an error thrown after a good moxel.define still
    // fails the load. Each failing row otherwise keeps the file valid up to the rule it tests: the
    // two-number version is written in the header as well, because a mismatch would be reported
    // first. In the last row network: false is accepted as a value but does not count as something
    // to do.
    const std::vector<Case> cases = {
        {"a plain script", scriptFile(define(run)), "no error"},
        {"throws after defining", scriptFile(define(run) + "throw new Error('broken at the top');"),
         "Error: broken at the top"},
        {"syntax error", scriptFile("moxel.define({"), "SyntaxError: Unexpected end of script"},
        {"defines twice", scriptFile(define(run) + define(run)), "moxel.define is called once."},
        {"never defines", scriptFile("var x = 1;"), "The script must call moxel.define."},
        {"defines nothing", scriptFile("moxel.define();"), same},
        {"defines a number", scriptFile("moxel.define(4);"), same},
        {"another name", scriptFile("moxel.define({ id: 'test.script', name: 'Other', version: '1.0.0', author: "
                                    "'Ana', description: 'Tests.', analyze: function () {} });"),
         same},
        {"icon only in the header", scriptFile(define(run), {{"icon", "star"}}),
         "The header and moxel.define name different icons."},
        {"calls notify at the top", scriptFile("moxel.notify('x');" + define(run)),
         "TypeError: moxel.notify is not a function. (In 'moxel.notify('x')', 'moxel.notify' is undefined)"},
        {"command without run", scriptFile(define("commands: { go: { title: 'Go' } }")),
         "Command go needs a title and a run(ctx) function."},
        {"command that is a number", scriptFile(define("commands: { go: 4 }")),
         "Command go needs a title and a run(ctx) function."},
        {"selection as text",
         scriptFile(define("commands: { go: { title: 'Go', selection: 'yes', run: function () {} } }")),
         "Command go: selection is true or omitted."},
        {"settings as text",
         scriptFile(define("commands: { go: { title: 'Go', settings: 'x', run: function () {} } }")),
         "Command go settings must be a list."},
        {"network as a number", scriptFile(define(run + ", network: 1")), "network is true or omitted."},
        {"a function in settings",
         scriptFile(define(run + ", settings: [{ id: 'a', title: 'A', type: 'text', value: '', help: function () {} }]")),
         "The extension declares something that is not plain data."},
        {"a date in settings",
         scriptFile(define(run + ", settings: [{ id: 'a', title: 'A', type: 'text', value: new Date() }]")),
         "The extension declares something that is not plain data."},
        {"version of two numbers",
         scriptFile("moxel.define({ id: 'test.script', name: 'Tester', version: '1.0', author: 'Ana', description: "
                    "'Tests.', analyze: function () {} });",
                    {{"version", "1.0"}}),
         "Invalid package identity or version."},
        {"declares nothing", scriptFile(define("network: false")), "The extension declares nothing to do."},
    };
    for (const Case& c : cases) EXPECT_EQ(sentenceOf([&] { ExtensionScript::load(c.file); }), c.expected) << c.name;
}

TEST(ScriptLoading, TheDeclarationBecomesThePackage) {
    auto script = ExtensionScript::load(scriptFile(
        define("commands: {"
               "  zeta: { title: 'Z', run: function () {} },"
               "  alpha: { title: 'A', selection: false, run: function () {} },"
               "  pick: { title: 'P', usage: '<text>', settings: [{ id: 'size', title: 'Size', type: 'number', "
               "value: 3 }], run: function () {} } },"
               "settings: [{ id: 'tone', title: 'Tone', type: 'text', value: 'warm' }],"
               "tags: ['ignored'], model: 'translategemma-4b-q4', network: true,"
               "actions: [{ id: 'fix', title: 'Fix', instruction: 'Fix it.' }],"
               "style: { instruction: 'Be brief.' }, analyze: function (line) {}"),
        {{"tags", {"kept"}}}));
    const ExtensionPackage& p = script->package();
    ASSERT_TRUE(p.commands);
    std::vector<std::string> names;
    for (const auto& command : *p.commands) names.push_back(command.name);
    // Commands come out sorted by name, not in the order declared (zeta, alpha, pick). The index
    // on the next line depends on this: entry 0 is alpha.
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "pick", "zeta"}));
    EXPECT_FALSE((*p.commands)[0].selection);
    ASSERT_TRUE(p.settings);
    // The extension's own settings and those of its commands end up in one list: tone first, then
    // size from pick. The group "/pick" is what ties size to its command.
    ASSERT_EQ(p.settings->size(), 2u);
    EXPECT_EQ((*p.settings)[1].id, "size");
    EXPECT_EQ((*p.settings)[1].group, "/pick");
    // Tags are taken from the header alone; the list given to moxel.define neither replaces nor
    // extends it, and the difference does not fail the load.
    EXPECT_EQ(p.tags, std::vector<std::string>{"kept"});
    EXPECT_EQ(p.model, "translategemma-4b-q4");
    EXPECT_EQ(p.network, true);
    EXPECT_EQ(p.analyzes, true);
    // The style object of the declaration becomes the package's prompt.
    ASSERT_TRUE(p.prompt);
    EXPECT_EQ(p.prompt->instruction, "Be brief.");
}

TEST(ScriptLoading, MoxelIsFrozenAndDateIsPinned) {
    auto pinned = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'000));
    // The two assignments to moxel must have no effect and must not throw, or the command would
    // end before its return. Pinning covers Date.now() and new Date() without arguments; new
    // Date(2020, 0, 1) still builds the date asked for, and instanceof Date still holds.
    auto script = ExtensionScript::load(
        scriptFile(define("commands: { probe: { title: 'Probe', run: function (ctx) {"
                          "  moxel.fetch = 1; moxel.extra = 2;"
                          "  return [typeof moxel.fetch, typeof moxel.extra, Date.now(), new Date().getTime(),"
                          "          new Date(2020, 0, 1).getFullYear(), new Date() instanceof Date,"
                          "          moxel.random(1), moxel.random(0.5), moxel.random('x'),"
                          "          moxel.base64Encode('hé'), moxel.base64Decode('aMOp'), moxel.base64Decode('%%'),"
                          "          moxel.base64Encode(), moxel.latin('Ελλάδα'), moxel.words().length].join('|');"
                          "} } }")),
        pinned);
    std::string text = script->run("probe", {}, {}, "en").text;
    // The values follow the order of the array in probe. Text is encoded as UTF-8, so 'hé' becomes
    // the three bytes 68 C3 A9 and then aMOp. The empty field is the undecodable '%%'; join writes
    // null and undefined as empty too, so this does not tell them from an empty string. A missing
    // argument to base64Encode is read as the text "undefined", which gives dW5kZWZpbmVk.
    EXPECT_EQ(text, "function|undefined|1700000000000|1700000000000|2020|true|0|0|0|aMOp|hé||dW5kZWZpbmVk|Ellada|1");
}
