#pragma once
// A reach desk whose looks at the application go through the reader's accessibility thread.
// libatspi is not thread safe: a test or benchmark that runs the real reader beside a desk must
// not ask the library from its own thread while the reader's thread does (a closed connection's
// teardown then frees what the other thread still uses). The desk is made, asked and ended on
// the reader's thread, one job at a time with the reader's own; keys and typing go through
// xdotool and need no such care.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Linux/AtspiThread.h"
#include "reach/ReachDesk.h"

namespace moxel::test::reach {

class DeskOnReaderThread {
public:
    DeskOnReaderThread(Application app, std::shared_ptr<AtspiThread> thread) : thread_(std::move(thread)) {
        on([&] {
            desk_.emplace(std::move(app));
            return true;
        });
    }
    ~DeskOnReaderThread() {
        on([&] {
            desk_.reset();
            return true;
        });
    }
    DeskOnReaderThread(const DeskOnReaderThread&) = delete;
    DeskOnReaderThread& operator=(const DeskOnReaderThread&) = delete;

    std::optional<std::string> startApplication() {
        if (!desk_) return "the accessibility thread did not take the desk up";
        return on([&] { return desk_->startApplication(); }).value_or("the accessibility thread did not take it up");
    }
    bool focusField(const std::string& field) { return on([&] { return desk_->focusField(field); }).value_or(false); }
    std::string textOnce(const std::string& expected, std::chrono::milliseconds limit = std::chrono::seconds(8)) {
        return on([&] { return desk_->textOnce(expected, limit); }).value_or("<unread>");
    }
    bool type(const std::string& text) { return desk_->type(text); }
    bool key(const std::string& keys) { return desk_->key(keys); }

private:
    // Waited for to its end once started (it uses the caller's state); the reader's own work
    // may hold the thread a while first.
    template <typename Work>
    auto on(Work work) -> std::optional<decltype(work())> {
        using T = decltype(work());
        return thread_->runIfStarted<T>(std::function<T()>(std::move(work)), std::chrono::seconds(60));
    }

    std::shared_ptr<AtspiThread> thread_;
    std::optional<ReachDesk> desk_;
};

}  // namespace moxel::test::reach
