#include "Linux/JavaScriptCoreEngine.h"
#include "Linux/JavaScriptCoreOnDemand.h"

#include "Platform/PlainConversion.h"

#include <JavaScriptCore/JavaScript.h>
#include <unistd.h>
#include <unicode/unistr.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

// Exported by the library but not declared in its public headers.
extern "C" {
typedef bool (*JSShouldTerminateCallback)(JSContextRef ctx, void* context);
void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit, JSShouldTerminateCallback callback,
                                         void* context);
void JSContextGroupClearExecutionTimeLimit(JSContextGroupRef group);
JSObjectRef JSGetMemoryUsageStatistics(JSContextRef ctx);
// The library's option switches (its GLib API), declared here to keep GLib's headers out.
int jsc_options_set_boolean(const char* option, int value);
}

namespace moxel {

struct JavaScriptCoreContext::HandlerSlot {
    ExceptionHandler handler;
};

namespace jsc {

// The engine stops running code at its traps. Delivered by signal, a trap does not always reach
// a loop that its optimizing tiers compiled: a command that loops again after an earlier stop
// could keep its thread for good. Polled traps are checked in every loop. WebAssembly is not
// offered: its loops reach no trap, so nothing could stop one. The options count only when set
// before the engine's first virtual machine, so every context sets them first.
//
// Promise jobs never run. The engine runs them when the last call into it returns, each as an
// entry into script code of its own, and its time limit counts processor time from each entry:
// a chain of short jobs (a promise whose reaction makes the next, an awaiting loop) would never
// be stopped. Commands and checks answer when their function returns, so no job could add to
// what they answer.
JSGlobalContextRef createContext() {
    static const bool polled = jsc_options_set_boolean("usePollingTraps", 1) != 0;
    static const bool withoutWasm = jsc_options_set_boolean("useWasm", 0) != 0;
    (void)polled;
    (void)withoutWasm;
    JSGlobalContextRef context = JSGlobalContextCreate(nullptr);
    if (context) holdPromiseJobs(JSContextGetGroup(context));
    return context;
}

// The engine context, shared by the context object and every value made from it; the last
// of them to go releases it. Exceptions are stored here, so they are kept even when only
// values remain; the handler is reached weakly and runs only while the context object lives.
struct State {
    JSGlobalContextRef context = nullptr;
    JSValueRef exception = nullptr;  // protected while stored
    std::weak_ptr<JavaScriptCoreContext::HandlerSlot> handler;
    std::function<bool()> interrupt;
    // The interrupt said stop: until it lets go, natives do no work and no script code is entered.
    bool stopping = false;
    int depth = 0;                   // evaluations and calls running right now
    std::size_t residentAtEntry = 0;  // the process's resident bytes when the outermost one began
    std::chrono::steady_clock::time_point residentRead;  // when residentAtEntry was read
    bool reporting = false;          // the handler is being told about an exception
    // Small script functions made from syntax alone (so no global a script replaces reaches
    // them), made on first use and protected: reading, writing and converting through script
    // code keeps the script code they set off (getters, traps, valueOf) under the interrupt,
    // which the engine does not watch below a property read asked for from outside.
    std::map<std::string, JSObjectRef> helpers;
    // What the helpers catch is handed over in this object (no prototype, never seen by scripts):
    // a helper that caught a value stores it as `e` and answers the object itself. The engine
    // turns a value that leaves it thrown into a text for its console (the value's own toString,
    // a long text made whole and copied), so no thrown value may reach the library's calls.
    JSObjectRef trap = nullptr;
    // Runs script text as the engine's indirect eval does (the global scope, the completion
    // value), catching what it throws like the helpers. Made before any script could replace
    // the global `eval`.
    JSObjectRef runner = nullptr;

    State() : context(createContext()) {
        trap = JSObjectMake(context, nullptr, nullptr);
        JSObjectSetPrototype(context, trap, JSValueMakeNull(context));
        JSValueProtect(context, trap);
        JSStringRef source = JSStringCreateWithUTF8CString(
            "(function (run) { return function (t, a) { try { return run(a); } catch (e) { t.e = e; return t; } }; })(eval)");
        JSValueRef made = JSEvaluateScript(context, source, nullptr, nullptr, 1, nullptr);
        JSStringRelease(source);
        runner = made ? JSValueToObject(context, made, nullptr) : nullptr;
        if (runner) JSValueProtect(context, runner);
    }
    ~State() {
        if (exception) JSValueUnprotect(context, exception);
        for (const auto& [body, function] : helpers) JSValueUnprotect(context, function);
        if (runner) JSValueUnprotect(context, runner);
        JSValueUnprotect(context, trap);
        JSGlobalContextRelease(context);
    }

    void store(JSValueRef value) {
        if (value) JSValueProtect(context, value);
        if (exception) JSValueUnprotect(context, exception);
        exception = value;
    }
};

}  // namespace jsc

namespace {

using StatePtr = std::shared_ptr<jsc::State>;

// Strings cross as UTF-16: text with NUL bytes or invalid UTF-8 (repaired) stays whole.
struct String {
    JSStringRef ref;
    explicit String(const std::string& utf8) {
        auto u = icu::UnicodeString::fromUTF8(utf8);
        ref = JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(u.getBuffer()),
                                           static_cast<size_t>(u.length()));
    }
    explicit String(JSStringRef adopted) : ref(adopted) {}
    String(String&& other) noexcept : ref(std::exchange(other.ref, nullptr)) {}
    ~String() {
        if (ref) JSStringRelease(ref);
    }
    String(const String&) = delete;
    String& operator=(const String&) = delete;

    std::string utf8() const {
        if (!ref) return {};
        // Read in place: the characters are not copied once more before the UTF-8 text.
        icu::UnicodeString u(false, reinterpret_cast<const char16_t*>(JSStringGetCharactersPtr(ref)),
                             static_cast<int32_t>(JSStringGetLength(ref)));
        std::string out;
        u.toUTF8String(out);
        return out;
    }
};

// The UTF-16 length of a string value, read without making a joined string whole: the
// wrapper object answers its length from the string as it stands.
double lengthOf(JSContextRef ctx, JSValueRef text) {
    JSObjectRef wrapper = JSValueToObject(ctx, text, nullptr);
    if (!wrapper) return 0;
    static JSStringRef lengthName = JSStringCreateWithUTF8CString("length");
    JSValueRef length = JSObjectGetProperty(ctx, wrapper, lengthName, nullptr);
    return length ? JSValueToNumber(ctx, length, nullptr) : 0;
}

// The UTF-8 text of a string value when it has at most `units` UTF-16 units.
std::optional<std::string> copyWithin(JSContextRef ctx, JSValueRef text, double units) {
    if (!(lengthOf(ctx, text) <= units)) return std::nullopt;
    return String(JSValueToStringCopy(ctx, text, nullptr)).utf8();
}

std::shared_ptr<ScriptValue> wrap(const StatePtr& state, JSValueRef value) {
    if (!value) return nullptr;
    return std::make_shared<JavaScriptCoreValue>(state, value);
}

// Tells the handler (when the context object still lives and has one), then keeps the
// exception as the context's current one. An exception raised while the handler runs (reading
// the one it was told about) is only kept: a value whose conversion throws itself again would
// otherwise recurse without end.
void report(const StatePtr& state, JSValueRef exception) {
    if (!exception) return;
    JSValueProtect(state->context, exception);  // held across the handler
    if (!state->reporting) {
        if (auto slot = state->handler.lock()) {
            if (auto handler = slot->handler) {
                state->reporting = true;
                try {
                    handler(wrap(state, exception));
                } catch (...) {
                    state->reporting = false;
                    JSValueUnprotect(state->context, exception);
                    throw;
                }
                state->reporting = false;
            }
        }
    }
    state->store(exception);
    JSValueUnprotect(state->context, exception);
}

// The process's resident memory in bytes (0 when it cannot be read).
std::size_t residentBytes() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file) return 0;
    unsigned long size = 0, resident = 0;
    int read = std::fscanf(file, "%lu %lu", &size, &resident);
    std::fclose(file);
    return read == 2 ? resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// The engine's watchdog races its own trap handling when its timer fires while an earlier
// firing is still being handled (it aborts the process), so it fires no more often than needed.
constexpr double pollSeconds = 0.05;

// Marks script code of the context as running for the extent of one evaluation or call.
class Entry {
public:
    explicit Entry(jsc::State& state) : state_(state) {
        // Native work may enter for many tiny calls in a row: a baseline read within the last
        // poll interval stands (growth since then counts against the script, never for it).
        if (state_.depth++ == 0 && state_.interrupt) {
            auto now = std::chrono::steady_clock::now();
            if (now - state_.residentRead >= std::chrono::duration<double>(pollSeconds)) {
                state_.residentAtEntry = residentBytes();
                state_.residentRead = now;
            }
        }
    }
    ~Entry() { --state_.depth; }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

private:
    jsc::State& state_;
};

// Fires on the thread that runs script code each time the poll interval has passed. The engine
// asks again only once the limit is set anew, and code may outlive a stop (script code that a
// native set off ends, and the native goes on), so it is set anew whatever the answer.
bool shouldTerminate(JSContextRef ctx, void* data) {
    auto* state = static_cast<jsc::State*>(data);
    bool stop = state->interrupt && state->interrupt();
    if (stop) state->stopping = true;
    JSContextGroupSetExecutionTimeLimit(JSContextGetGroup(ctx), pollSeconds, shouldTerminate, data);
    return stop;
}

// The helper function with this body over the parameters a, b and c, made once per context.
// It catches what its body throws and hands it over in the context's trap (parameter t).
JSObjectRef helperFunction(jsc::State& state, const std::string& body) {
    JSObjectRef& function = state.helpers[body];
    if (!function) {
        JSStringRef names[] = {JSStringCreateWithUTF8CString("t"), JSStringCreateWithUTF8CString("a"),
                               JSStringCreateWithUTF8CString("b"), JSStringCreateWithUTF8CString("c")};
        String source("try {\n" + body + "\n} catch (e) { t.e = e; return t; }");
        function = JSObjectMakeFunction(state.context, nullptr, 4, names, source.ref, nullptr, 1, nullptr);
        for (JSStringRef name : names) JSStringRelease(name);
        if (function) JSValueProtect(state.context, function);
    }
    return function;
}

// Calls a catching function (a helper or the runner) with the trap before the arguments. What
// the script code threw, or the engine's end of running code, is reported and answers nothing.
// Once stopped, no script code is entered (nothing is answered) until an outermost call finds
// that the interrupt lets go.
JSValueRef callCatching(const StatePtr& state, JSObjectRef function, std::initializer_list<JSValueRef> arguments) {
    JSContextRef ctx = state->context;
    if (!function) return nullptr;
    if (state->stopping) {
        if (state->depth > 0 || (state->interrupt && state->interrupt())) return nullptr;
        state->stopping = false;
    }
    std::vector<JSValueRef> values{state->trap};
    values.insert(values.end(), arguments);
    JSValueRef exception = nullptr;
    JSValueRef result;
    {
        Entry entry(*state);
        result = JSObjectCallAsFunction(ctx, function, nullptr, values.size(), values.data(), &exception);
    }
    if (!exception && result && JSValueIsStrictEqual(ctx, result, state->trap)) {
        // Plain data of an object without a prototype: reading and clearing it runs no script.
        static JSStringRef caught = JSStringCreateWithUTF8CString("e");
        exception = JSObjectGetProperty(ctx, state->trap, caught, nullptr);
        JSValueProtect(ctx, exception);
        JSObjectDeleteProperty(ctx, state->trap, caught, nullptr);
        try {
            report(state, exception);
        } catch (...) {
            JSValueUnprotect(ctx, exception);
            throw;
        }
        JSValueUnprotect(ctx, exception);
        return nullptr;
    }
    if (exception) {
        report(state, exception);
        return nullptr;
    }
    return result;
}

// Calls the helper with this body over the arguments; what it throws is reported and answers
// nothing.
JSValueRef helper(const StatePtr& state, const std::string& body, std::initializer_list<JSValueRef> arguments) {
    return callCatching(state, helperFunction(*state, body), arguments);
}

// The body of a helper that calls (or constructs with) `a` over the first `count` items of `c`.
std::string callBody(std::size_t count, bool construct) {
    std::string body = construct ? "return new a(" : "return a(";
    for (std::size_t i = 0; i < count; ++i) body += (i ? ", c[" : "c[") + std::to_string(i) + "]";
    return body + ");";
}

JSValueRef nameValue(JSContextRef ctx, const std::string& name) {
    String text(name);
    return JSValueMakeString(ctx, text.ref);
}

// A value that a caller passes in, with a wrapper replaced by the value it wraps.
JSValueRef unwrapped(const StatePtr& state, const ScriptAny& any) {
    JSContextRef ctx = state->context;
    struct Visitor {
        const StatePtr& state;
        JSContextRef ctx;
        JSValueRef operator()(std::monostate) const { return JSValueMakeUndefined(ctx); }
        JSValueRef operator()(ScriptAny::Null) const { return JSValueMakeNull(ctx); }
        JSValueRef operator()(bool b) const { return JSValueMakeBoolean(ctx, b); }
        JSValueRef operator()(double d) const { return JSValueMakeNumber(ctx, d); }
        JSValueRef operator()(const std::string& s) const {
            String str(s);
            return JSValueMakeString(ctx, str.ref);
        }
        JSValueRef operator()(const ScriptAny::List& list) const {
            std::vector<JSValueRef> items;
            items.reserve(list.size());
            for (const auto& item : list) {
                items.push_back(std::visit(*this, item.value));
                JSValueProtect(ctx, items.back());
            }
            JSObjectRef array = JSObjectMakeArray(ctx, items.size(), items.data(), nullptr);
            for (auto v : items) JSValueUnprotect(ctx, v);
            return array ? JSValueRef(array) : JSValueMakeUndefined(ctx);
        }
        JSValueRef operator()(const ScriptAny::Dictionary& dictionary) const {
            JSObjectRef object = JSObjectMake(ctx, nullptr, nullptr);
            JSValueProtect(ctx, object);
            for (const auto& [key, item] : dictionary) {
                JSValueRef value = std::visit(*this, item.value);
                JSValueProtect(ctx, value);
                // A setter the script put on Object.prototype runs here, as script code.
                helper(state, "a[b] = c;", {object, nameValue(ctx, key), value});
                JSValueUnprotect(ctx, value);
            }
            JSValueUnprotect(ctx, object);
            return object;
        }
        JSValueRef operator()(const std::shared_ptr<ScriptValue>& value) const {
            // Only a value of this very context can be handed on; values of other contexts
            // live in other virtual machines and become undefined.
            auto* own = dynamic_cast<JavaScriptCoreValue*>(value.get());
            if (own && own->state() == state) return own->value();
            return JSValueMakeUndefined(ctx);
        }
    };
    return std::visit(Visitor{state, ctx}, any.value);
}

std::vector<JSValueRef> unwrappedList(const StatePtr& state, const ScriptAny::List& arguments) {
    std::vector<JSValueRef> values;
    values.reserve(arguments.size());
    for (const auto& a : arguments) {
        values.push_back(unwrapped(state, a));
        JSValueProtect(state->context, values.back());
    }
    return values;
}

void release(const StatePtr& state, const std::vector<JSValueRef>& values) {
    for (auto v : values) JSValueUnprotect(state->context, v);
}

// Calls (or constructs with) a function of the script through a helper, so that what it throws
// is caught in script code; nothing when it threw.
JSValueRef callThrough(const StatePtr& state, JSObjectRef function, const ScriptAny::List& arguments, bool construct) {
    JSContextRef ctx = state->context;
    auto values = unwrappedList(state, arguments);
    // An array made here has its items as its own: reading them runs no script code.
    JSObjectRef list = JSObjectMakeArray(ctx, values.size(), values.data(), nullptr);
    if (list) JSValueProtect(ctx, list);
    JSValueRef result =
        list ? helper(state, callBody(values.size(), construct), {function, JSValueMakeUndefined(ctx), list}) : nullptr;
    if (list) JSValueUnprotect(ctx, list);
    release(state, values);
    return result;
}

// The object form of a value; undefined and null raise the engine's TypeError (in script code,
// so that it is caught like any other).
JSObjectRef objectOf(const StatePtr& state, JSValueRef value) {
    JSContextRef ctx = state->context;
    if (JSValueIsUndefined(ctx, value) || JSValueIsNull(ctx, value)) {
        helper(state, "a.x;", {value});
        return nullptr;
    }
    return JSValueToObject(ctx, value, nullptr);
}

// The engine's values as a source of plain data (Platform/PlainConversion.h). Every read goes
// through script code, so getters and proxy traps run under the context's interrupt.
struct PlainSource {
    using Value = JSValueRef;
    using Object = JSObjectRef;
    using Name = String;

    const StatePtr& state;

    PlainKind kind(JSValueRef value) const {
        JSContextRef ctx = state->context;
        switch (JSValueGetType(ctx, value)) {
        case kJSTypeUndefined: return PlainKind::undefined;
        case kJSTypeNull: return PlainKind::null;
        case kJSTypeBoolean: return PlainKind::boolean;
        case kJSTypeNumber: return PlainKind::number;
        case kJSTypeString: return PlainKind::string;
        default: return JSValueIsArray(ctx, value) ? PlainKind::array : PlainKind::object;
        }
    }
    bool boolean(JSValueRef value) const { return JSValueToBoolean(state->context, value); }
    double number(JSValueRef value) const { return JSValueToNumber(state->context, value, nullptr); }
    double units(JSValueRef value) const { return lengthOf(state->context, value); }
    std::string text(JSValueRef value) const { return String(JSValueToStringCopy(state->context, value, nullptr)).utf8(); }
    std::optional<JSObjectRef> object(JSValueRef value) const {
        JSObjectRef object = JSValueToObject(state->context, value, nullptr);
        return object ? std::optional(object) : std::nullopt;
    }
    std::optional<double> length(JSObjectRef object) const {
        JSValueRef length = helper(state, "return +a.length;", {object});
        return length ? std::optional(JSValueToNumber(state->context, length, nullptr)) : std::nullopt;
    }
    std::optional<JSValueRef> item(JSObjectRef object, unsigned index) const {
        JSValueRef item = helper(state, "return a[b];", {object, JSValueMakeNumber(state->context, index)});
        return item ? std::optional(item) : std::nullopt;
    }
    std::optional<JSValueRef> names(JSObjectRef object) const {
        JSValueRef list = helper(state, "var n = []; for (var k in a) n.push(k); return n;", {object});
        return list ? std::optional(list) : std::nullopt;
    }
    String name(JSValueRef value) const { return String(JSValueToStringCopy(state->context, value, nullptr)); }
    static std::string utf8(const String& name) { return name.utf8(); }
    std::optional<JSValueRef> member(JSObjectRef object, const String& name) const {
        JSValueRef item = helper(state, "return a[b];", {object, JSValueMakeString(state->context, name.ref)});
        return item ? std::optional(item) : std::nullopt;
    }
    bool interrupted() const { return state->interrupt && state->interrupt(); }
};

// Script functions that call native code: the object's private data is the native function.
struct Native {
    int arity;
    ScriptContext::NativeFunction function;
    std::weak_ptr<jsc::State> state;  // the engine context owns this, so it is held weakly
};

JSValueRef callNative(JSContextRef ctx, JSObjectRef function, JSObjectRef, size_t count, const JSValueRef arguments[],
                      JSValueRef* exception) {
    auto* native = static_cast<Native*>(JSObjectGetPrivate(function));
    auto state = native ? native->state.lock() : nullptr;
    if (!state) return JSValueMakeUndefined(ctx);
    // A stopped script's natives do no work. A stop that came while one ran ended only the script
    // code it set off: the script code that called it is told with an error (a catch that takes
    // it finds the next stop in its own code, which nothing catches).
    auto stopped = [&] {
        String message(std::string("JavaScript execution terminated."));
        JSValueRef text = JSValueMakeString(ctx, message.ref);
        *exception = JSObjectMakeError(ctx, 1, &text, nullptr);
        return JSValueMakeUndefined(ctx);
    };
    if (state->stopping) return stopped();
    ScriptContext::Arguments values;
    for (size_t i = 0; i < count; ++i) values.push_back(wrap(state, arguments[i]));
    while (values.size() < static_cast<size_t>(std::max(native->arity, 0)))
        values.push_back(wrap(state, JSValueMakeUndefined(ctx)));
    try {
        ScriptAny result = native->function(values);
        if (state->stopping) return stopped();
        return unwrapped(state, result);
    } catch (const std::exception& e) {
        // A native failure must not unwind through the engine: the script sees an Error.
        String message(std::string(e.what()));
        JSValueRef text = JSValueMakeString(ctx, message.ref);
        *exception = JSObjectMakeError(ctx, 1, &text, nullptr);
    } catch (...) {
        String message(std::string("native function failed"));
        JSValueRef text = JSValueMakeString(ctx, message.ref);
        *exception = JSObjectMakeError(ctx, 1, &text, nullptr);
    }
    return JSValueMakeUndefined(ctx);
}

void finalizeNative(JSObjectRef object) { delete static_cast<Native*>(JSObjectGetPrivate(object)); }

JSClassRef nativeClass() {
    static JSClassRef cls = [] {
        JSClassDefinition definition{};  // as kJSClassDefinitionEmpty, a datum the library would have to be loaded for
        definition.className = "Function";
        definition.callAsFunction = callNative;
        definition.finalize = finalizeNative;
        return JSClassCreate(&definition);
    }();
    return cls;
}

}  // namespace

// MARK: Values

JavaScriptCoreValue::JavaScriptCoreValue(std::shared_ptr<jsc::State> state, const OpaqueJSValue* value)
    : state_(std::move(state)), value_(value) {
    JSValueProtect(state_->context, value_);
}

JavaScriptCoreValue::~JavaScriptCoreValue() { JSValueUnprotect(state_->context, value_); }

bool JavaScriptCoreValue::isUndefined() const { return JSValueIsUndefined(state_->context, value_); }
bool JavaScriptCoreValue::isNull() const { return JSValueIsNull(state_->context, value_); }
bool JavaScriptCoreValue::isBoolean() const { return JSValueIsBoolean(state_->context, value_); }
bool JavaScriptCoreValue::isNumber() const { return JSValueIsNumber(state_->context, value_); }
bool JavaScriptCoreValue::isString() const { return JSValueIsString(state_->context, value_); }
bool JavaScriptCoreValue::isObject() const { return JSValueIsObject(state_->context, value_); }
bool JavaScriptCoreValue::isArray() const { return JSValueIsArray(state_->context, value_); }

bool JavaScriptCoreValue::toBool() { return JSValueToBoolean(state_->context, value_); }

double JavaScriptCoreValue::toDouble() {
    JSValueRef number = value_;
    if (!JSValueIsNumber(state_->context, value_)) {  // valueOf is script code; a symbol throws
        number = helper(state_, "return +a;", {value_});
        if (!number) return std::nan("");
    }
    return JSValueToNumber(state_->context, number, nullptr);
}

std::int32_t JavaScriptCoreValue::toInt32() {
    double d = toDouble();
    if (!std::isfinite(d)) return 0;
    double m = std::fmod(std::trunc(d), 4294967296.0);
    if (m < 0) m += 4294967296.0;
    auto u = static_cast<std::uint32_t>(m);
    return static_cast<std::int32_t>(u);
}

std::optional<std::string> JavaScriptCoreValue::toString() { return toStringWithin(mostPlainUnits); }

std::optional<std::string> JavaScriptCoreValue::toStringWithin(std::size_t units) {
    JSContextRef ctx = state_->context;
    if (JSValueIsString(ctx, value_)) return copyWithin(ctx, value_, static_cast<double>(units));
    if (JSValueIsNumber(ctx, value_) || JSValueIsBoolean(ctx, value_) || JSValueIsNull(ctx, value_) ||
        JSValueIsUndefined(ctx, value_)) {
        // Short texts that nothing can make fail.
        JSStringRef s = JSValueToStringCopy(ctx, value_, nullptr);
        if (!s) return std::nullopt;
        if (JSStringGetLength(s) > units) {
            JSStringRelease(s);
            return std::nullopt;
        }
        return String(s).utf8();
    }
    // Objects (and the rest: a symbol throws) become a string in the engine first (the
    // language's ToString, as a template literal applies it), so that a long one is measured
    // before it is copied.
    JSValueRef text = helper(state_, "return `${a}`;", {value_});
    if (!text || !JSValueIsString(ctx, text)) return std::nullopt;
    return copyWithin(ctx, text, static_cast<double>(units));
}

ScriptAny JavaScriptCoreValue::toObject() {
    PlainSource source{state_};
    return PlainConversion(source).value(value_);
}

std::optional<ScriptAny::List> JavaScriptCoreValue::toArray() {
    if (!isObject()) return std::nullopt;
    PlainSource source{state_};
    return PlainConversion(source).list(JSValueToObject(state_->context, value_, nullptr));
}

std::optional<ScriptAny::Dictionary> JavaScriptCoreValue::toDictionary() {
    if (!isObject()) return std::nullopt;
    PlainSource source{state_};
    return PlainConversion(source).dictionary(JSValueToObject(state_->context, value_, nullptr));
}

std::optional<std::vector<std::string>> JavaScriptCoreValue::propertyNames() {
    if (!isObject()) return std::nullopt;
    PlainSource source{state_};
    auto names = PlainConversion(source).names(JSValueToObject(state_->context, value_, nullptr));
    if (!names) return std::nullopt;
    std::vector<std::string> out;
    for (const String& name : *names) out.push_back(name.utf8());
    return out;
}

bool JavaScriptCoreValue::hasProperty(const std::string& name) {
    JSObjectRef object = objectOf(state_, value_);
    if (!object) return false;
    JSValueRef has = helper(state_, "return b in a;", {object, nameValue(state_->context, name)});
    return has && JSValueToBoolean(state_->context, has);
}

std::shared_ptr<ScriptValue> JavaScriptCoreValue::forProperty(const std::string& name) {
    JSObjectRef object = objectOf(state_, value_);
    if (!object) return nullptr;
    return wrap(state_, helper(state_, "return a[b];", {object, nameValue(state_->context, name)}));
}

std::shared_ptr<ScriptValue> JavaScriptCoreValue::objectAtIndexedSubscript(std::int64_t index) {
    if (index < 0 || index >= 4294967295LL) return forProperty(std::to_string(index));
    JSObjectRef object = objectOf(state_, value_);
    if (!object) return nullptr;
    JSValueRef at = JSValueMakeNumber(state_->context, static_cast<double>(index));
    return wrap(state_, helper(state_, "return a[b];", {object, at}));
}

void JavaScriptCoreValue::setObject(const ScriptAny& value, const std::string& name) {
    JSObjectRef object = objectOf(state_, value_);
    if (!object) return;
    JSValueRef item = unwrapped(state_, value);
    JSValueProtect(state_->context, item);
    helper(state_, "a[b] = c;", {object, nameValue(state_->context, name), item});
    JSValueUnprotect(state_->context, item);
}

std::shared_ptr<ScriptValue> JavaScriptCoreValue::call(const ScriptAny::List& arguments) {
    if (!isObject()) return nullptr;
    JSContextRef ctx = state_->context;
    JSObjectRef function = JSValueToObject(ctx, value_, nullptr);
    if (!function || !JSObjectIsFunction(ctx, function)) return nullptr;
    JSValueRef result = callThrough(state_, function, arguments, false);
    return wrap(state_, result ? result : JSValueMakeUndefined(ctx));
}

std::shared_ptr<ScriptValue> JavaScriptCoreValue::construct(const ScriptAny::List& arguments) {
    if (!isObject()) return nullptr;
    JSContextRef ctx = state_->context;
    JSObjectRef constructor = JSValueToObject(ctx, value_, nullptr);
    if (!constructor || !JSObjectIsConstructor(ctx, constructor)) return nullptr;
    JSValueRef result = callThrough(state_, constructor, arguments, true);
    return wrap(state_, result ? result : JSValueMakeUndefined(ctx));
}

// MARK: Contexts

JavaScriptCoreContext::JavaScriptCoreContext()
    : state_(std::make_shared<jsc::State>()), handler_(std::make_shared<HandlerSlot>()) {
    state_->handler = handler_;
}

JavaScriptCoreContext::~JavaScriptCoreContext() = default;

std::shared_ptr<ScriptValue> JavaScriptCoreContext::exception() { return wrap(state_, state_->exception); }

void JavaScriptCoreContext::setException(std::shared_ptr<ScriptValue> value) {
    auto* own = dynamic_cast<JavaScriptCoreValue*>(value.get());
    state_->store(own && own->state() == state_ ? own->value() : nullptr);
}

ScriptContext::ExceptionHandler JavaScriptCoreContext::exceptionHandler() const { return handler_->handler; }

void JavaScriptCoreContext::setExceptionHandler(ExceptionHandler handler) { handler_->handler = std::move(handler); }

std::shared_ptr<ScriptValue> JavaScriptCoreContext::evaluateScript(const std::string& source) {
    JSContextRef ctx = state_->context;
    String script(source);
    JSValueRef text = JSValueMakeString(ctx, script.ref);
    JSValueProtect(ctx, text);
    JSValueRef result = callCatching(state_, state_->runner, {text});
    JSValueUnprotect(ctx, text);
    return wrap(state_, result ? result : JSValueMakeUndefined(ctx));
}

std::shared_ptr<ScriptValue> JavaScriptCoreContext::objectForKeyedSubscript(const std::string& name) {
    JSObjectRef global = JSContextGetGlobalObject(state_->context);
    return wrap(state_, helper(state_, "return a[b];", {global, nameValue(state_->context, name)}));
}

void JavaScriptCoreContext::setObject(const ScriptAny& value, const std::string& name) {
    JSObjectRef global = JSContextGetGlobalObject(state_->context);
    JSValueRef item = unwrapped(state_, value);
    JSValueProtect(state_->context, item);
    helper(state_, "a[b] = c;", {global, nameValue(state_->context, name), item});
    JSValueUnprotect(state_->context, item);
}

std::shared_ptr<ScriptValue> JavaScriptCoreContext::newObject() {
    return wrap(state_, JSObjectMake(state_->context, nullptr, nullptr));
}

std::shared_ptr<ScriptValue> JavaScriptCoreContext::function(int arity, NativeFunction native) {
    JSContextRef ctx = state_->context;
    auto* data = new Native{arity, std::move(native), state_};
    JSObjectRef function = JSObjectMake(ctx, nativeClass(), data);
    auto wrapped = wrap(state_, function);
    // Give it the prototype of script functions (that of a function made here, whatever the
    // script did to its globals), so call, apply and bind work on it too.
    if (JSObjectRef made = helperFunction(*state_, "return a;")) {
        JSObjectSetPrototype(ctx, function, JSObjectGetPrototype(ctx, made));
    }
    return wrapped;
}

void JavaScriptCoreContext::setInterrupt(std::function<bool()> interrupt) {
    JSContextGroupRef group = JSContextGetGroup(state_->context);
    state_->interrupt = std::move(interrupt);
    state_->stopping = false;
    if (state_->interrupt) {
        JSContextGroupSetExecutionTimeLimit(group, pollSeconds, shouldTerminate, state_.get());
    } else {
        JSContextGroupClearExecutionTimeLimit(group);
    }
}

std::size_t JavaScriptCoreContext::memoryInUse() {
    JSContextRef ctx = state_->context;
    double heap = 0;
    if (JSObjectRef statistics = JSGetMemoryUsageStatistics(ctx)) {
        for (const char* name : {"heapSize", "extraMemorySize"}) {
            String key{std::string(name)};
            JSValueRef value = JSObjectGetProperty(ctx, statistics, key.ref, nullptr);
            if (value && JSValueIsNumber(ctx, value)) heap += JSValueToNumber(ctx, value, nullptr);
        }
    }
    std::size_t grown = 0;
    if (state_->depth > 0) {
        std::size_t now = residentBytes();
        if (now > state_->residentAtEntry) grown = now - state_->residentAtEntry;
    }
    return std::max(static_cast<std::size_t>(heap > 0 ? heap : 0), grown);
}

std::shared_ptr<ScriptContext> JavaScriptCoreEngine::makeContext() {
    if (auto problem = jsc::loadLibrary()) throw std::runtime_error(*problem);
    return std::make_shared<JavaScriptCoreContext>();
}

}  // namespace moxel
