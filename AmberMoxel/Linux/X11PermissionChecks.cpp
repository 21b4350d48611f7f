#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include "Permissions/PermissionChecks.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <spawn.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace moxel::PermissionChecks {
namespace {

// Errors on our own short-lived connections are answers, not faults; others go to the
// handler that was installed before.
std::mutex handlerMutex;
std::set<Display*> quietDisplays;
XErrorHandler previousHandler = nullptr;

int quietHandler(Display* display, XErrorEvent* event) {
    {
        std::lock_guard lock(handlerMutex);
        if (quietDisplays.count(display)) return 0;
    }
    return previousHandler ? previousHandler(display, event) : 0;
}

class ScopedDisplay {
public:
    ScopedDisplay() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        std::lock_guard lock(handlerMutex);
        if (quietDisplays.empty()) {
            XErrorHandler before = XSetErrorHandler(quietHandler);
            if (before != quietHandler) previousHandler = before;
        }
        quietDisplays.insert(display_);
    }
    ~ScopedDisplay() {
        if (!display_) return;
        XSync(display_, False);
        XCloseDisplay(display_);
        std::lock_guard lock(handlerMutex);
        quietDisplays.erase(display_);
    }
    Display* get() const { return display_; }

private:
    Display* display_;
};

}  // namespace

bool xtestPresent() {
    ScopedDisplay display;
    if (!display.get()) return false;
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(display.get(), &event, &error, &major, &minor) == True;
}

bool rootCaptureWorks() {
    ScopedDisplay display;
    if (!display.get()) return false;
    XImage* image = XGetImage(display.get(), DefaultRootWindow(display.get()), 0, 0, 1, 1, AllPlanes, ZPixmap);
    XSync(display.get(), False);
    if (!image) return false;
    XDestroyImage(image);
    return true;
}

std::string executablePath() {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, size_t(n));
}

std::optional<std::string> spawnDetached(const std::string& path, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    int status = posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (status != 0) return std::string(std::strerror(status));
    return std::nullopt;
}

}  // namespace moxel::PermissionChecks
