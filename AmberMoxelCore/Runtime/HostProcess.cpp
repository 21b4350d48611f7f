/*
 * Starts a child process with pipes on its standard input and standard error, and follows it until
 * it has been reaped. While a HostProcess lives, its child is waited for only in reapLocked(),
 * under mutex_, so the methods and the watching thread share one remembered result in ended_ and
 * status_. whenEnded() adds a thread that blocks until the child ends or the owner writes to
 * wake_. The destructor asks the child to end but does not wait for it: a pid still running goes
 * to the process-wide Reaper, which polls until it is gone.
 */
#include "Runtime/HostProcess.h"
#include "Platform/ThreadName.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <system_error>
#include <thread>

namespace moxel {

namespace {

// Waits for ended processes that nobody holds any more, so none stays a zombie.
class Reaper {
public:
    static Reaper& shared() {
        static Reaper reaper;
        return reaper;
    }

    // Callers may hold a HostProcess's lock here; the reaper never takes one, so the two locks
    // cannot deadlock. The thread starts with the first pid and waits for mutex_ until this call
    // returns.
    void add(pid_t pid) {
        std::lock_guard lock(mutex_);
        pending_.push_back(pid);
        if (!thread_.joinable())
            thread_ = std::jthread([this](std::stop_token stop) {
                nameThisThread("process reaper");
                run(stop);
            });
        changed_.notify_all();
    }

    // The stop request also wakes a wait in run(), since both waits take the stop token. Pids
    // still pending are then left unwaited.
    ~Reaper() {
        thread_.request_stop();
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    void run(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        while (!stop.stop_requested()) {
            // With WNOHANG an answer of 0 means the process still runs, so its pid stays for the
            // next round. ECHILD means there is no such child left to wait for.
            std::erase_if(pending_, [](pid_t pid) {
                int status = 0;
                const pid_t answer = waitpid(pid, &status, WNOHANG);
                return answer == pid || (answer < 0 && errno == ECHILD);
            });
            if (pending_.empty())
                changed_.wait(lock, stop, [this] { return !pending_.empty(); });
            else
                changed_.wait_for(lock, stop, std::chrono::milliseconds(100), [] { return false; });
        }
    }

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::vector<pid_t> pending_;
    std::jthread thread_;
};

// Ties init to destroy, so the actions are released on the throwing path of launch() too.
struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct Attributes {
    posix_spawnattr_t attributes;
    Attributes() { posix_spawnattr_init(&attributes); }
    ~Attributes() { posix_spawnattr_destroy(&attributes); }
};

}  // namespace

std::shared_ptr<HostProcess> HostProcess::launch(const std::string& executable,
                                                 const std::vector<std::string>& arguments,
                                                 const Environment& environment) {
    auto failure = [](int code) {
        return std::system_error(code, std::generic_category(), "The model host could not be launched");
    };

    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC) != 0) throw failure(errno);
    int errors[2];
    if (pipe2(errors, O_CLOEXEC | O_NONBLOCK) != 0) {
        // close() may overwrite errno, so the code is kept first.
        const int code = errno;
        ::close(pipe[0]);
        ::close(pipe[1]);
        throw failure(code);
    }
    // The host's writes must not fail for want of room; only our end reads without waiting.
    fcntl(errors[1], F_SETFL, fcntl(errors[1], F_GETFL) & ~O_NONBLOCK);

    FileActions files;
    Attributes attributes;
    // The posix_spawn functions return their error instead of setting errno. The first failure
    // skips the later steps and reaches the common cleanup below.
    int error = posix_spawn_file_actions_adddup2(&files.actions, pipe[0], 0);
    if (!error) error = posix_spawn_file_actions_addopen(&files.actions, 1, "/dev/null", O_WRONLY, 0);
    if (!error) error = posix_spawn_file_actions_adddup2(&files.actions, errors[1], 2);
    // Must stay last: it closes the pipe descriptors that the dup2 actions above copy from.
    if (!error) error = posix_spawn_file_actions_addclosefrom_np(&files.actions, 3);

    // The host starts with an empty signal mask and default actions, whatever this thread
    // blocks or this process handles.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD, SIGQUIT, SIGUSR1, SIGUSR2}) sigaddset(&defaults, signal);
    if (!error) error = posix_spawnattr_setsigmask(&attributes.attributes, &none);
    if (!error) error = posix_spawnattr_setsigdefault(&attributes.attributes, &defaults);
    // Without these flags posix_spawn ignores the mask and the default set.
    if (!error)
        error = posix_spawnattr_setflags(&attributes.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argumentTexts;
    argumentTexts.reserve(arguments.size() + 1);
    argumentTexts.push_back(executable);
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // Pointers are taken only once the vector is complete; growing it could move the strings and
    // leave argv dangling. The environment below is built in the same two passes.
    for (auto& text : argumentTexts) argv.push_back(text.data());
    argv.push_back(nullptr);

    std::vector<std::string> environmentTexts;
    for (const auto& [name, value] : environment) environmentTexts.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& text : environmentTexts) envp.push_back(text.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    if (!error) error = posix_spawn(&pid, executable.c_str(), &files.actions, &attributes.attributes, argv.data(),
                                    envp.data());
    // The key lies in these texts: wipe them before they are freed.
    for (auto& text : environmentTexts) std::fill(text.begin(), text.end(), '\0');
    ::close(pipe[0]);
    ::close(errors[1]);
    if (error) {
        ::close(pipe[1]);
        ::close(errors[0]);
        throw failure(error);
    }
    // This side keeps only the writing end of the input and the reading end of the errors. Its
    // copy of the error pipe's writing end is closed by now, else errorOutput() could never see
    // the end of the stream.
    return std::shared_ptr<HostProcess>(new HostProcess(pid, pipe[1], errors[0]));
}

HostProcess::~HostProcess() {
    closeInput();
    terminate();
    if (watcher_.joinable()) {
        if (watcher_.get_id() == std::this_thread::get_id()) {
            // Dropped by its own callback: the thread touches nothing of ours after it.
            watcher_.detach();
        } else {
            // Wakes the poll in watch(). The join also waits for a callback already under way, so
            // wake_ is closed only when the thread no longer uses it.
            const uint64_t one = 1;
            [[maybe_unused]] ssize_t written = ::write(wake_, &one, sizeof one);
            watcher_.join();
        }
    }
    if (wake_ >= 0) ::close(wake_);
    std::lock_guard lock(mutex_);
    if (errors_ >= 0) ::close(errors_);
    if (!reapLocked()) Reaper::shared().add(pid_);
}

// Needs mutex_ held. The result is remembered because a child can be waited for only once; after
// that its pid may belong to another process.
bool HostProcess::reapLocked() {
    if (ended_) return true;
    int status = 0;
    const pid_t answer = waitpid(pid_, &status, WNOHANG);
    if (answer == pid_) {
        ended_ = true;
        status_ = status;
    } else if (answer < 0 && errno == ECHILD) {
        // Reaped elsewhere; nothing to wait for.
        ended_ = true;
        status_ = 0;
    }
    return ended_;
}

bool HostProcess::isRunning() {
    std::lock_guard lock(mutex_);
    return !reapLocked();
}

// Empty while the child runs or when a signal ended it: exit(3) gives 3, death by SIGTERM gives
// nothing.
std::optional<int> HostProcess::exitCode() {
    std::lock_guard lock(mutex_);
    if (!reapLocked() || !WIFEXITED(status_)) return std::nullopt;
    return WEXITSTATUS(status_);
}

void HostProcess::closeInput() {
    std::lock_guard lock(mutex_);
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
}

std::string HostProcess::errorOutput() {
    std::lock_guard lock(mutex_);
    char chunk[4096];
    // Reads what is there without waiting: an empty pipe ends the loop and stays open for the next
    // call, end of stream closes it. Text gathers across calls, and only the last errorLimit bytes
    // are kept.
    while (errors_ >= 0) {
        const ssize_t n = ::read(errors_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) {
                ::close(errors_);
                errors_ = -1;
            }
            break;
        }
        errorText_.append(chunk, static_cast<std::size_t>(n));
        if (errorText_.size() > errorLimit) errorText_.erase(0, errorText_.size() - errorLimit);
    }
    return errorText_;
}

// Only the first listener is taken. The lock is held until watcher_ is assigned, and watch() needs
// it before calling back, so even a child that ends at once cannot trigger the callback too early.
void HostProcess::whenEnded(std::function<void()> ended) {
    std::lock_guard lock(mutex_);
    if (watcher_.joinable() || !ended) return;
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    // Without a process descriptor (an old kernel) the thread looks every 100 ms instead.
    const int pidfd = ended_ ? -1 : static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    watcher_ = std::thread([this, pidfd, ended = std::move(ended)]() mutable {
        nameThisThread("process watch");
        watch(pidfd, std::move(ended));
    });
}

void HostProcess::watch(int pidfd, std::function<void()> ended) {
    for (;;) {
        // poll skips a negative descriptor, so without a pidfd only wake_ is watched and the 100
        // ms timeout drives the check.
        pollfd watched[2] = {{wake_, POLLIN, 0}, {pidfd, POLLIN, 0}};
        if (::poll(watched, 2, pidfd >= 0 ? -1 : 100) < 0 && errno != EINTR) ::usleep(100 * 1000);
        if (watched[0].revents != 0) {
            if (pidfd >= 0) ::close(pidfd);
            return;  // dropped by its owner
        }
        // Another method may have reaped the child already; ended_ still ends the loop then. The
        // lock is released before ended() runs, so the callback may use or drop this object.
        std::lock_guard lock(mutex_);
        if (reapLocked()) break;
    }
    if (pidfd >= 0) ::close(pidfd);
    // Nothing of this object is touched after the call: it may end this object.
    ended();
}

void HostProcess::terminate() {
    std::lock_guard lock(mutex_);
    // Checking under the same lock keeps the signal on target: an unreaped child still holds its
    // pid, so the number cannot have been reused.
    if (!reapLocked()) ::kill(pid_, SIGTERM);
}

}  // namespace moxel
