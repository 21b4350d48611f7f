#include "App/PackageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace moxel {

PackageFile PackageFile::read(const std::filesystem::path& file, std::size_t limit) {
    const std::string tooLarge = "Package exceeds 256 KB.";
    const std::string unreadable = "Could not read “" + file.filename().string() + "”.";
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(file, sizeError);
    if (sizeError || size > limit) return {std::nullopt, tooLarge};
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {std::nullopt, unreadable};
    // The read itself keeps to the limit: a file that holds more than its size says stops here.
    std::string bytes(limit + 1, '\0');
    std::size_t done = 0;
    bool fine = true;
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fine = false;
        if (n <= 0) break;
        done += std::size_t(n);
    }
    ::close(fd);
    if (!fine) return {std::nullopt, unreadable};
    if (done > limit) return {std::nullopt, tooLarge};
    bytes.resize(done);
    return {std::move(bytes), {}};
}

}  // namespace moxel
