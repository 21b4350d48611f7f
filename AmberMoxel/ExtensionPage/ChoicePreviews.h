#pragma once
// The previews behind the choice tiles of an extension's options: the package's first runnable
// command run on its example once per choice of each tiled option, with that choice in place of
// the option's value (every other value as stored). A reload waits 0.12 s on the app's
// continuous clock (a newer reload in that time runs nothing), runs the samples one by one off
// the main thread and publishes the whole map at once; only the newest reload publishes, and
// until then the tiles keep the previous previews. Main thread.
#include <QObject>
#include <map>
#include <stop_token>
#include <string>
#include <vector>

#include "ExtensionPage/ExtensionSamples.h"
#include "Extensions/ExtensionPackage.h"
#include "Library/BackgroundWork.h"

namespace moxel {

class AppModel;

class ChoicePreviews : public QObject {
    Q_OBJECT

public:
    using Sample = ExtensionSamples::Sample;

    explicit ChoicePreviews(AppModel& app);
    ~ChoicePreviews() override;

    // The option's id, U+0000 and the choice.
    static std::string key(const std::string& setting, const std::string& choice) {
        return ExtensionSamples::key(setting, choice);
    }
    const std::map<std::string, Sample>& results() const { return results_; }

    // Replaces any reload under way; `settings` are the tiled options, in the editor's order.
    void reload(const ExtensionPackage& package, const std::vector<ExtensionPackage::Setting>& settings,
                const ExtensionPackage::Command& command, const std::string& example);
    // Drops the reload under way; the previews stay.
    void cancel();
    // Drops the reload under way and the previews (another extension's page).
    void clear();

signals:
    void changed();

private:
    AppModel& app_;
    std::map<std::string, Sample> results_;
    long long run_ = 0;
    std::stop_source running_;
    BackgroundWork work_;
};

}  // namespace moxel
