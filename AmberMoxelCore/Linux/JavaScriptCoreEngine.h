#pragma once
// The script engine on WebKitGTK's JavaScriptCore (C API). Each context has its own virtual
// machine. The adapter converts values and forwards calls; it has no locks or threads. An
// interrupt, when set, is polled through the context group's execution time limit (a watchdog
// that fires on the thread running script code) and ends runaway code. Property reads and
// writes and conversions that may set off script code (getters, proxies' traps, valueOf,
// toString) run through small script functions of the context, so that code is watched too;
// conversions out of the engine keep to ScriptValue's bounds and ask the interrupt as they go.
// Once the interrupt said stop, nothing of the script runs until it lets go. Promise jobs never
// run (see createContext).
#include <memory>

#include "Platform/ScriptEngine.h"

struct OpaqueJSValue;
struct OpaqueJSContext;

namespace moxel {

namespace jsc {
struct State;  // the engine context shared by a context object and its values
}

class JavaScriptCoreEngine final : public ScriptEngine {
public:
    std::shared_ptr<ScriptContext> makeContext() override;
};

class JavaScriptCoreValue final : public ScriptValue {
public:
    // Holds `value` (protected from collection) for as long as the wrapper lives.
    JavaScriptCoreValue(std::shared_ptr<jsc::State> state, const OpaqueJSValue* value);
    ~JavaScriptCoreValue() override;
    JavaScriptCoreValue(const JavaScriptCoreValue&) = delete;
    JavaScriptCoreValue& operator=(const JavaScriptCoreValue&) = delete;

    // The engine value that this wrapper holds.
    const OpaqueJSValue* value() const { return value_; }
    const std::shared_ptr<jsc::State>& state() const { return state_; }

    bool isUndefined() const override;
    bool isNull() const override;
    bool isBoolean() const override;
    bool isNumber() const override;
    bool isString() const override;
    bool isObject() const override;
    bool isArray() const override;

    bool toBool() override;
    double toDouble() override;
    std::int32_t toInt32() override;
    std::optional<std::string> toString() override;
    std::optional<std::string> toStringWithin(std::size_t units) override;
    ScriptAny toObject() override;
    std::optional<ScriptAny::List> toArray() override;
    std::optional<ScriptAny::Dictionary> toDictionary() override;
    std::optional<std::vector<std::string>> propertyNames() override;

    bool hasProperty(const std::string& name) override;
    std::shared_ptr<ScriptValue> forProperty(const std::string& name) override;
    std::shared_ptr<ScriptValue> objectAtIndexedSubscript(std::int64_t index) override;
    void setObject(const ScriptAny& value, const std::string& name) override;
    std::shared_ptr<ScriptValue> call(const ScriptAny::List& arguments) override;
    std::shared_ptr<ScriptValue> construct(const ScriptAny::List& arguments) override;

private:
    std::shared_ptr<jsc::State> state_;
    const OpaqueJSValue* value_;
};

class JavaScriptCoreContext final : public ScriptContext {
public:
    JavaScriptCoreContext();
    ~JavaScriptCoreContext() override;
    JavaScriptCoreContext(const JavaScriptCoreContext&) = delete;
    JavaScriptCoreContext& operator=(const JavaScriptCoreContext&) = delete;

    std::shared_ptr<ScriptValue> exception() override;
    void setException(std::shared_ptr<ScriptValue> value) override;
    ExceptionHandler exceptionHandler() const override;
    void setExceptionHandler(ExceptionHandler handler) override;

    std::shared_ptr<ScriptValue> evaluateScript(const std::string& source) override;
    std::shared_ptr<ScriptValue> objectForKeyedSubscript(const std::string& name) override;
    void setObject(const ScriptAny& value, const std::string& name) override;
    std::shared_ptr<ScriptValue> newObject() override;
    std::shared_ptr<ScriptValue> function(int arity, NativeFunction native) override;
    void setInterrupt(std::function<bool()> interrupt) override;
    std::size_t memoryInUse() override;

    struct HandlerSlot;

private:
    std::shared_ptr<jsc::State> state_;
    std::shared_ptr<HandlerSlot> handler_;  // the engine context sees it weakly
};

}  // namespace moxel
