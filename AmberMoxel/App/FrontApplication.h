#pragma once
// The application in front: its process, when known, and whether it is this one.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "App/AppDesktop.h"

namespace moxel {

class FrontApplication {
public:
    using Lookup = std::function<std::optional<pid_t>()>;
    FrontApplication(Lookup pid, std::shared_ptr<AppDesktop> desktop)
        : pid_(std::move(pid)), desktop_(std::move(desktop)) {}

    std::optional<pid_t> pid() const { return pid_ ? pid_() : std::nullopt; }
    bool isSelf() const {
        auto front = pid();
        return front && int(*front) == desktop_->ownPID();
    }

private:
    Lookup pid_;
    std::shared_ptr<AppDesktop> desktop_;
};

}  // namespace moxel
