/*
 * Runs the examples of the shown extension's commands in the background and gives the view rows
 * with what they wrote. Page changes, extension changes and again() all lead to follow(), which
 * makes a key from the package, its option values and a generation number, and starts a new run
 * only when that key changes. The worker gets its inputs from start() and sends its results back
 * as one queued call, which is dropped if another run has begun since. An extension that uses the
 * network is not run until again() is called for the open page.
 */
#include "ExtensionPage/ExtensionSamples.h"

#include <QPointer>

#include "App/AppModel.h"
#include "AppState/ExtensionPages.h"
#include "ExtensionPage/ExtensionOptions.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Extensions/ExtensionScript.h"
#include "Platform/Clock.h"

namespace moxel {

namespace {

const std::string failedSentence = "That did not work";

QVariantMap row(const ExtensionSamples::Recipe& recipe, const std::map<std::string, ExtensionSamples::Sample>& results) {
    QVariantMap map{{"command", QString::fromStdString(recipe.command)},
                    {"name", QString::fromStdString(recipe.name)},
                    {"example", QString::fromStdString(recipe.example)}};
    auto found = results.find(ExtensionSamples::key(recipe.command, recipe.example));
    // Three cases for the view: not run yet (known false), run with a text, and run but failed,
    // where the text may be an error message or empty.
    map["known"] = found != results.end();
    map["text"] = found != results.end() ? QString::fromStdString(found->second.text) : QString();
    map["failed"] = found != results.end() && found->second.failed;
    return map;
}

}  // namespace

// What the open page shows now, when it is an installed extension that is switched on.
struct ExtensionSamples::Shown {
    ExtensionPackage package;
    ExtensionPackage::Values values;
    // Null when the store holds no script for the package; start() then marks each example as
    // failed without running anything.
    std::shared_ptr<ExtensionScript> script;
    bool live = false;
};

ExtensionSamples::ExtensionSamples(AppModel& app) : app_(app) {
    connect(&ExtensionPages::of(app_), &ExtensionPages::pageShownChanged, this, &ExtensionSamples::follow);
    connect(&app_, &AppModel::extensionsChanged, this, &ExtensionSamples::follow);
    follow();
}

// The run's own stop comes first because the pause at the start of a run listens to that token,
// not to the worker's.
ExtensionSamples::~ExtensionSamples() {
    running_.request_stop();
    work_.stop();
}

// The null character keeps the two parts distinct: "ab" with "c" and "a" with "bc" would otherwise
// both give "abc".
std::string ExtensionSamples::key(const std::string& command, const std::string& example) {
    std::string key = command;
    key.push_back('\0');
    return key + example;
}

// Takes only commands that have nameFrom and no written text. Each example gives one recipe, in
// package order, which strip() counts on when it takes the first. The recipe keeps the command's
// own name for looking up results and the first name in use for running it, so renaming a command
// through its options does not lose its results.
std::vector<ExtensionSamples::Recipe> ExtensionSamples::recipes(const ExtensionPackage& package,
                                                                const ExtensionPackage::Values& values) {
    std::vector<Recipe> recipes;
    if (!package.commands) return recipes;
    for (const auto& command : *package.commands) {
        if (!command.nameFrom || (command.written && !command.written->empty())) continue;
        const auto names = package.names(command, values);
        const std::string name = names.empty() ? command.name : names.front();
        for (const auto& example : command.examples.value_or(std::vector<std::string>{}))
            recipes.push_back({command.name, name, example});
    }
    return recipes;
}

// The order of the tests decides what is shown: a request to the model hides any text, and a text
// hides the notices. An exception becomes a failed sample, so one bad example does not end the run
// for the others.
ExtensionSamples::Sample ExtensionSamples::sample(ExtensionScript& script, const std::string& name,
                                                  const std::string& example, const ExtensionPackage::Values& values,
                                                  const std::string& language, const std::string& acceptLabel,
                                                  std::stop_token stop) {
    try {
        CommandResult result = script.run(name, CommandInput{"", "", example}, values, language, stop);
        // A sample never leaves anything in the menu bar.
        if (!result.bars.empty()) script.releaseBars(result.bars);
        if (result.ask) return {"Your model writes this when you press " + acceptLabel + ".", false};
        if (!result.text.empty()) return {result.text, false};
        if (!result.notices.empty()) {
            std::string lines;
            for (const auto& notice : result.notices) lines += (lines.empty() ? "" : "\n") + notice.preview();
            return {lines, false};
        }
        // No request, text or notice at all counts as a failure.
        return {"", true};
    } catch (const std::exception& error) {
        return {*error.what() ? error.what() : failedSentence, true};
    }
}

// A turned-off extension is returned too, with live false, so callers have to test live as well as
// the result.
std::optional<ExtensionSamples::Shown> ExtensionSamples::shown() const {
    if (!page_) return std::nullopt;
    const auto& store = app_.extensions().store();
    for (const auto& package : store.installed()) {
        if (package.id != *page_) continue;
        Shown shown{package, store.values(package), nullptr, !store.disabled().contains(package.id)};
        if (auto script = store.scripts().find(package.id); script != store.scripts().end()) shown.script = script->second;
        return shown;
    }
    return std::nullopt;
}

void ExtensionSamples::follow() {
    const auto& page = ExtensionPages::of(app_).pageShown();
    if (page != page_) {
        // Another page: a closed page's results and generation go with it; another extension's
        // results stay until its first run replaces them.
        if (!page) {
            results_.clear();
            generation_ = 0;
        }
        page_ = page;
        // The go-ahead for network use holds for one opening of a page and has to be given again
        // on the next.
        asked_ = false;
    }
    const auto now = shown();
    std::optional<std::string> key;
    // Without a key nothing should run. Closing the page or turning the extension off therefore
    // empties the key, which stops the current run below.
    if (now && now->live && (asked_ || !now->package.network.value_or(false)))
        key = now->package.id + '\n' + ExtensionOptions::signature(now->values, generation_);
    // Extension changes that leave the package, its values and the generation alone end here
    // without running the scripts again.
    if (key != runKey_) {
        runKey_ = key;
        running_.request_stop();
        // A stop source cannot be reset once stopped, so the next run needs a new one.
        running_ = std::stop_source();
        // Has to come before start(), which copies the number to recognise its own results.
        ++run_;
        if (key) start(*now);
    }
    emit changed();
}

void ExtensionSamples::start(const Shown& shown) {
    auto clock = app_.continuousClock();
    const std::string label = app_.wordAccept().label;
    const std::string language = app_.writingLanguage();
    QPointer<ExtensionSamples> self(this);
    const long long run = run_;
    std::vector<std::pair<Recipe, std::string>> planned;
    for (const auto& recipe : recipes(shown.package, shown.values)) planned.push_back({recipe, recipe.name});
    work_.run([self, run, clock, label, language, planned, script = shown.script, values = shown.values,
               stop = running_.get_token()](std::stop_token owner) {
        ExtensionScript::callerClock.withValue(clock, [&] {
            // When options change in quick succession, follow() stops each earlier run during this
            // pause, so its scripts are never started.
            clock->sleepFor(duration(0.12), stop);
            if (stop.stop_requested() || owner.stop_requested()) return;
            std::map<std::string, Sample> results;
            for (const auto& [recipe, name] : planned)
                results[key(recipe.command, recipe.example)] =
                    script ? sample(*script, name, recipe.example, values, language, label, owner) : Sample{"", true};
            if (stop.stop_requested() || owner.stop_requested()) return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, run, results = std::move(results)] {
                    // A newer run may have begun after the worker's last stop test, while this
                    // call waited in the queue. The number catches that case.
                    if (!self || self->run_ != run) return;
                    self->results_ = results;
                    emit self->changed();
                },
                Qt::QueuedConnection);
        });
    });
}

// The generation is part of the key, so raising it, say from "#0" to "#1", forces a run even with
// unchanged values.
void ExtensionSamples::again() {
    asked_ = true;
    ++generation_;
    follow();
}

// Joins the current recipes with the last results, so an example that has not been run yet appears
// at once with known false.
QVariantList ExtensionSamples::recipeRows() const {
    QVariantList rows;
    const auto now = shown();
    if (!now || !now->live) return rows;
    for (const auto& recipe : recipes(now->package, now->values)) rows.push_back(row(recipe, results_));
    return rows;
}

QVariantMap ExtensionSamples::strip() const {
    QVariantMap strip{{"shown", false}, {"key", QString::fromStdString(app_.wordAccept().label)}};
    const auto now = shown();
    if (!now || !now->live) return strip;
    const auto all = recipes(now->package, now->values);
    if (all.empty()) return strip;
    // Reading commands without a test is sound, since recipes() returns nothing for a package that
    // has none.
    for (const auto& command : *now->package.commands) {
        if (command.name != all.front().command) continue;
        strip["shown"] = true;
        strip["name"] = QString::fromStdString(all.front().name);
        strip["hasUsage"] = command.usage.has_value();
        strip["usage"] = QString::fromStdString(command.usage.value_or(""));
    }
    return strip;
}

// Mirrors the test in follow() that holds back a network run, and adds that there must be a recipe
// to run.
bool ExtensionSamples::waiting() const {
    const auto now = shown();
    return now && now->live && !asked_ && now->package.network.value_or(false) && !recipes(now->package, now->values).empty();
}

}  // namespace moxel
