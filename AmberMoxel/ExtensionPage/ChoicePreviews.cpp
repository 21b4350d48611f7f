/*
 * Runs a command's example once for each choice of the given options, off the main thread, and
 * hands the finished map back in one step. A reload gathers what it needs from the app on the
 * calling thread first, so the background work uses only what it captured. A stop source ends work
 * still going and a run number turns away results already queued; cancel renews both, and reload
 * and clear start with it.
 */
#include "ExtensionPage/ChoicePreviews.h"

#include <QPointer>

#include "App/AppModel.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Extensions/ExtensionScript.h"
#include "Platform/Clock.h"

namespace moxel {

ChoicePreviews::ChoicePreviews(AppModel& app) : app_(app) {}

ChoicePreviews::~ChoicePreviews() {
    running_.request_stop();
    work_.stop();
}

void ChoicePreviews::cancel() {
    running_.request_stop();
    // A stop source stays stopped once asked, so the next reload needs a fresh one.
    running_ = std::stop_source();
    // Results already queued for the main thread carry the old number and are dropped on arrival.
    ++run_;
}

void ChoicePreviews::clear() {
    cancel();
    if (results_.empty()) return;
    results_.clear();
    emit changed();
}

void ChoicePreviews::reload(const ExtensionPackage& package, const std::vector<ExtensionPackage::Setting>& settings,
                            const ExtensionPackage::Command& command, const std::string& example) {
    cancel();
    const auto& store = app_.extensions().store();
    std::shared_ptr<ExtensionScript> script;
    if (auto found = store.scripts().find(package.id); found != store.scripts().end()) script = found->second;
    // Each choice with the slash name and the values it runs under, in order.
    struct Planned {
        std::string key;
        std::string name;
        ExtensionPackage::Values values;
    };
    std::vector<Planned> planned;
    const ExtensionPackage::Values values = store.values(package);
    for (const auto& setting : settings)
        for (const auto& choice : setting.options.value_or(std::vector<std::string>{})) {
            ExtensionPackage::Values with = values;
            with.insert_or_assign(setting.id, SettingValue::text(choice));
            // Looked up under the changed values, since the choice may itself alter the slash
            // name; the command's own name stands in when the list is empty.
            const auto names = package.names(command, with);
            planned.push_back({key(setting.id, choice), names.empty() ? command.name : names.front(), std::move(with)});
        }
    auto clock = app_.continuousClock();
    const std::string label = app_.wordAccept().label;
    const std::string language = app_.writingLanguage();
    QPointer<ChoicePreviews> self(this);
    const long long run = run_;
    work_.run([self, run, clock, label, language, example, planned, script,
               stop = running_.get_token()](std::stop_token owner) {
        ExtensionScript::callerClock.withValue(clock, [&] {
            clock->sleepFor(duration(0.12), stop);
            // A stop during the wait lands here, before any sample has run.
            if (stop.stop_requested() || owner.stop_requested()) return;
            std::map<std::string, Sample> results;
            for (const auto& choice : planned) {
                if (stop.stop_requested() || owner.stop_requested()) return;
                results[choice.key] =
                    script ? ExtensionSamples::sample(*script, choice.name, example, choice.values, language, label, owner)
                           : Sample{"", true};
            }
            QMetaObject::invokeMethod(
                self.data(),
                [self, run, results = std::move(results)] {
                    // Checked on delivery, because a cancel or a newer reload may have come after
                    // this was queued.
                    if (!self || self->run_ != run) return;
                    self->results_ = results;
                    emit self->changed();
                },
                Qt::QueuedConnection);
        });
    });
}

}  // namespace moxel
