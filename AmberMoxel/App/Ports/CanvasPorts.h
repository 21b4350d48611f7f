#pragma once
// The app model's side of the screen reader of canvas fields: waits on Qt timers, the front
// application and field reads through the accessibility reader, and the password focus.
#include "Canvas/CanvasReader.h"

namespace moxel {

class AccessibilityReader;
class AppRecords;
struct EditEvidence;
class FrontApplication;
class OverlayDisplay;
class PasswordFocus;

class QtCanvasTimer final : public CanvasTimer {
public:
    void after(double seconds, std::function<void()> work) override;
};

class AppCanvasFields final : public CanvasFields {
public:
    // `alive` is false once the app model is gone.
    struct Services {
        std::shared_ptr<AccessibilityReader> reader;
        std::shared_ptr<AppRecords> apps;
        std::shared_ptr<const FrontApplication> front;
        std::shared_ptr<const PasswordFocus> password;
        std::shared_ptr<const OverlayDisplay> display;
        std::shared_ptr<const bool> alive;
    };
    AppCanvasFields(EditEvidence& evidence, Services services) : evidence_(evidence), s_(std::move(services)) {}
    std::optional<pid_t> frontPID() override;
    void read(std::function<void(FieldRead)> done) override;
    bool granted() override;
    bool secure() override;
    bool styleKnown() override;
    void readable(const FieldSnapshot& snapshot) override;

private:
    EditEvidence& evidence_;
    Services s_;
};

}  // namespace moxel
