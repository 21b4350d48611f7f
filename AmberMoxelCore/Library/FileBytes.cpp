/*
 * Reads and replaces whole files. write() fills a temporary file and renames it over the target
 * only once the earlier steps have succeeded, so a reader finds the old bytes or the new ones, not
 * a mixture.
 */
#include "Library/FileBytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace moxel::FileBytes {

std::optional<std::string> read(const std::filesystem::path& file) {
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream content;
    // An empty file sets the fail bit of content, not the bad bit of in, and so reads as an empty
    // string.
    content << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return content.str();
}

void write(const std::filesystem::path& file, const std::string& bytes) {
    // The same folder keeps the rename within one file system. mkstemp replaces the X's in this
    // string.
    std::string temporary = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) throw std::system_error(errno, std::generic_category(), file.string());
    size_t written = 0;
    int failure = 0;
    while (!failure && written < bytes.size()) {
        ssize_t n = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes written counts as EIO, or the loop could go on forever.
        if (n <= 0) failure = n < 0 ? errno : EIO;
        else written += size_t(n);
    }
    // The bytes are flushed before the rename gives them the file's name.
    if (!failure && ::fsync(descriptor) != 0) failure = errno;
    if (::close(descriptor) != 0 && !failure) failure = errno;
    if (!failure && std::rename(temporary.c_str(), file.c_str()) != 0) failure = errno;
    if (failure) {
        ::unlink(temporary.c_str());
        throw std::system_error(failure, std::generic_category(), file.string());
    }
}

}  // namespace moxel::FileBytes
