#pragma once
// A program started by a test with its own environment: pipes on its standard input and
// output (read as lines), its standard error kept in a file. Every wait is bounded; the
// program is killed and reaped when the object goes unless it was stopped before.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace moxel::test {

class SpawnedProgram {
public:
    struct Launch {
        std::string program;                        // path of the executable
        std::vector<std::string> arguments;         // after the program's name
        // Set (or, with an empty optional, removed) over this process's environment.
        std::map<std::string, std::optional<std::string>> environment;
        std::filesystem::path errorFile;            // standard error goes here; /dev/null when empty
    };

    explicit SpawnedProgram(const Launch& launch);
    ~SpawnedProgram();
    SpawnedProgram(const SpawnedProgram&) = delete;
    SpawnedProgram& operator=(const SpawnedProgram&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // True while the program runs (it has not ended or been reaped).
    bool running();

    // The next line of its standard output, or nothing when none came in time.
    std::optional<std::string> readLine(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Skips lines until one starts with `prefix`; that line, or nothing.
    std::optional<std::string> waitForLine(const std::string& prefix, std::chrono::milliseconds limit);
    bool write(const std::string& line);
    // Writes a line and answers the next line of output.
    std::optional<std::string> send(const std::string& line, std::chrono::milliseconds limit = std::chrono::seconds(10));
    nlohmann::json sendJSON(const std::string& line);

    // Sends `signal` and waits for the end; the wait status, or nothing when it did not end in
    // time (it is then killed). A second call answers the first status.
    std::optional<int> stop(int signal, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Closes its standard input, waits for it to end, kills it after the limit.
    void finish(std::chrono::milliseconds limit = std::chrono::seconds(5));

private:
    std::optional<int> reap(std::chrono::milliseconds limit);

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
    std::optional<int> status_;
};

// Builds the text a program's exit status names ("exit 0", "signal 9").
std::string describeStatus(int status);

}  // namespace moxel::test
