#pragma once
// Another local user, for the security tests: the moxel-second-user helper started through
// setpriv under an unprivileged uid, and folders that user can or cannot reach. The tests run as
// root; without root (or without setpriv) they are skipped with the reason.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/SpawnedProgram.h"

namespace moxel::test {

constexpr uid_t secondUid = 65534;

// Why no second user can be played here; nothing when one can.
std::optional<std::string> secondUserUnavailable();

#define MOXEL_NEEDS_SECOND_USER()                                                  \
    do {                                                                           \
        if (auto why = ::moxel::test::secondUserUnavailable()) GTEST_SKIP() << *why; \
    } while (false)

// The helper running one command as the second user. `ready` holds its first line.
struct SecondUser {
    explicit SecondUser(const std::vector<std::string>& command);
    // Whether the command did what it was asked ("ready").
    bool succeeded() const { return ready == "ready"; }
    // Ends the helper and answers everything it received after its first line.
    std::string received();

    std::unique_ptr<SpawnedProgram> program;
    std::string ready;
};

// A fresh folder under the temporary folder with `mode`, inside a parent that every user may
// pass through; removed with its contents when it goes.
class SharedFolder {
public:
    explicit SharedFolder(unsigned mode);
    ~SharedFolder();
    SharedFolder(const SharedFolder&) = delete;
    SharedFolder& operator=(const SharedFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path parent_;
    std::filesystem::path path_;
};

// A free TCP port on 127.0.0.1.
int freePort();
// Mode bits of a file or folder (not following a last link).
unsigned modeOf(const std::filesystem::path& path);

}  // namespace moxel::test
