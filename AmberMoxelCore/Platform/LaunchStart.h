#pragma once
// Whether this launch of the application is a background start.
#include <chrono>
#include <optional>

namespace moxel {

namespace LaunchStart {

using Time = std::chrono::system_clock::time_point;

// `boot`: when the machine last started; `lastBoot`: the start time recorded at an earlier launch.
// A login-item launch is recognised by a boot time that differs from the recorded one by more
// than 2 seconds: this is the first launch since the machine started.
bool inBackground(bool background, bool loginItemEvent, bool loginEnabled, Time boot,
                  std::optional<Time> lastBoot);

}  // namespace LaunchStart

}  // namespace moxel
