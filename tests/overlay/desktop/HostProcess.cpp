/*
 * Runs a child program and talks to it in lines over two pipes. The constructor spawns it,
 * waitReady() reads until its greeting, and then send() writes one command and takes the next line
 * as the answer, so commands go one at a time. Bytes read past a line's end wait in a buffer for
 * the next read. stop() ends the child in steps, from closing its input to killing it, and resets
 * the descriptors and the process id so that it can be called again.
 */
#include "HostProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace moxel::testing {

HostProcess::HostProcess(const std::string& program) {
    int in[2], out[2];
    // Close-on-exec keeps the pipe ends themselves out of the host; the copies made by dup2 below
    // do not carry the flag. A host holding the write end of its own input would never see that
    // input end.
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
}

HostProcess::~HostProcess() { stop(); }

// Serves buffered text before reading more: from "ok\nrea" it returns "ok" and keeps "rea". Time
// out, end of output and a read error all give nothing.
std::optional<std::string> HostProcess::readLine(std::chrono::milliseconds limit) {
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
        // A signal cut the wait short; the next round works out the time left from the fixed
        // deadline.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char chunk[4096];
        ssize_t n = ::read(output_, chunk, sizeof chunk);
        if (n <= 0) return std::nullopt;
        pending_.append(chunk, std::size_t(n));
    }
}

bool HostProcess::waitReady(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        auto line = readLine(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
        if (!line) return false;
        // Other lines before the greeting are dropped. Only the start is compared, so "ready 5"
        // counts.
        if (line->rfind("ready", 0) == 0) return true;
    }
    return false;
}

std::optional<std::string> HostProcess::send(const std::string& line, std::chrono::milliseconds limit) {
    if (input_ < 0) return std::nullopt;
    std::string data = line + "\n";
    std::size_t written = 0;
    // A pipe may take just part of the data, so writing goes on from where it stopped.
    while (written < data.size()) {
        ssize_t n = ::write(input_, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        written += std::size_t(n);
    }
    return readLine(limit);
}

nlohmann::json HostProcess::sendJSON(const std::string& line) {
    auto reply = send(line);
    if (!reply) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(*reply, nullptr, false);
}

bool HostProcess::setText(const std::string& field, const std::string& text) {
    // JSON escapes line breaks, so text of several lines still travels as one command line.
    return send("set " + field + " " + nlohmann::json(text).dump()) == std::optional<std::string>("ok");
}

void HostProcess::pause() {
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void HostProcess::resume() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
}

void HostProcess::stop() {
    if (input_ >= 0) {
        ::close(input_);  // the host quits at the end of its input
        input_ = -1;
    }
    if (pid_ > 0) {
        ::kill(pid_, SIGCONT);
        bool reaped = false;
        // Up to 100 rounds of 20 ms give the host about 2 seconds to quit by itself. It was sent
        // SIGCONT first because a paused process cannot notice that its input ended.
        for (int tries = 0; tries < 100 && !reaped; ++tries) {
            int status;
            pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_ || (r < 0 && errno == ECHILD)) {
                reaped = true;
                break;
            }
            pollfd none{-1, 0, 0};
            ::poll(&none, 0, 20);
        }
        if (!reaped) {
            ::kill(pid_, SIGKILL);
            int status;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
        pid_ = -1;
    }
    if (output_ >= 0) {
        ::close(output_);
        output_ = -1;
    }
}

}  // namespace moxel::testing
