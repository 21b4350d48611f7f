/*
 * Calls back from a background thread when something changes in the watched folders. watch() ends
 * the earlier watch, then starts a thread that sleeps in poll() on an inotify descriptor and an
 * eventfd; stop() signals the eventfd, joins the thread and closes both.
 */
#include "Linux/InotifyFolderWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "TemplateStore/TemplateFiles.h"
#include "Platform/ThreadName.h"

namespace moxel {

InotifyFolderWatch::~InotifyFolderWatch() { stop(); }

void InotifyFolderWatch::stop() {
    std::lock_guard lock(mutex_);
    if (wake_ >= 0) {
        uint64_t one = 1;
        (void)::write(wake_, &one, sizeof one);
    }
    // The join must precede the closes, as the thread still polls its copies of these descriptor
    // numbers.
    if (thread_.joinable()) thread_.join();
    if (inotify_ >= 0) ::close(inotify_);
    if (wake_ >= 0) ::close(wake_);
    inotify_ = wake_ = -1;
}

void InotifyFolderWatch::watch(const std::vector<std::filesystem::path>& folders, std::function<void()> changed) {
    stop();
    std::lock_guard lock(mutex_);
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (inotify_ < 0 || wake_ < 0) return;
    bool any = false;
    for (const auto& folder : folders) {
        int wd = ::inotify_add_watch(inotify_, folder.c_str(),
                                     IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE);
        // A folder that can't be watched is passed over; one success is enough to start the
        // thread. Subfolders are not covered.
        any = any || wd >= 0;
    }
    if (!any) return;
    int inotify = inotify_, wake = wake_;
    thread_ = std::thread([inotify, wake, changed = std::move(changed)] {
        nameThisThread("folder watch");
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            pollfd fds[2] = {{inotify, POLLIN, 0}, {wake, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            // Checked before the events are read, so a stop wins over changes still waiting.
            if (fds[1].revents) return;
            bool relevant = false;
            // Reads until the non-blocking descriptor is empty, so a burst of events leads to one
            // callback.
            for (;;) {
                ssize_t n = ::read(inotify, buffer, sizeof buffer);
                if (n <= 0) break;
                for (ssize_t at = 0; at < n;) {
                    auto* event = reinterpret_cast<inotify_event*>(buffer + at);
                    std::string name = event->len ? event->name : "";
                    // Our own lock file and temporary files are no change of anyone's.
                    if (name != TemplateFiles::lockName && name.find(".tmp-") == std::string::npos) relevant = true;
                    // Records vary in length, as the name's bytes follow the fixed header.
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
            if (relevant) changed();
        }
    });
}

std::shared_ptr<FolderWatch> makeFolderWatch() { return std::make_shared<InotifyFolderWatch>(); }

}  // namespace moxel
