// Loading a script file: its header, one run of its code in a fresh context on its own worker,
// the declaration it gives `moxel.define`, and the checks that tie the two together; or, for a
// script carried with the application, its manifest now and that run at its first call.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include <nlohmann/json.hpp>

#include "Extensions/PackageDecodingError.h"
#include "Extensions/ScriptHeader.h"
#include "Extensions/ScriptRuntime.h"
#include "Platform/JSONText.h"
#include "Platform/Platform.h"
#include "Platform/SpellChecking.h"

namespace moxel {

namespace {

using json = nlohmann::json;
using Value = std::shared_ptr<ScriptValue>;

struct Capture {
    Value spec;
    bool defined = false;
    std::optional<std::string> error;
};

[[noreturn]] void refuse(const std::string& sentence) { throw ExtensionError::invalid(sentence); }

bool present(const Value& value) { return value && !value->isUndefined() && !value->isNull(); }

bool isFunction(const Value& value) {
    return value && value->isObject() && value->hasProperty("call") && value->hasProperty("apply");
}

// A property of an object; nothing for anything else.
Value property(const Value& value, const std::string& name) {
    if (!value || !value->isObject()) return nullptr;
    return value->forProperty(name);
}

// Script values as JSON, refusing what is not plain data: functions, dates and other objects
// that are neither plain objects nor arrays, numbers that are not finite, cycles. Whatever the
// script built, the work is bounded: at most 64 levels, and no more values and text than the
// package's JSON could hold (the bytes each value and member read takes at least are counted;
// past the package's limit the conversion stops as `tooLarge`). The guard is asked as values
// are read, so the script's time and memory limits hold here too.
class PlainData {
public:
    PlainData(Value classOf, std::function<bool()> overrun)
        : classOf_(std::move(classOf)), overrun_(std::move(overrun)) {}

    bool failed = false;
    bool tooLarge = false;

    // A string value's text, counted toward the package's size.
    std::optional<std::string> text(const Value& value) {
        if (halted_ || !value || !value->isString()) return std::nullopt;
        auto text = value->toStringWithin(left());
        if (!text) {
            exceed();
            return std::nullopt;
        }
        spend(text->size() + 2);  // a JSON string takes its quotes and at least its bytes
        return text;
    }

    // The names of an object's members, each counted as the smallest record it can become.
    std::optional<std::vector<std::string>> names(const Value& value, std::size_t eachAtLeast) {
        if (halted_ || !value || !value->isObject()) return std::nullopt;
        auto names = value->propertyNames();
        if (!names) {
            exceed();
            return std::nullopt;
        }
        for (const std::string& name : *names) {
            if (!spend(name.size() + eachAtLeast)) return std::nullopt;
        }
        std::sort(names->begin(), names->end());
        return names;
    }

    json convert(const Value& value, int depth = 0) {
        if (!spend(1)) return nullptr;
        if (!value || value->isUndefined() || value->isNull()) return nullptr;
        if (depth > 64) return fail();
        if (value->isBoolean()) return value->toBool();
        if (value->isNumber()) {
            double d = value->toDouble();
            if (!std::isfinite(d)) return fail();
            if (std::trunc(d) == d && std::fabs(d) < 9.2e18) return static_cast<int64_t>(d);
            return d;
        }
        if (value->isString()) {
            auto converted = text(value);
            return converted ? json(std::move(*converted)) : json(nullptr);
        }
        if (!value->isObject()) return fail();
        auto kind = classOf_ ? classOf_->call({value}) : nullptr;
        // The class of an object is "[object …]" with its tag, which a script may make long.
        std::string name = kind && kind->isString() ? kind->toStringWithin(32).value_or("") : "";
        if (name == "[object Array]") {
            json list = json::array();
            int32_t length = value->forProperty("length") ? value->forProperty("length")->toInt32() : 0;
            for (int32_t i = 0; i < length && !failed; ++i) {
                json item = convert(value->objectAtIndexedSubscript(i), depth + 1);
                if (!failed) list.push_back(std::move(item));
            }
            return list;
        }
        if (name != "[object Object]") return fail();
        json object = json::object();
        auto members = names(value, 3);  // quotes and colon
        if (!members) return fail();
        for (const auto& key : *members) {
            if (failed) break;
            Value member = value->forProperty(key);
            if (member && member->isUndefined()) continue;
            object[key] = convert(member, depth + 1);
        }
        return object;
    }

private:
    std::size_t left() const { return spent_ < ExtensionPackage::byteLimit ? ExtensionPackage::byteLimit - spent_ : 0; }

    // Counts bytes the JSON will hold at least; false once past the package's limit or once the
    // guard ends the work, after which nothing more is read.
    bool spend(std::size_t bytes) {
        if (halted_) return false;
        spent_ += bytes;
        if (spent_ > ExtensionPackage::byteLimit) {
            exceed();
        } else if (overrun_ && ++reads_ % 64 == 0 && overrun_()) {
            halted_ = failed = true;
        }
        return !halted_;
    }
    void exceed() {
        halted_ = tooLarge = failed = true;
    }
    json fail() {
        failed = true;
        return nullptr;
    }
    Value classOf_;
    std::function<bool()> overrun_;
    std::size_t spent_ = 0;
    std::size_t reads_ = 0;
    bool halted_ = false;
};

// The text that pins the script's Date to one instant.
std::string datePin(std::chrono::system_clock::time_point now) {
    double milliseconds = std::chrono::duration<double, std::milli>(now.time_since_epoch()).count();
    milliseconds = std::round(milliseconds);
    char number[64];
    std::snprintf(number, sizeof number, "%.1f", milliseconds);
    return std::string(
               "(function (pinned) {\n"
               "  var RealDate = Date;\n"
               "  function PinnedDate() {\n"
               "    if (new.target === undefined) return String(new RealDate(pinned));\n"
               "    if (arguments.length === 0) return new RealDate(pinned);\n"
               "    return new RealDate(...arguments);\n"
               "  }\n"
               "  PinnedDate.prototype = RealDate.prototype;\n"
               "  PinnedDate.now = function () { return pinned; };\n"
               "  PinnedDate.UTC = RealDate.UTC;\n"
               "  PinnedDate.parse = RealDate.parse;\n"
               "  Date = PinnedDate;\n"
               "})(") +
           number + ");";
}

// Steps of loading that run on the script's worker. The package the script declares becomes the
// runtime's, or, when the runtime holds its manifest's (`manifested`), must be that one.
void loadOnWorker(ExtensionScript::Runtime& rt, const ScriptHeader& header, const std::shared_ptr<ScriptEngine>& engine,
                  std::optional<std::chrono::system_clock::time_point> now, std::shared_ptr<SpellChecking> checker,
                  bool manifested) {
    auto capture = std::make_shared<Capture>();
    rt.context = engine->makeContext();
    ScriptContext& context = *rt.context;
    rt.installGuard();
    context.setExceptionHandler([capture](Value value) {
        // A thrown value too long to read still fails the load.
        capture->error = value ? value->toStringWithin(ExtensionScript::Runtime::resultUnits).value_or("error")
                               : std::optional<std::string>();
    });
    if (now) context.evaluateScript(datePin(*now));
    Value classOf = context.evaluateScript(
        "(function (toText) { return function (v) { return toText.call(v); }; })(Object.prototype.toString)");

    Value moxel = context.newObject();
    moxel->setObject(context.function(1,
                                      [capture](const ScriptContext::Arguments& arguments) -> ScriptAny {
                                          if (capture->defined) {
                                              capture->error = "moxel.define is called once.";
                                          } else {
                                              capture->spec = arguments.at(0);
                                              capture->defined = true;
                                          }
                                          return {};
                                      }),
                     "define");
    context.setObject(moxel, "moxel");

    context.evaluateScript(header.source);
    if (auto stopped = rt.stopSentence()) refuse(*stopped);
    if (!capture->defined) refuse(capture->error.value_or("The script must call moxel.define."));
    if (capture->error) refuse(*capture->error);

    const Value& spec = capture->spec;
    PlainData plain(classOf, [&rt] { return rt.overrun(); });
    auto tooLarge = [&] {
        if (auto stopped = rt.stopSentence()) refuse(*stopped);
        if (plain.tooLarge) refuse("Package exceeds 256 KB.");
    };
    json declaration = {{"schemaVersion", ExtensionPackage::extensionSchema}};
    for (const char* key : {"id", "name", "version", "author", "description", "icon", "commandsFrom", "expansionsFrom"}) {
        if (auto value = plain.text(property(spec, key))) declaration[key] = *value;
    }
    tooLarge();
    for (const char* key : {"id", "name", "version", "author", "description"}) {
        if (!declaration.contains(key) || declaration[key].get<std::string>() != header.text(key)) {
            refuse("The header and moxel.define do not describe the same extension.");
        }
    }
    auto headerIcon = header.fields.find("icon");
    bool headerHasIcon = headerIcon != header.fields.end() && headerIcon->is_string();
    if (headerHasIcon != declaration.contains("icon") ||
        (headerHasIcon && headerIcon->get<std::string>() != declaration["icon"].get<std::string>())) {
        refuse("The header and moxel.define name different icons.");
    }

    if (Value typed = property(spec, "typedExpansions"); typed && typed->isBoolean()) {
        declaration["typedExpansions"] = typed->toBool();
    }
    if (auto tags = header.tags()) declaration["tags"] = *tags;
    auto copyPlain = [&](const char* from, const char* to) {
        Value value = property(spec, from);
        if (!present(value)) return;
        json converted = plain.convert(value);
        if (!converted.is_null()) declaration[to] = std::move(converted);
    };
    copyPlain("settings", "settings");
    copyPlain("actions", "actions");
    copyPlain("compose", "compose");
    copyPlain("style", "prompt");
    if (Value model = property(spec, "model"); present(model)) {
        if (model->isString()) {
            declaration["model"] = plain.text(model).value_or("");
        } else {
            declaration["huggingface"] = plain.convert(model);
        }
    }

    std::map<std::string, Value> runs;
    if (Value commands = property(spec, "commands"); commands && commands->isObject()) {
        json settings = json::array();
        if (declaration.contains("settings") && declaration["settings"].is_array()) {
            bool objects = true;
            for (const json& item : declaration["settings"]) objects = objects && item.is_object();
            if (objects) settings = declaration["settings"];
        }
        json records = json::array();
        // Only the names are read here (each makes a record of at least {"name":"","title":""}):
        // every command's own members are read below, one by one.
        auto keys = plain.names(commands, 22);
        tooLarge();
        for (const auto& name : keys.value_or(std::vector<std::string>{})) {
            Value command = commands->forProperty(name);
            if (command && command->isUndefined()) continue;  // as an undefined member is left out
            Value run = property(command, "run");
            auto title = plain.text(property(command, "title"));
            tooLarge();
            if (!isFunction(run) || !title) refuse("Command " + name + " needs a title and a run(ctx) function.");
            json record = {{"name", name}, {"title", *title}};
            for (const char* key : {"nameFrom", "usage"}) {
                if (auto value = plain.text(property(command, key))) record[key] = *value;
            }
            Value selection = property(command, "selection");
            if (present(selection)) {
                if (!selection->isBoolean()) refuse("Command " + name + ": selection is true or omitted.");
                if (selection->toBool()) record["selection"] = true;
            }
            for (const char* key : {"examples", "written"}) {
                Value value = property(command, key);
                if (present(value)) record[key] = plain.convert(value);
            }
            records.push_back(std::move(record));
            runs[name] = run;
            Value own = property(command, "settings");
            if (present(own)) {
                json list = plain.convert(own);
                tooLarge();
                if (!own->isArray() || !list.is_array()) refuse("Command " + name + " settings must be a list.");
                for (json& item : list) {
                    if (item.is_object()) item["group"] = "/" + name;
                    settings.push_back(std::move(item));
                }
            }
        }
        declaration["commands"] = std::move(records);
        if (!settings.empty()) declaration["settings"] = std::move(settings);
    }
    Value analyze = property(spec, "analyze");
    if (isFunction(analyze)) declaration["analyzes"] = true;
    if (Value network = property(spec, "network"); present(network)) {
        if (!network->isBoolean()) refuse("network is true or omitted.");
        if (network->toBool()) declaration["network"] = true;
    }
    tooLarge();
    if (plain.failed) refuse("The extension declares something that is not plain data.");

    ExtensionPackage declared = ExtensionPackage::decode(JSONText::print(declaration, -1, JSONText::BadUTF8::replace));
    if (!manifested) {
        rt.package = std::move(declared);
    } else if (declared != rt.package) {
        refuse(rt.package.name + " does not declare what its manifest says.");
    }
    rt.commands = std::move(runs);
    if (isFunction(analyze)) rt.analyzer = analyze;
    rt.now = now;
    rt.checker = checker ? checker : Platform::spelling();
    rt.hosts = ExtensionScript::hosts(header.source);
    context.setExceptionHandler({});
    rt.install(moxel);
}

}  // namespace

std::shared_ptr<ExtensionScript> ExtensionScript::load(std::string_view bytes,
                                                       std::optional<std::chrono::system_clock::time_point> now,
                                                       std::shared_ptr<SpellChecking> checker, std::stop_token stop) {
    auto header = std::make_shared<ScriptHeader>(ScriptHeader::read(bytes));
    std::shared_ptr<ScriptEngine> engine = Platform::scripts();
    if (!engine) refuse("Extensions need a JavaScript engine, and Amber Moxel has none on this platform yet.");
    auto runtime = std::make_shared<Runtime>();
    Runtime* rt = runtime.get();
    rt->package.name = header->text("name");
    rt->perform<bool>(loadLimit, rt->package.name + " did not answer in time.", stop,
                      [rt, header, engine, now, checker](const std::function<bool()>&) {
                          loadOnWorker(*rt, *header, engine, now, checker, false);
                          return true;
                      });
    return std::shared_ptr<ExtensionScript>(new ExtensionScript(std::move(runtime)));
}

std::shared_ptr<ExtensionScript> ExtensionScript::declared(std::string_view bytes, std::string_view manifest,
                                                           std::optional<std::chrono::system_clock::time_point> now,
                                                           std::shared_ptr<SpellChecking> checker) {
    auto header = std::make_shared<ScriptHeader>(ScriptHeader::read(bytes));
    const ExtensionPackage named = ExtensionScript::header(bytes);
    ExtensionPackage package;
    try {
        package = ExtensionPackage::decode(manifest);
    } catch (const PackageDecodingError& failure) {
        refuse(failure.what());
    }
    if (package.isPhrasebook()) refuse("The manifest of " + named.name + " is no extension.");
    if (package.id != named.id || package.name != named.name || package.version != named.version ||
        package.author != named.author || package.description != named.description || package.icon != named.icon ||
        package.tags != named.tags) {
        refuse("The manifest and the // moxel header do not describe the same extension.");
    }
    auto runtime = std::make_shared<Runtime>();
    Runtime* rt = runtime.get();
    rt->package = std::move(package);
    rt->firstLoad = [rt, header, now, checker] {
        std::shared_ptr<ScriptEngine> engine = Platform::scripts();
        if (!engine) refuse("Extensions need a JavaScript engine, and Amber Moxel has none on this platform yet.");
        loadOnWorker(*rt, *header, engine, now, checker, true);
    };
    return std::shared_ptr<ExtensionScript>(new ExtensionScript(std::move(runtime)));
}

void ExtensionScript::Runtime::loadFirst() {
    if (!firstLoad) return;
    if (loadRefusal) refuse(*loadRefusal);
    try {
        firstLoad();
        firstLoad = nullptr;
    } catch (const std::exception& failure) {
        // What the run made goes with it; the next call starts again from a fresh context.
        analyzer.reset();
        commands.clear();
        if (context) {
            context->setInterrupt({});
            context->setExceptionHandler({});
        }
        context.reset();
        const std::string sentence = *failure.what() ? failure.what() : "The script does not load.";
        // A load the guard ended may pass another time; any other failure would fail again.
        if (stopped == Stopped::no) loadRefusal = sentence;
        refuse(sentence);
    }
}

}  // namespace moxel
