// Scripts written to take the program down: values nested without end, graphs that fan out,
// arrays that claim millions of items and texts made long by doubling. Each is refused (or
// read no further than needed) with its sentence, within the limits, and the program lives on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <future>

#include "Linux/JavaScriptCoreEngine.h"
#include "ScriptSupport.h"

using namespace moxel;
using namespace moxel::testing;
using namespace std::chrono_literals;

namespace {

// Script text that leaves in `name` an object nested `depth` levels deep: {a: {a: … {}}}.
std::string nested(const std::string& name, int depth, const std::string& open = "{ a: ", const std::string& close = " }") {
    return "var " + name + " = {}; for (var i = 0; i < " + std::to_string(depth) + "; i++) " + name + " = " + open +
           name + close + ";\n";
}

// Script text that leaves in `name` a string of 2^`doublings` units (a joined string that the
// engine makes whole only when asked for its characters).
std::string doubled(const std::string& name, int doublings) {
    return "var " + name + " = 'a'; for (var i = 0; i < " + std::to_string(doublings) + "; i++) " + name + " += " +
           name + ";\n";
}

// Each level's object refers to the next one twice: 2^levels paths through few objects.
std::string fanned(const std::string& name, int levels) {
    return "var " + name + " = {}; for (var i = 0; i < " + std::to_string(levels) + "; i++) " + name + " = { l: " +
           name + ", r: " + name + " };\n";
}

// The process's resident bytes.
std::size_t resident() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    unsigned long size = 0, pages = 0;
    if (file) {
        if (std::fscanf(file, "%lu %lu", &size, &pages) != 2) pages = 0;
        std::fclose(file);
    }
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

constexpr std::size_t mebibyte = std::size_t(1) << 20;

// The levels of {a: …} in converted plain data.
int levels(const ScriptAny& value) {
    auto* members = value.get<ScriptAny::Dictionary>();
    if (!members) return 0;
    return 1 + (members->empty() ? 0 : levels(members->begin()->second));
}

std::shared_ptr<ScriptContext> makeContext() {
    static JavaScriptCoreEngine engine;
    return engine.makeContext();
}

// The sentence of loading `body` as a script file. The load's time limit runs on the process's
// processor time: it still ends endless work, but other programs busy on the same processors
// cannot spend it, so a refusal by the script's own bounds never turns into a timeout there.
std::string loading(const std::string& body) {
    static const auto worked = std::make_shared<SystemClock>(CLOCK_PROCESS_CPUTIME_ID);
    return ExtensionScript::callerClock.withValue(
        std::shared_ptr<Clock>(worked), [&] { return sentenceOf([&] { ExtensionScript::load(scriptFile(body)); }); });
}

}  // namespace

// MARK: The engine's conversions

TEST(HostileValues, ConversionsStopAtTheirBoundsInsteadOfTheStack) {
    auto context = makeContext();
    context->evaluateScript(nested("deep", 20'000) + nested("list", 20'000, "[", "]") + nested("edge", 63) +
                            nested("past", 64) + fanned("fan", 40) +
                            "var holes = new Array(16777215); var many = {}; for (var i = 0; i < 100001; i++) "
                            "many['k' + i] = 1;");
    auto value = [&](const char* name) { return context->objectForKeyedSubscript(name); };

    EXPECT_TRUE(value("deep")->toObject().isNothing());
    EXPECT_FALSE(value("deep")->toDictionary());
    EXPECT_FALSE(value("list")->toArray());
    EXPECT_FALSE(value("past")->toDictionary());
    EXPECT_FALSE(value("fan")->toDictionary());
    EXPECT_FALSE(value("holes")->toArray());
    EXPECT_FALSE(value("many")->toDictionary());
    EXPECT_FALSE(value("many")->propertyNames());
    // At the bounds a conversion still answers in full.
    EXPECT_EQ(levels(value("edge")->toObject()), ScriptValue::deepestPlain);
    EXPECT_EQ(levels(ScriptAny(*value("edge")->toDictionary())), ScriptValue::deepestPlain);
    // Names alone are read however deep the values go.
    EXPECT_EQ(value("deep")->propertyNames(), std::vector<std::string>{"a"});
    // A cycle is still cut where it closes.
    auto cycle = context->evaluateScript("var c = { n: 1 }; c.self = c; c");
    EXPECT_EQ(cycle->toObject(), ScriptAny(ScriptAny::Dictionary{{"n", 1.0}}));
}

// Members whose reads throw spend none of the value bound: a conversion walking many of them
// still asks the interrupt, and ends when it says so.
TEST(HostileValues, AConversionOfThrowingMembersStillStopsWhenInterrupted) {
    auto context = makeContext();
    context->evaluateScript(
        "var names = []; for (var i = 0; i < 1000; i++) names.push('k' + i);"
        "var throwing = function () { return new Proxy({}, {"
        "  ownKeys: function () { return names; },"
        "  getOwnPropertyDescriptor: function () { return { enumerable: true, configurable: true, value: 1 }; },"
        "  get: function () { throw 1; } }); };"
        "var outer = {}; for (var j = 0; j < 10; j++) outer['p' + j] = throwing();");
    auto outer = context->objectForKeyedSubscript("outer");
    int asked = 0;
    context->setInterrupt([&] { return ++asked > 1; });
    EXPECT_TRUE(outer->toObject().isNothing());
    EXPECT_GT(asked, 1);
    context->setInterrupt({});
    context->setException(nullptr);
    // Without an interrupt the same walk ends on its own, each throwing member left out.
    auto members = outer->toDictionary();
    ASSERT_TRUE(members);
    EXPECT_EQ(members->size(), 10u);
    EXPECT_EQ(members->at("p0"), ScriptAny(ScriptAny::Dictionary{}));
}

TEST(HostileValues, LongTextsAreMeasuredBeforeTheyAreCopied) {
    auto context = makeContext();
    context->evaluateScript(doubled("long", 27) +
                            "var wrapped = { toString: function () { return long; } };"
                            "var holder = { text: long };");
    auto value = [&](const char* name) { return context->objectForKeyedSubscript(name); };
    std::size_t before = resident();
    EXPECT_FALSE(value("long")->toStringWithin(10'000));
    EXPECT_FALSE(value("long")->toString());
    EXPECT_FALSE(value("wrapped")->toStringWithin(10'000));
    EXPECT_FALSE(value("holder")->toDictionary());
    EXPECT_TRUE(value("holder")->toObject().isNothing());
    // 2^27 units made whole would take hundreds of MiB; measuring takes next to nothing.
    EXPECT_LT(resident(), before + 64 * mebibyte);
    // Short texts still come out whole, also through an object's own conversion.
    EXPECT_EQ(context->evaluateScript("'\u00e9t\u00e9 \U0001F600'")->toStringWithin(6), "\u00e9t\u00e9 \U0001F600");
    EXPECT_FALSE(context->evaluateScript("'\U0001F600\U0001F600\U0001F600'")->toStringWithin(5));
    EXPECT_EQ(context->evaluateScript("({ toString: () => 'mine' })")->toStringWithin(4), "mine");
    EXPECT_EQ(context->evaluateScript("12.5")->toStringWithin(4), "12.5");
}

TEST(HostileValues, AThrownValueWhoseTextThrowsItselfIsReadOnce) {
    auto context = makeContext();
    int told = 0;
    context->setExceptionHandler([&](std::shared_ptr<ScriptValue> value) {
        ++told;
        (void)value->toString();  // throws the same value again
    });
    context->evaluateScript("throw { toString: function () { throw this; } };");
    EXPECT_EQ(told, 1);
    ASSERT_TRUE(context->exception());
    EXPECT_TRUE(context->exception()->isObject());
}

// A thrown value leaves the engine as it stands, as a returned one does: nothing makes a long text
// whole or runs the value's own conversion to a text on its way out. Only a reader that asks for
// its text does, within its bounds.
TEST(HostileValues, AThrownValueIsHandedOverAsItStands) {
    auto context = makeContext();
    auto bound = std::chrono::steady_clock::now();
    context->setInterrupt([&] { return std::chrono::steady_clock::now() > bound; });
    context->evaluateScript(doubled("long", 27) +
                            "var told = 0;"
                            "var mine = { tag: 'mine', toString: function () { told++; return long; } };"
                            "var looping = { tag: 'looping', toString: function () { told++; while (true) {} } };"
                            "var failing = { tag: 'failing', toString: function () { told++; throw long; } };");
    auto script = [&](const char* source) { return [&context, source] { context->evaluateScript(source); }; };
    auto function = [&](const char* source, bool construct) {
        return [&context, source, construct] {
            auto made = context->evaluateScript(source);
            construct ? made->construct({}) : made->call({});
        };
    };
    struct Case {
        const char* name;
        std::function<void()> run;
        const char* tag;  // the thrown object's tag; none for the long text
    };
    const Case cases[] = {
        {"evaluated", script("throw long;"), nullptr},
        {"called", function("(function () { throw long; })", false), nullptr},
        {"constructed", function("(function () { throw long; })", true), nullptr},
        {"read", [&] { context->evaluateScript("({ get x() { throw long; } })")->forProperty("x"); }, nullptr},
        {"long own text", script("throw mine;"), "mine"},
        {"looping own text", script("throw looping;"), "looping"},
        {"throwing own text", function("(function () { throw failing; })", false), "failing"},
    };
    for (const Case& c : cases) {
        bound = std::chrono::steady_clock::now() + 5s;  // only ends a conversion that should never run
        context->setException(nullptr);
        std::size_t before = resident();
        c.run();
        EXPECT_LT(resident(), before + 64 * mebibyte) << c.name;
        auto thrown = context->exception();
        ASSERT_TRUE(thrown) << c.name;
        if (c.tag) {
            EXPECT_EQ(thrown->forProperty("tag")->toString(), c.tag) << c.name;
        } else {
            EXPECT_TRUE(thrown->isString()) << c.name;
            EXPECT_FALSE(thrown->toStringWithin(10'000)) << c.name;
        }
        EXPECT_EQ(context->evaluateScript("told")->toInt32(), 0) << c.name;
        EXPECT_EQ(context->evaluateScript("1 + 1")->toString(), "2") << c.name;
    }
    // Asked for, the object's own text is measured before it is copied, and a text that fails
    // is only a failed conversion.
    context->setException(nullptr);
    EXPECT_FALSE(context->objectForKeyedSubscript("mine")->toStringWithin(10'000));
    EXPECT_FALSE(context->objectForKeyedSubscript("failing")->toStringWithin(10'000));
    EXPECT_EQ(context->evaluateScript("told")->toInt32(), 2);
}

// MARK: Declarations

TEST(HostileDeclarations, RefusedWithTheirSentenceWithoutEndlessWork) {
    struct Case {
        const char* name;
        std::string body;
        std::string sentence;
        std::string orSentence = "";
    };
    const std::string notPlain = "The extension declares something that is not plain data.";
    const std::string tooLarge = "Package exceeds 256 KB.";
    const Case cases[] = {
        {"deep member", nested("deep", 20'000) + define("compose: deep"), notPlain},
        {"deep setting", nested("deep", 20'000) + define("settings: [deep]"), notPlain},
        {"deep list", nested("deep", 20'000, "[", "]") + define("actions: deep"), notPlain},
        {"deep command setting",
         nested("deep", 20'000) + define("commands: { go: { title: 'Go', run: () => 'x', settings: [deep] } }"),
         notPlain},
        // Its budget or the load's time limit stops it.
        {"fanned graph", fanned("fan", 40) + define("compose: fan"), tooLarge, "Tester did not answer in time."},
        {"holes",
         "var big = []; for (var i = 0; i < 64; i++) { var a = []; a.length = 16777215; big.push(a); }\n" +
             define("settings: big"),
         tooLarge},
        {"long description", doubled("long", 27) + define("compose: { text: long }"), tooLarge},
        {"long identity",
         doubled("long", 27) +
             "moxel.define({ id: 'test.script', name: 'Tester', version: '1.0.0', author: 'Ana', description: long });",
         tooLarge},
        {"many commands",
         "var many = {}; for (var i = 0; i < 200000; i++) many['c' + i] = { title: 'T', run: () => 'x' };\n" +
             define("commands: many"),
         tooLarge},
        {"thrown long text", doubled("long", 27) + define("") + "throw long;", "error"},
    };
    for (const Case& c : cases) {
        std::size_t before = resident();
        std::string refused = loading(c.body);
        if (refused != c.orSentence) {
            EXPECT_EQ(refused, c.sentence) << c.name;
        }
        EXPECT_LT(resident(), before + 256 * mebibyte) << c.name;
    }
}

TEST(HostileDeclarations, OnlyTheNamesOfCommandsAreReadBeyondTheirMembers) {
    // Members of a command that the declaration does not use are never converted.
    auto script = ExtensionScript::load(scriptFile(
        nested("deep", 20'000) + fanned("fan", 40) +
        define("commands: { go: { title: 'Go', run: () => 'went', extra: deep, more: fan }, gone: undefined }")));
    EXPECT_EQ(script->package().commands->size(), 1u);
    EXPECT_EQ(script->run("go", {}, {}, "en").text, "went");
}

// MARK: Texts out of running scripts

// Throwing a long text, or an object whose own text is long, costs what returning one does, and
// the script's next command runs as before. The thrown object's own text is asked for once, by
// the reader of its reason.
TEST(HostileTexts, AThrownLongTextCostsWhatAReturnedOneDoes) {
    auto script = ExtensionScript::load(scriptFile(
        doubled("long", 27) + "var told = 0;\n" +
        define("commands: {"
               " back: { title: 'Back', run: () => long },"
               " thrown: { title: 'Thrown', run: () => { throw long; } },"
               " objected: { title: 'Objected', run: () => { throw { toString: () => (told++, long) }; } },"
               " messaged: { title: 'Messaged', run: () => { throw { message: long }; } },"
               " told: { title: 'Told', run: () => 'told ' + told },"
               " fine: { title: 'Fine', run: () => 'fine' } }")));
    const std::pair<const char*, const char*> cases[] = {
        {"back", "/back returned no text."},
        {"thrown", "/thrown: error"},
        {"objected", "/objected: error"},
        {"messaged", "/messaged: error"},
    };
    for (const auto& [name, sentence] : cases) {
        std::size_t before = resident();
        EXPECT_EQ(sentenceOf([&, &name = name] { script->run(name, {}, {}, "en"); }), sentence) << name;
        EXPECT_LT(resident(), before + 64 * mebibyte) << name;
        EXPECT_EQ(script->run("fine", {}, {}, "en").text, "fine") << name;
    }
    EXPECT_EQ(script->run("told", {}, {}, "en").text, "told 1");
}

TEST(HostileTexts, LongTextsAreRefusedBeforeTheyAreCopied) {
    auto script = ExtensionScript::load(scriptFile(
        doubled("long", 27) +
        define("commands: {"
               " back: { title: 'Back', run: () => long },"
               " thrown: { title: 'Thrown', run: () => { throw long; } },"
               " error: { title: 'Error', run: () => { throw new Error(long); } },"
               " words: { title: 'Words', run: () => moxel.words(long).length },"
               " latin: { title: 'Latin', run: () => moxel.latin(long) },"
               " encoded: { title: 'Encoded', run: () => moxel.base64Encode(long) },"
               " notified: { title: 'Notified', run: () => String(moxel.notify('Hi', long)) + "
               "   String(moxel.notify('Hi', 'there', { time: long })) },"
               " barred: { title: 'Barred', run: () => String(moxel.menubar('bell', long, { seconds: 5 })) },"
               " asked: { title: 'Asked', run: () => ({ ask: { instruction: long, text: 'x' } }) },"
               " fine: { title: 'Fine', run: () => moxel.words('two words').length + ' ' + "
               "   moxel.base64Encode('hi') + ' ' + 'x'.repeat(10000).length } },"
               "analyze: function (line) { moxel.mark({ start: 0, end: 1 }, long); moxel.mark({ start: 0, end: 1 }, "
               "  'Short.'); }")));
    const std::pair<const char*, const char*> cases[] = {
        {"back", "/back returned no text."},
        {"thrown", "/thrown: error"},
        {"words", "/words: the text is too long."},
        {"latin", "/latin: the text is too long."},
        {"encoded", "/encoded: the text is too long."},
        {"asked", "/asked asked for something this app will not send."},
    };
    std::size_t before = resident();
    for (const auto& [name, sentence] : cases) {
        EXPECT_EQ(sentenceOf([&, &name = name] { script->run(name, {}, {}, "en"); }), sentence) << name;
    }
    EXPECT_EQ(script->run("notified", {}, {}, "en").text, "falsefalse");
    EXPECT_EQ(script->run("barred", {}, {}, "en").text, "false");
    EXPECT_EQ(script->run("fine", {}, {}, "en").text, "2 aGk= 10000");
    ExtensionScript::Check check = script->check("a line", {});
    EXPECT_TRUE(check.complete);
    ASSERT_EQ(check.marks.size(), 1u);
    EXPECT_EQ(check.marks[0].message, "Short.");
    EXPECT_LT(resident(), before + 256 * mebibyte);
    // The engine makes an error's message whole as it makes the error (script code, under the
    // memory limit, which the engine's count of 2^27 units made whole reaches just about); its
    // reason is still not copied out.
    const std::string error = sentenceOf([&] { script->run("error", {}, {}, "en"); });
    if (error != "Tester used too much memory.") {
        EXPECT_EQ(error, "/error: error");
    }
}
