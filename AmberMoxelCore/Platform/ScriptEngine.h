#pragma once
// The seam of the JavaScript engine that runs extension scripts: an engine makes contexts,
// a context evaluates scripts and makes values, a value converts and forwards calls.
// A context and every value made from it are used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace moxel {

class ScriptValue;

// A value of any kind crossing into or out of a script engine. Into the engine: nothing
// becomes undefined, texts strings, numbers and flags numbers and booleans, lists arrays,
// dictionaries objects, and a script value of the same context stays itself. Out of the
// engine (conversion to plain data): undefined is nothing and null is `Null`.
struct ScriptAny {
    struct Null {
        bool operator==(const Null&) const = default;
    };
    using List = std::vector<ScriptAny>;
    using Dictionary = std::map<std::string, ScriptAny>;
    using Value = std::variant<std::monostate, Null, bool, double, std::string, List, Dictionary,
                               std::shared_ptr<ScriptValue>>;

    Value value;

    ScriptAny() = default;
    ScriptAny(std::monostate) {}
    ScriptAny(Null n) : value(n) {}
    ScriptAny(bool b) : value(b) {}
    ScriptAny(double d) : value(d) {}
    ScriptAny(int i) : value(static_cast<double>(i)) {}
    ScriptAny(std::int64_t i) : value(static_cast<double>(i)) {}
    ScriptAny(const char* s) : value(std::string(s)) {}
    ScriptAny(std::string s) : value(std::move(s)) {}
    ScriptAny(List l) : value(std::move(l)) {}
    ScriptAny(Dictionary d) : value(std::move(d)) {}
    ScriptAny(std::shared_ptr<ScriptValue> v) : value(std::move(v)) {}

    bool isNothing() const { return std::holds_alternative<std::monostate>(value); }
    template <class T>
    const T* get() const { return std::get_if<T>(&value); }

    bool operator==(const ScriptAny&) const = default;
};

class ScriptValue {
public:
    virtual ~ScriptValue() = default;

    virtual bool isUndefined() const = 0;
    virtual bool isNull() const = 0;
    virtual bool isBoolean() const = 0;
    virtual bool isNumber() const = 0;
    virtual bool isString() const = 0;
    virtual bool isObject() const = 0;
    virtual bool isArray() const = 0;

    // Conversions out of the engine are bounded, whatever the script built: plain data goes at
    // most `deepestPlain` levels deep and holds at most `mostPlainValues` values and
    // `mostPlainUnits` UTF-16 units of keys and texts; past any of them the whole conversion
    // answers nothing. A text is measured before it is copied (or made whole in the engine).
    static constexpr int deepestPlain = 64;
    static constexpr std::size_t mostPlainValues = 100'000;
    static constexpr std::size_t mostPlainUnits = std::size_t(8) << 20;

    virtual bool toBool() = 0;                          // the language's truthiness
    virtual double toDouble() = 0;                      // the language's conversion to a number
    virtual std::int32_t toInt32() = 0;                 // the language's ToInt32
    // "undefined" for undefined; nothing when conversion fails or the text has more than
    // `mostPlainUnits` UTF-16 units.
    virtual std::optional<std::string> toString() = 0;
    // The language's conversion to a string when it has at most `units` UTF-16 units; nothing
    // when it is longer (then it is never copied out) or when conversion fails.
    virtual std::optional<std::string> toStringWithin(std::size_t units) {
        auto text = toString();
        if (!text) return std::nullopt;
        std::size_t length = 0;
        for (unsigned char c : *text) length += (c & 0xC0) != 0x80 ? ((c & 0xF8) == 0xF0 ? 2 : 1) : 0;
        if (length > units) return std::nullopt;
        return text;
    }
    virtual ScriptAny toObject() = 0;                   // plain data; nothing for undefined
    virtual std::optional<ScriptAny::List> toArray() = 0;
    virtual std::optional<ScriptAny::Dictionary> toDictionary() = 0;  // enumerable properties
    // The names of the enumerable properties, without reading their values (an engine that
    // cannot do so may read them); nothing for a value that is not an object or past the bounds
    // of plain data.
    virtual std::optional<std::vector<std::string>> propertyNames() {
        auto members = toDictionary();
        if (!members) return std::nullopt;
        std::vector<std::string> names;
        for (const auto& [name, unused] : *members) names.push_back(name);
        return names;
    }

    virtual bool hasProperty(const std::string& name) = 0;  // own or inherited
    virtual std::shared_ptr<ScriptValue> forProperty(const std::string& name) = 0;
    virtual std::shared_ptr<ScriptValue> objectAtIndexedSubscript(std::int64_t index) = 0;
    virtual void setObject(const ScriptAny& value, const std::string& name) = 0;

    // Calls the value as a function (or constructor). Nothing when it is not one; an exception
    // thrown by the script is left in the context's exception.
    virtual std::shared_ptr<ScriptValue> call(const ScriptAny::List& arguments) = 0;
    virtual std::shared_ptr<ScriptValue> construct(const ScriptAny::List& arguments) = 0;
};

class ScriptContext {
public:
    using ExceptionHandler = std::function<void(std::shared_ptr<ScriptValue>)>;
    using Arguments = std::vector<std::shared_ptr<ScriptValue>>;
    using NativeFunction = std::function<ScriptAny(const Arguments&)>;

    virtual ~ScriptContext() = default;

    // The current exception, or null. Writing null (or a value of another context) clears it.
    virtual std::shared_ptr<ScriptValue> exception() = 0;
    virtual void setException(std::shared_ptr<ScriptValue> value) = 0;
    // Told about each exception the context raises, before it becomes the current exception.
    virtual ExceptionHandler exceptionHandler() const = 0;
    virtual void setExceptionHandler(ExceptionHandler handler) = 0;

    virtual std::shared_ptr<ScriptValue> evaluateScript(const std::string& source) = 0;
    virtual std::shared_ptr<ScriptValue> objectForKeyedSubscript(const std::string& name) = 0;
    virtual void setObject(const ScriptAny& value, const std::string& name) = 0;
    virtual std::shared_ptr<ScriptValue> newObject() = 0;
    // A script function that calls `native` with the script's arguments, padded with
    // undefined values up to `arity`; its answer goes back to the script.
    virtual std::shared_ptr<ScriptValue> function(int arity, NativeFunction native) = 0;

    // Asked every few milliseconds while script code of this context runs; answering true ends
    // the running code at once with an exception that scripts cannot catch. Empty: never ended.
    virtual void setInterrupt(std::function<bool()> interrupt) {}
    // The bytes the script heap holds, or that the process's resident memory has grown by since
    // the outermost running evaluation or call began, whichever is more; 0 when unknown.
    virtual std::size_t memoryInUse() { return 0; }
};

class ScriptEngine {
public:
    virtual ~ScriptEngine() = default;
    // A fresh, independent context.
    virtual std::shared_ptr<ScriptContext> makeContext() = 0;
};

}  // namespace moxel
