#pragma once
// One launched model host: a child process whose standard input is a pipe we hold the write
// end of. Closing that end (or terminating the process) makes the host stop its server.
// The pipes are close-on-exec on our side, so no other child of ours keeps them open; the child
// gets exactly the given environment, the null device as standard output, a pipe we read as
// standard error (where the host reports a server that ended by itself) and no other descriptors.
// whenEnded() watches the process from a thread of its own and reaps it the moment it ends.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace moxel {

class HostProcess {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // Starts `executable` with `arguments` (without the program name). Throws std::system_error
    // with the system's code when the process cannot be launched.
    static std::shared_ptr<HostProcess> launch(const std::string& executable,
                                               const std::vector<std::string>& arguments,
                                               const Environment& environment);

    // Closes the input and asks a running process to terminate; a process that has not ended yet
    // is reaped in the background once it does.
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Whether the process has not ended yet (reaps it when it has).
    bool isRunning();
    // The exit code once the process has ended by exiting; nothing while it runs or when a
    // signal ended it.
    std::optional<int> exitCode();
    // Closes our end of the standard-input pipe; repeated calls do nothing.
    void closeInput();
    // Sends SIGTERM when the process still runs.
    void terminate();
    // What the process has written to its standard error so far (the last 8 KiB of it).
    std::string errorOutput();
    // Calls `ended` once, on a watching thread, as soon as the process has ended (at once when it
    // has already); the process is reaped first. The call may drop the last hold on this object.
    // A second call does nothing.
    void whenEnded(std::function<void()> ended);

    static constexpr std::size_t errorLimit = 8192;

private:
    HostProcess(pid_t pid, int input, int errors) : pid_(pid), input_(input), errors_(errors) {}
    bool reapLocked();
    void watch(int pidfd, std::function<void()> ended);

    std::mutex mutex_;
    pid_t pid_;
    int input_;
    int errors_;
    std::string errorText_;
    bool ended_ = false;
    int status_ = 0;
    int wake_ = -1;  // eventfd that ends the watching thread early
    std::thread watcher_;
};

}  // namespace moxel
