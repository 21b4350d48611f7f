#pragma once
// The app model's side of the screen reader of canvas fields: waits on Qt timers, the front
// application and field reads through the accessibility reader, and the password focus.
#include "Canvas/CanvasReader.h"

namespace moxel {

class AppModel;

class QtCanvasTimer final : public CanvasTimer {
public:
    void after(double seconds, std::function<void()> work) override;
};

class AppCanvasFields final : public CanvasFields {
public:
    explicit AppCanvasFields(AppModel& model) : model_(model) {}
    std::optional<pid_t> frontPID() override;
    void read(std::function<void(FieldRead)> done) override;
    bool granted() override;
    bool secure() override;
    bool styleKnown() override;
    void readable(const FieldSnapshot& snapshot) override;

private:
    AppModel& model_;
};

}  // namespace moxel
