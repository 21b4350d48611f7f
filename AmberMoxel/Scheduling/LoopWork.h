#pragma once
// Work the event loop runs for the program: work posted to the main thread, a timer's, a
// descriptor's. An exception it throws is logged and ends only that work: Qt's event loop
// cannot carry an exception, and one that reached it would end the program.
#include <functional>
#include <string_view>

namespace moxel {

// Runs `work` (nothing when it is empty); answers false when it threw. `what` names the work
// in the log line.
bool runOnLoop(const std::function<void()>& work, std::string_view what);

}  // namespace moxel
