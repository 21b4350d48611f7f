// Running script commands, their services and their limits on the real JavaScriptCore engine.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "Extensions/NetworkFetch.h"
#include "Platform/Platform.h"
#include "Platform/SmallSeams.h"
#include "ScriptSupport.h"

using namespace moxel;
using namespace moxel::testing;
using Values = ExtensionPackage::Values;

namespace {

// The header argument changes only the first line of the file. The define call keeps its fixed id,
// name, version, author and description, so overriding one of those here would make the two
// disagree. Extra keys such as hosts can be added. The default is a null JSON value, which adds
// nothing.
std::shared_ptr<ExtensionScript> loaded(const std::string& members, nlohmann::json header = {}) {
    return ExtensionScript::load(scriptFile(define(members), std::move(header)));
}

// The command's result is dropped, so a run that succeeds reads "no error" and fails a comparison
// with a refusal. Exceptions other than ExtensionError pass through and fail the test.
std::string runSentence(ExtensionScript& script, const std::string& name, const Values& values = {}) {
    return sentenceOf([&] { script.run(name, {}, values, "en"); });
}

}  // namespace

TEST(ScriptCommands, WhatTheyGiveBack) {
    // One command for each shape of return value, so each expectation below names the shape it
    // checks. Only the size setting has a group, which matters for the context command at the end.
    auto script = loaded(
        "commands: {"
        "  number: { title: 'N', run: function () { return 42; } },"
        "  yes: { title: 'Y', run: function () { return true; } },"
        "  nothing: { title: 'N', run: function () {} },"
        "  nul: { title: 'N', run: function () { return null; } },"
        "  object: { title: 'O', run: function () { return { text: 'no' }; } },"
        "  fn: { title: 'F', run: function () { return function () {}; } },"
        "  noted: { title: 'N', run: function () { moxel.notify('Tea', 'Steep it', { after: 300 }); return ''; } },"
        "  long: { title: 'L', run: function () { moxel.menubar('timer', 'Tea', { seconds: 60 }); "
        "                                         return 'x'.repeat(10001); } },"
        "  asks: { title: 'A', run: function () { return { ask: { instruction: 'Shorten.', text: 'Long text', "
        "                                                   maxTokens: 10 } }; } },"
        "  bigask: { title: 'A', run: function () { return { ask: { instruction: 'I', text: 'T', maxTokens: 1e5, "
        "                                                   examples: [{ user: 'u', reply: 'r' }] } }; } },"
        "  badask: { title: 'A', run: function () { return { ask: { instruction: 'I', text: 'T', maxTokens: 'x' } }; } },"
        "  fiveask: { title: 'A', run: function () { return { ask: { instruction: 'I', text: 'T', examples: "
        "             [{user:'u',reply:'r'},{user:'u',reply:'r'},{user:'u',reply:'r'},{user:'u',reply:'r'},"
        "              {user:'u',reply:'r'}] } }; } },"
        "  nullask: { title: 'A', run: function () { return { ask: null }; } },"
        "  throws: { title: 'T', run: function () { throw new Error(''); } },"
        "  context: { title: 'C', run: function (ctx) { return [ctx.text, ctx.before, ctx.after, ctx.args, "
        "             ctx.language, JSON.stringify(ctx.settings)].join('|'); } }"
        "},"
        "settings: [{ id: 'tone', title: 'Tone', type: 'text', value: 'warm' },"
        "           { id: 'size', title: 'Size', type: 'number', value: 1, group: '/number' }]");
    // A number is turned into text, while the boolean in the loop below is not.
    EXPECT_EQ(script->run("number", {}, {}, "en").text, "42");
    const std::string none = " returned no text.";
    // Text of 10001 characters is refused with the same sentence as no text at all, even though
    // that command set a menu bar item first. An ask of null also counts as no text, not as a
    // malformed request.
    for (const char* name : {"yes", "nothing", "nul", "object", "fn", "long", "nullask"}) {
        EXPECT_EQ(runSentence(*script, name), "/" + std::string(name) + none) << name;
    }
    // An empty string is a valid answer here, unlike undefined or null above, and the notice comes
    // back with it. The delay of 300 seconds reads as 5 minutes.
    CommandResult noted = script->run("noted", {}, {}, "en");
    EXPECT_EQ(noted.text, "");
    ASSERT_EQ(noted.notices.size(), 1u);
    EXPECT_EQ(noted.notices[0].preview(), "Tea in 5 minutes: Steep it");

    // An out of range maxTokens is moved to the nearest bound instead of being refused: 10 becomes
    // 32, and 1e5 in the next command becomes 2048. A result with an ask has empty text.
    CommandResult asks = script->run("asks", {}, {}, "en");
    ASSERT_TRUE(asks.ask);
    EXPECT_EQ(asks.ask->maxTokens, 32);
    EXPECT_EQ(asks.text, "");
    EXPECT_EQ(script->run("bigask", {}, {}, "en").ask->maxTokens, 2048);
    const std::string refused = " asked for something this app will not send.";
    // A maxTokens that is not a number is refused, not replaced by a default. Five examples are
    // refused too, where bigask passed with one.
    EXPECT_EQ(runSentence(*script, "badask"), "/badask" + refused);
    EXPECT_EQ(runSentence(*script, "fiveask"), "/fiveask" + refused);
    // The error has an empty message, so its name alone follows the command's name.
    EXPECT_EQ(runSentence(*script, "throws"), "/throws: Error");
    EXPECT_EQ(runSentence(*script, "missing"), "/missing is not a command.");

    // The region joins the language passed to run: "en" and "GB" reach the script as en-GB.
    script->setRegion("GB");
    // Both values are passed in, but size belongs to the group '/number', so the settings seen by
    // /context hold tone alone. The text is before and after joined: "Dear " and " team" give two
    // spaces in the middle.
    Values values = {{"tone", SettingValue::text("cool")}, {"size", SettingValue::number(2)}};
    EXPECT_EQ(script->run("context", {"Dear ", " team", "x y"}, values, "en").text,
              "Dear  team|Dear | team|x y|en-GB|{\"tone\":\"cool\"}");
}

TEST(ScriptCommands, UserWrittenCommandsCompileOnce) {
    auto script = loaded(
        "commandsFrom: 'mine',"
        "settings: [{ id: 'mine', title: 'Mine', type: 'list', value: [], columns: [{ id: 'name', title: 'Name' },"
        "            { id: 'run', title: 'Run', code: true }] },"
        "           { id: 'only', title: 'Only', type: 'text', value: 'x' }]");
    // The first two rows share a name and the third does not parse. The counter lives on
    // globalThis, so it shows whether two runs share one global object.
    Values values = {{"mine", SettingValue::rows({{{"name", "count"}, {"run", "globalThis.n = (globalThis.n || 0) + 1;"
                                                                         " return String(n) + ctx.args;"}},
                                                  {{"name", "count"}, {"run", "return 'second row';"}},
                                                  {{"name", "bad"}, {"run", "return (;"}}})}};
    // The first row with the name wins; the second would have returned "second row". The broken
    // third row does no harm to this run.
    EXPECT_EQ(script->run("count", {"", "", "!"}, values, "en").text, "1!");
    // The counter reached 2, so the globals of the first run are still there for the second.
    EXPECT_EQ(script->run("count", {"", "", "?"}, values, "en").text, "2?");
    // Names from the user's list are matched with their case.
    EXPECT_EQ(runSentence(*script, "Count", values), "/Count is not a command.");
    // The syntax error surfaces when its own row is run, and without the "/name:" prefix that a
    // thrown error gets.
    EXPECT_EQ(runSentence(*script, "bad", values), "SyntaxError: Unexpected token ';'");
}

TEST(ScriptServices, NoticesAcknowledgementsAndMenuBarItems) {
    auto script = loaded(
        "commands: { go: { title: 'Go', run: function (ctx) {"
        "  var answers = [];"
        "  for (var i = 0; i < 9; i++) answers.push(moxel.notify('N' + i));"
        "  answers.push(moxel.ack('star', { motion: 'wobble' }), moxel.ack('star'), moxel.ack('heart', { motion: 'bounce' }));"
        "  answers.push(moxel.menubar('timer', 'x', {}), moxel.menubar('timer', 'x'.repeat(41), { seconds: 1 }));"
        "  answers.push(moxel.menubar('timer', function (left) { return left + 's'; }, { seconds: 90 }));"
        "  answers.push(moxel.menubar('timer', function () {}, { seconds: 0 }));"
        "  answers.push(moxel.menubar('timer', function () { throw new Error('x'); }, { seconds: 5 }));"
        "  return answers.join(',');"
        "} } }");
    // Every service call answers true or false instead of throwing, so one run collects 17 answers
    // in call order.
    CommandResult result = script->run("go", {}, {}, "en");
    // Eight notices are taken and the ninth is refused. Then the unknown motion fails and two
    // acknowledgements pass. A menu bar item without seconds, one with 41 characters and one with
    // zero seconds fail. The throwing label function passes, because it is not judged when the
    // item is made.
    EXPECT_EQ(result.text, "true,true,true,true,true,true,true,true,false,false,true,true,false,false,true,false,true");
    EXPECT_EQ(result.notices.size(), 8u);
    ASSERT_TRUE(result.ack);
    // The later acknowledgement replaces the earlier one, so heart stands and star is gone.
    EXPECT_EQ(result.ack->symbol, "heart");
    ASSERT_EQ(result.bars.size(), 2u);
    EXPECT_EQ(result.bars[0].label, 0);
    // Label numbers are not positions in bars. The refused item with a function used up number 1,
    // so the second accepted item has 2.
    EXPECT_EQ(result.bars[1].label, 2);
    // Label functions stay callable after the run has ended, and get the seconds left as their
    // argument.
    EXPECT_EQ(script->barLabel(0, 42), "42s");
    // A label function that throws gives no label, and the error does not reach the caller.
    EXPECT_EQ(script->barLabel(2, 1), std::nullopt);
    EXPECT_EQ(script->barLabel(1, 1), std::nullopt);
    // Releasing the bars lets go of their label functions, so number 0, which answered above, now
    // gives nothing.
    script->releaseBars(result.bars);
    EXPECT_EQ(script->barLabel(0, 42), std::nullopt);
}

TEST(ScriptServices, NetworkRulesBeforeAnyRequest) {
    // Without "network: true" in the define call the script is refused before permission or
    // address matter. The script catches the error and returns its message as text.
    auto noNetwork = loaded("commands: { get: { title: 'Get', run: function (ctx) {"
                            "  try { return moxel.fetch('https://example.com/'); } catch (e) { return e.message; } } } }");
    EXPECT_EQ(noNetwork->run("get", {}, {}, "en").text, "this extension does not use the network.");

    // Five calls per run go one past the limit of four. The host is written Example.com in the
    // header and the addresses below use lower case, so the accepted fetches also show that case
    // is ignored.
    auto script = loaded(
        "network: true,"
        "commands: { get: { title: 'Get', run: function (ctx) {"
        "  var out = [];"
        "  for (var i = 0; i < 5; i++) { try { out.push(moxel.fetch(ctx.args)); } catch (e) { out.push(e.message); } }"
        "  return out.join('|'); } } },"
        "analyze: function (line) { try { moxel.fetch('https://example.com/'); } catch (e) {"
        "  moxel.mark({ start: 0, end: 1 }, e.message); } }",
        {{"hosts", {"Example.com"}}});
    // Declaring the network is not enough: permission is off until it is granted. All five calls
    // get this message, so a call refused for lack of permission does not use up the limit.
    EXPECT_EQ(script->run("get", {"", "", "https://example.com/"}, {}, "en").text,
              "this extension is not allowed to use the network.|this extension is not allowed to use the "
                  "network.|this extension is not allowed to use the network.|this extension is not allowed to use "
                  "the network.|this extension is not allowed to use the network.");

    script->setNetworkAllowed(true);
    std::vector<std::string> fetched;
    // Stands in for the real request and records each address that gets this far. The second one
    // fails, to show how a status is reported to the script.
    script->setFetchTransport([&](const std::string& address) {
        fetched.push_back(address);
        if (fetched.size() == 2) throw NetworkFetch::Failure::status(404);
        return std::string("page");
    });
    // The failed request counts as a call: page, 404, page, page make four, and the fifth is
    // stopped before the transport.
    EXPECT_EQ(script->run("get", {"", "", "https://example.com/a"}, {}, "en").text,
              "page|the request failed (404).|page|page|a command can make 4 network calls.");
    EXPECT_EQ(fetched.size(), 4u);
    // Calls refused for their address do count, since the fifth one meets the limit. The count
    // starts afresh with each run, or the first call here would have met it.
    EXPECT_EQ(script->run("get", {"", "", "http://example.com/"}, {}, "en").text,
              "that address is not allowed.|that address is not allowed.|that address is not allowed.|that address "
              "is not allowed.|a command can make 4 network calls.");
    EXPECT_EQ(script->run("get", {"", "", "https://other.example/"}, {}, "en").text,
              "that address is not allowed.|that address is not allowed.|that address is not allowed.|that address "
              "is not allowed.|a command can make 4 network calls.");
    // Still the four addresses of the first permitted run: neither the plain http address nor the
    // unlisted host reached the transport.
    EXPECT_EQ(fetched.size(), 4u);
    // Permission is still granted here, but analyze runs outside a command and is refused. The
    // message travels back as the text of a mark.
    auto marks = script->findings("x", {});
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].message, "network is only available while a command runs.");
}
