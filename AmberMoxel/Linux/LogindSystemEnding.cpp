#include "Updater/SystemEnding.h"
#include "Linux/GLibSignalThread.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <mutex>
#include <string>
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
        thread_.start([this] { listen(); }, [this] { unlisten(); }, "logind watch");
    }

    void stop() override {
        {
            std::lock_guard guard(lock_);
            ending_ = nullptr;
        }
        thread_.stop();
    }

private:
    void listen() {
        system_ = GLibSignalThread::privateBus(G_BUS_TYPE_SYSTEM);
        if (!system_) return;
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
    GLibSignalThread thread_;
    GDBusConnection* system_ = nullptr;
    guint subscription_ = 0;
};

}  // namespace

std::shared_ptr<SystemEnding> makeSystemEnding() { return std::make_shared<LogindSystemEnding>(); }

namespace {

// A process's command line, its words ending in NUL; empty when it cannot be read. A process may
// end while it is read, and the read then fails (a stream's buffer would throw from there).
std::string commandLineOf(const std::string& path) {
    std::string line;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return line;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            line.clear();
            break;
        }
        if (n == 0) break;
        line.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return line;
}

}  // namespace

bool replacementWaiting(int pid, const std::string& folder) {
    const std::string waitedFor = std::to_string(pid);
    DIR* processes = ::opendir(folder.c_str());
    if (!processes) return false;
    bool found = false;
    while (dirent* entry = ::readdir(processes)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name == waitedFor) continue;
        const std::string line = commandLineOf(folder + "/" + name + "/cmdline");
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
