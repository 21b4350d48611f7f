#pragma once
// A host program of ours, started with pipes on its standard input and output; commands are
// lines, each answered by one line. Every wait is bounded; the process is killed and reaped
// when the object goes.
#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>

#include <nlohmann/json.hpp>

namespace moxel::testing {

class HostProcess {
public:
    explicit HostProcess(const std::string& program);
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Waits for the host's "ready" line.
    bool waitReady(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Sends a command and answers its reply line, or nothing when none came in time.
    std::optional<std::string> send(const std::string& line,
                                    std::chrono::milliseconds limit = std::chrono::seconds(10));
    // The reply as JSON (discarded when it is none).
    nlohmann::json sendJSON(const std::string& line);
    // Sends "set <field> <text>" with the text as JSON; true on "ok".
    bool setText(const std::string& field, const std::string& text);

    void pause();   // SIGSTOP
    void resume();  // SIGCONT
    void stop();

private:
    std::optional<std::string> readLine(std::chrono::milliseconds limit);

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
};

}  // namespace moxel::testing
