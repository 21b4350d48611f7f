// Script values crossing out of the engine itself: the input builds values in a context shared
// with the other inputs that build values (objects, arrays, long joined strings, shared and
// cyclic links, getters, proxies, deep nesting, fan-outs), or is script text itself after a
// leading 0xFF, run in a fresh context. Every value is then converted every way; each conversion
// must end within its bounds and never copy a text past its limit. Every input runs script code
// in the engine, so this target reaches about a hundred inputs a second; `scriptvalues` explores
// the conversions' bounds over made-up values, thousands a second.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Linux/JavaScriptCoreEngine.h"

namespace {

using moxel::ScriptAny;
using moxel::ScriptValue;

// Turns the input into script text that leaves its values in the array `v`. Every input is
// held to a small budget: at most `mostOps` steps, texts up to 2^14 units, nesting a few
// hundred deep, lists short or about the bound. Lengths, fan-outs and nesting still go past the
// bounds of plain data (10^5 values, 64 levels); a text past 2^23 units is left to the unit
// tests, since making and measuring one costs its length on every conversion.
class Builder {
public:
    static constexpr std::size_t mostOps = 96;  // four bytes a step

    explicit Builder(std::string_view bytes) : bytes_(bytes.substr(0, 4 * mostOps)) {}

    std::string source() {
        std::string out = "var v = [{}, [], 'a'];\n";
        while (at_ < bytes_.size()) {
            const unsigned op = next() % 15;
            const std::string a = index(), b = index();
            const unsigned n = next();
            switch (op) {
            case 0: out += "v.push({});"; break;
            case 1: out += "v.push([]);"; break;
            case 2: out += "v.push(String.fromCharCode(" + std::to_string(32 + n % 95) + ").repeat(" + std::to_string(n) + "));"; break;
            case 3: out += "v.push(typeof " + a + " === 'string' && " + a + ".length < (1 << 13) ? " + a + " + " + a + " : " + b + ");"; break;
            case 4: out += "try { " + a + "['k" + std::to_string(n % 8) + "'] = " + b + "; } catch (e) {}"; break;
            case 5: out += "try { " + a + "[" + std::to_string(n) + "] = " + b + "; } catch (e) {}"; break;
            case 6: out += "try { " + a + ".length = " + std::to_string(length(n)) + "; } catch (e) {}"; break;
            case 7: out += "v.push([NaN, 1 / 0, -0, 0.5, " + std::to_string(n) + ", null, undefined, true][" + std::to_string(n % 8) + "]);"; break;
            case 8: out += "try { Object.defineProperty(" + a + ", 'g" + std::to_string(n % 4) +
                           "', { enumerable: true, get: function () { return " + b + "; } }); } catch (e) {}"; break;
            case 9: out += "try { v.push(new Proxy(" + a + ", {})); } catch (e) {}"; break;
            case 10: out += "{ let o = " + a + "; for (let i = 0; i < " + std::to_string(n * 2) + "; i++) o = { a: o }; v.push(o); }"; break;
            case 11: out += "{ let o = " + a + "; for (let i = 0; i < " + std::to_string(n % 24) + "; i++) o = { l: o, r: o }; v.push(o); }"; break;
            case 12: out += "v.push(['\\uD800', '\\u00e9', '\\uD83D\\uDE00', 'e\\u0301', '\\u0000'][" + std::to_string(n % 5) + "]);"; break;
            case 13: out += "try { " + a + ".toString = function () { return " + b + "; }; } catch (e) {}"; break;
            case 14: out += "try { " + a + "[Symbol.toStringTag] = " + b + "; } catch (e) {}"; break;
            }
            out += "\n";
        }
        return out + "v";
    }

private:
    // Short lengths, or one about the bound of plain data (a list that long is read to its end
    // or refused before it is read).
    static std::size_t length(unsigned n) {
        return n % 4 == 0 ? ScriptValue::mostPlainValues - 1 + n / 4 % 3 : (std::size_t(1) << (n % 12)) - 1;
    }
    unsigned next() { return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : 0; }
    std::string index() { return "v[" + std::to_string(next()) + " % v.length]"; }

    std::string_view bytes_;
    std::size_t at_ = 0;
};

struct Count {
    std::size_t values = 0;
    int depth = 0;
};

void measure(const ScriptAny& value, int depth, Count& count) {
    ++count.values;
    count.depth = std::max(count.depth, depth);
    if (auto* list = value.get<ScriptAny::List>()) {
        for (const auto& item : *list) measure(item, depth + 1, count);
    } else if (auto* members = value.get<ScriptAny::Dictionary>()) {
        for (const auto& [key, item] : *members) measure(item, depth + 1, count);
    }
}

void checkPlain(const ScriptAny& value, int levelsAbove) {
    Count count;
    measure(value, levelsAbove, count);
    if (count.values > ScriptValue::mostPlainValues + 1) __builtin_trap();
    if (count.depth > ScriptValue::deepestPlain) __builtin_trap();
}

std::size_t units(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? ((c & 0xF8) == 0xF0 ? 2 : 1) : 0;
    return n;
}

}  // namespace

// The shared context outlives each input, and the engine keeps some of its allocations where the
// leak checker does not look for pointers: its leaks are its own. Inputs are not checked for
// leaks one by one (the engine's heap grows and shrinks across them, and every check would walk
// all of it); the check at the end still runs.
extern "C" const char* __lsan_default_suppressions() { return "leak:libjavascriptcoregtk\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<char*> arguments(*argv, *argv + *argc);
    static char noLeakChecks[] = "-detect_leaks=0";
    arguments.insert(arguments.begin() + 1, noLeakChecks);
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size()) - 1;
    *argv = arguments.data();
    return 0;
}

// One context serves every input that builds values: such an input touches nothing but the
// values it makes and the global `v`, which the next one replaces, so it runs alike whatever ran
// before it. Script text may change the globals and prototypes, so it runs in a context of its
// own; a context is a whole virtual machine, whose making and release cost more than most inputs,
// so that context serves `scriptsAContext` script inputs before a fresh one replaces it (an input
// found after another changed the globals still reproduces alone, in a fresh context, in most
// cases).
struct Engine {
    using Clock = std::chrono::steady_clock;
    static constexpr int scriptsAContext = 64;
    moxel::JavaScriptCoreEngine engine;
    Clock::time_point deadline;
    Clock::time_point measured;
    std::shared_ptr<moxel::ScriptContext> shared = make(false);
    std::shared_ptr<moxel::ScriptContext> scripted;
    int scripts = 0;

    std::shared_ptr<moxel::ScriptContext> forScript() {
        if (!scripted || ++scripts % scriptsAContext == 0) scripted = make(true);
        return scripted;
    }

    // Script code and conversions end after a moment, and script text also past 256 MiB, as
    // extension scripts' do. The moment is short: what an input reaches within it is what counts,
    // and a slow input must not take the place of hundreds of others. Measuring the memory walks
    // the engine's whole heap and reads the process's figures, so it is done only now and then,
    // as the extension runtime does, and only where script text runs: the values an input builds
    // are held to a small budget, and measuring them cost about half of every input's time.
    std::shared_ptr<moxel::ScriptContext> make(bool measuring) {
        auto context = engine.makeContext();
        moxel::ScriptContext* raw = context.get();
        context->setInterrupt([this, raw, measuring] {
            const auto now = Clock::now();
            if (now > deadline) return true;
            if (!measuring || now - measured < std::chrono::milliseconds(20)) return false;
            measured = now;
            return raw->memoryInUse() > (std::size_t(256) << 20);
        });
        context->setExceptionHandler([](std::shared_ptr<ScriptValue> value) {
            if (auto text = value->toStringWithin(64); text && units(*text) > 64) __builtin_trap();
        });
        return context;
    }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Engine engines;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool script = !bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0xFF;
    auto context = script ? engines.forScript() : engines.shared;
    context->setException(nullptr);
    // Script code stops at the engine's next poll past the deadline (its polls are 50 ms apart).
    engines.deadline = Engine::Clock::now() + std::chrono::milliseconds(10);
    auto all = context->evaluateScript(script ? std::string(bytes.substr(1)) : Builder(bytes).source());
    if (!all) return 0;
    // Each conversion gets a moment of its own; it asks the interrupt as it begins and after every
    // few hundred values. Bounded by the counts alone, one conversion could read 10^5 values
    // through script calls and take what a thousand inputs would.
    auto moment = [] { engines.deadline = Engine::Clock::now() + std::chrono::milliseconds(1); };
    moment();
    auto lengthValue = all->isArray() ? all->forProperty("length") : nullptr;
    const int32_t length = lengthValue ? std::min(lengthValue->toInt32(), 8) : 0;
    std::vector<std::shared_ptr<ScriptValue>> values = {all};
    for (int32_t i = 0; i < length; ++i) values.push_back(all->objectAtIndexedSubscript(i));
    for (const auto& value : values) {
        if (!value) continue;
        moment();
        checkPlain(value->toObject(), 0);
        moment();
        if (auto list = value->toArray()) checkPlain(ScriptAny(*list), 0);
        moment();
        if (auto members = value->toDictionary()) checkPlain(ScriptAny(*members), 0);
        moment();
        if (auto names = value->propertyNames(); names && names->size() > ScriptValue::mostPlainValues) __builtin_trap();
        // From the widest bound down: once a text is refused, a narrower bound refuses it too,
        // and asking again would only make the same long text in the engine once more.
        moment();
        auto text = value->toString();
        if (text && units(*text) > ScriptValue::mostPlainUnits) __builtin_trap();
        for (std::size_t most : {std::size_t(10'000), std::size_t(160), std::size_t(2), std::size_t(1), std::size_t(0)}) {
            moment();
            if (text) text = value->toStringWithin(most);
            if (!text) break;
            if (units(*text) > most) __builtin_trap();
        }
    }
    return 0;
}
