#include "Accessibility/FocusObserver.h"

#include <string>

#include "Platform/Log.h"

namespace moxel {

FocusObserver::FocusObserver(std::shared_ptr<Source> source, std::shared_ptr<MainQueue> mainQueue)
    : source_(std::move(source)), mainQueue_(std::move(mainQueue)) {}

FocusObserver::~FocusObserver() { stop(); }

void FocusObserver::start() {
    if (started_ || !source_) return;
    started_ = true;
    std::weak_ptr<bool> alive = alive_;
    auto queue = mainQueue_;
    // Events arrive on the source's thread; they are handled on the main thread while this
    // observer lives.
    source_->subscribe([this, alive, queue](Event event) {
        queue->post([this, alive, event] {
            if (alive.lock()) handle(event);
        });
    });
    attach();
}

void FocusObserver::attach() {
    attached_.reset();
    if (!source_) return;
    if (auto front = source_->frontPID()) front_ = front;
    if (!accessibilityGranted) return;
    attached_ = front_;
}

void FocusObserver::stop() {
    if (started_ && source_) source_->unsubscribe();
    started_ = false;
    attached_.reset();
    front_.reset();
    *alive_ = false;
    alive_ = std::make_shared<bool>(true);
}

void FocusObserver::handle(const Event& event) {
    if (!started_) return;
    bool activation = event.kind == Event::Kind::focused || event.kind == Event::Kind::windowActivated;
    if (activation && (!front_ || *front_ != event.pid)) {
        // Another application came to the front: attach to it before telling anyone.
        Log::debug("FOCUS", std::string(event.kind == Event::Kind::focused ? "focus" : "window activated") +
                                " in process " + std::to_string(event.pid) + ", in front before: " +
                                (front_ ? std::to_string(*front_) : std::string("none")));
        attach();
        front_ = event.pid;
        if (accessibilityGranted) attached_ = event.pid;
        if (changed) changed(Change::app);
        return;
    }
    if (!attached_ || *attached_ != event.pid || !changed) return;
    switch (event.kind) {
    case Event::Kind::windowMoved:
    case Event::Kind::windowResized:
        changed(Change::window);
        break;
    default:
        changed(Change::element);
        break;
    }
}

void FocusObserver::frontMoved(std::optional<pid_t> pid) {
    if (!started_) return;
    if (pid && *pid > 0) {
        if (front_ && *front_ == *pid) return;
        handle(Event{Event::Kind::windowActivated, *pid});
        return;
    }
    if (front_ && *front_ == 0) return;
    Log::debug("FOCUS", "no window in front, in front before: " + (front_ ? std::to_string(*front_) : std::string("none")));
    front_ = 0;
    attached_.reset();
    if (changed) changed(Change::app);
}

}  // namespace moxel
