#include "Shell/CommandLine.h"

#include <algorithm>
#include <limits>

namespace moxel::CommandLine {

std::vector<std::string> arguments(int argc, char** argv) {
    std::vector<std::string> list;
    for (int i = 0; i < argc && argv && argv[i]; ++i) list.emplace_back(argv[i]);
    return list;
}

bool has(const std::vector<std::string>& arguments, std::string_view flag) {
    return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

std::optional<int32_t> processID(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    const int64_t limit = negative ? -int64_t(std::numeric_limits<int32_t>::min()) : std::numeric_limits<int32_t>::max();
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > limit) return std::nullopt;
    }
    return int32_t(negative ? -value : value);
}

std::optional<int32_t> relaunchAfterProcess(const std::vector<std::string>& arguments) {
    auto flag = std::find(arguments.begin(), arguments.end(), relaunchAfter);
    if (flag == arguments.end() || flag + 1 == arguments.end()) return std::nullopt;
    return processID(*(flag + 1));
}

}  // namespace moxel::CommandLine
