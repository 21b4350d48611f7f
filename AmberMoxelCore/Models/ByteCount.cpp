/*
 * Scales the count by thousands, rounds it with snprintf and trims the zeros that rounding leaves.
 */
#include "Models/ByteCount.h"

#include <cstdio>

namespace moxel {

std::string ByteCount::file(int64_t bytes) {
    if (bytes <= 0) return "Zero KB";
    if (bytes == 1) return "1 byte";
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    // Digits after the point, and the value from which the rounded figure would read 1,000.
    static const int digits[] = {0, 1, 2, 2, 2, 2};
    static const double carry[] = {999.5, 999.95, 999.995, 999.995, 999.995, 999.995};
    double value = double(bytes) / 1000;
    int unit = 0;
    // 999,500 bytes is 999.5 KB, which reaches the first limit, so it becomes 0.9995 MB, prints as
    // "1.0" and is trimmed to "1 MB".
    while (unit < 5 && value >= carry[unit]) {
        value /= 1000;
        ++unit;
    }
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.*f", digits[unit], value);
    std::string number = buffer;
    // Without this test a whole figure such as "100" would lose its own zeros.
    if (number.find('.') != std::string::npos) {
        while (number.back() == '0') number.pop_back();
        if (number.back() == '.') number.pop_back();
    }
    return number + " " + units[unit];
}

}  // namespace moxel
