#pragma once
// The answer to a quit while an update waits to be installed on quit: the install runs, and the
// quit goes through when the install reports the relaunch, when it fails, or 10 seconds later
// without word, whichever comes first. A quit because the machine is shutting down, or because
// another copy took over, goes through at once without installing. Main thread.
#include <cstdint>
#include <functional>
#include <memory>

namespace moxel {

class QuitInstall {
public:
    enum class Reply { now, later };
    static constexpr double patience = 10;

    struct Seams {
        // Runs `work` on the main thread `seconds` from now on the continuous clock; answers a
        // function that cancels it.
        std::function<std::function<void()>(double seconds, std::function<void()> work)> after;
        // The deferred answer to the quit: true lets the program end.
        std::function<void(bool)> reply;
    };
    explicit QuitInstall(Seams seams) : s_(std::move(seams)) {}
    ~QuitInstall() { *alive_ = false; }

    // An update is ready to install when the program quits (replaces one stored before).
    void setInstall(std::function<void()> install) { install_ = std::move(install); }
    bool hasInstall() const { return bool(install_); }
    bool answering() const { return answering_; }

    Reply quitting(bool systemEnding, bool replacementStarted);
    // The install relaunches the program: the quit goes through.
    void relaunching();
    // The install gave up: the quit goes through.
    void failed() { answer(); }

private:
    void answer();

    Seams s_;
    std::function<void()> install_;
    bool answering_ = false;
    std::function<void()> cancelTimeout_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel
