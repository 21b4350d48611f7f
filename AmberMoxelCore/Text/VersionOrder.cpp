/*
 * Turns each version into a list of numbers and compares the two lists element by element.
 */
#include "Text/VersionOrder.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace moxel {

namespace {

std::vector<int64_t> numbers(std::string_view version) {
    std::vector<int64_t> result;
    size_t start = 0;
    while (start <= version.size()) {
        size_t end = version.find('.', start);
        if (end == std::string_view::npos) end = version.size();
        std::string_view piece = version.substr(start, end - start);
        // Empty pieces add no number, so "1..2" reads as 1, 2 and an empty version gives an empty
        // list.
        if (!piece.empty()) {
            int64_t value = 0;
            // Any number of 18 digits fits int64_t; a longer piece reads 0 instead of overflowing.
            bool digits = piece.size() <= 18;
            for (char c : piece) {
                if (c < '0' || c > '9') digits = false;
            }
            if (digits) {
                for (char c : piece) value = value * 10 + (c - '0');
            }
            result.push_back(digits ? value : 0);
        }
        start = end + 1;
    }
    return result;
}

}  // namespace

bool isNewerVersion(std::string_view a, std::string_view b) {
    std::vector<int64_t> first = numbers(a);
    std::vector<int64_t> second = numbers(b);
    // The lists are swapped to ask whether `b` is less than `a`; equal versions give false.
    return std::lexicographical_compare(second.begin(), second.end(), first.begin(), first.end());
}

}  // namespace moxel
