#pragma once
// A GLib main context on a thread of its own, for D-Bus signal handlers: `listen` runs on that
// thread before `start` returns, the handlers it subscribes run there, and `unlisten` runs there
// when `stop` ends the thread. Also opens private bus connections.
#include <gio/gio.h>

#include <functional>
#include <string>
#include <thread>

namespace moxel {

class GLibSignalThread {
public:
    ~GLibSignalThread() { stop(); }
    // `name` names the thread (at most 15 bytes are kept).
    void start(std::function<void()> listen, std::function<void()> unlisten, std::string name = "dbus signals");
    // Waits for the thread to end; nothing runs there once this returns.
    void stop();
    bool running() const { return thread_.joinable(); }

    // A private connection to the bus (closing it never disturbs another user of the shared
    // one), or nullptr when that bus is not there.
    static GDBusConnection* privateBus(GBusType type);

private:
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
};

}  // namespace moxel
