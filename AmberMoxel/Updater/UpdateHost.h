#pragma once
// The application as the updater sees it: where it keeps its files, its settings, and what it
// tells the user of the updates found.
#include <filesystem>
#include <optional>
#include <string>

namespace moxel {

class Preferences;

class UpdateHost {
public:
    virtual ~UpdateHost() = default;
    virtual bool runningUnderTests() const = 0;
    virtual std::filesystem::path storageRoot() const = 0;
    virtual Preferences& preferences() const = 0;
    // A check ended; its date is the last check now.
    virtual void updateCheckFinished() = 0;
    // An update found in the background, or downloaded and waiting: told with a gentle notice.
    virtual void updateFound(const std::string& version) = 0;
    virtual void updateReady(const std::string& version) = 0;
    // The reminder was attended to: the waiting update and its notice go.
    virtual void updateAttended() = 0;
};

// The updater's switches and last-check date, as the application sees them.
class AppUpdater {
public:
    virtual ~AppUpdater() = default;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
    virtual std::optional<double> lastUpdateCheckDate() const = 0;  // seconds since 1970
};

}  // namespace moxel
