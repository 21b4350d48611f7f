/*
 * Runs one action on selected text by one of three routes and hands text or an error to the
 * caller's callback. run() picks the route: an extension's script command, an installed tool model
 * on the local engine, or a rewrite through the writer's model. The script and tool routes look up
 * what they need first, do the slow part as background work, then post to the main queue, where
 * the desk, the tools and the callback are used. A result that arrives after the work was told to
 * stop is dropped.
 */
#include "Extensions/CommandSelection.h"

#include <stdexcept>

#include "Errors/ExtensionError.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Extensions/ExtensionScript.h"
#include "Extensions/SelectionRewrite.h"
#include "Platform/Graphemes.h"
#include "Platform/MainQueue.h"
#include "Completion/ModelErrors.h"
#include "Runtime/BuiltInRuntime.h"

namespace moxel {

// d_ is declared before writing_, so writing_ can take the inference centre from it; the parameter
// itself has already been moved from.
CommandSelection::CommandSelection(Dependencies dependencies)
    : d_(std::move(dependencies)), writing_(d_.inference), work_(std::make_shared<BackgroundWork>()) {
    // Later code uses the queue and the desk without a null test, so a missing one ends
    // construction here. Tools may be null, and run() tests for that.
    if (!d_.main) throw std::invalid_argument("CommandSelection needs a main queue");
    if (!d_.desk) throw std::invalid_argument("CommandSelection needs a desk");
}

// The script and tool jobs capture copies and shared pointers, not this object, so one still
// winding down touches no destroyed member.
CommandSelection::~CommandSelection() { work_->stop(); }

std::string CommandSelection::tooLong(const SelectionAction& action) {
    return action.title + " works on up to a page of text. Select less and try again.";
}

// Both limits are inclusive and both must hold. 3,500 ASCII letters pass the byte limit but fail
// at 3,000 units; 2,000 characters of three bytes each pass the unit limit but fail at 6,000
// bytes.
bool CommandSelection::withinPage(const std::string& text) {
    return graphemes::utf16Units(text) <= pageUnits && text.size() <= pageBytes;
}

// A slash command wins over a tool model, and its text is not measured against the page limit.
// Only the writer's route uses the note.
void CommandSelection::run(const SelectionAction& action, std::optional<std::string> argument,
                           std::optional<std::string> note, std::string text, double remaining, Done done) {
    if (action.slashCommand) return runCommand(action, std::move(text), std::move(done));
    // An action naming a tool model that is not installed is rewritten by the writer's model.
    if (action.modelID && d_.tools) {
        // Without a runtime the action also falls through to the writer's model.
        if (std::shared_ptr<LocalInferenceRuntime> runtime = d_.tools->runtime()) {
            if (std::optional<BuiltInModel> model = d_.tools->installed(*action.modelID))
                return runTool(action, *model, std::move(runtime), std::move(argument), std::move(text), remaining,
                               std::move(done));
        }
    }
    if (!withinPage(text)) return done(std::nullopt, std::make_exception_ptr(ExtensionError::invalid(tooLong(action))));
    std::string instruction = action.makeInstruction ? action.makeInstruction(argument) : action.title;
    // The note is read here before the next statement moves it; it travels both inside the
    // instruction and on its own.
    if (note) instruction = SelectionRewrite::instruction(instruction, *note);
    CommandWriting::Rewrite rewrite{std::move(instruction), std::move(note), std::move(text), remaining,
                                    d_.desk->bundleID()};
    writing_.rewrite(std::move(rewrite), work_, d_.main, std::move(done));
}

void CommandSelection::runCommand(const SelectionAction& action, std::string text, Done done) {
    const SelectionAction::SlashCommand& wanted = *action.slashCommand;
    const ExtensionPackage* package = nullptr;
    for (const ExtensionPackage& installed : d_.store.installed()) {
        if (installed.id == wanted.packageID) {
            package = &installed;
            break;
        }
    }
    std::shared_ptr<ExtensionScript> script;
    if (package) {
        if (auto found = d_.store.scripts().find(package->id); found != d_.store.scripts().end()) script = found->second;
    }
    std::optional<std::string> slashName;
    ExtensionPackage::Values values;
    if (package && script) {
        values = d_.store.values(*package);
        for (const ExtensionPackage::Command& command : package->commands.value_or(std::vector<ExtensionPackage::Command>{})) {
            if (command.name != wanted.name) continue;
            // The first command with the wanted name settles the search, even if it does not take
            // selections. The script is run under the first slash name the current values give,
            // which can differ from the command's own name.
            if (command.offersSelection()) {
                std::vector<std::string> names = package->names(command, values);
                if (!names.empty()) slashName = names.front();
            }
            break;
        }
    }
    // One answer covers every failed lookup: no package, no script, no matching command, one that
    // takes no selection, or one left without a slash name.
    if (!slashName) {
        return done(std::nullopt, std::make_exception_ptr(ExtensionError::invalid(action.title + " is not available.")));
    }
    // Read before the job starts because the desk belongs to the main thread; the worker gets a
    // copy.
    std::string language = d_.desk->language();
    auto main = d_.main;
    std::string title = action.title;
    CommandInput input{"", "", std::move(text)};
    auto desk = d_.desk;
    bool started = work_->run([script, name = *slashName, input, values, language, main, title, desk,
                               done](std::stop_token stop) {
        std::optional<CommandResult> result;
        std::exception_ptr error;
        try {
            result = script->run(name, input, values, language, stop);
        } catch (...) {
            // An exception must not leave the worker, so it is carried to the main queue and
            // handed to the callback there.
            error = std::current_exception();
        }
        if (stop.stop_requested()) return;
        main->post([desk, done, title, result = std::move(result), error] {
            if (!result) return done(std::nullopt, error);
            // Delivered before the empty check, so a command that returns only a notice still
            // shows it, although the callback then gets an error.
            desk->delivered(*result);
            if (result->text.empty())
                return done(std::nullopt, std::make_exception_ptr(ExtensionError::invalid(title + " returned no text.")));
            done(result->text, nullptr);
        });
    });
    // The job holds its own copy of the callback, so it can still be called here when the job was
    // refused.
    if (!started) done(std::nullopt, std::make_exception_ptr(ExtensionError::invalid(action.title + " failed")));
}

void CommandSelection::runTool(const SelectionAction& action, const BuiltInModel& model,
                               std::shared_ptr<LocalInferenceRuntime> runtime, std::optional<std::string> argument,
                               std::string text, double remaining, Done done) {
    if (!withinPage(text)) return done(std::nullopt, std::make_exception_ptr(ExtensionError::invalid(tooLong(action))));
    const bool loading = !runtime->runs(model);
    if (loading) d_.desk->notice("Loading " + model.name + "\u2026 the first time takes a little longer");
    // Cancelled before the job starts, so a pending idle release does not stop the engine under
    // it; the posted result schedules the release again.
    d_.tools->cancelRelease();
    std::string instruction = action.makeInstruction ? action.makeInstruction(argument) : action.title;
    auto main = d_.main;
    auto desk = d_.desk;
    auto tools = d_.tools;
    std::string title = action.title;
    bool started = work_->run([runtime, model, instruction, text, remaining, loading, main, desk, tools, title,
                               done](std::stop_token stop) {
        std::optional<std::string> answer;
        std::exception_ptr error;
        try {
            // Asked again on the worker, because the engine may have changed models since the
            // check on the main thread.
            if (!runtime->runs(model)) runtime->start(model, stop);
            if (loading && !stop.stop_requested()) {
                main->post([desk, title] { desk->notice(title + "\u2026"); });
            }
            answer = runtime->transform(instruction, text, {}, 1024, remaining, stop);
        } catch (...) {
            error = std::current_exception();
        }
        if (stop.stop_requested()) return;
        main->post([tools, done, answer = std::move(answer), error] {
            tools->releaseLater();  // every run ends by restarting the idle release
            if (error || !answer) return done(std::nullopt, error);
            const std::size_t first = answer->find_first_not_of(" \t\r\n");
            // An answer of nothing but white space is an error, so the selection is not replaced
            // with blanks. Otherwise the ends are trimmed: in "\n Hello \n" first is 2 and last is
            // 6, which leaves the five characters of "Hello".
            if (first == std::string::npos) return done(std::nullopt, std::make_exception_ptr(InferenceError::empty()));
            const std::size_t last = answer->find_last_not_of(" \t\r\n");
            done(answer->substr(first, last - first + 1), nullptr);
        });
    });
    if (!started) done(std::nullopt, std::make_exception_ptr(ExtensionError::invalid(action.title + " failed")));
}

}  // namespace moxel
