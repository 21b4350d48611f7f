#include "Screen/Asar.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Platform/JSONText.h"
#include "Screen/NameDigest.h"

namespace moxel::Asar {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t headerLimit = 1u << 26;

uint32_t le32(const unsigned char* b) { return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24; }

struct Header {
    nlohmann::json files;
    uint64_t base = 0;
};

std::optional<Header> header(std::ifstream& in) {
    unsigned char prefix[16];
    if (!in.read(reinterpret_cast<char*>(prefix), 16)) return std::nullopt;
    const uint32_t length = le32(prefix + 12);
    if (length == 0 || length >= headerLimit) return std::nullopt;
    std::string text(length, '\0');
    if (!in.read(text.data(), std::streamsize(length))) return std::nullopt;
    nlohmann::json root = JSONText::parseOrDiscarded(text);
    if (!root.is_object()) return std::nullopt;
    auto files = root.find("files");
    if (files == root.end() || !files->is_object()) return std::nullopt;
    return Header{std::move(*files), uint64_t(le32(prefix + 4)) + 8};
}

// A member name that stays inside its folder.
bool safeName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

bool isFont(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == "ttf" || ext == "otf" || ext == "ttc" || ext == "woff" || ext == "woff2";
}

// The "offset" text as a number: decimal digits with an optional plus sign; else 0.
uint64_t offsetOf(const nlohmann::json& node) {
    auto it = node.find("offset");
    if (it == node.end() || !it->is_string()) return 0;
    std::string text = it->get<std::string>();
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    if (text.empty() || text.size() > 19) return 0;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + uint64_t(c - '0');
    }
    return value;
}

void walk(const nlohmann::json& folder, const std::string& prefix, uint64_t base, std::vector<Entry>& out, int depth) {
    if (depth > 64) return;
    for (auto it = folder.begin(); it != folder.end(); ++it) {
        const nlohmann::json& node = it.value();
        if (!node.is_object() || !safeName(it.key())) continue;
        const std::string path = prefix + "/" + it.key();
        auto files = node.find("files");
        if (files != node.end() && files->is_object()) {
            walk(*files, path, base, out, depth + 1);
            continue;
        }
        if (!isFont(it.key())) continue;
        const uint64_t offset = offsetOf(node);
        if (offset > UINT64_MAX - base) continue;
        Entry e{path, offset + base, 0, false};
        if (auto size = node.find("size"); size != node.end() && size->is_number_integer()) e.size = size->get<int64_t>();
        if (auto unpacked = node.find("unpacked"); unpacked != node.end() && unpacked->is_boolean()) e.unpacked = unpacked->get<bool>();
        out.push_back(std::move(e));
    }
}

}  // namespace

bool writeWhole(const fs::path& target, const std::string& bytes) {
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += size_t(n);
    }
    ::fchmod(fd, 0644);
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(pattern.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) ::unlink(pattern.c_str());
    return ok;
}

std::vector<Entry> fonts(const fs::path& archive) {
    std::ifstream in(archive, std::ios::binary);
    if (!in) return {};
    auto h = header(in);
    if (!h) return {};
    std::vector<Entry> out;
    walk(h->files, "", h->base, out, 0);
    return out;
}

std::optional<fs::path> extract(const Entry& entry, const fs::path& archive, const fs::path& folder) {
    // Every level of the path must be a plain name (entries not listed by `fonts` included).
    std::vector<std::string> levels;
    for (size_t start = 1; start <= entry.path.size();) {
        size_t slash = entry.path.find('/', start);
        if (slash == std::string::npos) slash = entry.path.size();
        levels.push_back(entry.path.substr(start, slash - start));
        start = slash + 1;
    }
    if (entry.path.empty() || entry.path[0] != '/' || levels.empty()) return std::nullopt;
    for (const std::string& level : levels)
        if (!safeName(level)) return std::nullopt;

    const fs::path target = folder / (nameDigest(archive.string() + "\n" + entry.path) + "-" + levels.back());
    std::error_code ec;
    // Without the archive's bytes, a copy of the entry's size made earlier is the best there is.
    auto kept = [&]() -> std::optional<fs::path> {
        if (fs::is_regular_file(target, ec) && entry.size >= 0 && fs::file_size(target, ec) == uint64_t(entry.size) && !ec)
            return target;
        return std::nullopt;
    };
    std::string bytes;
    if (entry.unpacked) {
        fs::path file = archive;
        file += ".unpacked";
        for (const std::string& level : levels) file /= level;
        std::ifstream in(file, std::ios::binary);
        if (!in) return kept();
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        if (in.bad()) return kept();
    } else {
        if (entry.size < 0 || entry.size > (int64_t(1) << 30)) return kept();
        std::ifstream in(archive, std::ios::binary);
        if (!in) return kept();
        in.seekg(std::streamoff(entry.offset));
        bytes.resize(size_t(entry.size));
        in.read(bytes.data(), std::streamsize(entry.size));
        if (in.gcount() != std::streamsize(entry.size)) return kept();
    }
    // A copy already there is kept only when it holds these very bytes (an updated archive may
    // hold another font of the same name and size).
    if (fs::is_regular_file(target, ec) && fs::file_size(target, ec) == bytes.size() && !ec) {
        std::ifstream held(target, std::ios::binary);
        std::string there{std::istreambuf_iterator<char>(held), {}};
        if (there == bytes) return target;
    }
    fs::create_directories(folder, ec);
    if (!writeWhole(target, bytes)) return std::nullopt;
    return target;
}

}  // namespace moxel::Asar
