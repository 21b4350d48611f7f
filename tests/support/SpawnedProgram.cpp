/*
 * Runs a child program with its standard input and output on pipes and talks to it a line at a
 * time. Output read past the end of a line waits in pending_ for the next readLine(). The child's
 * wait status is collected once, by running() or reap(), and kept in status_; from then on the pid
 * is neither signalled nor waited for, as the system may have given it to another process.
 * finish() ends the child by closing its input, stop() by a signal, and the destructor kills one
 * that is still uncollected.
 */
#include "support/SpawnedProgram.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace moxel::test {

namespace {

// A name with a value replaces the inherited entry, and a name without one removes it: {LANG: "C",
// DISPLAY: nullopt} gives LANG=C and no DISPLAY. Other entries pass through unchanged.
std::vector<std::string> mergedEnvironment(const std::map<std::string, std::optional<std::string>>& changes) {
    std::vector<std::string> out;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string text = *entry;
        auto equals = text.find('=');
        std::string name = equals == std::string::npos ? text : text.substr(0, equals);
        if (changes.count(name)) continue;
        out.push_back(std::move(text));
    }
    for (const auto& [name, value] : changes)
        if (value) out.push_back(name + "=" + *value);
    return out;
}

}  // namespace

// Takes the raw status from waitpid, not an exit code: on Linux 256 reads "exit 1" and 9 reads
// "signal 9".
std::string describeStatus(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

SpawnedProgram::SpawnedProgram(const Launch& launch) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    std::string errorPath = launch.errorFile.empty() ? std::string("/dev/null") : launch.errorFile.string();
    // The pipe ends are close-on-exec, but the copies dup2 makes are not, so the child keeps just
    // its standard streams. Were the write end of its own input to leak into it, closing ours
    // would not end that input.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);

    std::vector<std::string> args{launch.program};
    args.insert(args.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = mergedEnvironment(launch.environment);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The error comes back as the return value, and the pid is then unspecified, so it is set to
    // -1 for the later checks. The path is used as given, without a search in PATH.
    if (posix_spawn(&pid_, launch.program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
}

SpawnedProgram::~SpawnedProgram() {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        reap(std::chrono::seconds(5));
    }
    if (input_ >= 0) ::close(input_);
    if (output_ >= 0) ::close(output_);
}

// Asking can also collect the child, so the status is stored for reap() and stop(), which could
// not get it a second time.
bool SpawnedProgram::running() {
    if (pid_ <= 0 || status_) return false;
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        status_ = status;
        return false;
    }
    return r == 0;
}

// Buffered text is looked at before the clock: after one read of "a\nb\n" the first call gives "a"
// and the next gives "b" without polling, even with a limit of zero. On a timeout or at the end of
// output an unfinished line stays in pending_.
std::optional<std::string> SpawnedProgram::readLine(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (auto eol = pending_.find('\n'); eol != std::string::npos) {
            std::string line = pending_.substr(0, eol);
            pending_.erase(0, eol + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || output_ < 0) return std::nullopt;
        pollfd fd{output_, POLLIN, 0};
        int ready = ::poll(&fd, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char chunk[4096];
        ssize_t n = ::read(output_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        pending_.append(chunk, std::size_t(n));
    }
}

// Lines without the prefix are read and dropped. The limit covers the whole search: with 1000 ms
// and a wrong line after 300, about 700 remain for the next.
std::optional<std::string> SpawnedProgram::waitForLine(const std::string& prefix, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        auto line = readLine(left);
        if (!line) return std::nullopt;
        if (line->rfind(prefix, 0) == 0) return line;
    }
}

bool SpawnedProgram::write(const std::string& line) {
    if (input_ < 0) return false;
    std::string data = line + "\n";
    std::size_t written = 0;
    // A pipe may take part of the data, so the rest is sent from where the last write stopped.
    while (written < data.size()) {
        ssize_t n = ::write(input_, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += std::size_t(n);
    }
    return true;
}

// The reply is simply the next unread line, so output left over from earlier would be taken for
// it.
std::optional<std::string> SpawnedProgram::send(const std::string& line, std::chrono::milliseconds limit) {
    if (!write(line)) return std::nullopt;
    return readLine(limit);
}

// No reply and a reply that is not valid JSON both give a discarded value; check is_discarded().
nlohmann::json SpawnedProgram::sendJSON(const std::string& line) {
    auto reply = send(line);
    if (!reply) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(*reply, nullptr, false);
}

// Asks before looking at the clock, so a limit of zero still collects a child that has already
// ended. Between tries, a poll on no descriptor sleeps for 10 ms.
std::optional<int> SpawnedProgram::reap(std::chrono::milliseconds limit) {
    if (status_) return status_;
    if (pid_ <= 0) return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            status_ = status;
            return status_;
        }
        if (r < 0 && errno != EINTR) return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, 10);
    }
}

// A status means that the child ended within the limit or had ended before. One that had to be
// killed gives nullopt, though its status is then kept and a later call returns it.
std::optional<int> SpawnedProgram::stop(int signal, std::chrono::milliseconds limit) {
    if (status_) return status_;
    if (pid_ <= 0) return std::nullopt;
    ::kill(pid_, signal);
    if (auto status = reap(limit)) return status;
    ::kill(pid_, SIGKILL);
    reap(std::chrono::seconds(5));
    return std::nullopt;
}

// Closing the input first lets a program that reads to the end of it leave by itself; the kill is
// for one that does not within the limit.
void SpawnedProgram::finish(std::chrono::milliseconds limit) {
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
    if (pid_ <= 0 || status_) return;
    if (!reap(limit)) {
        ::kill(pid_, SIGKILL);
        reap(std::chrono::seconds(5));
    }
}

}  // namespace moxel::test
