#include "Updater/SystemEnding.h"

#include <gio/gio.h>

#include <condition_variable>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace moxel {

namespace {

// Listens on its own GLib main context and thread.
class LogindSystemEnding final : public SystemEnding {
public:
    ~LogindSystemEnding() override { stop(); }

    void watch(std::function<void()> ending) override {
        stop();
        {
            std::lock_guard guard(lock_);
            ending_ = std::move(ending);
        }
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        std::mutex readyLock;
        std::condition_variable readyCondition;
        bool ready = false;
        thread_ = std::thread([this, &readyLock, &readyCondition, &ready] {
            g_main_context_push_thread_default(context_);
            listen();
            {
                std::lock_guard guard(readyLock);
                ready = true;
            }
            readyCondition.notify_one();
            g_main_loop_run(loop_);
            unlisten();
            g_main_context_pop_thread_default(context_);
        });
        std::unique_lock wait(readyLock);
        readyCondition.wait(wait, [&] { return ready; });
    }

    void stop() override {
        {
            std::lock_guard guard(lock_);
            ending_ = nullptr;
        }
        if (!thread_.joinable()) return;
        g_main_loop_quit(loop_);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
        loop_ = nullptr;
        context_ = nullptr;
    }

private:
    void listen() {
        GError* error = nullptr;
        // A private connection: closing it never disturbs another user of the shared one.
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
        if (!address) {
            if (error) g_error_free(error);
            return;
        }
        auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        system_ = g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, &error);
        g_free(address);
        if (error) g_error_free(error);
        if (!system_) return;
        g_dbus_connection_set_exit_on_close(system_, FALSE);
        subscription_ = g_dbus_connection_signal_subscribe(
            system_, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForShutdown",
            "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &LogindSystemEnding::onShutdown, this, nullptr);
    }

    void unlisten() {
        if (!system_) return;
        g_dbus_connection_signal_unsubscribe(system_, subscription_);
        g_dbus_connection_close_sync(system_, nullptr, nullptr);
        g_object_unref(system_);
        system_ = nullptr;
    }

    static void onShutdown(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* p,
                           gpointer self) {
        if (!g_variant_is_of_type(p, G_VARIANT_TYPE("(b)"))) return;
        gboolean going = FALSE;
        g_variant_get(p, "(b)", &going);
        if (!going) return;
        auto* watcher = static_cast<LogindSystemEnding*>(self);
        std::lock_guard guard(watcher->lock_);
        if (watcher->ending_) watcher->ending_();
    }

    std::mutex lock_;
    std::function<void()> ending_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
    GDBusConnection* system_ = nullptr;
    guint subscription_ = 0;
};

}  // namespace

std::shared_ptr<SystemEnding> makeSystemEnding() { return std::make_shared<LogindSystemEnding>(); }

bool replacementWaiting(int pid) {
    const std::string waitedFor = std::to_string(pid);
    DIR* processes = ::opendir("/proc");
    if (!processes) return false;
    bool found = false;
    while (dirent* entry = ::readdir(processes)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name == waitedFor) continue;
        std::ifstream in("/proc/" + name + "/cmdline", std::ios::binary);
        const std::string line((std::istreambuf_iterator<char>(in)), {});
        std::vector<std::string> words;
        for (std::size_t at = 0; at < line.size();) {
            std::size_t end = line.find('\0', at);
            if (end == std::string::npos) end = line.size();
            words.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        for (std::size_t i = 0; i + 1 < words.size(); ++i)
            if (words[i] == "--relaunch-after" && words[i + 1] == waitedFor) found = true;
        if (found) break;
    }
    ::closedir(processes);
    return found;
}

}  // namespace moxel
