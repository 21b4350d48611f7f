#pragma once
// Fixtures of the model host tests: a temporary folder holding a copy of the model host with
// the stand-in model server beside it as "llama-server", what the stand-in recorded there,
// hosts started by hand, and bounded waits for processes to end.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Models/BuiltInModel.h"

namespace moxel::test {

class HostFolder {
public:
    // `withServer` false leaves "llama-server" out.
    explicit HostFolder(const nlohmann::json& config = nlohmann::json::object(), bool withServer = true);
    ~HostFolder();
    HostFolder(const HostFolder&) = delete;
    HostFolder& operator=(const HostFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path host() const { return path_ / "moxel-model-host"; }
    std::filesystem::path server() const { return path_ / "llama-server"; }
    // Rewrites the stand-in's "standin.json" (read by each server when it starts).
    void configure(const nlohmann::json& config) const;

    // The records of every stand-in server started from this folder, oldest first.
    std::vector<nlohmann::json> servers() const;
    // Waits until `n` servers have recorded themselves; the n-th record, or nothing.
    std::optional<nlohmann::json> waitForServer(std::size_t n = 1) const;
    // Every request the stand-in servers received, in order.
    std::vector<nlohmann::json> requests() const;

private:
    std::filesystem::path path_;
};

// True when no such process exists or it has ended and waits to be reaped.
bool processGone(pid_t pid);
// Waits (bounded) until processGone is true.
bool waitUntilGone(pid_t pid);
// Waits (bounded) for a child of this process to end; its wait status, or nothing.
std::optional<int> waitForExit(pid_t child);

enum class HostInput { pipe, nullDevice, closed };
struct StartedHost {
    pid_t pid = -1;
    int input = -1;   // the write end of its input pipe; -1 for other inputs
    int errors = -1;  // the read end of its standard error when captured; -1 otherwise
};
// Starts the host of `folder` with these arguments (after the program name), input and
// environment ("NAME=value" texts); its standard error comes back through `errors` when
// `captureErrors`.
StartedHost startHost(const HostFolder& folder, const std::vector<std::string>& arguments, HostInput input,
                      const std::vector<std::string>& environment = {"PATH=/usr/bin:/bin"},
                      bool captureErrors = false);
// Everything written to the descriptor until its end; closes it.
std::string readToEnd(int fd);

// A built-in model whose file (`content`) lies in this process's model hub, so that it
// verifies; removed again by removeModelFile.
BuiltInModel installedModel(const std::string& id, BuiltInModel::Purpose purpose, const std::string& content);
void removeModelFile(const BuiltInModel& model);

}  // namespace moxel::test
