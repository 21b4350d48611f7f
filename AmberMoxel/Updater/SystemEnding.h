#pragma once
// What ends this copy of the program without an update being installed: the machine shutting
// down (logind's PrepareForShutdown on the system bus), and a newer copy that has started and
// waits for this one to end ("--relaunch-after" with this process's number).
#include <functional>
#include <memory>
#include <string>

namespace moxel {

class SystemEnding {
public:
    virtual ~SystemEnding() = default;
    // Calls `ending` (on any thread) when the machine is about to power off, reboot or halt,
    // until `stop`. A second watch replaces the first.
    virtual void watch(std::function<void()> ending) = 0;
    // Nothing is called once this returns.
    virtual void stop() = 0;
};

// logind over GDBus; without a system bus it never calls.
std::shared_ptr<SystemEnding> makeSystemEnding();

// Another running copy of the program was started to replace process `pid` and waits for it
// (the processes' folder: /proc).
bool replacementWaiting(int pid, const std::string& processes = "/proc");

}  // namespace moxel
