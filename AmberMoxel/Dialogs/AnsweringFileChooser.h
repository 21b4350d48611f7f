#pragma once
// A file chooser for tests: it records every request and answers each with the next path
// given to it (nothing, a cancel, once the paths run out). Answers come at once, or, with
// `holding`, when the test calls `answer()`. Main thread only.
#include <deque>
#include <optional>
#include <vector>

#include "Dialogs/FileChooser.h"

namespace moxel {

class AnsweringFileChooser final : public FileChooser {
public:
    AnsweringFileChooser() = default;
    explicit AnsweringFileChooser(std::deque<std::optional<QString>> paths) : paths_(std::move(paths)) {}

    // The next answer: a path, or nothing for a cancel.
    void willAnswer(std::optional<QString> path) { paths_.push_back(std::move(path)); }
    // Requests wait for `answer()` instead of being answered at once.
    void setHolding(bool holding) { holding_ = holding; }

    void choose(const FileChoice& choice, Answer answer) override {
        asked_.push_back(choice);
        waiting_.push_back(std::move(answer));
        if (!holding_) this->answer();
    }
    // Answers the oldest waiting request; false when none waits.
    bool answer() {
        if (waiting_.empty()) return false;
        Answer next = std::move(waiting_.front());
        waiting_.pop_front();
        std::optional<QString> path;
        if (!paths_.empty()) {
            path = std::move(paths_.front());
            paths_.pop_front();
        }
        next(std::move(path));
        return true;
    }
    const std::vector<FileChoice>& asked() const { return asked_; }
    std::size_t waiting() const { return waiting_.size(); }

private:
    std::deque<std::optional<QString>> paths_;
    std::deque<Answer> waiting_;
    std::vector<FileChoice> asked_;
    bool holding_ = false;
};

}  // namespace moxel
