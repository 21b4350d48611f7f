// The JavaScriptCore functions the script engine adapter calls, each passing its arguments on to
// the library's own. The library is large and sets up a good deal as it loads; a program whose
// extensions run no script (the built-in checker is registered from its manifest) never maps it.
// A context is made only after loadLibrary() has found every function, so the others find the
// library loaded.
#include "Linux/JavaScriptCoreOnDemand.h"

#include <JavaScriptCore/JavaScript.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

extern "C" {
// Not in the public headers (the adapter declares them the same way).
typedef bool (*JSShouldTerminateCallback)(JSContextRef ctx, void* context);
}

namespace {

#define MOXEL_JSC_FUNCTIONS(F) \
    F(JSClassRef, JSClassCreate, (const JSClassDefinition* definition), (definition)) \
    F(JSObjectRef, JSContextGetGlobalObject, (JSContextRef ctx), (ctx)) \
    F(JSContextGroupRef, JSContextGetGroup, (JSContextRef ctx), (ctx)) \
    F(void, JSContextGroupClearExecutionTimeLimit, (JSContextGroupRef group), (group)) \
    F(void, JSContextGroupSetExecutionTimeLimit, (JSContextGroupRef group, double limit, JSShouldTerminateCallback callback, void* context), (group, limit, callback, context)) \
    F(JSValueRef, JSEvaluateScript, (JSContextRef ctx, JSStringRef script, JSObjectRef thisObject, JSStringRef sourceURL, int startingLineNumber, JSValueRef* exception), (ctx, script, thisObject, sourceURL, startingLineNumber, exception)) \
    F(JSObjectRef, JSGetMemoryUsageStatistics, (JSContextRef ctx), (ctx)) \
    F(JSGlobalContextRef, JSGlobalContextCreate, (JSClassRef globalObjectClass), (globalObjectClass)) \
    F(void, JSGlobalContextRelease, (JSGlobalContextRef ctx), (ctx)) \
    F(JSValueRef, JSObjectCallAsFunction, (JSContextRef ctx, JSObjectRef object, JSObjectRef thisObject, size_t argumentCount, const JSValueRef arguments[], JSValueRef* exception), (ctx, object, thisObject, argumentCount, arguments, exception)) \
    F(bool, JSObjectDeleteProperty, (JSContextRef ctx, JSObjectRef object, JSStringRef propertyName, JSValueRef* exception), (ctx, object, propertyName, exception)) \
    F(void*, JSObjectGetPrivate, (JSObjectRef object), (object)) \
    F(JSValueRef, JSObjectGetProperty, (JSContextRef ctx, JSObjectRef object, JSStringRef propertyName, JSValueRef* exception), (ctx, object, propertyName, exception)) \
    F(JSValueRef, JSObjectGetPrototype, (JSContextRef ctx, JSObjectRef object), (ctx, object)) \
    F(bool, JSObjectIsConstructor, (JSContextRef ctx, JSObjectRef object), (ctx, object)) \
    F(bool, JSObjectIsFunction, (JSContextRef ctx, JSObjectRef object), (ctx, object)) \
    F(JSObjectRef, JSObjectMake, (JSContextRef ctx, JSClassRef jsClass, void* data), (ctx, jsClass, data)) \
    F(JSObjectRef, JSObjectMakeArray, (JSContextRef ctx, size_t argumentCount, const JSValueRef arguments[], JSValueRef* exception), (ctx, argumentCount, arguments, exception)) \
    F(JSObjectRef, JSObjectMakeError, (JSContextRef ctx, size_t argumentCount, const JSValueRef arguments[], JSValueRef* exception), (ctx, argumentCount, arguments, exception)) \
    F(JSObjectRef, JSObjectMakeFunction, (JSContextRef ctx, JSStringRef name, unsigned parameterCount, const JSStringRef parameterNames[], JSStringRef body, JSStringRef sourceURL, int startingLineNumber, JSValueRef* exception), (ctx, name, parameterCount, parameterNames, body, sourceURL, startingLineNumber, exception)) \
    F(void, JSObjectSetPrototype, (JSContextRef ctx, JSObjectRef object, JSValueRef value), (ctx, object, value)) \
    F(JSStringRef, JSStringCreateWithCharacters, (const JSChar* chars, size_t numChars), (chars, numChars)) \
    F(JSStringRef, JSStringCreateWithUTF8CString, (const char* string), (string)) \
    F(const JSChar*, JSStringGetCharactersPtr, (JSStringRef string), (string)) \
    F(size_t, JSStringGetLength, (JSStringRef string), (string)) \
    F(void, JSStringRelease, (JSStringRef string), (string)) \
    F(JSType, JSValueGetType, (JSContextRef ctx, JSValueRef value), (ctx, value)) \
    F(bool, JSValueIsArray, (JSContextRef ctx, JSValueRef value), (ctx, value)) \
    F(bool, JSValueIsBoolean, (JSContextRef ctx, JSValueRef value), (ctx, value)) \
    F(bool, JSValueIsNull, (JSContextRef ctx, JSValueRef value), (ctx, value)) \
    F(bool, JSValueIsNumber, (JSContextRef ctx, JSValueRef value), (ctx, value)) \
    F(bool, JSValueIsObject, (JSContextRef ctx, JSValueRef value), (ctx, value)) \
    F(bool, JSValueIsStrictEqual, (JSContextRef ctx, JSValueRef a, JSValueRef b), (ctx, a, b)) \
    F(bool, JSValueIsString, (JSContextRef ctx, JSValueRef value), (ctx, value)) \
    F(bool, JSValueIsUndefined, (JSContextRef ctx, JSValueRef value), (ctx, value)) \
    F(JSValueRef, JSValueMakeBoolean, (JSContextRef ctx, bool boolean), (ctx, boolean)) \
    F(JSValueRef, JSValueMakeNull, (JSContextRef ctx), (ctx)) \
    F(JSValueRef, JSValueMakeNumber, (JSContextRef ctx, double number), (ctx, number)) \
    F(JSValueRef, JSValueMakeString, (JSContextRef ctx, JSStringRef string), (ctx, string)) \
    F(JSValueRef, JSValueMakeUndefined, (JSContextRef ctx), (ctx)) \
    F(void, JSValueProtect, (JSContextRef ctx, JSValueRef value), (ctx, value)) \
    F(bool, JSValueToBoolean, (JSContextRef ctx, JSValueRef value), (ctx, value)) \
    F(double, JSValueToNumber, (JSContextRef ctx, JSValueRef value, JSValueRef* exception), (ctx, value, exception)) \
    F(JSObjectRef, JSValueToObject, (JSContextRef ctx, JSValueRef value, JSValueRef* exception), (ctx, value, exception)) \
    F(JSStringRef, JSValueToStringCopy, (JSContextRef ctx, JSValueRef value, JSValueRef* exception), (ctx, value, exception)) \
    F(void, JSValueUnprotect, (JSContextRef ctx, JSValueRef value), (ctx, value)) \
    F(int, jsc_options_set_boolean, (const char* option, int value), (option, value)) \
    F(unsigned, jsc_get_major_version, (), ()) \
    F(unsigned, jsc_get_minor_version, (), ())

struct EngineFunctions {
#define MOXEL_JSC_POINTER(result, name, parameters, arguments) result(*name) parameters = nullptr;
    MOXEL_JSC_FUNCTIONS(MOXEL_JSC_POINTER)
#undef MOXEL_JSC_POINTER
};

EngineFunctions engineFunctions;
std::optional<std::string> engineProblem;
std::once_flag engineLoaded;
// Raises the count of the engine's own delay of promise jobs (its DrainMicrotaskDelayScope), which
// runs no job while the count is above zero. It reads the machine from the object it is given, a
// strong reference whose one field is the machine's address; none is taken for this.
void (*raisePromiseJobDelay)(void* scope) = nullptr;

void loadEngine() {
    void* library = ::dlopen("libjavascriptcoregtk-4.1.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = ::dlerror();
        engineProblem = std::string("The JavaScript engine could not be loaded: ") + (reason ? reason : "no reason given");
        return;
    }
    EngineFunctions found;
    std::string missing;
#define MOXEL_JSC_FIND(result, name, parameters, arguments)                                  \
    found.name = reinterpret_cast<decltype(found.name)>(::dlsym(library, #name));            \
    if (!found.name) missing += std::string(missing.empty() ? "" : ", ") + #name;
    MOXEL_JSC_FUNCTIONS(MOXEL_JSC_FIND)
#undef MOXEL_JSC_FIND
    if (!missing.empty()) {
        engineProblem = "The JavaScript engine's library lacks " + missing;
        return;
    }
    engineFunctions = found;
    // Not part of the library's C interface: used only from the releases it is known for.
    if (found.jsc_get_major_version() == 2 && found.jsc_get_minor_version() >= 46) {
        raisePromiseJobDelay = reinterpret_cast<void (*)(void*)>(
            ::dlsym(library, "_ZN3JSC2VM24DrainMicrotaskDelayScope9incrementEv"));
    }
}

// Reached only through a context, which loadLibrary() let be made.
const EngineFunctions& engine() {
    std::call_once(engineLoaded, loadEngine);
    if (engineProblem) {
        std::fprintf(stderr, "%s\n", engineProblem->c_str());
        std::abort();
    }
    return engineFunctions;
}

}  // namespace

namespace moxel::jsc {

std::optional<std::string> loadLibrary() {
    std::call_once(engineLoaded, loadEngine);
    return engineProblem;
}

bool holdPromiseJobs(const void* group) {
    std::call_once(engineLoaded, loadEngine);
    if (!raisePromiseJobDelay || !group) return false;
    // A group is the address of its virtual machine. The count is never lowered (lowering it to
    // zero runs the jobs): it goes with the machine.
    struct {
        const void* machine;
    } scope{group};
    raisePromiseJobDelay(&scope);
    return true;
}

}  // namespace moxel::jsc

extern "C" {

#define MOXEL_JSC_FORWARD(result, name, parameters, arguments) \
    result name parameters { return engine().name arguments; }
MOXEL_JSC_FUNCTIONS(MOXEL_JSC_FORWARD)
#undef MOXEL_JSC_FORWARD

}  // extern "C"
