#pragma once
// Tells the application when focus moves: another application came to the front, the focused
// element or window changed inside the front application, or one of its windows moved or was
// resized. Lives on the main thread; the callback runs there.
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

#include "Platform/MainQueue.h"

namespace moxel {

class FocusObserver {
public:
    enum class Change { app, element, window };

    // One accessibility notification of the desktop.
    struct Event {
        enum class Kind { focused, windowActivated, windowMoved, windowResized } kind = Kind::focused;
        pid_t pid = 0;  // the process of the object it is about
        bool operator==(const Event&) const = default;
    };

    // Where notifications come from. `subscribe` delivers events on any thread until
    // `unsubscribe`; `frontPID` names the process in front now.
    class Source {
    public:
        virtual ~Source() = default;
        virtual void subscribe(std::function<void(Event)> deliver) = 0;
        virtual void unsubscribe() = 0;
        virtual std::optional<pid_t> frontPID() = 0;
    };

    FocusObserver(std::shared_ptr<Source> source, std::shared_ptr<MainQueue> mainQueue);
    ~FocusObserver();
    FocusObserver(const FocusObserver&) = delete;
    FocusObserver& operator=(const FocusObserver&) = delete;

    std::function<void(Change)> changed;
    // Set by the permissions service once accessibility is known to be on; `attach()` follows.
    bool accessibilityGranted = false;

    // Starts watching for applications coming to the front and attaches to the front one.
    void start();
    // (Re)attaches to the front application; nothing while access is not granted.
    void attach();
    void stop();

    // The process attached to, if any.
    std::optional<pid_t> attached() const { return attached_; }
    // Handles one event on the main thread.
    void handle(const Event& event);
    // The window manager activated a window of `pid` (the window in front closed, or one of an
    // application that tells the accessibility bus nothing came up): another application came to
    // the front unless `pid` is the one in front already. Nothing: no window is in front now,
    // and the application that was has left the front. Main thread.
    void frontMoved(std::optional<pid_t> pid);

private:
    std::shared_ptr<Source> source_;
    std::shared_ptr<MainQueue> mainQueue_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool started_ = false;
    std::optional<pid_t> attached_;  // the application whose notifications are reported
    std::optional<pid_t> front_;     // the application last seen in front (0: no window in front)
};

}  // namespace moxel
