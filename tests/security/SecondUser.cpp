/*
 * Starts a helper program under uid 65534 and provides the folders, ports and mode checks used
 * around it. A test first asks secondUserUnavailable, then builds a SecondUser, whose constructor
 * waits for the helper's first line, and later calls received to end it and collect the rest.
 * SharedFolder stands apart and ties a temporary folder to its own lifetime.
 */
#include "SecondUser.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "support/SourceTree.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace moxel::test {

namespace {
constexpr const char* setpriv = "/usr/bin/setpriv";
}

std::optional<std::string> secondUserUnavailable() {
    if (::geteuid() != 0) return "acting as a second local user needs root (setpriv drops to uid 65534)";
    if (::access(setpriv, X_OK) != 0) return "setpriv (util-linux) is not installed";
    return std::nullopt;
}

SecondUser::SecondUser(const std::vector<std::string>& command) {
    SpawnedProgram::Launch launch;
    launch.program = setpriv;
    const std::string id = std::to_string(secondUid);
    launch.arguments = {"--reuid=" + id, "--regid=" + id, "--clear-groups", MOXEL_SECOND_USER_PATH};
    launch.arguments.insert(launch.arguments.end(), command.begin(), command.end());
    program = std::make_unique<SpawnedProgram>(launch);
    // The helper prints this line once its link, lock or socket is in place, so the test can go on
    // at once. With no line in ten seconds ready stays empty and succeeded() is false.
    if (auto line = program->readLine(10s)) ready = *line;
}

std::string SecondUser::received() {
    if (!program) return {};
    program->finish(5s);
    std::string all;
    while (auto line = program->readLine(200ms)) all += *line + "\n";
    // A second call finds no program and answers an empty string.
    program.reset();
    return all;
}

SharedFolder::SharedFolder(unsigned mode) {
    std::string pattern = (fs::temp_directory_path() / "moxel-security-XXXXXX").string();
    // On failure both paths stay empty, and the destructor then removes nothing.
    if (!::mkdtemp(pattern.data())) return;
    parent_ = pattern;
    ::chmod(parent_.c_str(), 0755);
    // The umask cuts mkdir's mode but not chmod's: under umask 022 a wanted 0777 would come out as
    // 0755.
    path_ = parent_ / "folder";
    ::mkdir(path_.c_str(), 0700);
    ::chmod(path_.c_str(), mode);
}

SharedFolder::~SharedFolder() {
    std::error_code error;
    if (!parent_.empty()) fs::remove_all(parent_, error);
}

int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    // sin_port stays 0, so bind lets the kernel pick a port, which getsockname reads back.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

}  // namespace moxel::test
