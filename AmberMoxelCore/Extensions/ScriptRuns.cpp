// Running one command of a script: finding its function (or compiling the user's own code),
// the argument it receives, and turning what it gives back into a result or a sentence.
#include "Platform/Graphemes.h"
#include "Extensions/ScriptRuntime.h"
#include "Selection/WritingLanguage.h"

namespace moxel {

namespace {

using Value = std::shared_ptr<ScriptValue>;

// Marked noreturn, so code after a failed check may use the value that was checked.
[[noreturn]] void refuse(const std::string& sentence) { throw ExtensionError::invalid(sentence); }

// A missing handle, undefined and null count as the same, so a script may leave an optional member
// out or set it to null.
bool absentOrNull(const Value& value) { return !value || value->isUndefined() || value->isNull(); }

// A string of 1 to `most` characters, read only when it can be that short.
std::optional<std::string> textOfLength(const Value& value, std::size_t most) {
    if (!value || !value->isString()) return std::nullopt;
    // The unit limit is the coarse check made before copying: for 800 characters it is 12,800
    // units. A string of 900 plain letters passes here and is refused by the grapheme count below.
    auto text = value->toStringWithin(ExtensionScript::Runtime::unitsFor(most));
    if (!text) return std::nullopt;
    std::size_t n = graphemes::count(*text);
    if (n < 1 || n > most) return std::nullopt;
    return text;
}

// A command's request that the model write its text; throws the command's refusal.
ModelAsk modelAsk(const Value& value, const std::string& name) {
    // Each failed check below throws this same sentence, so it does not tell which member broke
    // its rule.
    const std::string refusal = "/" + name + " asked for something this app will not send.";
    // Arrays count as objects too, so they are turned away separately.
    if (!value || !value->isObject() || value->isArray()) refuse(refusal);
    auto instruction = textOfLength(value->forProperty("instruction"), 2000);
    auto text = textOfLength(value->forProperty("text"), 2000);
    if (!instruction || !text) refuse(refusal);
    ModelAsk ask;
    ask.instruction = std::move(*instruction);
    ask.text = std::move(*text);
    Value examples = value->forProperty("examples");
    if (!absentOrNull(examples)) {
        if (!examples->isArray()) refuse(refusal);
        Value lengthValue = examples->forProperty("length");
        // A missing length becomes -1 and is refused. The range is checked before the loop, so a
        // script cannot make it run more than four times.
        int32_t length = lengthValue ? lengthValue->toInt32() : -1;
        if (length < 0 || length > 4) refuse(refusal);
        for (int32_t i = 0; i < length; ++i) {
            Value example = examples->objectAtIndexedSubscript(i);
            if (!example || !example->isObject()) refuse(refusal);
            auto user = textOfLength(example->forProperty("user"), 800);
            auto reply = textOfLength(example->forProperty("reply"), 800);
            if (!user || !reply) refuse(refusal);
            ask.examples.push_back({std::move(*user), std::move(*reply)});
        }
    }
    Value maxTokens = value->forProperty("maxTokens");
    if (!absentOrNull(maxTokens)) {
        if (!maxTokens->isNumber()) refuse(refusal);
        // A number outside the range is moved to its nearest end, not refused: 10 becomes 32 and
        // 5000 becomes 2048. A value of another type is refused above.
        ask.maxTokens = std::clamp<int64_t>(maxTokens->toInt32(), 32, 2048);
    }
    Value separate = value->forProperty("separateParagraphs");
    // Needs a real boolean true. A value that merely counts as true in a script, such as 1, leaves
    // it false.
    ask.separateParagraphs = separate && separate->isBoolean() && separate->toBool();
    return ask;
}

}  // namespace

// User-written command code, compiled once per distinct source.
static Value compile(ExtensionScript::Runtime& rt, const std::string& source) {
    // The whole source text is the key, so edited code compiles anew. Code that fails is not
    // stored and is compiled again at the next call.
    if (auto found = rt.compiled.find(source); found != rt.compiled.end()) return found->second;
    // An exception left by earlier script code would otherwise be taken for a compile error below.
    rt.context->setException(nullptr);
    // The script's own Function constructor makes a function with one parameter, ctx, and the
    // source as its body. Such a function sees the script's globals but not the local names of
    // other functions.
    Value constructor = rt.context->objectForKeyedSubscript("Function");
    Value function = constructor ? constructor->construct({std::string("ctx"), source}) : nullptr;
    // Asked before the exception, so that running out of time or memory is reported as that and
    // not as a fault in the user's code.
    if (auto stopped = rt.stopSentence()) refuse(*stopped);
    if (Value exception = rt.context->exception()) {
        rt.context->setException(nullptr);
        refuse(exception->toStringWithin(ExtensionScript::Runtime::resultUnits).value_or("The code does not compile."));
    }
    if (!function || !function->isObject()) refuse("The code does not compile.");
    rt.compiled[source] = function;
    return function;
}

CommandResult ExtensionScript::run(const std::string& name, const CommandInput& input,
                                   const ExtensionPackage::Values& values, const std::string& language,
                                   std::stop_token stop) {
    Runtime* rt = runtime_.get();
    // The inputs are captured by copy because the caller may leave on a timeout or a stop while
    // this body still runs on the worker.
    auto body = [rt, name, input, values, language](const std::function<bool()>&) -> CommandResult {
        const ExtensionPackage& package = rt->package;
        // 1. The command's function.
        Value function;
        auto key = package.commandKey(name, values);
        if (key) {
            if (auto found = rt->commands.find(*key); found != rt->commands.end()) function = found->second;
        }
        // The user's own rows are searched only when the package has no loaded function for the
        // name, so a row cannot replace one of the package's commands.
        if (!function && package.commandsFrom && !values.empty()) {
            auto own = values.find(*package.commandsFrom);
            auto rows = own != values.end() ? own->second.rowsValue() : std::nullopt;
            if (rows) {
                for (const auto& row : *rows) {
                    auto rowName = row.find("name");
                    // The first row with the name decides. A later duplicate is not looked at,
                    // even when the first one has no "run" cell and the command is then refused.
                    if (rowName == row.end() || rowName->second != name) continue;
                    auto code = row.find("run");
                    if (code != row.end()) function = compile(*rt, code->second);
                    break;
                }
            }
        }
        if (!function) refuse("/" + name + " is not a command.");

        // 2. The options the command sees.
        std::string group = "/" + key.value_or(name);
        ExtensionPackage::Values seen;
        for (const auto& setting : package.settings.value_or(std::vector<ExtensionPackage::Setting>{})) {
            // A setting without a group is seen by each command. With the key "sum", a setting of
            // group "/sum" is kept and one of group "/list" is skipped.
            if (setting.group && *setting.group != group) continue;
            if (auto found = values.find(setting.id); found != values.end()) seen.insert(*found);
        }

        // 3. The argument.
        std::optional<std::string> region;
        {
            // The owner may change the region from another thread, so it is copied under the lock
            // and used after the lock is released.
            std::lock_guard guard(rt->settingsLock);
            region = rt->region;
        }
        ScriptAny::Dictionary ctx = {{"text", input.before + input.after},
                                     {"before", input.before},
                                     {"after", input.after},
                                     {"args", input.args},
                                     {"language", WritingLanguage::tag(language, region)},
                                     {"settings", Runtime::plainValues(seen)}};

        // 4. to 6. The call, with the notice box open around it.
        rt->context->setException(nullptr);
        // The natives refuse notices while the box is closed and fetches while no command is open,
        // so both are opened before the call. The fetch count restarts here, which gives each run
        // its own allowance.
        rt->notices.begin();
        rt->commandOpen = true;
        rt->fetches = 0;
        Value returned = function->call({ScriptAny(std::move(ctx))});
        // The box is closed before the outcome is judged. When the run fails, what was collected
        // is dropped with this local value.
        NoticeBox::Collected collected = rt->notices.end();
        rt->commandOpen = false;
        std::vector<ExtensionBar> bars;
        for (const auto& line : collected.lines) {
            bars.push_back(ExtensionBar{package.id, line.symbol, line.seconds, line.tip, line.text, line.label});
        }
        // Label functions stay in barLabels until someone releases them by number. A failed run
        // hands no bars to the caller, so nobody else could release them. Bars with fixed text
        // carry -1 and have nothing to erase.
        auto discard = [&] {
            for (const ExtensionBar& bar : bars) {
                if (bar.label >= 0) rt->barLabels.erase(bar.label);
            }
        };

        // 7. Ended by the guard, or thrown.
        if (auto stopped = rt->stopSentence()) {
            discard();
            refuse(*stopped);
        }
        if (Value exception = rt->context->exception()) {
            rt->context->setException(nullptr);
            discard();
            refuse("/" + name + ": " + Runtime::reason(exception));
        }

        // 8. What it gave back.
        std::string text;
        bool tooLong = false;
        // Other plain values, such as a boolean or undefined, leave the text empty. That is
        // accepted below only beside a notice or a bar.
        if (returned && (returned->isString() || returned->isNumber())) {
            auto read = returned->toStringWithin(Runtime::resultUnits);
            tooLong = !read && returned->isString();
            text = read.value_or("");
        } else if (returned && returned->isObject()) {
            Value ask = returned->forProperty("ask");
            if (!absentOrNull(ask)) {
                ModelAsk request;
                // The labels must go before the refusal leaves this body, so it is caught, cleaned
                // up after and thrown on unchanged.
                try {
                    request = modelAsk(ask, name);
                } catch (...) {
                    discard();
                    throw;
                }
                // A model request returns here with an empty text and skips the text check. Its
                // notices and bars still go with it.
                return CommandResult{"",      std::move(collected.items), collected.played, collected.pointed,
                                     bars,    nullptr,                    std::move(request), false,
                                     collected.spinning, nullptr};
            }
        }

        // 9. The text check; a text over the limit fails even beside notices.
        std::size_t length = graphemes::count(text);
        // A string of 10,001 plain letters is read in full, being far under the unit limit, and
        // fails here. An empty text needs at least one notice or bar beside it; a played symbol, a
        // cursor or the spinning flag is not enough.
        bool fits = !tooLong && length <= 10'000 && (length > 0 || !collected.items.empty() || !bars.empty());
        if (!fits) {
            discard();
            refuse("/" + name + " returned no text.");
        }
        return CommandResult{std::move(text), std::move(collected.items), collected.played, collected.pointed, bars,
                             nullptr,         std::nullopt,               false,            collected.spinning, nullptr};
    };
    // The calling thread waits in perform while the body runs on the worker.
    return rt->perform<CommandResult>(commandLimit, rt->package.name + " did not answer in time.", stop, body);
}

std::vector<std::string> ExtensionScript::commandNames(const ExtensionPackage::Values& values) const {
    std::vector<std::string> names;
    for (const auto& entry : runtime_->package.scriptCommands(values)) {
        // Rows may repeat a name. The first is kept in its place, which matches run, where the
        // first row with the name decides.
        if (std::find(names.begin(), names.end(), entry.name) == names.end()) names.push_back(entry.name);
    }
    return names;
}

}  // namespace moxel
