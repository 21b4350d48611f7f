#pragma once
// Keeps the built-in models the user relies on at their newest build: on each look (start-up,
// a changed catalogue, another model chosen, a download's end, a network change, the automatic
// switch) it decides per wanted model whether an update is due and may start now, starts it
// through the center's download, follows its end and remembers when a model moved to its newer
// build ("modelUpdated"; the switch is "modelUpdatesAutomatic", on when absent).
//
// Main thread only. `conditions` reports on the main thread whether the network lets automatic
// updates run.
#include <QObject>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Inference/InferenceCenter.h"
#include "Models/ModelCleanup.h"
#include "Models/ModelUpdateWords.h"

namespace moxel {

// Whether the network lets automatic updates run; calls `onChange` on the main thread when the
// hold changes.
class UpdateConditions {
public:
    virtual ~UpdateConditions() = default;
    // Nothing: updates may run.
    virtual std::optional<UpdateHold> hold() const = 0;
    std::function<void()> onChange;
};

// Never holds (runs under tests).
class OpenConditions final : public UpdateConditions {
public:
    std::optional<UpdateHold> hold() const override { return std::nullopt; }
};

// The desktop's network state (NetworkManager on the system bus): offline until its first answer,
// metered connections hold as expensive. Without NetworkManager nothing holds.
std::shared_ptr<UpdateConditions> makeNetworkConditions();

class ModelUpdates final : public QObject, public ModelUpdateKeeper {
    Q_OBJECT
    Q_PROPERTY(bool automatic READ automatic WRITE setAutomatic NOTIFY changed)

public:
    using Status = ModelUpdateStatus;
    using Clock = std::chrono::system_clock;

    // What the card and the page say about a model: a status, or that it was updated lately.
    struct Saying {
        std::optional<Status> status;
        bool updated = false;
        bool operator==(const Saying&) const = default;
    };

    ModelUpdates(std::shared_ptr<Preferences> preferences, std::shared_ptr<ModelDownloads> downloads,
                 std::shared_ptr<UpdateConditions> conditions, QObject* parent = nullptr);

    // Disk room for a model's download; ModelCleanup::room in the downloads' hub by default.
    std::function<ModelCleanup::Room(const BuiltInModel&)> room;
    // The clock; the current time by default.
    std::function<Clock::time_point()> now;
    // Whether this build was recorded as not starting under this version (set by the center).
    std::function<bool(const BuiltInModel&)> refused;

    bool automatic() const { return automatic_; }
    void setAutomatic(bool value);

    void check() override;
    void moved(const BuiltInModel& build) override;
    void ended(const BuiltInModel& model, const ModelDownloads::Outcome& outcome, bool wasUpdate) override;
    // The user's Update: starts at once whatever the network and the room.
    void update(const BuiltInModel& model);

    std::optional<Status> status(const BuiltInModel& model) const;
    bool wasUpdated(const BuiltInModel& model) const;
    std::optional<Saying> saying(const BuiltInModel& model) const;
    const std::map<std::string, Clock::time_point>& updatedAt() const { return updatedAt_; }

signals:
    void changed();

private:
    struct Failure {
        std::string brief;
        bool noRoom = false;
    };

    void consider(const BuiltInModel& model);
    void start(const BuiltInModel& model, bool inBackground);
    void conditionsChanged();
    void setStatus(const std::string& id, std::optional<Status> status);
    bool running(const std::string& id) const;

    std::map<std::string, Status> status_;
    std::map<std::string, Clock::time_point> updatedAt_;
    bool automatic_ = true;
    std::shared_ptr<Preferences> preferences_;
    std::shared_ptr<ModelDownloads> downloads_;
    std::shared_ptr<UpdateConditions> conditions_;
    std::map<std::string, Failure> failed_;
    std::set<std::string> paused_;
    std::map<std::string, UpdateHold> heldBy_;
    std::optional<std::string> background_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace moxel
