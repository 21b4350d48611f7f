#pragma once
// The field typo fixing works on, through the accessibility reader: reads note the password
// state, typing goes through the reader's queue, and once a fix is typed the key tap claims
// Backspace to take it back.
#include <memory>

#include "Typing/TypoField.h"

namespace moxel {

class AccessibilityReader;
class AppModel;
class AppRecords;
class FrontApplication;
class KeyClaimsRefresh;
class MainQueue;

class ReaderTypoField final : public TypoField {
public:
    // The model hears of every read (the password state follows it).
    struct Services {
        std::shared_ptr<AccessibilityReader> reader;
        std::shared_ptr<AppRecords> apps;
        std::shared_ptr<MainQueue> queue;
        std::shared_ptr<const FrontApplication> front;
        std::shared_ptr<KeyClaimsRefresh> claims;
    };
    ReaderTypoField(AppModel& model, Services services) : model_(model), s_(std::move(services)) {}

    void read(std::function<void(FieldRead)> done) override;
    void insert(const std::string& text, int64_t deleting, const FieldSnapshot& expected, std::function<bool()> proceed,
                std::function<void()> didPost, std::function<void(bool posted)> done) override;
    std::optional<pid_t> frontPID() override;
    bool inputMethodActive() override;

private:
    AppModel& model_;
    Services s_;
};

}  // namespace moxel
