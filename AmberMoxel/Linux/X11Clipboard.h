#pragma once
// Watches the X11 CLIPBOARD selection for changes of owner through XFixes, on a connection of
// its own. Every change — a copy in any application, our own writes, an owner that went away —
// moves the count on. Reading the count first makes a round trip to the server, so every
// change the server made before the call is counted.
#include <cstdint>
#include <memory>
#include <mutex>

namespace moxel {

class X11ClipboardWatch {
public:
    // Nothing without a display or without the XFixes extension.
    static std::unique_ptr<X11ClipboardWatch> open();
    ~X11ClipboardWatch();
    X11ClipboardWatch(const X11ClipboardWatch&) = delete;
    X11ClipboardWatch& operator=(const X11ClipboardWatch&) = delete;

    int64_t changeCount();
    // The window that owns the CLIPBOARD selection now (0 when none).
    unsigned long owner();

private:
    X11ClipboardWatch() = default;
    std::mutex mutex_;
    void* display_ = nullptr;  // Display*
    unsigned long clipboard_ = 0;
    int eventBase_ = 0;
    int64_t count_ = 0;
};

}  // namespace moxel
