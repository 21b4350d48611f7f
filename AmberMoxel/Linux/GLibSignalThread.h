#pragma once
// Where D-Bus signal handlers run: a GLib main context for `listen`, the handlers it subscribes
// and `unlisten`. Where the application's event loop runs GLib's default main context (Qt's on
// Linux) and `start` is called on the main thread, that context is used: `listen` runs at once,
// the handlers run on the main thread as its loop turns, `unlisten` runs at `stop`, and no thread
// is made. Otherwise a GLib main context runs on a thread of its own: `listen` runs there before
// `start` returns, the handlers run there, and `unlisten` runs there when `stop` ends the thread.
// Also opens private bus connections.
#include <gio/gio.h>

#include <functional>
#include <string>
#include <thread>

namespace moxel {

class GLibSignalThread {
public:
    ~GLibSignalThread() { stop(); }
    // `name` names the thread when one is made (at most 15 bytes are kept).
    void start(std::function<void()> listen, std::function<void()> unlisten, std::string name = "dbus signals");
    // Runs `unlisten`; nothing runs for this listener once this returns.
    void stop();
    bool running() const { return thread_.joinable() || onMain_; }

    // A private connection to the bus (closing it never disturbs another user of the shared
    // one), or nullptr when that bus is not there.
    static GDBusConnection* privateBus(GBusType type);

private:
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
    bool onMain_ = false;  // listening on the main thread's default context
    std::function<void()> unlisten_;
};

}  // namespace moxel
