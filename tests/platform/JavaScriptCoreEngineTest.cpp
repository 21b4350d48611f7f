/*
 * Checks the JavaScriptCore engine through its contexts and script values: evaluating source,
 * calling native functions from script, and converting values in both directions. A script's
 * uncaught throw does not become a C++ exception; it stays in the context's exception() and goes
 * to the handler if one is set. Tests therefore clear the exception with setException(nullptr)
 * before they look for a new one. Apart from the test of library loading, the contexts come from
 * one shared engine, and each test makes its own so that globals do not carry over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <thread>

#include "Linux/JavaScriptCoreEngine.h"
#include "support/MappedLibraries.h"

using namespace moxel;

namespace {

std::shared_ptr<ScriptContext> makeContext() {
    // Made at the first call and not at program start. C++ guarantees that a local static is set
    // up once even when several threads arrive together, as they do in the last test.
    static JavaScriptCoreEngine engine;
    return engine.makeContext();
}

std::string eval(ScriptContext& context, const std::string& source) {
    // The two markers keep a missing value and a failed conversion apart from an empty string or
    // the text "undefined", so a failed comparison shows which one happened.
    auto value = context.evaluateScript(source);
    if (!value) return "<nothing>";
    return value->toString().value_or("<no text>");
}

// A script value of some other engine.
struct ForeignValue : ScriptValue {
    // The answers hardly matter: the test needs only a value that the engine did not make itself.
    bool isUndefined() const override { return true; }
    bool isNull() const override { return false; }
    bool isBoolean() const override { return false; }
    bool isNumber() const override { return false; }
    bool isString() const override { return false; }
    bool isObject() const override { return false; }
    bool isArray() const override { return false; }
    bool toBool() override { return false; }
    double toDouble() override { return 0; }
    std::int32_t toInt32() override { return 0; }
    std::optional<std::string> toString() override { return "foreign"; }
    ScriptAny toObject() override { return {}; }
    std::optional<ScriptAny::List> toArray() override { return std::nullopt; }
    std::optional<ScriptAny::Dictionary> toDictionary() override { return std::nullopt; }
    bool hasProperty(const std::string&) override { return false; }
    std::shared_ptr<ScriptValue> forProperty(const std::string&) override { return nullptr; }
    std::shared_ptr<ScriptValue> objectAtIndexedSubscript(std::int64_t) override { return nullptr; }
    void setObject(const ScriptAny&, const std::string&) override {}
    std::shared_ptr<ScriptValue> call(const ScriptAny::List&) override { return nullptr; }
    std::shared_ptr<ScriptValue> construct(const ScriptAny::List&) override { return nullptr; }
};

}  // namespace

// The engine's library loads with the first context: a program whose extensions run no script
// never maps it.
TEST(JavaScriptCoreEngine, TheLibraryLoadsWithTheFirstContext) {
    // The check covers the whole process, so a context made earlier could already have mapped the
    // library. Keep this test first in its suite, since gtest runs tests in the order of
    // definition by default.
    EXPECT_FALSE(test::libraryMapped("libjavascriptcoregtk")) << "loaded with the program";
    JavaScriptCoreEngine engine;
    EXPECT_FALSE(test::libraryMapped("libjavascriptcoregtk")) << "loaded when the engine was made";
    auto context = engine.makeContext();
    EXPECT_EQ(eval(*context, "[1, 2, 3].map(n => n * 2).join()"), "2,4,6");
    EXPECT_TRUE(test::libraryMapped("libjavascriptcoregtk")) << "the script ran in another library";
}

TEST(JavaScriptCoreEngine, ContextsDoNotShareGlobals) {
    auto a = makeContext();
    auto b = makeContext();
    // Changing Object.prototype affects ordinary objects throughout the same context, so it shows
    // a leak that a plain global might miss.
    a->evaluateScript("var shared = 7; Object.prototype.polluted = 1;");
    EXPECT_EQ(eval(*a, "shared"), "7");
    EXPECT_EQ(eval(*b, "typeof shared"), "undefined");
    EXPECT_EQ(eval(*b, "typeof ({}).polluted"), "undefined");
}

TEST(JavaScriptCoreEngine, NativeFunctionsPadMissingArgumentsWithUndefined) {
    auto context = makeContext();
    std::vector<std::vector<std::string>> seen;
    // The 2 is the number of arguments the function declares. Shorter calls are filled up to it,
    // while longer ones pass everything on, so a callback may index that many without checking the
    // size.
    auto fn = context->function(2, [&](const ScriptContext::Arguments& args) -> ScriptAny {
        std::vector<std::string> kinds;
        for (const auto& a : args) kinds.push_back(a->isUndefined() ? "undefined" : *a->toString());
        seen.push_back(kinds);
        return {};
    });
    context->setObject(fn, "native");
    EXPECT_EQ(eval(*context, "native('x')"), "undefined");  // no answer is undefined
    context->evaluateScript("native('x', 'y', 'z')");
    // Calling through call(null) passes no arguments at all, so both are filled in.
    context->evaluateScript("native.call(null)");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::vector<std::string>{"x", "undefined"}));
    EXPECT_EQ(seen[1], (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(seen[2], (std::vector<std::string>{"undefined", "undefined"}));
    EXPECT_EQ(eval(*context, "typeof native"), "function");
}

TEST(JavaScriptCoreEngine, NativeAnswersAreBridgedIntoTheScript) {
    auto context = makeContext();
    // A script object placed inside a native list has to arrive as that object, with its property,
    // and not as empty data.
    auto object = context->newObject();
    object->setObject("kept", "tag");
    struct Case {
        ScriptAny answer;
        std::string expected;  // JSON text the script sees, or its type for undefined
    };
    const std::vector<Case> cases = {
        {ScriptAny{}, "undefined"},
        {ScriptAny::Null{}, "null"},
        {true, "true"},
        {2.5, "2.5"},
        {std::string("a\"b"), "\"a\\\"b\""},
        {ScriptAny::List{1, "two", ScriptAny::List{false}}, "[1,\"two\",[false]]"},
        {ScriptAny::Dictionary{{"n", 1}, {"s", "x"}}, "{\"n\":1,\"s\":\"x\"}"},
        {ScriptAny::List{object}, "[{\"tag\":\"kept\"}]"},
    };
    for (const auto& k : cases) {
        auto answer = k.answer;
        context->setObject(context->function(0, [answer](const ScriptContext::Arguments&) { return answer; }), "give");
        // JSON.stringify(undefined) gives no text, so that case is named by hand.
        EXPECT_EQ(eval(*context, "var v = give(); v === undefined ? 'undefined' : JSON.stringify(v)"), k.expected);
    }
}

TEST(JavaScriptCoreEngine, GlobalsKeepScriptObjectsAndSetNothingAsUndefined) {
    auto context = makeContext();
    auto object = context->newObject();
    context->setObject(object, "a");
    context->setObject(object, "b");
    // Both globals refer to the one object. Bridging it must not make a new copy each time.
    EXPECT_EQ(eval(*context, "a === b"), "true");
    context->setObject("text", "gone");
    context->setObject(ScriptAny{}, "gone");
    EXPECT_EQ(eval(*context, "typeof gone"), "undefined");
    // A global set to nothing reads back as an undefined value, not as a null pointer.
    EXPECT_TRUE(context->objectForKeyedSubscript("gone")->isUndefined());
    EXPECT_TRUE(context->objectForKeyedSubscript("Function")->isObject());

    // A value of another context does not cross virtual machines.
    auto other = makeContext();
    context->setObject(other->newObject(), "foreign");
    EXPECT_EQ(eval(*context, "typeof foreign"), "undefined");
}

TEST(JavaScriptCoreEngine, UncaughtThrowGoesToTheHandlerOnceAndStaysUntilCleared) {
    auto context = makeContext();
    std::vector<std::string> told;
    context->setExceptionHandler([&](std::shared_ptr<ScriptValue> e) {
        // The thrown value may be missing, so the handler tests the pointer before it reads the
        // message.
        told.push_back(e ? e->forProperty("message")->toString().value_or("") : "<none>");
    });
    // Statements before the throw keep their effect and those after it do not run, so `before`
    // stays 1. The call itself still returns a value, an undefined one.
    auto result = context->evaluateScript("var before = 1; throw new Error('boom'); before = 2;");
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isUndefined());
    EXPECT_EQ(told, std::vector<std::string>{"boom"});
    ASSERT_TRUE(context->exception());
    EXPECT_EQ(context->exception()->forProperty("message")->toString(), "boom");
    EXPECT_EQ(eval(*context, "before"), "1");
    EXPECT_TRUE(context->exception());  // a clean evaluation leaves it in place
    context->setException(nullptr);
    EXPECT_FALSE(context->exception());

    // Scripts may throw any value, not just Error objects. The handler is told a second time,
    // which makes the count 2.
    context->evaluateScript("throw 'again'");
    ASSERT_TRUE(context->exception());
    // A value of another engine cannot be stored here. It acts like null and clears the exception
    // that was just set.
    context->setException(std::make_shared<ForeignValue>());
    EXPECT_FALSE(context->exception());
    EXPECT_EQ(told.size(), 2u);

    // Writing a value of this context sets it without telling the handler.
    auto value = context->evaluateScript("'set by hand'");
    context->setException(value);
    EXPECT_EQ(context->exception()->toString(), "set by hand");
    EXPECT_EQ(told.size(), 2u);
}

TEST(JavaScriptCoreEngine, ValuesOutliveTheirContextButItsHandlerDoesNot) {
    auto context = makeContext();
    int told = 0;
    context->setExceptionHandler([&](std::shared_ptr<ScriptValue>) { ++told; });
    // Throws only when its argument is truthy, so one function can test both outcomes after the
    // context is gone.
    auto thrower = context->evaluateScript("(function (x) { if (x) throw x; return 'fine'; })");
    context->evaluateScript("throw 1");
    EXPECT_EQ(told, 1);
    context.reset();
    // A script value keeps working after the last pointer to its context is dropped. The empty
    // ScriptAny arrives as undefined, which is falsy, so nothing is thrown.
    EXPECT_EQ(thrower->call({ScriptAny{}})->toString(), "fine");
    // This call throws, yet the result is a plain undefined value and the count stays at 1,
    // because the handler is no longer called once the context is gone.
    auto afterThrow = thrower->call({"late"});
    ASSERT_TRUE(afterThrow);
    EXPECT_TRUE(afterThrow->isUndefined());
    EXPECT_EQ(told, 1);
}

TEST(JavaScriptCoreEngine, CallsAndConstructionForwardArgumentsAndLeaveExceptions) {
    auto context = makeContext();
    // Each argument is turned into JSON text, so its type shows: the string "s" keeps its quotes
    // and the number 3 has none.
    auto join = context->evaluateScript("(function () { return Array.from(arguments).map(a => JSON.stringify(a)).join('|'); })");
    auto object = context->evaluateScript("({k: 1})");
    EXPECT_EQ(join->call({"s", 3, true, ScriptAny::Null{}, ScriptAny::List{1}, ScriptAny::Dictionary{{"a", "b"}}, object})
                  ->toString(),
              "\"s\"|3|true|null|[1]|{\"a\":\"b\"}|{\"k\":1}");

    auto point = context->evaluateScript("(function Point(x) { this.x = x; })");
    auto made = point->construct({4});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->forProperty("x")->toInt32(), 4);

    // Calling something that is not a function gives a null pointer. That differs from a function
    // that throws, which gives an undefined value, so callers must check the pointer before they
    // use the result.
    EXPECT_EQ(context->evaluateScript("42")->call({}), nullptr);          // not a function
    // Math.max can be called, but the language does not let it be used with `new`.
    EXPECT_EQ(context->evaluateScript("Math.max")->construct({}), nullptr);  // not a constructor

    auto thrower = context->evaluateScript("(function () { throw new TypeError('bad'); })");
    // Misusing a value as a function is a TypeError in the language as well. Without clearing, an
    // exception left by the two calls above could pass for the one checked below.
    context->setException(nullptr);
    thrower->call({});
    ASSERT_TRUE(context->exception());
    EXPECT_EQ(context->exception()->forProperty("name")->toString(), "TypeError");
}

TEST(JavaScriptCoreEngine, ConversionsFollowTheLanguage) {
    auto context = makeContext();
    EXPECT_EQ(context->evaluateScript("3")->toString(), "3");
    EXPECT_EQ(context->evaluateScript("undefined")->toString(), "undefined");
    // The text takes 8 bytes: two for the accented letter, four for the emoji joined from its
    // surrogate pair, one for the NUL and one for x. The length is given because a C string would
    // stop at the NUL.
    EXPECT_EQ(context->evaluateScript("'\\u00e9\\ud83d\\ude00\\u0000x'")->toString(), std::string("é😀\0x", 8));

    struct Case {
        std::string source;
        std::int32_t int32;
        bool truthy;
    };
    // Integers wrap modulo 2^32: 4294967301 minus 4294967296 leaves 5, and 2147483648 becomes the
    // lowest 32-bit value. Fractions are cut toward zero, so -1.9 gives -1, while NaN and Infinity
    // give 0. Truth is a separate question: Infinity and an empty object are truthy although their
    // integer is 0.
    const std::vector<Case> cases = {
        {"4294967301", 5, true},     {"-1.9", -1, true},  {"2147483648", -2147483647 - 1, true},
        {"NaN", 0, false},           {"Infinity", 0, true}, {"'12'", 12, true},
        {"''", 0, false},            {"null", 0, false},   {"({})", 0, true},
    };
    for (const auto& k : cases) {
        auto v = context->evaluateScript(k.source);
        EXPECT_EQ(v->toInt32(), k.int32) << k.source;
        EXPECT_EQ(v->toBool(), k.truthy) << k.source;
    }
    // NaN is not equal to itself, so an equality check could not be used.
    EXPECT_TRUE(std::isnan(context->evaluateScript("'x'")->toDouble()));

    // A throwing conversion gives nothing and leaves the exception.
    auto hostile = context->evaluateScript("({ toString() { throw new Error('no text'); } })");
    context->setException(nullptr);
    // No text is not the same as empty text: a caller has to expect nullopt whenever the script's
    // own toString() throws.
    EXPECT_EQ(hostile->toString(), std::nullopt);
    EXPECT_TRUE(context->exception());
}

TEST(JavaScriptCoreEngine, PlainDataComesOutAsListsAndDictionaries) {
    auto context = makeContext();
    auto value = context->evaluateScript(
        "var o = {s: 'x', n: 2, b: false, z: null, u: undefined, list: [1, undefined, 'y'], inner: {k: 'v'}};"
        "o.self = o; o");
    auto dictionary = value->toDictionary();
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(dictionary->at("s"), ScriptAny("x"));
    EXPECT_EQ(dictionary->at("n"), ScriptAny(2));
    EXPECT_EQ(dictionary->at("b"), ScriptAny(false));
    EXPECT_EQ(dictionary->at("z"), ScriptAny(ScriptAny::Null{}));
    // An undefined property is left out of the dictionary, while null is kept as a value of its
    // own.
    EXPECT_EQ(dictionary->count("u"), 0u);
    EXPECT_EQ(dictionary->count("self"), 0u);  // the cycle is cut
    // Inside a list undefined keeps its place as an empty entry; dropping it would move "y" from
    // index 2 to 1.
    EXPECT_EQ(dictionary->at("list"), ScriptAny(ScriptAny::List{1, ScriptAny{}, "y"}));
    EXPECT_EQ(dictionary->at("inner"), ScriptAny(ScriptAny::Dictionary{{"k", "v"}}));

    EXPECT_EQ(context->evaluateScript("[[1], 'a']")->toArray(),
              (ScriptAny::List{ScriptAny::List{1}, "a"}));
    // An object with a length and numbered properties counts as a list even though it is not an
    // array. A string, checked next, has a length too but is refused.
    EXPECT_EQ(context->evaluateScript("({length: 2, 0: 'a', 1: 'b'})")->toArray(), (ScriptAny::List{"a", "b"}));
    EXPECT_EQ(context->evaluateScript("'text'")->toArray(), std::nullopt);
    EXPECT_EQ(context->evaluateScript("null")->toDictionary(), std::nullopt);
    EXPECT_TRUE(context->evaluateScript("undefined")->toObject().isNothing());
    EXPECT_EQ(context->evaluateScript("'t'")->toObject(), ScriptAny("t"));
}

TEST(JavaScriptCoreEngine, PropertiesAndKinds) {
    auto context = makeContext();
    // `own` sits on the object itself and `inherited` on its prototype. hasProperty() must find
    // both, as the `in` operator does.
    auto value = context->evaluateScript("var p = Object.create({inherited: 1}); p.own = [10, 20]; p");
    EXPECT_TRUE(value->hasProperty("own"));
    EXPECT_TRUE(value->hasProperty("inherited"));
    EXPECT_FALSE(value->hasProperty("missing"));
    EXPECT_TRUE(value->forProperty("missing")->isUndefined());
    auto list = value->forProperty("own");
    EXPECT_TRUE(list->isArray());
    EXPECT_EQ(list->objectAtIndexedSubscript(1)->toInt32(), 20);
    // Reading past the end gives an undefined value and not a null pointer, so the result can be
    // used without a check.
    EXPECT_TRUE(list->objectAtIndexedSubscript(5)->isUndefined());
    value->setObject(ScriptAny::List{"x"}, "added");
    EXPECT_EQ(eval(*context, "JSON.stringify(p.added)"), "[\"x\"]");

    struct Kind {
        std::string source;
        bool undefined, null, boolean, number, string, object, array;
    };
    // An array counts as an object as well. Null does not, although `typeof null` says "object" in
    // the language.
    const std::vector<Kind> kinds = {
        {"undefined", true, false, false, false, false, false, false},
        {"null", false, true, false, false, false, false, false},
        {"true", false, false, true, false, false, false, false},
        {"1", false, false, false, true, false, false, false},
        {"'s'", false, false, false, false, true, false, false},
        {"({})", false, false, false, false, false, true, false},
        {"[]", false, false, false, false, false, true, true},
    };
    for (const auto& k : kinds) {
        auto v = context->evaluateScript(k.source);
        EXPECT_EQ(v->isUndefined(), k.undefined) << k.source;
        EXPECT_EQ(v->isNull(), k.null) << k.source;
        EXPECT_EQ(v->isBoolean(), k.boolean) << k.source;
        EXPECT_EQ(v->isNumber(), k.number) << k.source;
        EXPECT_EQ(v->isString(), k.string) << k.source;
        EXPECT_EQ(v->isObject(), k.object) << k.source;
        EXPECT_EQ(v->isArray(), k.array) << k.source;
    }

    // Reading a property of undefined raises the engine's TypeError.
    context->setException(nullptr);
    // A failed read returns a null pointer, whereas a property that is merely missing gives an
    // undefined value.
    EXPECT_EQ(context->evaluateScript("undefined")->forProperty("x"), nullptr);
    EXPECT_TRUE(context->exception());
}

TEST(JavaScriptCoreEngine, NativeFailuresReachTheScriptAsErrors) {
    auto context = makeContext();
    context->setObject(context->function(0, [](const ScriptContext::Arguments&) -> ScriptAny {
                           // The C++ exception arrives in the script as an error whose message is
                           // the what() text, and the script can catch it like any other.
                           throw std::runtime_error("native broke");
                       }),
                       "fails");
    EXPECT_EQ(eval(*context, "try { fails(); 'no' } catch (e) { e.message }"), "native broke");
}

TEST(JavaScriptCoreEngine, ContextsRunOnSeparateThreadsAtOnce) {
    // Sized before the threads start, so each one writes to its own element and no lock is needed.
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // The index is copied because the loop changes it while the threads run. The results are
        // shared by reference and outlive the threads, which are joined below.
        threads.emplace_back([i, &results] {
            auto context = makeContext();
            context->setObject(i, "seed");
            // Each thread adds its own seed 20000 times, so thread 3 must get 60000. A global
            // shared between contexts would spoil the sums.
            results[i] = eval(*context, "var t = 0; for (var k = 0; k < 20000; k++) t += seed; String(t)");
        });
    }
    // The results may be read only after every thread has finished.
    for (auto& t : threads) t.join();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(results[i], std::to_string(20000 * i));
}
