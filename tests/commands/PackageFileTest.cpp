// An add-on file read for installing: its size is judged before and during the read, so a file
// whose size attribute says less than it holds is refused after at most limit + 1 bytes.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include <fstream>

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

}  // namespace
}  // namespace moxel
