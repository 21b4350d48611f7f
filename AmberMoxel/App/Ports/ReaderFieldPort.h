#pragma once
// The road's field in another application, through the accessibility reader: reads note the
// password state and the application met, typing and template writes go through the reader's
// queue, a swallowed key is given back by the key tap's replayer, and edit evidence decides
// whether a field that does not claim to be editable is offered anything.
#include <cstdint>
#include <memory>

#include "Pipeline/FieldPort.h"

namespace moxel {

class AccessibilityReader;
class AppModel;
class AppRecords;
class Clock;
struct EditEvidence;
class FrontApplication;
class MainQueue;
class NearbyScreen;

class ReaderFieldPort final : public FieldPort {
public:
    // The model hears of every read (the password state follows it); `alive` is false once it
    // is gone.
    struct Services {
        std::shared_ptr<AccessibilityReader> reader;
        std::shared_ptr<AppRecords> apps;
        std::shared_ptr<MainQueue> queue;
        std::shared_ptr<Clock> clock;
        std::shared_ptr<const FrontApplication> front;
        std::shared_ptr<const bool> alive;
        std::shared_ptr<NearbyScreen> nearbyScreen;  // absent: nearby text comes from the tree alone
    };
    ReaderFieldPort(AppModel& model, EditEvidence& evidence, Services services)
        : model_(model), evidence_(evidence), s_(std::move(services)) {}

    RoadCancel read(std::function<void(FieldRead)> done) override;
    RoadCancel awaitChange(const ElementRef& field, std::function<void()> changed) override;
    void insert(const std::string& text, int64_t deleting, const FieldSnapshot& expected, std::function<void()> didPost,
                std::function<void(bool posted)> done) override;
    void giveBack(const AcceptKey& key, pid_t pid) override;
    RoadCancel select(int64_t offset, const MarkSource& mark, std::function<void(bool moved)> done) override;
    void replace(const RoadTemplate& text, int64_t deleting, const FieldSnapshot& expected,
                 std::function<void(bool inserted, bool stylesKept)> done) override;
    std::optional<pid_t> frontPID() override;
    bool composing() override;
    bool admits(const FieldSnapshot& field, std::string_view typed) override;
    bool replaced() override { return false; }
    RoadCancel readNearby(const FieldSnapshot& field, std::function<void(std::string)> done) override;
    RoadCancel readCaretLine(std::function<void(std::optional<MarkSource>)> done) override;

private:
    AppModel& model_;
    EditEvidence& evidence_;
    Services s_;
    uint64_t readSince_ = 0;  // the host's change notices counted when the last read began
};

}  // namespace moxel
