#pragma once
// Fonts for the screen tests: a copy of DejaVu Sans under another family name (same-length names
// swapped in its name table, which no reader checks), so that a family can be "missing" from this
// computer and then arrive; and a scratch folder.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>

namespace moxel::testing {

inline const std::filesystem::path dejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The bytes of DejaVu Sans with its family renamed to `family` (11 characters); nothing without
// the font.
inline std::optional<std::string> renamedFont(const std::string& family) {
    std::ifstream in(dejaVuSans, std::ios::binary);
    if (!in || family.size() != 11) return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const std::string from = "DejaVu Sans";
    std::string wideFrom, wideTo;
    for (size_t i = 0; i < from.size(); ++i) {
        wideFrom += '\0';
        wideFrom += from[i];
        wideTo += '\0';
        wideTo += family[i];
    }
    for (auto [a, b] : {std::pair{from, family}, std::pair{wideFrom, wideTo}})
        for (size_t at = bytes.find(a); at != std::string::npos; at = bytes.find(a, at + b.size()))
            bytes.replace(at, a.size(), b);
    return bytes;
}

struct ScratchFolder {
    std::filesystem::path dir;
    explicit ScratchFolder(const std::string& name)
        : dir(std::filesystem::temp_directory_path() / ("moxel-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

}  // namespace moxel::testing
