// An add-on file read for installing: its size is judged before and during the read, so a file
// whose size attribute says less than it holds is refused after at most limit + 1 bytes; what is
// no file (a named pipe, a folder, a device, a socket) is told for what it is, never waited on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <chrono>
#include <fstream>
#include <future>

#include "App/PackageFile.h"
#include "ExtensionStore/ExtensionStore.h"

namespace moxel {
namespace {

const std::string tooLarge = "Package exceeds 256 KB.";

struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string name = (std::filesystem::temp_directory_path() / "moxel-package-XXXXXX").string();
        path = ::mkdtemp(name.data()) ? name : std::string();
    }
    ~Folder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

TEST(PackageFile, RefusesWhatIsLargerThanTheLimitAndReadsTheRest) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::size_t limit = ExtensionStore::fileLimit;
    struct Case {
        const char* name;
        std::optional<std::size_t> size;  // none: no file at all
        bool read;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"at the limit", limit, true, ""},
        {"one byte more", limit + 1, false, tooLarge},
        {"empty", 0, true, ""},
        {"missing: its size cannot be learned", std::nullopt, false, tooLarge},
    };
    for (const auto& c : cases) {
        const auto file = folder.path / "pack.json";
        std::filesystem::remove(file);
        if (c.size) std::ofstream(file, std::ios::binary) << std::string(*c.size, 'a');
        PackageFile read = PackageFile::read(file, limit);
        EXPECT_EQ(read.bytes.has_value(), c.read) << c.name;
        if (read.bytes) EXPECT_EQ(read.bytes->size(), *c.size) << c.name;
        EXPECT_EQ(read.error, c.error) << c.name;
    }
}

// /proc/self/maps says it is empty and holds a line per mapping: with a few thousand mappings it
// holds more than the limit.
TEST(PackageFile, AFileHoldingMoreThanItsSizeSaysIsRefusedByTheRead) {
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    const int count = 6000;  // neighbours of other protections stay apart: a line each
    void* area = ::mmap(nullptr, page * count, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    for (int i = 0; i < count; i += 2) ::mprotect(static_cast<char*>(area) + page * i, page, PROT_NONE);
    const std::filesystem::path maps = "/proc/self/maps";
    std::error_code error;
    ASSERT_EQ(std::filesystem::file_size(maps, error), 0u) << error.message();
    PackageFile read = PackageFile::read(maps, ExtensionStore::fileLimit);
    ::munmap(area, page * count);
    EXPECT_FALSE(read.bytes.has_value()) << read.bytes->size() << " bytes read";
    EXPECT_EQ(read.error, tooLarge);
}

// Each is opened without waiting and judged by what was opened: a named pipe with no writer, or
// one whose writer holds it open, is refused at once rather than read or waited on.
TEST(PackageFile, WhatIsNoFileIsToldForWhatItIs) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const auto pipe = folder.path / "pack.json";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);
    const auto linked = folder.path / "linked.json";
    std::filesystem::create_symlink(pipe, linked);
    const auto socketPath = folder.path / "socket.json";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << std::strerror(errno);
    std::filesystem::create_directory(folder.path / "folder.json");
    struct Case {
        const char* name;
        std::filesystem::path path;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"a named pipe", pipe, "\u201Cpack.json\u201D is a named pipe, not a file."},
        {"a link to a named pipe", linked, "\u201Clinked.json\u201D is a named pipe, not a file."},
        {"a folder", folder.path / "folder.json", "\u201Cfolder.json\u201D is a folder, not a file."},
        {"a device", "/dev/zero", "\u201Czero\u201D is a device, not a file."},
        {"a socket", socketPath, "\u201Csocket.json\u201D is a socket, not a file."},
    };
    // A read that waits on the pipe is let go by a writer after a bounded wait, and fails.
    auto readBounded = [&](const std::filesystem::path& path) {
        auto reading = std::async(std::launch::async, [&] { return PackageFile::read(path, ExtensionStore::fileLimit); });
        if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << path << ": the read waits on what it opened";
            const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
        return reading.get();
    };
    for (const auto& c : cases) {
        PackageFile read = readBounded(c.path);
        EXPECT_FALSE(read.bytes.has_value()) << c.name;
        EXPECT_EQ(read.error, c.error) << c.name;
    }
    // With a writer holding the pipe open and bytes waiting in it, it is still no file.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "{}", 2), 2);
    PackageFile read = readBounded(pipe);
    EXPECT_FALSE(read.bytes.has_value());
    EXPECT_EQ(read.error, "\u201Cpack.json\u201D is a named pipe, not a file.");
    ::close(writer);
    ::close(reader);
    ::close(listener);
}

}  // namespace
}  // namespace moxel
